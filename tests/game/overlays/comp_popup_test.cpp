// The level-complete popup over a small level: its show, its buttons and where replay leads.
#include "tests/game/overlays/overlay_fixture.h"

#include <cmath>

using namespace tunaloo;
using namespace tunaloo::testing;

namespace {

constexpr eng::Vec2 kLevelButton{360, 162};
constexpr eng::Vec2 kReplayButton{664, 162};
// The tap point lies 50 units below the hinge, so it falls inside the button instead of on its top
// edge.
constexpr eng::Vec2 kMoreApps{515, 129}; // the button hangs from (515, 179)

// Fixture for the popup tests. show() makes the popup on the fixture's level, and showAndSettle()
// also runs the pop-ins to their end and empties the records. Tests that care about the opening
// itself use show() or call addCompPopup() directly, while tests of taps start from the settled
// state.
struct CompPopupTest : OverlayTest {
    Comp_popup* popup = nullptr;
    // ASSERT_NE returns from show() alone when it fails, so a calling test would go on with a null
    // popup.
    void show() {
        isPopUpOpen = true;
        popup = level->addCompPopup();
        ASSERT_NE(popup, nullptr);
    }
    // Shows the popup and waits for every button to pop in.
    void showAndSettle() {
        show();
        // The more apps button comes last: it is still at zero scale after 1.5 s and half grown at
        // 1.75 s. A shorter wait would let a test tap a button that is not there yet.
        game.advance(2.0);
        // Showing the popup already reports ComPopShow and plays two sounds. Dropping them lets
        // tests compare whole lists of calls that come from their own taps.
        game.clearRecords();
        recordingHost()->clear();
        log.clear();
    }
    std::vector<std::string> statuses() const { return game.hostArgs("sendLevelCompleteStatus"); }
};

TEST_F(CompPopupTest, ShowingReportsItselfAndCelebrates) {
    // show() is passed over here because it raises the flag itself. Starting from false proves
    // that creating the popup sets it.
    isPopUpOpen = false;
    popup = level->addCompPopup();
    EXPECT_TRUE(isPopUpOpen);
    EXPECT_EQ(game.hostMethods(), (std::vector<std::string>{"sendLevelCompleteStatus"}));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ComPopShow"}));
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"levelcompleteSFX.mp3", "LevelCompleted.mp3"}));
    // The pair is one value and then a flush, so the rectads change is saved at once; the order of
    // the two records matters.
    ASSERT_EQ(game.storeWrites().size(), 2u);
    EXPECT_EQ(game.storeWrites()[0].key, "rectads");
    EXPECT_EQ(std::get<bool>(game.storeWrites()[0].value), false);
    EXPECT_TRUE(game.storeWrites()[1].flush);
    eng::Node* backdrop = game.find("loading_LandScape_background.png");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->scaleX(), 1.2f);
    EXPECT_EQ(backdrop->opacity(), 180);
    EXPECT_EQ(popup->moreAppsButton()->anchorPoint(), (eng::Vec2{0.5f, 1.0f}));
    EXPECT_EQ(popup->particles()->localZOrder(), 100);

    // At 60 frames a second the burst is due on frame 30, half a second in. Checking frame 29 as
    // well pins the delay to a single frame.
    game.frames(29);
    EXPECT_TRUE(game.particles().empty());
    game.frames(1);
    ASSERT_EQ(game.particles().size(), 1u);
    EXPECT_EQ(game.particles()[0].file, "success (7).plist");
    EXPECT_EQ(game.particles()[0].world, (eng::Vec2{512, 384}));
}

TEST_F(CompPopupTest, TheLevelAndItsPanelWaitWhileThePopupIsUp) {
    show();
    game.advance(2.0);
    game.clearRecords();
    game.tap({50, 600}); // the HUD's back button, outside the popup's buttons
    // The level does hear this same point once the popup is closing, as a later test shows, so the
    // zero below comes from the popup and not from an empty spot.
    game.tap({900, 700});
    // Waiting a second gives a delayed reaction time to appear before the checks.
    game.advance(1.0);
    EXPECT_EQ(level->tapsHeard, 0);
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_EQ(game.find("Exitpop_yes.png"), nullptr);
}

TEST_F(CompPopupTest, ButtonsTakeNoTapsBeforeTheyPopIn) {
    show();
    recordingHost()->clear();
    game.audio().clear();
    game.tap(kReplayButton); // the very centre of a box that is still empty
    game.tap(kLevelButton);
    // At zero scale this button shrinks to its anchor, so the tap goes to (515, 179) instead of
    // kMoreApps.
    game.tap({515, 179});
    EXPECT_TRUE(game.hostCalls().empty());
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_TRUE(isPopUpOpen);
    // At 1.5 s replay is fully grown while more apps is still about to start, which shows that
    // each button becomes tappable on its own schedule.
    game.advance(1.5);
    EXPECT_EQ(popup->replayButton()->scaleX(), 1.0f);
    EXPECT_NEAR(popup->moreAppsButton()->scaleX(), 0.0f, 1e-3);
    game.tap(kReplayButton);
    // A single entry also proves that the early tap on replay was not kept and delivered later.
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ComPopReplay"}));
}

