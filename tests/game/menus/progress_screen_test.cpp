// The splash: fixed 5 s wait, the laugh, the bar, the frame animations and the hand-over.
#include <gtest/gtest.h>

#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"
#include "game/app/app_shell.h"
#include "game/testing/game_session.h"
#include "menu_test_support.h"

using namespace tunaloo;
using eng::AudioCall;

namespace {

// Launches the app for each test, which puts the splash up first, and follows it through its 5 s
// by simulated time. What is compared is the layout, the bar's percentage, the pictures of the
// animated sprites and the order of the recorded audio calls and scene changes. The splash takes
// no input, so time alone brings the title, and time spent in the background does not count.
struct SplashTest : ::testing::Test {
    GameSession game;
    void SetUp() override {
        game.launch();
        ASSERT_EQ(game.sceneName(), "ProgressScreen");
    }
    const eng::Sprite* sprite(const char* image) {
        return dynamic_cast<const eng::Sprite*>(game.find(image));
    }
    // Looks the bar up anew on each call and gives null when the splash is gone or the node is no
    // ProgressBar, so it is to be used only while the splash is up.
    eng::ProgressBar* bar() {
        return dynamic_cast<eng::ProgressBar*>(game.find("ps_Progress-bar-inside.png"));
    }
};

TEST_F(SplashTest, NodesSitUnscaledAtTheirDesignPositions) {
    struct Row {
        const char* image;
        eng::Vec2 pos;
        int z;
    };
    // The fill and its frame share one position, and only z 2 over z 1 keeps the fill visible on
    // top; the character likewise stands over the rotating picture at the same spot.
    const Row rows[] = {{"ps_Rotation-Animation.png", {508, 440}, 0},
                        {"ps_Loading-1.png", {540, 239}, 0},
                        {"ps_ch-1.png", {508, 440}, 1},
                        {"ps_Progress-bar.png", {533, 181}, 1},
                        {"ps_Progress-bar-inside.png", {533, 181}, 2},
                        {"ps_BG.png", {512, 384}, 0}};
    for (const Row& r : rows) {
        eng::Node* n = game.find(r.image);
        ASSERT_NE(n, nullptr) << r.image;
        EXPECT_EQ(n->position(), r.pos) << r.image;
        EXPECT_EQ(n->localZOrder(), r.z) << r.image;
        EXPECT_EQ(n->scaleX(), 1.0f) << r.image;
    }
    eng::ProgressBar* b = bar();
    EXPECT_EQ(b->type(), eng::ProgressBar::Type::Bar);
    EXPECT_EQ(b->midpoint(), (eng::Vec2{0, 0}));
    // The rate has an x part only, so the fill changes in width and never in height.
    EXPECT_EQ(b->barChangeRate(), (eng::Vec2{1, 0}));
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"ProgressScreen"}));
    EXPECT_TRUE(game.missingAssets().empty());
}

TEST_F(SplashTest, BarFillsInFiveSecondsWhileTheLaughLoops) {
    ASSERT_FALSE(game.audioCalls().empty());
    const AudioCall& laugh = game.audioCalls().front();
    EXPECT_EQ(laugh.op, AudioCall::Op::EffectPlay);
    EXPECT_EQ(laugh.file, "Tunaloo_GirlLaugh.mp3");
    EXPECT_TRUE(laugh.loop);
    EXPECT_FLOAT_EQ(bar()->percentage(), 0);
    game.advance(2.5);
    // 2.5 of 5 s is 50 %; at 4.9 s the bar stands near 98 % and must not be full before the wait
    // is over.
    EXPECT_NEAR(bar()->percentage(), 50, 0.5);
    game.advance(2.4);
    EXPECT_LT(bar()->percentage(), 100);
    EXPECT_EQ(game.audio().activeEffects().size(), 1u); // still laughing
}

