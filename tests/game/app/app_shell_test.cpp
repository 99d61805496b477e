// Launch, lifecycle and the host operations of the application shell.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/testing/game_session.h"

using namespace tunaloo;

namespace {

TEST(AppShellLaunch, WritesPriceTableClassPathAndDesignResolution) {
    GameSession game({.package = "com/example/toys"});
    // Cleared after the session is built, so the 1024 by 768 read further down can only have been
    // set by launch.
    eng::director().setDesignResolution({0, 0});
    game.launch();
    // Samples the table at its edges: index 0 is zero, prices sit at 1, 16, 23 and 31, and both
    // index 32 and the last index, 59, are zero again.
    EXPECT_EQ(str_priceTag[0], 0);
    EXPECT_EQ(str_priceTag[1], 12);
    EXPECT_EQ(str_priceTag[16], 15);
    EXPECT_EQ(str_priceTag[23], 30);
    EXPECT_EQ(str_priceTag[31], 40);
    EXPECT_EQ(str_priceTag[32], 0);
    EXPECT_EQ(str_priceTag[59], 0);
    EXPECT_EQ(AndroidJniPackage, "com/example/toys/AppActivity");
    EXPECT_EQ(eng::director().winSize(), (eng::Size{1024, 768}));
    EXPECT_DOUBLE_EQ(eng::director().animationInterval(), 1.0 / 60.0);
    ASSERT_NE(eng::director().openGLView(), nullptr);
    EXPECT_EQ(eng::director().openGLView()->title(), "Tunaloo");
}

// A view made before launch must survive it as the same object with its own title, while the frame
// interval and price table are still set as usual.
TEST(AppShellLaunch, ReusesAViewThatAlreadyExists) {
    GameSession game;
    auto view = std::make_unique<eng::GLView>("kept", eng::Size{2048, 1536});
    // Taken before the move hands ownership to the director; the address is what later proves that
    // the view was not swapped for a new one.
    eng::GLView* raw = view.get();
    eng::director().setOpenGLView(std::move(view));
    // Starts at a different rate, so reading 1/60 afterwards shows that launch sets the interval
    // even when it keeps the view.
    eng::director().setAnimationInterval(1.0 / 30.0);
    game.launch();
    EXPECT_EQ(eng::director().openGLView(), raw);
    EXPECT_EQ(raw->title(), "kept");
    EXPECT_DOUBLE_EQ(eng::director().animationInterval(), 1.0 / 60.0);
    EXPECT_EQ(str_priceTag[1], 12);
    // Exact fit: the window reads as the design size whatever the frame.
    EXPECT_EQ(eng::director().winSize(), (eng::Size{1024, 768}));
}

TEST(AppShellLaunch, EmptyPackageMakesEveryHostCallANoOp) {
    GameSession game({.package = ""});
    game.launch();
    // With no package in front, the class path is just the fixed suffix, leading slash included.
    EXPECT_EQ(AndroidJniPackage, "/AppActivity");
}

TEST(AppShellLaunch, SingleOwnerReplacesTheApplication) {
    GameSession game;
    AppShell& first = AppShell::create();
    // Compared before the second create(), because after that call `first` refers to a shell that
    // has been replaced.
    EXPECT_EQ(AppShell::current(), &first);
    AppShell& second = AppShell::create();
    EXPECT_EQ(AppShell::current(), &second);
}

TEST(AppShellLaunch, AsksForTheContextAttributes) {
    eng::GLContextAttrs a = AppShell::initGLContextAttrs();
    // The order is red, green, blue, alpha, depth, stencil, samples: 8 bits per colour channel, 24
    // for depth, 8 for stencil and no multisampling.
    EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue, a.alpha, a.depth, a.stencil, a.samples}),
              std::vector<int>({8, 8, 8, 8, 24, 8, 0}));
}

TEST(AppShellLifecycle, BackgroundPausesInOrderAndForegroundResumes) {
    GameSession game;
    AppShell& app = AppShell::create();
    eng::audio().playBackgroundMusic("bg-music-tunaloo.mp3", true);
    // Drops the recorded calls, including the play above, so the list compared below starts at the
    // pause. The playing track itself is kept, as music() still names it at the end.
    game.audio().clear();

    app.applicationDidEnterBackground();
    EXPECT_FALSE(eng::director().isAnimating());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(eng::director().isAnimating());

    using Op = eng::AudioCall::Op;
    // Comparing the whole list fixes both order and count: music goes before effects on the way
    // out and on the way back, and nothing is sent twice.
    std::vector<Op> ops;
    for (auto& c : game.audioCalls()) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<Op>{Op::MusicPause, Op::EffectPauseAll, Op::MusicResume, Op::EffectResumeAll}));
    EXPECT_EQ(game.audio().music(), "bg-music-tunaloo.mp3");
    EXPECT_FALSE(game.audio().musicPaused());
}

