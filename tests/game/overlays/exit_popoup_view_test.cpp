// The exit popup, opened by the HUD panel of a small level.
#include "tests/game/overlays/overlay_fixture.h"

using namespace tunaloo;
using namespace tunaloo::testing;

namespace {

// The layout test uses these points as the expected button positions too, so moving a button means
// changing one constant here.
constexpr eng::Vec2 kYes{632, 192};
constexpr eng::Vec2 kNo{937, 191};
constexpr eng::Vec2 kMoreGames{790, 187};

// Fixture that opens the popup the way a player does, with the back key, then finds it among the
// panel's children and empties the records. Each test thus starts with the popup up, isExitShow
// raised and no calls logged from the opening.
struct ExitPopupTest : OverlayTest {
    ExitPopoupView* popup = nullptr;
    void SetUp() override {
        OverlayTest::SetUp();
        game.back();
        // A fatal failure during SetUp keeps the test body from running, so the tests can use
        // popup without checking it again.
        ASSERT_TRUE(isExitShow);
        for (eng::Node* n : panel()->children())
            if (auto* p = dynamic_cast<ExitPopoupView*>(n)) popup = p;
        ASSERT_NE(popup, nullptr);
        game.clearRecords();
        recordingHost()->clear();
    }
    // Looks for the yes button's picture instead of reading isExitShow, because the two part ways:
    // after a tap on no, the flag falls at once while the popup stays on screen until its button
    // has finished.
    bool open() const { return game.find("Exitpop_yes.png") != nullptr; }
    std::vector<std::string> statuses() const { return game.hostArgs("sendLevelCompleteStatus"); }
};

TEST_F(ExitPopupTest, PanelIsLaidOutInLayerUnits) {
    EXPECT_EQ(popup->localZOrder(), 100);
    struct Row {
        const char* image;
        eng::Vec2 pos;
        int z;
        bool visible;
    };
    const Row rows[] = {
        {"exit_LandsacpeBg.png", {512, 384}, 0, true},
        {"Exitpop_BACK.png", {784, 352}, 2, true},
        {"Exitpop_FRONT.png", {784, 349}, 3, true},
        {"Exitpop_yes.png", kYes, 2, true},
        {"Exitpop_no.png", kNo, 2, true},
        {"Exitpop_1.png", kMoreGames, 2, true},
        {"Exitpop_A.png", {784, 348}, 4, false},
        {"Exitpop_C.png", {784, 350}, 4, false},
    };
    for (const Row& r : rows) {
        eng::Node* n = game.find(r.image);
        ASSERT_NE(n, nullptr) << r.image;
        EXPECT_EQ(n->position(), r.pos) << r.image;
        EXPECT_EQ(n->localZOrder(), r.z) << r.image;
        // Exitpop_A and Exitpop_C start hidden; they are the two decorations that blink in later.
        EXPECT_EQ(n->isVisible(), r.visible) << r.image;
        // The pictures hang one level below the popup, so their z values order them among
        // themselves and the inner layer's own 10 places them as a group.
        EXPECT_EQ(n->parent()->parent(), popup) << r.image; // on the inner layer
        EXPECT_EQ(n->parent()->localZOrder(), 10);
    }
    eng::Node* dim = game.find("exit_LandsacpeBg.png");
    EXPECT_EQ(dim->scaleX(), 1.3f);
    EXPECT_EQ(dim->opacity(), 200);
}

// Follows three animations that run at their own pace. The samples catch C alone (0.7 s), both
// decorations (1.2 s), A alone (1.4 s) and neither (1.9 s). C is visible at 0.7 s and at 2.2 s
// with different more games frames, so those two do not run in step.
TEST_F(ExitPopupTest, DecorationsBlinkAndMoreGamesChangesFrames) {
    auto visible = [&](const char* image) { return game.find(image)->isVisible(); };
    struct Sample {
        double at;
        bool a, c;
        const char* more;
    };
    const Sample samples[] = {
        {0.4, false, false, "Exitpop_1.png"}, {0.7, false, true, "Exitpop_2.png"},
        {1.2, true, true, "Exitpop_2.png"},   {1.4, true, false, "Exitpop_2.png"},
        {1.9, false, false, "Exitpop_1.png"}, {2.2, false, true, "Exitpop_1.png"},
        {2.9, true, false, "Exitpop_2.png"},
    };
    double now = 0;
    for (const Sample& s : samples) {
        // Sample times count from the opening, so only the difference is advanced: 0.4 s first,
        // then 0.3 s to reach 0.7.
        game.advance(s.at - now);
        now = s.at;
        EXPECT_EQ(visible("Exitpop_A.png"), s.a) << s.at;
        EXPECT_EQ(visible("Exitpop_C.png"), s.c) << s.at;
        EXPECT_EQ(popup->moreButton()->image(), s.more) << s.at;
    }
}

TEST_F(ExitPopupTest, WhileUpTheLevelAndItsPanelIgnoreTaps) {
    game.tap({300, 500});
    game.tap({974, 600});
    // Half a second leaves room for a late reaction, such as a button animation that ends in a
    // host call.
    game.advance(0.5);
    EXPECT_EQ(level->tapsHeard, 0);
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_TRUE(game.hostCalls().empty());
    EXPECT_TRUE(open());
}

TEST_F(ExitPopupTest, MoreGamesKeepsThePopupAndAsksTheHostASecondLater) {
    game.tap(kMoreGames);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ExitPopMoreGame"}));
    // The tap stops running effects and plays none of its own, unlike yes and no, which play
    // ButtonPress.mp3.
    ASSERT_EQ(game.audioCalls().size(), 1u);
    EXPECT_EQ(game.audioCalls()[0].op, eng::AudioCall::Op::EffectStopAll);
    EXPECT_TRUE(isExitShow);
    game.advance(0.1);
    EXPECT_NEAR(popup->moreButton()->scaleX(), 0.95f, 1e-4);
    // 0.1 s is 6 frames, and 53 more make 59. The host is asked on frame 60, exactly one second
    // after the tap.
    game.frames(53);
    EXPECT_TRUE(game.hostArgs("showMore").empty());
    game.frames(1);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
    EXPECT_TRUE(open());
    EXPECT_TRUE(isExitShow);
    EXPECT_TRUE(nothingRequested());
}

TEST_F(ExitPopupTest, NoClosesAtOnceForTheLevelAndSendsItsWordOnce) {
    game.tap(kNo);
    // The flag falls with the tap and not with the removal, which is what lets the level react
    // again during the animation.
    EXPECT_FALSE(isExitShow);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"ButtonPress.mp3"}));
    ASSERT_EQ(game.storeWrites().size(), 2u);
    EXPECT_EQ(game.storeWrites()[0].key, "rectads");
    EXPECT_EQ(std::get<bool>(game.storeWrites()[0].value), false);
    EXPECT_TRUE(game.storeWrites()[1].flush);
    game.frames(3);
    // The popup is still on screen, but with the flag down neither no nor yes answers, so a quick
    // second tap cannot send another status or start leaving for the menu.
    game.tap(kNo);
    game.tap(kYes);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ExitPopN"}));
    EXPECT_EQ(game.effectsPlayed().size(), 1u);
    EXPECT_EQ(game.audio().music(), "");
    // The level hears taps again while the button still animates; more games still answers.
    int heard = level->tapsHeard;
    game.tap({300, 500});
    EXPECT_EQ(level->tapsHeard, heard + 1);
    // More games does not look at the flag, so it still reports while the popup is closing.
    game.tap(kMoreGames);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ExitPopN", "ExitPopMoreGame"}));
    game.advance(0.2);
    // The button has shrunk to 0.8 and the popup is still there; it goes within the next 0.3 s.
    EXPECT_NEAR(popup->noButton()->scaleX(), 0.8f, 1e-4);
    EXPECT_TRUE(open());
    game.advance(0.3);
    EXPECT_FALSE(open());
    // Checks that the popup node itself has left the panel, not just its pictures. The pointer is
    // only compared by address, as the object may be gone by now.
    EXPECT_TRUE(panel()->children().end() == std::find(panel()->children().begin(), panel()->children().end(),
                                                       static_cast<eng::Node*>(popup)));
    EXPECT_TRUE(nothingRequested());
    // The panel can open a new one.
    game.back();
    // Reopening works only if closing left the panel ready for another popup.
    EXPECT_TRUE(open());
}