// Samples the running popup at chosen moments. The star is read at 0.25, 0.75 and 1.25 s, where it
// shows frames 1, 2 and 1, so both the change and the return to the first frame are seen.
TEST_F(CompPopupTest, PopInsAndEndlessAnimationsKeepTheirTimes) {
    show();
    game.advance(0.25);
    EXPECT_EQ(popup->toy()->scaleX(), 0.0f);
    EXPECT_EQ(popup->star()->image(), "Complete_Twinklestar1.png");
    game.advance(0.5); // 0.75 s
    EXPECT_EQ(popup->star()->image(), "Complete_Twinklestar2.png");
    EXPECT_EQ(popup->toy()->image(), "Complete_PopUp_Toy2.png");
    EXPECT_NEAR(popup->toy()->scaleX(), 0.9f, 0.02f);
    game.advance(0.5); // 1.25 s
    EXPECT_EQ(popup->star()->image(), "Complete_Twinklestar1.png");
    EXPECT_EQ(popup->toy()->scaleX(), 1.0f);
    // The buttons grow one after the other: the level button is at half size at 1.25 s, and more
    // apps reaches the same point half a second later, at 1.75 s.
    EXPECT_NEAR(popup->levelButton()->scaleX(), 0.5f, 0.02f);
    EXPECT_EQ(popup->moreAppsButton()->scaleX(), 0.0f);
    game.advance(0.5); // 1.75 s
    EXPECT_EQ(popup->levelButton()->scaleX(), 1.0f);
    EXPECT_NEAR(popup->moreAppsButton()->scaleX(), 0.5f, 0.02f);
    EXPECT_EQ(popup->moreAppsButton()->image(), "Complete_PopUp_Btn3_1.png");
    // The steps so far add up to 1.75 s, and 8.25 more make 10 s. Half a turn by then means 18
    // degrees a second, so the tolerance of 0.5 degrees allows a drift of about 0.03 s, under two
    // frames.
    game.advance(8.25); // 10 s: half a turn
    EXPECT_NEAR(std::fmod(popup->rays()->rotation(), 360.0f), 180.0f, 0.5f);
    game.advance(20.0); // 30 s: one turn more
    // By 30 s the total is 540 degrees, and 540 modulo 360 is 180 again. Rays that stopped after
    // one full turn would read 0 here, and fmod accepts an angle that keeps growing as well as one
    // that wraps.
    EXPECT_NEAR(std::fmod(popup->rays()->rotation(), 360.0f), 180.0f, 0.5f);
}

// Replay opens the finished level again.
struct ReplayRow {
    // Chooses which number decides: whichToyRepair when true, whichMainLevel when false.
    bool repair;
    int whichToyRepair;
    int whichMainLevel;
    const char* scene; // null: no level to replay
};
class Replay : public CompPopupTest, public ::testing::WithParamInterface<ReplayRow> {};

TEST_P(Replay, OpensTheLevelNamedByTheGameState) {
    const ReplayRow& row = GetParam();
    isRepairLevel = row.repair;
    WhichToyRepair = row.whichToyRepair;
    WhichMainLevel = row.whichMainLevel;
    showAndSettle();
    game.tap(kReplayButton);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ComPopReplay"}));
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"button_tap.mp3"}));
    // The flag drops with the tap even in the rows that have no scene to open.
    EXPECT_FALSE(isPopUpOpen);
    if (row.scene) {
        // EXPECT_STREQ compares the text, since two equal names need not share an address. The
        // null rows need the plain comparison below.
        EXPECT_STREQ(Comp_popup::replayScene(), row.scene);
    } else {
        EXPECT_EQ(Comp_popup::replayScene(), nullptr);
    }
    // The change waits for the button's press: nothing may be requested after 28 frames, and the
    // scene must be there one frame later, a little under half a second after the tap.
    game.frames(28);
    EXPECT_TRUE(nothingRequested());
    game.frames(1);
    if (row.scene) {
        EXPECT_TRUE(requested(row.scene));
    } else {
        EXPECT_TRUE(nothingRequested());
    }
}