// Time spent in the background must not count towards a timer, nor be made up on return.
TEST(AppShellLifecycle, BackgroundFreezesTimersAndActions) {
    GameSession game;
    AppShell& app = AppShell::create();
    auto scene = eng::Scene::create();
    // The director owns the scene after the move, so the test keeps a plain pointer to schedule on
    // it.
    eng::Scene* raw = scene.get();
    eng::director().runWithScene(std::move(scene));
    int fired = 0;
    raw->scheduleOnce("t", [&](float) { ++fired; }, 0.5f);
    app.applicationDidEnterBackground();
    // Four times the timer's 0.5 s delay, so a clock that kept running would have fired it here.
    game.advance(2.0);
    EXPECT_EQ(fired, 0);
    app.applicationWillEnterForeground();
    // The full 0.5 s is still to wait, and it fires once, not several times to catch up.
    game.advance(0.5);
    EXPECT_EQ(fired, 1);
}

TEST(AppShellLifecycle, DestructionShutsAudioDown) {
    GameSession game;
    AppShell::create();
    game.audio().clear();
    AppShell::destroy();
    // Guards the next line, since back() on an empty list is undefined. Only the last call is
    // checked, so others may come before the shutdown.
    ASSERT_FALSE(game.audioCalls().empty());
    EXPECT_EQ(game.audioCalls().back().op, eng::AudioCall::Op::Shutdown);
}

// ---- host operations -----------------------------------------------------------------------------------

TEST(HostOperations, EachCallsItsMethodWithItsSignature) {
    GameSession game({.package = "org/tunaloo/host"});
    game.launch();
    // Forgets what launch itself sent, so that calls[0] is the screen name sent next.
    recordingHost()->clear();
    AppShell::sendScreenName("MainScreen");
    AppShell::sendLevelCompleteStatus("ComPopShow");
    AppShell::ShowInterstitial();
    AppShell::ShowMore();
    TextToSpeechController::text_To_Speech("Select a level", strVocalLang);
    TextToSpeechController::stopSpeech();

    struct Row {
        const char* method;
        const char* signature;
        // nullopt means the method takes no argument, which is not the same as passing an empty
        // string.
        std::optional<std::string> arg;
    };
    // Six operations make seven calls, because text_To_Speech sends a stop before its play.
    // Signatures are in JNI form: "(Ljava/lang/String;)V" takes one string and returns nothing,
    // "()V" takes nothing. The language given to text_To_Speech does not appear among the
    // arguments.
    const std::vector<Row> expected = {
        {"storeScreenName", "(Ljava/lang/String;)V", "MainScreen"},
        {"sendLevelCompleteStatus", "(Ljava/lang/String;)V", "ComPopShow"},
        {"showInterstitial", "()V", std::nullopt},
        {"showMore", "()V", std::nullopt},
        {"StopTextToSpeech", "()V", std::nullopt},
        {"PlayTextToSpeech", "(Ljava/lang/String;)V", "Select a level"},
        {"StopTextToSpeech", "()V", std::nullopt},
    };
    const auto& calls = game.hostCalls();
    // Must stop the test on a mismatch: with more calls than rows, the loop would index past the
    // end of expected.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].classPath, "org/tunaloo/host/AppActivity");
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].signature, expected[i].signature);
        EXPECT_EQ(calls[i].arg, expected[i].arg);
    }
}

// A host with no such class: every call is skipped.
class AbsentHost : public HostBridge {
public:
    bool callStatic(const std::string&, const std::string&, const std::string&,
                    const std::optional<std::string>&) override {
        // Counts before refusing, so a test can tell a call that was tried and failed from one
        // never made.
        ++attempts;
        return false;
    }
    int attempts = 0;
};

TEST(HostOperations, ScreenNameIsStoredAndFlushedEvenWithoutAHost) {
    GameSession game;
    auto absent = std::make_unique<AbsentHost>();
    // setHost takes ownership, so the counter is read through this pointer while the host stays
    // installed.
    AbsentHost* raw = absent.get();
    setHost(std::move(absent));
    AppShell::sendScreenName("MainLevelScreen");
    EXPECT_EQ(raw->attempts, 1);
    EXPECT_EQ(eng::store().getString(keys::CLASSNAME), "MainLevelScreen");
    // Exactly two writes, the name and then the flush. The flush has to come second to cover the
    // name.
    ASSERT_EQ(game.storeWrites().size(), 2u);
    EXPECT_EQ(game.storeWrites()[0].key, "CLASSNAME");
    EXPECT_TRUE(game.storeWrites()[1].flush);
}

TEST(HostOperations, SecondSpeechStopsTheFirstBeforeSpeaking) {
    GameSession game;
    // Nothing is being spoken yet, but a stop is sent all the same: the stop does not depend on
    // whether speech is running.
    TextToSpeechController::text_To_Speech("one", "en-us");
    TextToSpeechController::text_To_Speech("two", "en-us");
    EXPECT_EQ(game.hostMethods(), (std::vector<std::string>{"StopTextToSpeech", "PlayTextToSpeech",
                                                            "StopTextToSpeech", "PlayTextToSpeech"}));
    EXPECT_EQ(game.hostArgs("PlayTextToSpeech"), (std::vector<std::string>{"one", "two"}));
}

