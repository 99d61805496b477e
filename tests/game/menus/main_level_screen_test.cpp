// The mode select: flags at set-up, the nodes' motions, the busy marker, the mode table with its
// interstitial rule, and the ways back.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/testing/game_session.h"
#include "menu_test_support.h"

using namespace tunaloo;

namespace {

// Opens the mode select in a fresh GameSession for each test, taps icons by image name, lets
// simulated time run, and compares node positions, global flags, recorded host and audio calls and
// scene changes. A mode tap writes its flags and plays its sound at once, while the new scene
// shows up a frame later, so the tests run a frame before they read sceneName. Mode taps count
// only once the first 0.2 s have passed, which is why reopen or an advance comes before them.
// ModeSelectBeat stands outside the fixture because it needs one session per random seed.
struct ModeSelectTest : ::testing::Test {
    GameSession game;
    void SetUp() override {
        // Modes 3 and 4 need a scene registered under these names before they are tapped;
        // standInFor leaves a name alone that is already taken.
        menutest::standInFor("ShopView");
        menutest::standInFor("Knowyourinstrument");
        ASSERT_TRUE(game.open("MainLevelScreen"));
    }
    // Opens the mode select afresh and lets its first 0.2 s pass.
    void reopen() {
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // carry on with whatever scene is up.
        ASSERT_TRUE(game.open("MainLevelScreen"));
        game.advance(0.25);
    }
    void tapMode(int n) { ASSERT_TRUE(game.tapOn(eng::format("MLS_Lvl%d.png", n))); }
};

TEST_F(ModeSelectTest, ResetsTheActivityFlagsBeforeReportingTheScreen) {
    isPlayLevel = true;
    isRepairLevel = true;
    // Both start as true, so the test also fails if the screen never reports its name.
    bool playAtReport = true, repairAtReport = true;
    recordingHost()->setListener([&](const HostCall& c) {
        // The comma joins both assignments under the one if, so the two flags are sampled at the
        // same host call.
        if (c.method == "storeScreenName") playAtReport = isPlayLevel, repairAtReport = isRepairLevel;
    });
    ASSERT_TRUE(game.open("MainLevelScreen"));
    // The listener holds references to locals of this test, so it has to go before they do.
    recordingHost()->setListener({});
    EXPECT_FALSE(playAtReport);
    EXPECT_FALSE(repairAtReport);
    // SetUp has already opened the screen once, so the report of this second opening is the last
    // one.
    EXPECT_EQ(game.hostArgs("storeScreenName").back(), "MainLevelScreen");
}

TEST_F(ModeSelectTest, NodesSitWhereTheLayoutSays) {
    struct Row {
        const char* image;
        eng::Vec2 pos;
    };
    // The table is compared before any time passes, since the girls and the More Games icon move
    // afterwards. Mode 2's icon is parked at x = 25000, far outside the 1024 wide screen, and so
    // cannot be tapped.
    const Row rows[] = {{"MainLevelScreen_Bg.png", {512, 384}},
                        {"MLS_SelLvl.png", {514, 606}},
                        {"MLS_MusicalNote_Anim1.png", {520, 136}},
                        {"MLS_Lvl1.png", {194, 397}},
                        {"MLS_Lvl2.png", {25000, 0}},
                        {"MLS_Lvl3.png", {516, 398}},
                        {"MLS_Lvl4.png", {841, 401}},
                        {"MLS_MoreGames.png", {493, 120}},
                        {"btn_back.png", {50, 600}},
                        {"MLS_Girl1.png", {209, 74}},
                        {"MLS_Girl2.png", {794, 113}}};
    for (const Row& r : rows) {
        eng::Node* n = game.find(r.image);
        ASSERT_NE(n, nullptr) << r.image;
        EXPECT_EQ(n->position(), r.pos) << r.image;
        EXPECT_EQ(n->localZOrder(), 0) << r.image;
    }
    EXPECT_TRUE(game.missingAssets().empty());
}

// One bob takes 2 s: the first girl sinks from 74 to 64 and returns while the second rises from
// 113 to 123 and returns. At 10.0 s five whole bobs are over, so both must be back at their start
// without drift.
TEST_F(ModeSelectTest, GirlsBobInOppositePhase) {
    eng::Node* g1 = game.find("MLS_Girl1.png");
    eng::Node* g2 = game.find("MLS_Girl2.png");
    const struct {
        double at;
        float y1, y2;
    } rows[] = {{0.5, 69, 118}, {1.0, 64, 123}, {2.0, 74, 113}, {3.0, 64, 123}, {10.0, 74, 113}};
    double now = 0;
    for (auto& r : rows) {
        // The rows hold times since opening, so only the difference to the previous row is
        // advanced.
        game.advance(r.at - now);
        now = r.at;
        EXPECT_NEAR(g1->positionY(), r.y1, 1e-3) << r.at;
        EXPECT_NEAR(g2->positionY(), r.y2, 1e-3) << r.at;
    }
}

TEST_F(ModeSelectTest, SpeaksThePromptAfterAFifthOfASecond) {
    game.advance(0.15);
    EXPECT_TRUE(game.hostArgs("PlayTextToSpeech").empty());
    game.advance(0.05);
    EXPECT_EQ(game.hostArgs("PlayTextToSpeech"), (std::vector<std::string>{"Select a level"}));
    auto methods = game.hostMethods();
    // Guards the index below: size() is unsigned, and subtracting 2 from a shorter list would wrap
    // round.
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[methods.size() - 2], "StopTextToSpeech"); // cuts off any speech first
}

