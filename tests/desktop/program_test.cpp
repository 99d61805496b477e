// The tunaloo program headless: the golden event log of a short session, exit statuses, the
// interactive protocol, screenshots and the scene list.
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "desktop/program.h"
#include "game/frame/scene_registry.h"
#include "tests/desktop/desktop_test_support.h"
#include "tests/engine/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The golden files are read from the source tree, so an update run changes the checked-in copy
// directly.
const fs::path kGoldenDir = fs::path(TUNALOO_SOURCE_DIR) / "tests" / "desktop" / "golden";

struct ProgramRun {
    int status;
    std::string out, err;
};

// Runs the program inside the test process with string streams in place of the standard ones. It
// takes finished Options, so it skips command-line parsing; tests of the parsing start a child
// process instead.
ProgramRun runInProcess(desktop::Options o, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    int status = desktop::run(o, in, out, err);
    return {status, out.str(), err.str()};
}

// Options for a run without a window. A script of "-" makes the run read its commands from the
// input stream.
desktop::Options headless(const std::string& script, const fs::path& shots = "shots") {
    desktop::Options o;
    o.headless = true;
    o.script = script;
    o.shots = shots;
    return o;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the line ends, so a missing newline at the end of the text cannot be seen in
    // the result.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The golden run: a short session whose event log was checked by eye once. When the scenes change
// on purpose, regenerate it with UPDATE_GOLDEN=1 and look at the difference before committing it.
TEST(GoldenEventLog, ShortSessionFromLaunchToTheModeSelect) {
    // The session passes through these three scenes, so the comparison means nothing until all of
    // them are registered.
    for (const char* scene : {"ProgressScreen", "MainScreen", "MainLevelScreen"})
        if (!tunaloo::isSceneRegistered(scene)) GTEST_SKIP() << scene << " is not registered yet";
    enginetest::ScratchDir shots;
    ProgramRun r = runInProcess(headless((kGoldenDir / "launch_to_mode_select.script").string(), shots.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    fs::path golden = kGoldenDir / "launch_to_mode_select.jsonl";
    // This comes after the status check, so a failed run cannot overwrite the golden log. The
    // value must be exactly "1". The update run ends as skipped, not passed, since nothing was
    // compared.
    if (const char* update = std::getenv("UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << r.out;
        GTEST_SKIP() << "golden log written to " << golden;
    }
    std::string expected = desktoptest::readFile(golden);
    ASSERT_FALSE(expected.empty()) << "no golden log at " << golden << " (run with UPDATE_GOLDEN=1)";
    // Line by line first, so a difference shows where it is.
    auto got = lines(r.out), want = lines(expected);
    // Stops at the shorter of the two logs, so neither index runs past its end; the size check
    // below catches the extra lines.
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
    // Catches what splitting into lines hides, such as a missing final newline.
    EXPECT_EQ(r.out, expected);
}

TEST(GoldenEventLog, TheSameScriptGivesTheSameLogTwice) {
    if (!tunaloo::isSceneRegistered("ProgressScreen")) GTEST_SKIP() << "ProgressScreen is not registered yet";
    enginetest::ScratchDir dir;
    auto script = dir.write("s.script", "wait 1\ntap 512 384\nwait 6\ndrag 100 100 900 600 7\nwait 1\ndump\nstate\n");
    // Both runs share one process, so anything the first leaves behind in global state and that
    // reaches the log would show up as a difference in the second.
    ProgramRun a = runInProcess(headless(script.string(), dir / "shots"));
    ProgramRun b = runInProcess(headless(script.string(), dir / "shots"));
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
}

TEST(Program, ABadScriptLineExitsWithStatusTwoNamingTheLine) {
    enginetest::ScratchDir dir;
    auto script = dir.write("bad.script", "# fine so far\nwait 0.1\ntapp 10 10\nwait 1\n");
    auto r = desktoptest::runChild({desktoptest::tunalooBinary(), "--headless", "--script", script.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3: unknown command \"tapp\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out, ""); // checked before anything ran
}

TEST(Program, BadOptionsExitWithStatusTwo) {
    // Each row holds the arguments after the program name and a piece of text that standard error
    // must contain.
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    const Row rows[] = {
        {{"--no-such-option"}, "unknown option \"--no-such-option\""},
        {{"--seed", "-4"}, "--seed needs a whole number"},
        {{"--scene"}, "--scene needs a value"},
        {{"--scene", "NoSuchSceneClass", "--headless"}, "unknown scene class \"NoSuchSceneClass\""},
        {{"--headless", "--interactive"}, "use it with --script -"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {desktoptest::tunalooBinary()};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        auto r = desktoptest::runChild(argv);
        EXPECT_EQ(r.status, 2) << row.args[0];
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
}

TEST(Program, AMissingScriptFileIsAnError) {
    ProgramRun r = runInProcess(headless("/nonexistent/tunaloo.script"));
    // An unreadable script shares status 2 with bad options and bad script lines.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the script"), std::string::npos);
}

TEST(Program, ListsEveryRegisteredSceneOneALine) {
    auto r = desktoptest::runChild({desktoptest::tunalooBinary(), "--list-scenes"});
    EXPECT_EQ(r.status, 0);
    std::string expected;
    // The expected list comes from the registry linked into this test program, while the output
    // comes from the real binary. Both must therefore hold the same scenes in the same order,
    // apart from the probe.
    for (const auto& name : tunaloo::registeredScenes())
        if (name != "DesktopProbe") expected += name + "\n"; // the probe lives in this test program only
    EXPECT_EQ(r.out, expected);
    // Without this, two empty lists would match and the test would pass with no scenes at all.
    EXPECT_FALSE(expected.empty());
}

TEST(Program, ScriptFromStandardInputInTheChildProcess) {
    if (!tunaloo::isSceneRegistered("ProgressScreen")) GTEST_SKIP() << "ProgressScreen is not registered yet";
    enginetest::ScratchDir dir;
    auto r = desktoptest::runChild({desktoptest::tunalooBinary(), "--headless", "--script", "-", "--shots",
                                    (dir / "shots").string()},
                                   {}, "wait 0.25\nstate\nshot splash\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto got = lines(r.out);
    ASSERT_FALSE(got.empty());
    // rfind with position 0 tests for a prefix. The state line has to be the last one although a
    // shot follows it, so a successful shot adds no event after it.
    EXPECT_EQ(got.back().rfind("{\"t\":0.250,\"ev\":\"state\",\"vars\":{", 0), 0u) << got.back();
    EXPECT_TRUE(fs::exists(dir / "shots" / "splash.png"));
}

TEST(Interactive, ReadyAfterEachCommandAndTheLaunchBeforeTheFirst) {
    desktop::Options o = headless("-");
    o.interactive = true;
    ProgramRun r = runInProcess(o, "wait 0.5\n# a comment\n\nstate\ntap 1 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto got = lines(r.out);
    std::vector<size_t> ready;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].find("\"ev\":\"ready\"") != std::string::npos) ready.push_back(i);
    ASSERT_EQ(ready.size(), 3u) << r.out;
    EXPECT_EQ(got[ready[0]], "{\"t\":0.500,\"ev\":\"ready\",\"line\":1}");
    // The time stays at 0.500 because neither state nor tap moves the clock; the wait did.
    EXPECT_EQ(got[ready[1]], "{\"t\":0.500,\"ev\":\"ready\",\"line\":4}");
    EXPECT_EQ(got[ready[2]], "{\"t\":0.500,\"ev\":\"ready\",\"line\":5}");
    // A command's own output comes before its ready line, so a reader can take ready as the end of
    // the answer. The index cannot drop below zero, because the first ready line comes earlier.
    EXPECT_NE(got[ready[1] - 1].find("\"ev\":\"state\""), std::string::npos);
    if (tunaloo::isSceneRegistered("ProgressScreen")) {
        // The launch's own events come first, ahead of the first command's ready line.
        EXPECT_GT(ready[0], 0u);
        EXPECT_EQ(got[0].rfind("{\"t\":0.000,", 0), 0u);
    }
}

TEST(Interactive, ABadLineStopsTheRunWithStatusTwo) {
    desktop::Options o = headless("-");
    o.interactive = true;
    ProgramRun r = runInProcess(o, "wait 0.1\nwiat 1\nwait 1\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2: unknown command \"wiat\""), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("{\"t\":0.100,\"ev\":\"ready\",\"line\":1}"), std::string::npos);
    EXPECT_EQ(r.out.find("\"line\":3"), std::string::npos); // nothing after the bad line ran
}

// The screenshot of a known scene: the design size, and a picture rather than an empty frame.
TEST(Screenshot, AKnownSceneGivesAFullSizePictureThatIsNotBlank) {
    const char* scene = "MainScreen";
    if (!tunaloo::isSceneRegistered(scene)) GTEST_SKIP() << scene << " is not registered yet";
    enginetest::ScratchDir dir;
    auto script = dir.write("shot.script", "wait 3\nshot title\n");
    desktop::Options o = headless(script.string(), dir / "shots");
    // Starts directly on the scene instead of going through the launch.
    o.scene = scene;
    ProgramRun r = runInProcess(o);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::path png = dir / "shots" / "title.png";
    ASSERT_TRUE(fs::exists(png));
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Converting to 32-bit ARGB lets the loop below read each pixel as one uint32_t, whatever
    // format the PNG was loaded in.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    // Freed before the next assertion, which would leave the test early if the conversion failed.
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 1024);
    EXPECT_EQ(s->h, 768);
    std::set<uint32_t> colours;
    size_t dark = 0;
    // Every fourth pixel both ways gives 256 x 192 = 49152 samples, which is where the limit on
    // dark ones, half of that, comes from.
    for (int y = 0; y < s->h; y += 4)
        for (int x = 0; x < s->w; x += 4) {
            // Rows are pitch bytes apart, which can be more than four times the width, so the row
            // is found in bytes and x is applied after the cast to pixels.
            uint32_t p = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
            colours.insert(p);
            if ((p & 0xFFFFFF) == 0) ++dark;
        }
    SDL_FreeSurface(s);
    EXPECT_GT(colours.size(), 50u);                  // a picture, not one flat colour
    EXPECT_LT(dark, size_t(256 * 192 / 2));          // mostly drawn, not the black clear
}

TEST(Screenshot, AShotThatCannotBeWrittenFailsTheRunNamingTheLine) {
    enginetest::ScratchDir dir;
    // A plain file sits at the path given as the shots folder, so no picture can be written below
    // it.
    dir.write("blocker", "a file where the shots folder should be");
    auto script = dir.write("s.script", "wait 0.1\nshot x\n");
    ProgramRun r = runInProcess(headless(script.string(), dir / "blocker"));
    // Status 1 is a run that started and then failed; status 2 is for input that was refused.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 2: cannot write"), std::string::npos) << r.err;
}

} // namespace