// The toy numbers do not follow the scene numbers (16 leads to Toy5, 18 to Toy2), so each pair is
// spelled out. Names are matched letter for letter, which includes the spelling Toy3LevelReparing.
INSTANTIATE_TEST_SUITE_P(
    Levels, Replay,
    ::testing::Values(
        ReplayRow{true, 2, 1, "Instrument1CleanRepair"}, ReplayRow{true, 7, 1, "Instrument2CleanRepair"},
        ReplayRow{true, 9, 1, "Instrument3CleanRepair"}, ReplayRow{true, 14, 1, "Instrument4CleanRepair"},
        ReplayRow{true, 15, 1, "Toy1LevelRepairing"}, ReplayRow{true, 16, 1, "Toy5LevelRepairing"},
        ReplayRow{true, 17, 1, "Toy6LevelRepairing"}, ReplayRow{true, 18, 1, "Toy2LevelRepairing"},
        ReplayRow{true, 20, 1, "Toy3LevelReparing"}, ReplayRow{true, 25, 1, "Toy4LevelRepairing"},
        ReplayRow{true, 19, 3, nullptr},     // a repair level ignores the shop mode
        ReplayRow{false, 16, 3, "ShopView"}, // the end of the shop trip
        ReplayRow{false, 0, 1, nullptr}, ReplayRow{false, 0, 4, nullptr}));

TEST_F(CompPopupTest, ReplayWithNothingToOpenLeavesThePopupWorking) {
    WhichMainLevel = 1;
    showAndSettle();
    game.tap(kReplayButton);
    game.advance(2.0);
    EXPECT_TRUE(nothingRequested());
    // With no scene to open the timer stays scheduled, still trying after two seconds, and the
    // popup stays on screen.
    EXPECT_TRUE(popup->isScheduled(&Comp_popup::changeScene));
    EXPECT_EQ(game.find("Complete_PopUp_Btn2.png"), popup->replayButton());
    // isPopUpOpen is already false after the first tap, so a second answer shows that the buttons
    // do not depend on that flag.
    game.tap(kReplayButton);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ComPopReplay", "ComPopReplay"}));
    game.tap(kLevelButton);
    game.advance(0.5);
    // The level button still leads to its own screen although two replay taps came before it and
    // opened nothing.
    EXPECT_TRUE(requested("MainLevelScreen"));
}

TEST_F(CompPopupTest, LevelUnderneathReactsAgainWhileTheChangeIsPending) {
    showAndSettle();
    game.tap({900, 700});
    EXPECT_EQ(level->tapsHeard, 0);
    game.tap(kLevelButton);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ComPopLevelBtn"}));
    EXPECT_FALSE(isPopUpOpen);
    // The count is taken after the button tap, so the check below measures the next tap alone,
    // whatever the level made of this one.
    int heard = level->tapsHeard;
    game.tap({900, 700});
    EXPECT_EQ(level->tapsHeard, heard + 1);
    game.advance(0.2);
    EXPECT_NEAR(popup->levelButton()->scaleX(), 0.8f, 1e-4);
    // 0.2 s is 12 frames, and 17 more make 29, still short of the change.
    game.frames(17); // 0.48 s
    EXPECT_TRUE(nothingRequested());
    EXPECT_TRUE(requested("MainLevelScreen"));
}

// isExitShow belongs to the exit popup; raising it must not silence the buttons here.
TEST_F(CompPopupTest, ButtonsAnswerEvenWhileTheExitFlagIsUp) {
    showAndSettle();
    isExitShow = true;
    game.tap(kLevelButton);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ComPopLevelBtn"}));
}

TEST_F(CompPopupTest, MoreAppsStaysOpenAndAnswersEveryTap) {
    showAndSettle();
    for (int i = 0; i < 4; ++i) {
        game.tap(kMoreApps);
        // Two frames are about 0.03 s, much less than the 0.2 s a press takes, so each new tap
        // lands while the button is still moving.
        game.frames(2);
    }
    EXPECT_EQ(statuses(), (std::vector<std::string>(4, "ComPopMoreAppBtn")));
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>(4, "button_tap.mp3")));
    game.advance(1.0);
    // Four calls for four taps: a new press does not cancel the host call still owed to the one
    // before.
    EXPECT_EQ(game.hostArgs("showMore").size(), 4u);
    EXPECT_TRUE(isPopUpOpen);
    EXPECT_TRUE(nothingRequested());
    // Quick taps leave the button at its full size.
    EXPECT_NEAR(popup->moreAppsButton()->scaleX(), 1.0f, 1e-4);
    EXPECT_EQ(game.find("Complete_PopUp_Btn1.png"), popup->levelButton());
}

TEST_F(CompPopupTest, MoreAppsAsksTheHostOnceItsPressEnds) {
    showAndSettle();
    game.tap(kMoreApps);
    // The status goes out with the tap, while showMore has to wait until the button has finished
    // its 0.2 s press.
    EXPECT_EQ(game.hostMethods(), (std::vector<std::string>{"sendLevelCompleteStatus"}));
    game.advance(0.1);
    EXPECT_NEAR(popup->moreAppsButton()->scaleX(), 0.9f, 1e-4);
    game.advance(0.1);
    EXPECT_EQ(game.hostMethods(), (std::vector<std::string>{"sendLevelCompleteStatus", "showMore"}));
}

} // namespace