TEST_F(ModeSelectTest, ModeTapsInTheFirstFifthOfASecondAreIgnored) {
    game.advance(0.1);
    tapMode(1);
    // A full second shows that the early tap was dropped and not merely held back until the 0.2 s
    // were over.
    game.advance(1.0);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
    EXPECT_TRUE(game.effectsPlayed().empty());
    tapMode(1);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
}

struct ModeRow {
    int mode;
    const char* scene;
    int mainLevel;
};

TEST_F(ModeSelectTest, EachModeWritesItsFlagsAndFadesToItsActivity) {
    const ModeRow rows[] = {{1, "Toyplaylevelscreen", 1}, {3, "ShopView", 3}, {4, "Knowyourinstrument", 4}};
    for (const ModeRow& r : rows) {
        reopen();
        // 17 and 9 are values no mode writes, so an untouched variable can be told from a written
        // one: mode 1 turns whichLevel into 1, mode 3 leaves it at 17, and only mode 4 sets
        // Whichinstrument to 1.
        whichLevel = 17;
        Whichinstrument = 9;
        isRepairLevel = true;
        game.clearRecords();
        tapMode(r.mode);
        EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"pop_13.mp3"})) << r.mode;
        EXPECT_EQ(WhichMainLevel, r.mainLevel);
        EXPECT_EQ(whichLevel, r.mode == 1 ? 1 : 17) << r.mode;
        EXPECT_EQ(Whichinstrument, r.mode == 4 ? 1 : 9) << r.mode;
        EXPECT_FALSE(isRepairLevel) << r.mode;
        game.frames(1);
        EXPECT_EQ(game.sceneName(), r.scene) << r.mode;
        ASSERT_FALSE(game.sceneChanges().empty());
        EXPECT_FLOAT_EQ(game.sceneChanges().back().fade, 0.5f);
    }
}

TEST_F(ModeSelectTest, TheTappedIconSqueezesAndComesBack) {
    game.advance(0.25);
    // The icon is read up to 0.2 s after the tap, while the 0.5 s fade runs, so this relies on the
    // outgoing scene's nodes still living and moving.
    eng::Node* icon = game.find("MLS_Lvl3.png");
    tapMode(3);
    game.advance(0.1);
    EXPECT_NEAR(icon->scaleX(), 0.8f, 1e-4);
    EXPECT_NEAR(icon->scaleY(), 0.8f, 1e-4);
    game.advance(0.1);
    EXPECT_NEAR(icon->scaleX(), 1.0f, 1e-4);
}

TEST_F(ModeSelectTest, TwoModeTapsWithinASecondOpenOnlyTheFirst) {
    game.advance(0.25);
    tapMode(1);
    tapMode(4); // same frame: the first tap's busy marker is already running
    EXPECT_EQ(WhichMainLevel, 1);
    // Mode 4 would have set this to 1, so 0 shows that the second tap was dropped before it wrote
    // anything.
    EXPECT_EQ(Whichinstrument, 0);
    EXPECT_EQ(ads_counter, 0);
    EXPECT_EQ(menutest::count(game.effectsPlayed(), "pop_13.mp3"), 1);
    game.advance(1.0);
    EXPECT_EQ(menutest::scenesEntered(game).back(), "Toyplaylevelscreen");
    EXPECT_EQ(menutest::count(menutest::scenesEntered(game), "Knowyourinstrument"), 0);
}

TEST_F(ModeSelectTest, InterstitialOnEveryActivityEntryButTheFirstPlayNotCounting) {
    struct Step {
        int mode;
        int counterAfter;
        bool interstitial;
    };
    // ads_counter carries over from step to step. Play leaves it alone; the other modes add one
    // and show the interstitial once it has passed 1, so mode 3 makes it 1 silently and mode 4
    // makes it 2 with an interstitial.
    const Step steps[] = {{1, 0, false}, {3, 1, false}, {1, 1, false},
                          {4, 2, true},  {3, 3, true},  {1, 3, false}};
    for (const Step& s : steps) {
        reopen();
        // The host records pile up over the steps, so each step looks at the growth and not the
        // total.
        size_t before = game.hostArgs("showInterstitial").size();
        tapMode(s.mode);
        EXPECT_EQ(game.hostArgs("showInterstitial").size(), before) << "not at once, but on the next frame";
        game.frames(1);
        EXPECT_EQ(ads_counter, s.counterAfter) << s.mode;
        EXPECT_EQ(game.hostArgs("showInterstitial").size() - before, s.interstitial ? 1u : 0u) << s.mode;
    }
}

