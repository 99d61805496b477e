// How the play scenes are reached: from the instrument select, and back from a repair level by the
// HUD panel's back action.
#include <gtest/gtest.h>

#include "game/app/game_state.h"
#include "game/testing/game_session.h"

using namespace tunaloo;

namespace {

TEST(PlayEntry, TheInstrumentSelectOpensTheUnicornPianoAndTheFirstToy) {
    GameSession game;
    ASSERT_TRUE(game.open("Toyplaylevelscreen"));
    game.advance(4.0);    // the page's icons have popped in
    game.tap({377, 444}); // entry 2
    game.advance(2.0);
    EXPECT_EQ(game.sceneName(), "Unicorn_Piano");

    ASSERT_TRUE(game.open("Toyplaylevelscreen"));
    game.advance(4.0);
    game.tap({812, 613}); // next page
    game.advance(4.0);
    game.tap({599, 162}); // entry 15
    game.advance(2.0);
    EXPECT_EQ(game.sceneName(), "Toy1LevelPlay");
    EXPECT_TRUE(game.missingAssets().empty()) << game.missingAssets().front();
}

// The back key inside a repair level returns straight to the play scene named by WhichToyRepair;
// the play scenes carry that panel too, so the return can be driven from one to the other.
TEST(PlayEntry, TheHudReturnsToThePlaySceneByWhichToyRepair) {
    GameSession game;
    ASSERT_TRUE(game.open("Unicorn_Piano"));
    isRepairLevel = true;
    WhichToyRepair = 15;
    game.back();
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "Toy1LevelPlay");
    EXPECT_FALSE(isRepairLevel);

    isRepairLevel = true;
    WhichToyRepair = 2;
    game.back();
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "Unicorn_Piano");
}

} // namespace
