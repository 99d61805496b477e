// The HUD panel on a small level: corner buttons, the back action and key, the sound services and
// the completion popup the quiz shows.
#include "tests/game/overlays/overlay_fixture.h"

#include <set>

using namespace tunaloo;
using namespace tunaloo::testing;

namespace {

// Centres of the two corner buttons, used both as expected positions and as tap points. They
// mirror each other on a 1024 wide design: 1024 - 50 = 974.
constexpr eng::Vec2 kBack{50, 600};
constexpr eng::Vec2 kMore{974, 600};

// Adds a check for the exit popup, recognised by the image of its yes button being in the scene,
// and a helper that opens the completion popup and then clears the records, so that later counts
// start from an open popup.
struct PanelTest : OverlayTest {
    bool exitPopupShown() { return game.find("Exitpop_yes.png") != nullptr; }
    // Opens the completion popup the way the quiz does: button 2 hidden, the layer scaled to 1.
    void openCompletion() {
        eng::Sprite* next = panel()->completionButton(2);
        next->setVisible(false);
        next->setOpacity(0);
        // A wait of 1.5 s and a growth of 0.5 s end exactly at the 2 s advanced below. The popup
        // counts as open only through this scaling; no flag is set here.
        panel()->completionPopup()->runAction(eng::seq(eng::delay(1.5f), eng::scaleTo(0.5f, 1.0f)));
        game.advance(2.0);
        ASSERT_TRUE(panel()->isCompletionOpen());
        game.clearRecords();
        recordingHost()->clear();
    }
};

TEST_F(PanelTest, SetUpPlacesTheButtonsAndKeepsTheCompletionPopupShut) {
    EXPECT_EQ(panel()->backButton()->position(), kBack);
    EXPECT_EQ(panel()->moreButton()->position(), kMore);
    EXPECT_EQ(panel()->completionPopup()->localZOrder(), 110);
    // Shut means scaled to 0, not removed: the popup and its buttons exist from the start and can
    // be looked up at any time.
    EXPECT_EQ(panel()->completionPopup()->scaleX(), 0.0f);
    EXPECT_FALSE(panel()->isCompletionOpen());
    EXPECT_EQ(panel()->completionButton(2)->position(), (eng::Vec2{317, 128}));
    eng::Node* dim = game.find("Cmp_Bg.png");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->color(), eng::Color3B::black());
    EXPECT_EQ(dim->opacity(), 150);
}

// Stands outside the fixture because SetUp clears the records after opening the level, and the
// calls made during the opening are what is checked here.
TEST(PanelHost, OnlyTheLevelReportsItsScreenAndTouchesTheStore) {
    GameSession game;
    registerOverlayTestScenes();
    ASSERT_TRUE(game.open("OverlayTestLevel"));
    // The list holds a single name, so the overlays, though added to the level as it is built,
    // report no screen of their own.
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"OverlayTestLevel"}));
    EXPECT_EQ(game.storeWrites().size(),
              4u); // "rectads" false and flush: the level's, then the screen name's
    ASSERT_NE(OverlayTestLevel::last, nullptr);
    EXPECT_EQ(OverlayTestLevel::last->panel->scaleY(), 1.0f); // no banner fit of its own
}

TEST_F(PanelTest, EnteringALevelClearsBothPopupFlags) {
    // Both flags are globals that outlive a scene. If entering a level did not lower them, the
    // corner buttons of the new level would stay dead.
    isExitShow = true;
    isPopUpOpen = true; // left set by a level that was left through the back key under its popup
    ASSERT_TRUE(game.open("OverlayTestLevel"));
    // The reopened scene holds a new level object, and panel() reads through this pointer, so it
    // must be refreshed before the panel is used.
    level = OverlayTestLevel::last;
    EXPECT_FALSE(isExitShow);
    EXPECT_FALSE(isPopUpOpen);
    game.tap(kBack);
    game.advance(0.4);
    EXPECT_TRUE(exitPopupShown());
}

