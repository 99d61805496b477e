// The desktop host: it records every call for the log; in the window it shows captions and notices
// and speaks through a child process started without a shell.
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "desktop/desktop_host.h"
#include "desktop/speech.h"
#include "tests/desktop/desktop_test_support.h"
#include "tests/engine/scratch_dir.h"

namespace {

// A stand-in speech program: writes its arguments a line each into `out`, then waits to be killed
// when `hold` is set.
std::string fakeSpeaker(const enginetest::ScratchDir& dir, const std::string& out, bool hold) {
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + "'\n" + (hold ? "exec sleep 60\n" : "");
    auto path = dir.write("speaker.sh", script);
    chmod(path.c_str(), 0755);
    return path.string();
}

bool alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

TEST(Speech, TextIsOneArgumentAfterTheOptionsNeverAShellCommand) {
    enginetest::ScratchDir dir;
    auto out = dir / "args.txt";
    desktop::Speech speech(fakeSpeaker(dir, out.string(), false));
    const std::string text = "-v it; rm -rf \"$HOME\" `reboot` $(id) | tee x";
    ASSERT_TRUE(speech.say(text));
    pid_t pid = speech.child();
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid); // the script ends by itself
    speech.poll(); // forgets the child we reaped here, so nothing is sent to its old pid
    EXPECT_FALSE(speech.speaking());
    EXPECT_EQ(desktoptest::readFile(out), "-v\nen-us\n--\n" + text + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(Speech, StopKillsTheChildAndNothingIsLeftBehind) {
    enginetest::ScratchDir dir;
    pid_t first = -1, second = -1;
    {
        desktop::Speech speech(fakeSpeaker(dir, (dir / "args.txt").string(), true));
        ASSERT_TRUE(speech.say("one"));
        first = speech.child();
        EXPECT_TRUE(speech.speaking());
        ASSERT_TRUE(speech.say("two")); // a second text cuts the first off
        second = speech.child();
        EXPECT_NE(first, second);
        speech.stop();
        EXPECT_FALSE(speech.speaking());
        EXPECT_EQ(speech.child(), -1);
    } // the destructor reaps what it killed
    EXPECT_FALSE(alive(first));
    EXPECT_FALSE(alive(second));
}

TEST(Speech, AMissingProgramLeavesCaptionsOnly) {
    desktop::Speech speech("/nonexistent/espeak-ng");
    EXPECT_FALSE(speech.say("hello"));
    EXPECT_FALSE(speech.available());
    EXPECT_FALSE(speech.speaking());
}

TEST(DesktopHost, RecordsEveryCallAndAcceptsIt) {
    desktop::DesktopHost host(false);
    std::vector<std::string> heard;
    host.setListener([&](const tunaloo::HostCall& c) { heard.push_back(c.method + "=" + c.arg.value_or("-")); });
    EXPECT_TRUE(host.callStatic("org/x/AppActivity", "storeScreenName", "(Ljava/lang/String;)V", std::string("MainScreen")));
    EXPECT_TRUE(host.callStatic("org/x/AppActivity", "showMore", "()V", std::nullopt));
    EXPECT_TRUE(host.callStatic("org/x/AppActivity", "PlayTextToSpeech", "(Ljava/lang/String;)V", std::string("Hi")));
    EXPECT_EQ(heard, (std::vector<std::string>{"storeScreenName=MainScreen", "showMore=-", "PlayTextToSpeech=Hi"}));
    ASSERT_EQ(host.calls().size(), 3u);
    // Headless: no caption, no notice, no speech.
    uint64_t now = desktop::wallMillis();
    EXPECT_EQ(host.caption(now), "");
    EXPECT_EQ(host.notice(now), "");
    EXPECT_EQ(host.speech(), nullptr);
}

TEST(DesktopHost, CaptionShowsWhileSpokenAndStopCutsItOff) {
    enginetest::ScratchDir dir;
    auto host = std::make_unique<desktop::DesktopHost>(
        true, std::make_unique<desktop::Speech>(fakeSpeaker(dir, (dir / "args.txt").string(), true)));
    host->callStatic("p", "PlayTextToSpeech", "(Ljava/lang/String;)V", std::string("Tap the drum"));
    uint64_t now = desktop::wallMillis();
    EXPECT_EQ(host->caption(now), "Tap the drum");
    pid_t pid = host->speech()->child();
    EXPECT_TRUE(alive(pid));
    // Still speaking: the caption stays past its minimum time.
    EXPECT_EQ(host->caption(now + desktop::DesktopHost::captionMillis("Tap the drum") + 1000), "Tap the drum");
    host->callStatic("p", "StopTextToSpeech", "()V", std::nullopt);
    EXPECT_EQ(host->caption(now), "");
    EXPECT_FALSE(host->speech()->speaking());
    host.reset();
    EXPECT_FALSE(alive(pid));
}

TEST(DesktopHost, WithoutSpeechTheCaptionStaysForItsReadingTime) {
    desktop::DesktopHost host(true, std::make_unique<desktop::Speech>("/nonexistent/espeak-ng"));
    host.callStatic("p", "PlayTextToSpeech", "(Ljava/lang/String;)V", std::string("Well done"));
    uint64_t now = desktop::wallMillis();
    uint64_t shown = desktop::DesktopHost::captionMillis("Well done");
    EXPECT_EQ(host.caption(now), "Well done");
    EXPECT_EQ(host.caption(now + shown + 1000), "");
}

TEST(DesktopHost, AdsAndMoreAppsShowABriefNotice) {
    desktop::DesktopHost host(true, std::make_unique<desktop::Speech>("/nonexistent/espeak-ng"));
    for (const char* method : {"showInterstitial", "showMore"}) {
        host.callStatic("p", method, "()V", std::nullopt);
        uint64_t now = desktop::wallMillis();
        EXPECT_NE(host.notice(now).find(method), std::string::npos);
        EXPECT_EQ(host.notice(now + desktop::DesktopHost::kNoticeMillis + 1000), "");
    }
    host.callStatic("p", "sendLevelCompleteStatus", "(Ljava/lang/String;)V", std::string("ComPopShow"));
    EXPECT_EQ(host.notice(desktop::wallMillis()), "");
}

} // namespace