TEST_F(ModeSelectTest, BackButtonPressesThenFadesToTheTitle) {
    // Tapped with no time passed: the 0.2 s wait that holds back the mode icons does not hold back
    // this button.
    game.tapOn("btn_back.png");
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"pop_13.mp3"}));
    game.advance(0.45);
    // 0.45 s and one frame make about 0.47 s, still short of the 0.5 s press; the next 0.05 s take
    // it past.
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
    game.advance(0.05);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainScreen");
    EXPECT_FLOAT_EQ(game.sceneChanges().back().fade, 0.5f);
}

TEST_F(ModeSelectTest, MoreGamesAsksTheHostAfterThePress) {
    game.advance(0.3);
    game.tapOn("MLS_MoreGames.png");
    game.advance(0.45);
    EXPECT_TRUE(game.hostArgs("showMore").empty());
    game.advance(0.05);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
}

TEST_F(ModeSelectTest, MoreGamesIsHitAtItsHoppedBox) {
    eng::Node* more = game.find("MLS_MoreGames.png");
    int guard = 0;
    // Waits for the hop to lift the icon by at least 45, with 180 frames (3 s) as the limit so
    // that an icon that never hops fails the test and does not hang it.
    while (more->positionY() < 120 + 45 && guard++ < 60 * 3)
        game.frames(1);
    ASSERT_GT(more->positionY(), 120 + 45.0f);
    // Above the box it has at rest (120 +- 45), inside the one it has now.
    eng::Vec2 p{493, more->positionY() + 40};
    // With the icon at 166 the tap lands at 206: beyond the resting box, which ends at 165, but
    // within 45 of the icon's present centre.
    ASSERT_GT(p.y, 120 + 45 + 30.0f);
    game.tap(p);
    game.advance(0.5);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
}

TEST(ModeSelectBeat, MoreGamesHopsOnAFixedBeatDrawnOncePerVisit) {
    std::set<int> pauses;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        GameSession g({.seed = seed});
        ASSERT_TRUE(g.open("MainLevelScreen"));
        eng::Node* more = g.find("MLS_MoreGames.png");
        std::vector<int> hopStarts; // frames where it leaves the ground
        bool up = false;
        for (int f = 1; f <= 60 * 20; ++f) {
            g.frames(1);
            // Half a unit above the rest height of 120 keeps rounding from counting as a hop.
            bool now = more->positionY() > 120.5f;
            // Records only the change from ground to air, so a hop of many frames counts once.
            if (now && !up) hopStarts.push_back(f);
            up = now;
        }
        ASSERT_GE(hopStarts.size(), 4u);
        int period = hopStarts[1] - hopStarts[0];
        for (size_t i = 2; i < hopStarts.size(); ++i)
            EXPECT_NEAR(hopStarts[i] - hopStarts[i - 1], period, 1) << seed;
        // Pause d plus a 0.5 s hop and three 0.5 s turns.
        int pause = static_cast<int>(std::lround(period / 60.0 - 2.0));
        EXPECT_TRUE(pause == 1 || pause == 2) << period;
        pauses.insert(pause);
    }
    EXPECT_EQ(pauses.size(), 2u) << "both pauses turn up over a few visits";
}

TEST_F(ModeSelectTest, BackKeyStopsEffectsCancelsCallsAndFadesToTheTitle) {
    game.advance(0.3);
    game.tapOn("MLS_MoreGames.png"); // its host call is due in 0.5 s
    // Unlike the on-screen button, the key does not wait out a press: the title is up one frame
    // later, and the pending host call must not fire in the second that follows.
    game.back();
    EXPECT_EQ(menutest::audioCount(game, eng::AudioCall::Op::EffectStopAll), 1);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainScreen");
    EXPECT_FLOAT_EQ(game.sceneChanges().back().fade, 0.5f);
    game.advance(1.0);
    EXPECT_TRUE(game.hostArgs("showMore").empty());
}

TEST_F(ModeSelectTest, ExitPopupUpIgnoresTaps) {
    game.advance(0.3);
    // Set after opening, because opening the screen clears the flag.
    isExitShow = true;
    tapMode(1);
    game.tapOn("btn_back.png");
    game.advance(1.0);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
    EXPECT_TRUE(game.effectsPlayed().empty());
}

// The quiz's back key reaches its HUD panel (which opens the exit popup and sets isExitShow) and
// the quiz (which fades to the mode select): the mode select must not open locked.
TEST_F(ModeSelectTest, OpensUnlockedAfterALevelLeftTheExitPopupFlagSet) {
    isExitShow = true;
    ASSERT_TRUE(game.open("MainLevelScreen"));
    EXPECT_FALSE(isExitShow);
    game.advance(0.25);
    tapMode(1);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
}

} // namespace