TEST_F(PanelTest, MorePressesThenAsksForMoreAppsAfterATenthOfASecond) {
    // The sound plays with the tap and the host is asked on the sixth frame, 0.1 s later. The
    // press itself runs on: 0.8 at 0.2 s and back to full size at 0.3 s.
    game.tap(kMore);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"button_tap.mp3"}));
    EXPECT_TRUE(game.hostArgs("showMore").empty());
    game.frames(5);
    EXPECT_TRUE(game.hostArgs("showMore").empty());
    game.frames(1);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
    game.advance(0.1);
    EXPECT_NEAR(panel()->moreButton()->scaleX(), 0.8f, 1e-4);
    game.advance(0.1);
    EXPECT_NEAR(panel()->moreButton()->scaleX(), 1.0f, 1e-4);
    EXPECT_FALSE(exitPopupShown());
}

TEST_F(PanelTest, BackOpensTheExitPopupAfterItsPress) {
    game.tap(kBack);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"button_tap.mp3"}));
    // The action waits 24 frames, 0.4 s. Until then neither the popup nor its flag is there.
    game.frames(23);
    EXPECT_FALSE(exitPopupShown());
    EXPECT_FALSE(isExitShow);
    game.frames(1);
    EXPECT_TRUE(exitPopupShown());
    EXPECT_TRUE(isExitShow);
    ASSERT_GE(game.storeWrites().size(), 2u);
    const auto& w = game.storeWrites();
    // Read from the end: the value is written first and the flush comes after it. A flush ahead of
    // the write would not cover it.
    EXPECT_EQ(w[w.size() - 2].key, "rectads");
    EXPECT_EQ(std::get<bool>(w[w.size() - 2].value), true);
    EXPECT_TRUE(w.back().flush);
    EXPECT_TRUE(eng::store().getBool(keys::rectads));
}

TEST_F(PanelTest, BackKeyOutsideARepairLevelOpensOneExitPopup) {
    // The key has no press animation to wait for, so the popup is there at once, unlike after a
    // tap on the button.
    game.back();
    EXPECT_TRUE(exitPopupShown());
    EXPECT_TRUE(isExitShow);
    game.back();
    game.advance(0.5);
    EXPECT_EQ(game.findAll("Exitpop_yes.png").size(), 1u);
    EXPECT_TRUE(nothingRequested());
}

// The back key inside a repair level goes straight back to the play scene that opened it.
struct BackKeyRow {
    // The number a repair level leaves in WhichToyRepair, paired with the scene the back action
    // must ask for.
    int whichToyRepair;
    const char* playScene;
};
class RepairBackKey : public PanelTest, public ::testing::WithParamInterface<BackKeyRow> {};

TEST_P(RepairBackKey, ReturnsToThePlaySceneAtOnceWithoutAFade) {
    // The test sets the two globals itself, so no real repair level is needed to drive this
    // branch.
    isRepairLevel = true;
    WhichToyRepair = GetParam().whichToyRepair;
    game.back();
    EXPECT_FALSE(isRepairLevel);
    // The speech is cut before the play scene is made (which reports its own screen).
    ASSERT_FALSE(game.hostMethods().empty());
    EXPECT_EQ(game.hostMethods().front(), "StopTextToSpeech");
    EXPECT_EQ(count(game.hostMethods(), "StopTextToSpeech"), 1u);
    EXPECT_FALSE(exitPopupShown());
    // The helper accepts a scene that was entered without a fade, or a logged request where the
    // scene is not registered in this test program. Each row therefore works either way.
    EXPECT_TRUE(requested(GetParam().playScene));
    EXPECT_STREQ(setting_penal::playSceneFor(GetParam().whichToyRepair), GetParam().playScene);
}

