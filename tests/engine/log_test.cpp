/*
 * Checks eng::format at lengths around and far beyond its buffer, and eng::log with a sink and,
 * without one, on stderr. The sink is shared by the tests, so those that set it by hand leave it
 * empty.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include "tests/engine/scratch_dir.h"

namespace {

using enginetest::LogCapture;

TEST(Format, PrintfStyleAtAnyLength) {
    EXPECT_EQ(eng::format("Unicorn_Piano_Sound_%d.mp3", 7), "Unicorn_Piano_Sound_7.mp3");
    EXPECT_EQ(eng::format("%s/AppActivity", ""), "/AppActivity");
    EXPECT_EQ(eng::format("%s", ""), "");
    // 1.005 has no exact binary form and is stored slightly below, hence 1.00 and not 1.01.
    EXPECT_EQ(eng::format("%.2f|%5s|%-3d|%%", 1.005, "ab", 4), "1.00|   ab|4  |%");
    // Around the size of the internal buffer and far beyond it.
    for (size_t n : {254u, 255u, 256u, 257u, 100000u}) {
        const std::string s(n, 'q');
        EXPECT_EQ(eng::format("<%s>", s.c_str()), "<" + s + ">") << n;
    }
}

TEST(Log, GoesToTheSinkOneLinePerCall) {
    LogCapture log;
    eng::log("%d", 3);
    eng::log("with newline\n");
    const std::string big(5000, 'z');
    eng::log("%s", big.c_str());
    ASSERT_EQ(log.count(), 3u);
    EXPECT_EQ(log.lines()[0], "3");
    EXPECT_EQ(log.lines()[1], "with newline");
    EXPECT_EQ(log.lines()[2], big);
}

TEST(Log, WritesToStderrWithoutASink) {
    eng::setLogSink({});
    testing::internal::CaptureStderr();
    eng::log("notes_%d.plist", 2);
    // A newline already in the text is not doubled: either call ends its line with exactly one.
    eng::log("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "notes_2.plist\nsecond\n");
}

TEST(Log, SinkMayLogAndReplaceItself) {
    std::vector<std::string> lines;
    eng::setLogSink([&](const std::string& line) {
        lines.push_back(line);
        if (line == "swap") {
            // The sink is replaced while it is still running, and the nested call already reaches
            // the new one.
            eng::setLogSink([&](const std::string& l) { lines.push_back("new:" + l); });
            eng::log("inner");
        }
    });
    eng::log("swap");
    eng::log("after");
    // The sink refers to the local vector, so it must be gone before the test returns.
    eng::setLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"swap", "new:inner", "new:after"}));
}

} // namespace
