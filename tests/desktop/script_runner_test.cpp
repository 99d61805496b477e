// The script runner against a probe scene that records what reaches it, frame by frame.
#include <sstream>

#include <gtest/gtest.h>

#include "desktop/script_runner.h"
#include "engine/core/random.h"
#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/frame/game_layer.h"
#include "game/frame/scene_registry.h"
#include "tests/engine/scratch_dir.h"

namespace {

// The frame is the director's counter at the moment of the event, which lets tests tell events of
// one frame from those of neighbouring frames. For keys, at stays at its default and key holds the
// code.
struct Heard {
    std::string what; // "began", "moved", "ended", "key"
    eng::Vec2 at;
    uint64_t frame;
    int key = 0;
};
// The probe scene is created from its registered name, so the tests hold no pointer to it and read
// what it heard from this global instead. The fixture empties it for each test.
std::vector<Heard> g_heard;

} // namespace

// A scene that hears everything: registered only in this test program.
class DesktopProbe : public tunaloo::GameLayer {
    TUNALOO_LAYER(DesktopProbe)
protected:
    // The background sprite also gives the dump test an image name to look for in the node tree.
    void buildContent() override { addSprite("MainScreen_Bg.png", {512, 384}); }
    void touchBegan(const tunaloo::TouchPoint& t) override { note("began", t); }
    void touchMoved(const tunaloo::TouchPoint& t) override { note("moved", t); }
    void touchEnded(const tunaloo::TouchPoint& t) override { note("ended", t); }
    void onKeyReleased(int code) override { g_heard.push_back({"key", {}, eng::director().frames(), code}); }

private:
    static void note(const char* what, const tunaloo::TouchPoint& t) {
        g_heard.push_back({what, t.world, eng::director().frames()});
    }
};
TUNALOO_REGISTER_SCENE(DesktopProbe)

namespace {

struct RunnerFixture : testing::Test {
    RunnerFixture() {
        g_heard.clear();
        session.attach(&log);
        session.launch("DesktopProbe");
        // The log is attached before the launch, so whatever the launch wrote or the probe heard
        // is thrown away here. Tests can then compare the output and the event count exactly.
        out.str("");
        g_heard.clear();
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The failure is still
    // recorded, but the test goes on to its own checks.
    void run(const std::string& script) {
        auto parsed = desktop::parseScript(script);
        ASSERT_FALSE(parsed.error) << parsed.error->describe();
        auto outcome = desktop::runCommands(runner, parsed.commands);
        ASSERT_EQ(outcome.status, 0) << outcome.message;
    }
    // The order of these members matters: log writes to out, and runner works on session and log,
    // so each is built after what it uses and destroyed before it.
    enginetest::ScratchDir dir;
    std::ostringstream out;
    desktop::EventLog log{out};
    desktop::DesktopSession session{desktop::SessionConfig{}};
    desktop::ScriptRunner runner{session, log, dir / "shots"};
};

TEST_F(RunnerFixture, WaitRunsWholeFramesRoundedToTheNearest) {
    struct Row {
        const char* script;
        uint64_t frames;
    };
    // At 60 frames a second 0.508 s is 30.48 frames and runs 30, while 0.509 s is 30.54 and runs
    // 31. By the same rule 0.001 s (0.06 frames) runs none and 0.01 s (0.6) runs one.
    for (Row row : {Row{"wait 0", 0}, Row{"wait 1", 60}, Row{"wait 0.508", 30}, Row{"wait 0.509", 31},
                    Row{"wait 0.001", 0}, Row{"wait 0.01", 1}}) {
        // The rows share one session and the counter keeps growing, so each row is measured as a
        // difference.
        uint64_t before = eng::director().frames();
        run(row.script);
        EXPECT_EQ(eng::director().frames() - before, row.frames) << row.script;
    }
}

TEST_F(RunnerFixture, TapIsDownAndUpInTheSameFrame) {
    run("tap 100 200");
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].what, "began");
    EXPECT_EQ(g_heard[1].what, "ended");
    EXPECT_EQ(g_heard[0].at, (eng::Vec2{100, 200}));
    EXPECT_EQ(g_heard[1].at, (eng::Vec2{100, 200}));
    EXPECT_EQ(g_heard[0].frame, g_heard[1].frame);
}

TEST_F(RunnerFixture, DragMovesEvenlyWithAFrameBeforeEachMove) {
    run("drag 100 100 200 300 4");
    ASSERT_EQ(g_heard.size(), 6u);
    EXPECT_EQ(g_heard[0].what, "began");
    EXPECT_EQ(g_heard[0].at, (eng::Vec2{100, 100}));
    // Each move covers a quarter of the way: 100 / 4 = 25 across and 200 / 4 = 50 up. The last one
    // lands exactly on the end point.
    const eng::Vec2 expected[4] = {{125, 150}, {150, 200}, {175, 250}, {200, 300}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_heard[1 + i].what, "moved");
        EXPECT_EQ(g_heard[1 + i].at, expected[i]);
        // One frame runs before each move, so move i arrives i + 1 frames after the touch began.
        EXPECT_EQ(g_heard[1 + i].frame, g_heard[0].frame + 1 + i);
    }
    EXPECT_EQ(g_heard[5].what, "ended");
    EXPECT_EQ(g_heard[5].at, (eng::Vec2{200, 300}));
    EXPECT_EQ(g_heard[5].frame, g_heard[4].frame); // up right after the last move
}