// From 15 on, the toy number is the list number minus 14: 15 gives Toy1, 20 gives Toy6 and 25
// gives Toy11. The four instruments below that follow no such rule and are listed one by one.
INSTANTIATE_TEST_SUITE_P(PlayScenes, RepairBackKey,
                         ::testing::Values(BackKeyRow{2, "Unicorn_Piano"}, BackKeyRow{7, "Guitar3"},
                                           BackKeyRow{9, "Radio_Piano"}, BackKeyRow{14, "Drum_Piano"},
                                           BackKeyRow{15, "Toy1LevelPlay"}, BackKeyRow{16, "Toy2LevelPlay"},
                                           BackKeyRow{17, "Toy3LevelPlay"}, BackKeyRow{18, "Toy4LevelPlay"},
                                           BackKeyRow{20, "Toy6LevelPlay"},
                                           BackKeyRow{25, "Toy11LevelPlay"}));

TEST_F(PanelTest, BackInARepairLevelWithNoPlaySceneOpensNothingAndClearsTheFlag) {
    // Values without a play scene: around the instruments, in the gap at 19, where the minus 14
    // rule would give Toy5, and just past the last toy at 26.
    for (int which : {0, 1, 3, 19, 26})
        EXPECT_EQ(setting_penal::playSceneFor(which), nullptr) << which;
    isRepairLevel = true;
    WhichToyRepair = 19;
    // With no scene to return to, the press is spent on lowering the flag. If it stayed up, every
    // later back would end in the same branch and the exit popup could never be reached.
    game.back();
    EXPECT_FALSE(isRepairLevel);
    EXPECT_FALSE(exitPopupShown());
    EXPECT_TRUE(nothingRequested());
    // The flag is down now, so the next back opens the exit popup.
    game.back();
    EXPECT_TRUE(exitPopupShown());
}

TEST_F(PanelTest, BackButtonInARepairLevelWaitsForItsPress) {
    isRepairLevel = true;
    WhichToyRepair = 15;
    // The flag is still up after 23 frames, so the choice between play scene and exit popup is
    // made when the press ends, not when the finger lands.
    game.tap(kBack);
    game.frames(23);
    EXPECT_TRUE(isRepairLevel);
    game.frames(1);
    EXPECT_FALSE(isRepairLevel);
    EXPECT_TRUE(requested("Toy1LevelPlay"));
}

TEST_F(PanelTest, BackKeyIsSilentWhileInputIsOff) {
    // The key obeys the same input switch as taps. Turning input on again and repeating the key
    // shows that the switch alone held it back.
    GameLayer::TouchOff();
    game.back();
    EXPECT_FALSE(exitPopupShown());
    GameLayer::TouchOn();
    game.back();
    EXPECT_TRUE(exitPopupShown());
}

// Taps on the corner buttons while a popup flag is up do nothing at all.
class FlaggedButtons : public PanelTest, public ::testing::WithParamInterface<bool*> {};

// The parameter is the address of a global flag, so the same body runs once for each flag with the
// other one down.
TEST_P(FlaggedButtons, CornerButtonsIgnoreTaps) {
    *GetParam() = true;
    game.tap(kMore);
    game.tap(kBack);
    game.advance(1.0);
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_TRUE(game.hostCalls().empty());
    EXPECT_FALSE(exitPopupShown());
    // A scale of 1 after a full second, with no sound, means the press never began, not merely
    // that its action was dropped.
    EXPECT_EQ(panel()->backButton()->scaleX(), 1.0f);
    EXPECT_EQ(level->tapsHeard, 0);
}

INSTANTIATE_TEST_SUITE_P(PopupFlags, FlaggedButtons, ::testing::Values(&isPopUpOpen, &isExitShow));

// ---- sounds ------------------------------------------------------------------------------------------

TEST_F(PanelTest, OneShotSoundPlaysOnceWithDefaults) {
    // Without a duration the panel keeps no busy state, so two calls in a row both play.
    panel()->PlaySound("button_tap.mp3");
    panel()->PlaySound("button_tap.mp3");
    ASSERT_EQ(game.audioCalls().size(), 2u);
    for (auto& c : game.audioCalls()) {
        EXPECT_EQ(c.op, eng::AudioCall::Op::EffectPlay);
        EXPECT_FALSE(c.loop);
        EXPECT_EQ(c.pitch, 1.0f);
        EXPECT_EQ(c.pan, 0.0f);
        EXPECT_EQ(c.gain, 1.0f);
    }
    EXPECT_FALSE(panel()->isSoundBusy());
}

