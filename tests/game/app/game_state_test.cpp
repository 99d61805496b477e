// Game-wide variables start where the game expects them, and the script runner reaches each by name.
#include <gtest/gtest.h>

#include <set>

#include "game/app/game_state.h"

using namespace tunaloo;

TEST(GameState, ResetRestoresEveryStartValue) {
    // One or more of each kind is spoiled: integers, a flag, strings and array elements, with 49
    // being the last index of WhichItems.
    whichLevel = 9;
    isExitShow = true;
    str_priceTag[3] = 99;
    WhichItems[49] = 4;
    strVocalLang = "fr";
    buttondistance = 1;
    AndroidJniPackage = "x";
    resetGameState();
    EXPECT_EQ(whichLevel, 1);
    EXPECT_FALSE(isExitShow);
    EXPECT_EQ(str_priceTag[3], 0);
    EXPECT_EQ(WhichItems[49], 0);
    EXPECT_EQ(strVocalLang, "en-us");
    // Some start values are not zero or empty, so a reset that merely cleared everything would
    // fail here.
    EXPECT_EQ(buttondistance, 70);
    EXPECT_TRUE(AndroidJniPackage.empty());
}

TEST(GameState, EveryVariableIsListedOnceWithItsArraySize) {
    std::set<std::string> names;
    for (const auto& v : gameVariables()) {
        // insert() reports false for a name already in the set, which catches duplicates.
        EXPECT_TRUE(names.insert(v.name).second) << v.name;
        if (v.type == GameVariable::Type::IntArray) {
            EXPECT_GT(v.length, 0) << v.name;
        }
    }
    // Adding or removing a listed variable means changing this count too.
    EXPECT_EQ(names.size(), 19u);
    for (const auto& v : gameVariables()) {
        if (std::string(v.name) == "str_priceTag") {
            EXPECT_EQ(v.length, 60);
        }
        if (std::string(v.name) == "WhichItems") {
            EXPECT_EQ(v.length, 50);
        }
    }
}
