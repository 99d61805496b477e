// The window build under Xvfb: it opens a real window, runs a scripted session for a few frames
// and leaves cleanly. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include "game/frame/scene_registry.h"
#include "tests/desktop/desktop_test_support.h"
#include "tests/engine/scratch_dir.h"

namespace {

TEST(WindowUnderXvfb, OpensRunsAFewFramesAndQuits) {
    std::string xvfbRun = desktoptest::findInPath("xvfb-run");
    if (xvfbRun.empty() || desktoptest::findInPath("Xvfb").empty() || desktoptest::findInPath("xauth").empty())
        GTEST_SKIP() << "Xvfb (with xvfb-run and xauth) is not installed: the window build was not started";
    enginetest::ScratchDir dir;
    auto script = dir.write("window.script", "wait 0.2\ntap 512 384\nwait 0.1\nshot window\nstate\n");
    auto r = desktoptest::runChild({xvfbRun, "-a", "-s", "-screen 0 1024x768x24 -nolisten tcp", desktoptest::tunalooBinary(),
                                    "--script", script.string(), "--shots", (dir / "shots").string(), "--store",
                                    (dir / "store.txt").string()},
                                   // The X and GL client libraries keep a few allocations to the end,
                                   // which a sanitizer build would report as the program's leaks.
                                   {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    // It really had a window (no fallback to headless), and the script ran through.
    EXPECT_NE(r.err.find("window: 1024x768"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("{\"t\":0.300,\"ev\":\"state\""), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "window.png"));
    if (tunaloo::isSceneRegistered("ProgressScreen")) {
        EXPECT_NE(r.out.find("\"ev\":\"scene\",\"name\":\"ProgressScreen\""), std::string::npos);
    }
}

TEST(WindowUnderXvfb, WithoutADisplayItSaysSoAndFails) {
    auto r = desktoptest::runChild({desktoptest::tunalooBinary()}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
}

} // namespace