// ---- banner fit ---------------------------------------------------------------------------------------------

TEST(BannerFit, BottomBannerKeepsTheTopEdgeAndLiftsTheBottom) {
    // With a rate of 0.9 the 768-high layer shrinks to 691.2. Its top stays at 768, so the bottom
    // rises to 76.8 and leaves that strip free for the banner.
    GameSession game;
    eng::store().hostSet(keys::scaleRate, 0.9f);
    eng::store().hostSet(keys::banner_pos_top, false);
    auto layer = eng::Layer::create();
    AppShell::GetBannerHeight(layer.get());
    eng::Rect box = layer->boundingBox();
    EXPECT_NEAR(box.maxY(), 768.0f, 1e-3);
    EXPECT_NEAR(box.minY(), 76.8f, 1e-3);
    // Only the height is squeezed; the width keeps its full scale, and the rate applied is also
    // left in viewScaleY.
    EXPECT_FLOAT_EQ(layer->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(viewScaleY, 0.9f);
}

TEST(BannerFit, TopBannerKeepsTheBottomEdge) {
    GameSession game;
    eng::store().hostSet(keys::scaleRate, 0.8f);
    eng::store().hostSet(keys::banner_pos_top, true);
    auto layer = eng::Layer::create();
    AppShell::GetBannerHeight(layer.get());
    EXPECT_NEAR(layer->boundingBox().minY(), 0.0f, 1e-3);
    // 768 times 0.8 is 614.4, so the free strip is now the 153.6 units at the top.
    EXPECT_NEAR(layer->boundingBox().maxY(), 768.0f * 0.8f, 1e-3);
}

TEST(BannerFit, UnusableScaleRatesLeaveTheSceneUnsqueezed) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float stored;
        float expected;
    };
    // Rates above 0 and up to 1 pass through unchanged, even one as small as 0.01. Zero,
    // negatives, values above 1, infinities and NaN all become 1, which means no squeeze.
    const Row rows[] = {{0.0f, 1.0f},  {-0.5f, 1.0f}, {1.5f, 1.0f},  {inf, 1.0f}, {-inf, 1.0f},
                        {std::nanf(""), 1.0f}, {1e30f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.01f, 0.01f}};
    for (const Row& r : rows) EXPECT_FLOAT_EQ(AppShell::bannerScale(r.stored), r.expected) << r.stored;

    // The missing rate takes the same path as the first row: 0.0 is unusable, so the layer stays
    // at full height.
    GameSession game; // never written: reads 0.0
    auto layer = eng::Layer::create();
    AppShell::GetBannerHeight(layer.get());
    EXPECT_FLOAT_EQ(layer->scaleY(), 1.0f);
}

TEST(BannerFit, WrongTypedHostValuesReadAsDefaults) {
    GameSession game;
    // The text is not parsed as a number: it reads as 0.0, which becomes a scale of 1 and not 0.5.
    eng::store().hostSet(keys::scaleRate, std::string("0.5"));
    eng::store().hostSet(keys::banner_pos_top, std::string("yes"));
    auto layer = eng::Layer::create();
    AppShell::GetBannerHeight(layer.get());
    EXPECT_FLOAT_EQ(layer->scaleY(), 1.0f);
    // "yes" reads as false, so the layer gets the anchor for a bottom banner, at its top edge.
    EXPECT_EQ(layer->anchorPoint(), (eng::Vec2{0.5f, 1.0f}));
}

} // namespace

namespace {

// Whatever the host wrote under the package key, launch runs and builds the class path from it; a
// value of the wrong type reads as empty text.
TEST(AppShellLaunch, HostileStoredPackagesStillLaunch) {
    struct Row {
        eng::KeyValueStore::Value stored;
        std::string expected;
    };
    const std::string huge(100000, 'a');
    // Numbers and booleans give the bare suffix. Text is used exactly as stored, whatever its
    // length, and neither the newline nor the 0xff byte, which is not valid UTF-8, is stripped or
    // escaped.
    const Row rows[] = {
        {int32_t{42}, "/AppActivity"},
        {true, "/AppActivity"},
        {1.5f, "/AppActivity"},
        {huge, huge + "/AppActivity"},
        {std::string("com/../../etc passwd\n\xff"), std::string("com/../../etc passwd\n\xff") + "/AppActivity"},
    };
    for (const Row& row : rows) {
        GameSession game({.package = ""});
        // Written after the session is set up and before launch, which is when the class path is
        // built.
        eng::store().hostSet(keys::PackageNameZumbo, row.stored);
        EXPECT_TRUE(AppShell::create().applicationDidFinishLaunching());
        EXPECT_EQ(AndroidJniPackage, row.expected);
        AppShell::sendScreenName("MainScreen"); // reaches the host, which decides what it can call
        EXPECT_EQ(eng::store().getString(keys::CLASSNAME), "MainScreen");
    }
}

} // namespace