// Yes leaves for the menu of the activity the level belongs to.
struct YesRow {
    bool playLevel;
    const char* menu;
};
// Runs the yes test once for each value of isPlayLevel, on top of the popup opened by
// ExitPopupTest.
class ExitYes : public ExitPopupTest, public ::testing::WithParamInterface<YesRow> {};

TEST_P(ExitYes, RestartsTheMenuMusicAndLeaves) {
    isPlayLevel = GetParam().playLevel;
    // Some level music has to be playing for the stop to mean anything. The log is cleared
    // afterwards so that index 0 is the first call made by the tap.
    game.audio().playMusic("some_level_music.mp3", true);
    game.audio().clear();
    game.tap(kYes);
    using Op = eng::AudioCall::Op;
    const auto& a = game.audioCalls();
    ASSERT_GE(a.size(), 5u); // then whatever the menu's own set-up plays
    // The order matters: stopping all effects after the press sound would cut that sound off, so
    // the stop comes first and ButtonPress.mp3 last.
    EXPECT_EQ(a[0].op, Op::EffectStopAll);
    EXPECT_EQ(a[1].op, Op::MusicStop);
    EXPECT_EQ(a[2].op, Op::MusicPlay);
    EXPECT_EQ(a[2].file, "bg-music-tunaloo.mp3");
    EXPECT_TRUE(a[2].loop);
    EXPECT_EQ(a[3].op, Op::MusicVolume);
    EXPECT_FLOAT_EQ(a[3].value, 0.05f);
    EXPECT_EQ(a[4].op, Op::EffectPlay);
    EXPECT_EQ(a[4].file, "ButtonPress.mp3");
    // The menu is made at once and runs its own set-up, so only the first writes are the popup's.
    ASSERT_GE(game.storeWrites().size(), 2u);
    EXPECT_EQ(game.storeWrites()[0].key, "rectads");
    EXPECT_EQ(std::get<bool>(game.storeWrites()[0].value), false);
    EXPECT_TRUE(game.storeWrites()[1].flush);
    // Reads the stored value back after the menu's set-up has run, to show that rectads is still
    // false at the end.
    EXPECT_FALSE(eng::store().getBool(keys::rectads));
    EXPECT_FALSE(isExitShow);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ExitPopY"}));
    EXPECT_TRUE(requested(GetParam().menu));
}