TEST_F(SplashTest, HandOverStopsTheLaughStartsQuietMusicAndCutsToTheTitle) {
    game.advance(4.9);
    EXPECT_TRUE(game.audio().music().empty());
    // The count of calls so far is the index of the first call made by the hand-over.
    size_t before = game.audioCalls().size();
    game.advance(0.1);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainScreen");
    const auto& calls = game.audioCalls();
    ASSERT_GE(calls.size(), before + 3);
    // The stop comes first because the laugh loops and would otherwise go on over the title; the
    // music is started next and then turned down to 0.1.
    EXPECT_EQ(calls[before].op, AudioCall::Op::EffectStopAll);
    EXPECT_EQ(calls[before + 1].op, AudioCall::Op::MusicPlay);
    EXPECT_EQ(calls[before + 1].file, "bg-music-tunaloo.mp3");
    EXPECT_TRUE(calls[before + 1].loop);
    EXPECT_EQ(calls[before + 2].op, AudioCall::Op::MusicVolume);
    EXPECT_FLOAT_EQ(calls[before + 2].value, 0.1f);
    // The launch itself counts as the first change, so the title is at index 1.
    ASSERT_EQ(game.sceneChanges().size(), 2u);
    EXPECT_EQ(game.sceneChanges()[1].name, "MainScreen");
    EXPECT_EQ(game.sceneChanges()[1].fade, 0.0f); // straight in, no fade
}

TEST_F(SplashTest, TapsAndTheBackKeyChangeNothing) {
    const eng::Vec2 spots[] = {{533, 181}, {508, 440}, {540, 239}, {5, 5}, {1000, 760}};
    // Eight rounds of 0.5 s come to 4 s, still inside the wait. One more second then brings the
    // title on time, so the input has neither shortened nor restarted it.
    for (int i = 0; i < 8; ++i) {
        for (eng::Vec2 p : spots)
            game.tap(p);
        game.back();
        game.advance(0.5);
    }
    EXPECT_EQ(game.sceneName(), "ProgressScreen");
    EXPECT_FALSE(game.ended());
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"Tunaloo_GirlLaugh.mp3"}));
    EXPECT_EQ(menutest::audioCount(game, AudioCall::Op::EffectStopAll), 0);
    game.advance(1.0);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainScreen");
}

TEST_F(SplashTest, CaptionAndCharacterCycleTheirFramesOnceASecond) {
    struct Row {
        double at;
        const char* caption;
        const char* character;
    };
    // Each first change comes before 0.5 s, so the first row already shows picture 2. The caption
    // has three pictures and the character four, so they drift apart: at 3.5 s, after four
    // changes, the caption is on 2 and the character back on 1.
    const Row rows[] = {{0.5, "ps_Loading-2.png", "ps_ch-2.png"},
                        {1.5, "ps_Loading-3.png", "ps_ch-3.png"},
                        {2.5, "ps_Loading-1.png", "ps_ch-4.png"},
                        {3.5, "ps_Loading-2.png", "ps_ch-1.png"},
                        {4.5, "ps_Loading-3.png", "ps_ch-2.png"}};
    // The caption and the character are the two z-ordered sprites that change image.
    eng::Node* caption = game.find("ps_Loading-1.png");
    eng::Node* character = game.find("ps_ch-1.png");
    double now = 0;
    for (const Row& r : rows) {
        game.advance(r.at - now);
        now = r.at;
        EXPECT_EQ(dynamic_cast<eng::Sprite*>(caption)->image(), r.caption) << r.at;
        EXPECT_EQ(dynamic_cast<eng::Sprite*>(character)->image(), r.character) << r.at;
    }
}

TEST_F(SplashTest, BackgroundFreezesTheWaitAndTheBar) {
    game.advance(2.0);
    AppShell::current()->applicationDidEnterBackground();
    game.advance(30.0);
    EXPECT_EQ(game.sceneName(), "ProgressScreen");
    // Still 2 of 5 s, or 40 %: the 30 s in the background moved neither the bar nor the wait.
    EXPECT_NEAR(bar()->percentage(), 40, 0.5);
    AppShell::current()->applicationWillEnterForeground();
    // 2.0 + 2.9 s make 4.9 s of counted time, one step short of the hand-over.
    game.advance(2.9);
    EXPECT_EQ(game.sceneName(), "ProgressScreen");
    game.advance(0.1);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainScreen");
}

} // namespace