TEST_F(PanelTest, TimedSoundIgnoresASecondCallUntilItsTimeHasPassed) {
    // The busy state belongs to the panel, not to a file: until the first second has passed, a
    // timed call is dropped whatever it names, and it neither queues nor changes the running time.
    panel()->PlaySound("appreciation_sound_1.mp3", 1.0f);
    panel()->PlaySound("appreciation_sound_2.mp3", 1.0f); // another file: still ignored
    game.advance(0.5);
    panel()->PlaySound("appreciation_sound_3.mp3", 0.2f);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"appreciation_sound_1.mp3"}));
    unsigned first = game.audioCalls().front().id;
    // 30 frames have run before this and 29 follow, so the sound is busy up to frame 59 and
    // released on frame 60, as the first call asked.
    game.frames(29);
    EXPECT_TRUE(panel()->isSoundBusy());
    EXPECT_TRUE(game.audio().activeEffects().count(first));
    game.frames(1);
    EXPECT_FALSE(panel()->isSoundBusy());
    EXPECT_FALSE(game.audio().activeEffects().count(first));
    // The end of the time also stops the effect by its id, so a file longer than the given
    // duration is cut off.
    ASSERT_EQ(game.audioCalls().back().op, eng::AudioCall::Op::EffectStop);
    EXPECT_EQ(game.audioCalls().back().id, first);
    panel()->PlaySound("appreciation_sound_4.mp3", 0.5f);
    EXPECT_EQ(game.effectsPlayed().back(), "appreciation_sound_4.mp3");
    game.advance(0.5);
    EXPECT_FALSE(panel()->isSoundBusy());
}

TEST(PanelSounds, TimedSoundOfAMissingFileStillClearsItsFlag) {
    // Strict assets are off because the file is missing on purpose, and the fixture is not used
    // because its TearDown fails on any missing asset.
    GameSession game{{.strictAssets = false}};
    registerOverlayTestScenes();
    ASSERT_TRUE(game.open("OverlayTestLevel"));
    setting_penal* panel = OverlayTestLevel::last->panel;
    panel->PlaySound("no_such_sound.mp3", 1.0f);
    // The flag goes up even though nothing can be heard, and the passing of the time takes it down
    // again. Were it tied to the sound, a missing file could block every later timed sound.
    EXPECT_TRUE(panel->isSoundBusy());
    game.advance(1.0);
    EXPECT_FALSE(panel->isSoundBusy());
}

TEST_F(PanelTest, PraiseDrawsFilesOneToTenOnly) {
    std::set<std::string> heard;
    // With ten files and 400 even draws, missing one is practically impossible. Comparing whole
    // sets also catches a number outside 1 to 10.
    for (int i = 0; i < 400; ++i)
        panel()->appreciation_sounds();
    for (auto& f : game.effectsPlayed())
        heard.insert(f);
    std::set<std::string> expected;
    for (int n = 1; n <= 10; ++n)
        expected.insert(eng::format("appreciation_sound_%d.mp3", n));
    EXPECT_EQ(heard, expected);
}

TEST_F(PanelTest, PraiseCanBeScheduledOnThePanel) {
    // Both calls fall due on frame 30, yet one effect is recorded and it is the praise: the other
    // call adds no effect.
    panel()->scheduleOnce(&setting_penal::appreciation_sounds, 0.5f);
    panel()->scheduleOnce(&setting_penal::level_complete_sound, 0.5f);
    game.frames(29);
    EXPECT_TRUE(game.effectsPlayed().empty());
    game.frames(1);
    ASSERT_EQ(game.effectsPlayed().size(), 1u);
    // rfind with position 0 matches only at the start of the string, so this tests the prefix and
    // leaves the random number open.
    EXPECT_EQ(game.effectsPlayed()[0].rfind("appreciation_sound_", 0), 0u);
}