INSTANTIATE_TEST_SUITE_P(Menus, ExitYes,
                         ::testing::Values(YesRow{true, "Toyplaylevelscreen"},
                                           YesRow{false, "MainLevelScreen"}));

TEST_F(ExitPopupTest, YesAndNoNeedTheExitFlag) {
    // Lowers the flag while the popup stays up, which separates the flag's part from that of the
    // closing animation.
    isExitShow = false;
    game.tap(kYes);
    game.tap(kNo);
    game.advance(1.0);
    EXPECT_TRUE(game.hostCalls().empty());
    // An ignored tap makes no sound call at all, not even the one that stops running effects.
    EXPECT_TRUE(game.audioCalls().empty());
    EXPECT_TRUE(open());
    EXPECT_TRUE(nothingRequested());
}

// A touch that the system cancels on a button acts like a lifted finger: down and cancel on no
// send the same status as a full tap.
TEST_F(ExitPopupTest, ACancelledTouchCountsAsItsEnd) {
    game.down(kNo);
    game.cancel(kNo);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ExitPopN"}));
}

TEST_F(ExitPopupTest, TapsBesideTheButtonsDoNothing) {
    // The points are one on the panel above the buttons, one far outside it, and (707, 192) in the
    // gap between yes at 632 and more games at 790.
    for (eng::Vec2 p : {eng::Vec2{784, 400}, eng::Vec2{100, 100}, eng::Vec2{697 + 10, 192}})
        game.tap(p);
    // Longer than the one-second delay of more games, so a stray press there would show up as a
    // host call.
    game.advance(1.5);
    EXPECT_TRUE(game.hostCalls().empty());
    EXPECT_TRUE(game.audioCalls().empty());
    EXPECT_TRUE(isExitShow);
}

TEST_F(ExitPopupTest, BackKeyQuietsButDoesNotClose) {
    // SetUp has already used the back key once, so this second press meets an open popup.
    game.back();
    ASSERT_EQ(game.audioCalls().size(), 1u);
    EXPECT_EQ(game.audioCalls()[0].op, eng::AudioCall::Op::EffectStopAll);
    game.advance(0.5);
    EXPECT_TRUE(open());
    EXPECT_TRUE(isExitShow);
    // One yes button means that the second press did not stack another popup on the first.
    EXPECT_EQ(game.findAll("Exitpop_yes.png").size(), 1u);
    // The flag is still up after the back key, so no keeps working.
    game.tap(kNo);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"ExitPopN"}));
}

} // namespace
