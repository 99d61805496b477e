// The front door end to end: splash -> title -> mode select -> instrument select -> an instrument,
// by taps and simulated time only.
#include <gtest/gtest.h>

#include "game/app/game_state.h"
#include "game/testing/game_session.h"
#include "menu_test_support.h"

using namespace tunaloo;

namespace {

// Runs the menu screens one after another in a single session, forwards by taps from the launch to
// an instrument and then back by the two different ways out. The waits between taps have to
// outlast what each screen imposes: the 5 s splash, Play's 2 s jump, the 0.2 s before mode taps
// count and the 2.8 s before icon taps count.
TEST(MenuFlow, FromLaunchToAnInstrumentByTaps) {
    menutest::standInFor("Unicorn_Piano");
    GameSession game;
    game.launch();
    EXPECT_EQ(game.sceneName(), "ProgressScreen");
    game.advance(5.0);
    // The switch takes effect on the frame after the wait ends, hence the extra frame here and at
    // the later changes.
    game.frames(1);
    ASSERT_EQ(game.sceneName(), "MainScreen");
    EXPECT_EQ(game.audio().music(), "bg-music-tunaloo.mp3");
    EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.1f);

    game.advance(2.0); // Play has jumped in
    ASSERT_TRUE(game.tapOn("MS_Play.png"));
    game.advance(0.5);
    game.frames(1);
    ASSERT_EQ(game.sceneName(), "MainLevelScreen");

    game.advance(0.5); // the fade; the prompt's wait is over with it
    ASSERT_TRUE(game.tapOn("MLS_Lvl1.png"));
    game.frames(1);
    ASSERT_EQ(game.sceneName(), "Toyplaylevelscreen");
    EXPECT_EQ(WhichMainLevel, 1);

    // Play has set whichLevel to 1, so the list opens on its first page, where entry 2 is found;
    // 2.9 s is just past the icon lock.
    game.advance(2.9);
    ASSERT_TRUE(game.tapOn("LS_Levels_2.png"));
    game.advance(0.2);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "Unicorn_Piano");
    EXPECT_EQ(whichLevel, 2);
    EXPECT_TRUE(isPlayLevel);
    // Choosing play on the mode select did not count; picking entry 2 did.
    EXPECT_EQ(ads_counter, 1);
    EXPECT_TRUE(game.hostArgs("showInterstitial").empty()); // first entry of the run

    std::vector<std::string> expected{"ProgressScreen", "MainScreen", "MainLevelScreen", "Toyplaylevelscreen",
                                      "Unicorn_Piano"};
    EXPECT_EQ(menutest::scenesEntered(game), expected);
    // The launch and the step from splash to title are cuts; the later changes fade for 0.5 s.
    const std::vector<float> fades{0, 0, 0.5f, 0.5f, 0.5f};
    for (size_t i = 0; i < fades.size() && i < game.sceneChanges().size(); ++i)
        EXPECT_FLOAT_EQ(game.sceneChanges()[i].fade, fades[i]) << expected[i];
    EXPECT_TRUE(game.missingAssets().empty());
}

TEST(MenuFlow, BackKeysLeadFromTheListToTheTitleAndOut) {
    GameSession game;
    ASSERT_TRUE(game.open("Toyplaylevelscreen"));
    // The key skips the mode select and goes from the list straight to the title; on the title it
    // ends the app.
    game.back();
    game.advance(1.0);
    ASSERT_EQ(game.sceneName(), "MainScreen");
    ASSERT_TRUE(game.open("MainLevelScreen"));
    game.back();
    game.advance(1.0);
    ASSERT_EQ(game.sceneName(), "MainScreen");
    game.back();
    EXPECT_TRUE(game.ended());
}

TEST(MenuFlow, BackButtonsLeadFromTheListToTheModeSelectToTheTitle) {
    GameSession game;
    ASSERT_TRUE(game.open("Toyplaylevelscreen"));
    // The on-screen button goes back one screen at a time, unlike the key in the test above, and
    // leaves the app running.
    ASSERT_TRUE(game.tapOn("btn_back.png"));
    game.advance(1.0);
    ASSERT_EQ(game.sceneName(), "MainLevelScreen");
    ASSERT_TRUE(game.tapOn("btn_back.png"));
    game.advance(1.0);
    EXPECT_EQ(game.sceneName(), "MainScreen");
    EXPECT_FALSE(game.ended());
}

} // namespace