TEST_F(RunnerFixture, DragDefaultsToTenMoves) {
    run("drag 0 0 10 0");
    EXPECT_EQ(std::count_if(g_heard.begin(), g_heard.end(), [](const Heard& h) { return h.what == "moved"; }), 10);
}

TEST_F(RunnerFixture, SingleTouchEventsAndKeys) {
    run("down 10 20\nmove 30 40\ncancel 50 60\nkey back\nkey 82");
    ASSERT_EQ(g_heard.size(), 5u);
    EXPECT_EQ(g_heard[0].what, "began");
    EXPECT_EQ(g_heard[1].what, "moved");
    EXPECT_EQ(g_heard[1].at, (eng::Vec2{30, 40}));
    EXPECT_EQ(g_heard[2].what, "ended"); // the frame hands a cancelled touch on as an ended one
    EXPECT_EQ(g_heard[2].at, (eng::Vec2{50, 60}));
    EXPECT_EQ(g_heard[3].key, eng::kKeyBack);
    EXPECT_EQ(g_heard[4].key, 82);
}

TEST_F(RunnerFixture, StoreIsAHostWriteTheLogDoesNotReport) {
    run("store scaleRate float 0.9\nstore banner_pos_top bool true\nstore PackageNameZumbo string a b");
    EXPECT_FLOAT_EQ(eng::store().getFloat("scaleRate"), 0.9f);
    EXPECT_TRUE(eng::store().getBool("banner_pos_top"));
    EXPECT_EQ(eng::store().getString("PackageNameZumbo"), "a b");
    EXPECT_EQ(out.str(), "");
}

TEST_F(RunnerFixture, SeedReseedsTheSharedGenerator) {
    run("seed 42");
    // The two declarators are evaluated from left to right, so a is the first draw and b the
    // second, matching the order in which the fresh generator is asked below.
    int a = eng::randomInt(0, 1000000), b = eng::randomInt(0, 1000000);
    eng::Random fresh(42);
    EXPECT_EQ(a, fresh.uniformInt(0, 1000000));
    EXPECT_EQ(b, fresh.uniformInt(0, 1000000));
}

TEST_F(RunnerFixture, SetAndStateRoundTrip) {
    run("set WhichToyRepair 15\nset WhichItems[3] 12\nset isRepairLevel true\nstate");
    EXPECT_NE(out.str().find("\"isRepairLevel\":true,\"WhichToyRepair\":15,"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"WhichItems\":[0,0,0,12,0,"), std::string::npos);
}

TEST_F(RunnerFixture, SceneReplacesTheRunningSceneAtOnce) {
    uint64_t before = eng::director().frames();
    run("scene DesktopProbe\ndump");
    EXPECT_EQ(eng::director().frames(), before); // no frame needed
    std::string log = out.str();
    // Only the start of the time field is checked here. The checks below search for fragments, so
    // the rest of the dump can change without breaking them.
    EXPECT_EQ(log.rfind("{\"t\":", 0), 0u);
    EXPECT_NE(log.find("\"ev\":\"scene\",\"name\":\"DesktopProbe\",\"fade\":0}"), std::string::npos) << log;
    EXPECT_NE(log.find("\"ev\":\"dump\",\"tree\":{\"type\":\"Scene\""), std::string::npos);
    EXPECT_NE(log.find("{\"type\":\"DesktopProbe\""), std::string::npos);
    EXPECT_NE(log.find("\"image\":\"MainScreen_Bg.png\""), std::string::npos);
}

TEST_F(RunnerFixture, BackgroundAndForegroundRunTheLifecycleHooksOnce) {
    // The second background and the second foreground add nothing to the log. The wait between
    // them still moves the clock by its 60 frames, which is why the resume lines carry 1.000.
    run("background\nbackground\nwait 1\nforeground\nforeground");
    EXPECT_EQ(out.str(),
              "{\"t\":0.000,\"ev\":\"music\",\"op\":\"pause\"}\n"
              "{\"t\":0.000,\"ev\":\"sfx\",\"op\":\"pauseAll\"}\n"
              "{\"t\":1.000,\"ev\":\"music\",\"op\":\"resume\"}\n"
              "{\"t\":1.000,\"ev\":\"sfx\",\"op\":\"resumeAll\"}\n");
}

TEST_F(RunnerFixture, ShotsLandInTheShotsFolder) {
    run("shot probe");
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "probe.png"));
    // A name the parser would refuse is refused here too.
    desktop::Command c;
    // Building the command by hand skips parseLine, so this reaches the runner's own check of the
    // name. A value returned from execute is an error.
    c.kind = desktop::Command::Kind::Shot;
    c.name = "../escaped";
    EXPECT_TRUE(runner.execute(c).has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped.png"));
}

TEST_F(RunnerFixture, TheRunStopsWhenTheGameEndsItself) {
    auto parsed = desktop::parseScript("wait 0.1\nwait 1\nstate\n");
    ASSERT_FALSE(parsed.error);
    eng::director().end();
    auto outcome = desktop::runCommands(runner, parsed.commands);
    // A game that ends itself counts as a normal finish, so the status stays 0, although the state
    // command was never reached and left no line in the log.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(out.str(), "{\"t\":0.000,\"ev\":\"end\"}\n"); // nothing ran after the end
}

} // namespace