// ---- completion popup ----------------------------------------------------------------------------

TEST_F(PanelTest, OpenCompletionPopupTakesEveryTapFromTheCornerButtons) {
    openCompletion();
    // Neither popup flag was raised by the test, so it is the open popup itself that keeps these
    // taps from the corner buttons below it.
    game.tap(kBack);
    game.tap(kMore);
    game.advance(0.5);
    EXPECT_FALSE(exitPopupShown());
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_TRUE(game.hostCalls().empty());
}

TEST_F(PanelTest, HiddenNextButtonDoesNothing) {
    openCompletion();
    // The tap lands where the hidden button lies. It must not act, and it must not fall through to
    // something that closes the popup.
    game.tap(game.centre(panel()->completionButton(2)));
    game.advance(0.5);
    EXPECT_TRUE(panel()->isCompletionOpen());
    EXPECT_TRUE(game.audioCalls().empty());
    EXPECT_TRUE(game.hostCalls().empty());
    EXPECT_TRUE(nothingRequested());
}

TEST_F(PanelTest, CloseShrinksThePopupAndGivesTheCornersBack) {
    openCompletion();
    // Raised by hand so that the check after the tap can see closing lower it.
    isExitShow = true;
    game.tap(game.centre(panel()->completionClose()));
    EXPECT_FALSE(isExitShow);
    // Closing stops all effects at once and plays no tap sound, unlike the corner buttons.
    EXPECT_EQ(audioOps(eng::AudioCall::Op::EffectStopAll), 1u);
    EXPECT_TRUE(game.effectsPlayed().empty());
    game.advance(0.2);
    EXPECT_NEAR(panel()->completionClose()->scaleX(), 0.8f, 1e-4);
    // At 0.2 s the button is at its smallest; 0.1 s later the popup is back at scale 0, which is
    // its shut state.
    game.advance(0.1);
    EXPECT_EQ(panel()->completionPopup()->scaleX(), 0.0f);
    EXPECT_TRUE(nothingRequested());
    // Scale 0 alone would not prove that input is free again, so a corner button is pressed to
    // show it.
    game.tap(kBack);
    game.advance(0.4);
    EXPECT_TRUE(exitPopupShown());
}

TEST_F(PanelTest, PlayAgainOpensANewQuizAfterThePopupShrinks) {
    openCompletion();
    game.tap(game.centre(panel()->completionButton(1)));
    EXPECT_EQ(audioOps(eng::AudioCall::Op::EffectStopAll), 1u);
    // nothingRequested runs a frame of its own, so 16 + 1 + 1 makes 18 frames, 0.3 s, by the time
    // the popup is at 0. The frame inside requested then lets the scene change take effect.
    game.frames(16);
    EXPECT_TRUE(nothingRequested());
    game.frames(1);
    EXPECT_EQ(panel()->completionPopup()->scaleX(), 0.0f);
    EXPECT_TRUE(requested("Knowyourinstrument"));
}

TEST_F(PanelTest, MoreAppsFromTheCompletionPopupKeepsItOpen) {
    openCompletion();
    game.tap(game.centre(panel()->completionButton(3)));
    // The host is asked in the same step as the tap, without the 0.1 s wait of the corner button,
    // and the effects are left playing.
    EXPECT_EQ(game.hostMethods(), (std::vector<std::string>{"showMore"}));
    game.advance(0.5);
    EXPECT_TRUE(panel()->isCompletionOpen());
    EXPECT_EQ(audioOps(eng::AudioCall::Op::EffectStopAll), 0u);
}

TEST_F(PanelTest, CompletionButtonsAtLowOpacityDoNotReact) {
    openCompletion();
    // 254 is one step below full opacity, and that is enough to make the button deaf. A button
    // that is still fading in therefore cannot be pressed.
    panel()->completionButton(3)->setOpacity(254);
    game.tap(game.centre(panel()->completionButton(3)));
    EXPECT_TRUE(game.hostCalls().empty());
}

} // namespace
