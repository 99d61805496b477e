// A child process flushes changing states of the store in a loop and is killed (SIGKILL) at random
// moments. After every kill the file must load and hold exactly one complete flushed state.
#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/store.h"
#include "tests/engine/scratch_dir.h"

namespace {

// State number n: every value derives from n, so a mix of two states is detectable.
void writeState(eng::KeyValueStore& s, int n) {
    s.setInt("n", n);
    s.setFloat("half", static_cast<float>(n) / 2.0f);
    s.setBool("odd", n % 2 == 1);
    s.setString("payload", std::string(static_cast<size_t>(200 + n % 700), static_cast<char>('a' + n % 26)));
}

bool isState(const std::map<std::string, eng::KeyValueStore::Value>& v, int& n) {
    auto get = [&](const char* k) { return v.find(k); };
    if (v.size() != 4 || get("n") == v.end()) return false;
    n = std::get<int32_t>(get("n")->second);
    eng::KeyValueStore probe;
    writeState(probe, n);
    return probe.values() == v;
}

[[noreturn]] void childLoop(const std::filesystem::path& file, int reportFd) {
    eng::KeyValueStore s;
    s.open(file);
    for (int n = 1;; ++n) {
        writeState(s, n);
        if (!s.flush()) _exit(3);
        if (write(reportFd, &n, sizeof n) != sizeof n) _exit(4);
    }
}

TEST(StoreDurability, KilledMidFlushAlwaysLeavesOneWholeState) {
    enginetest::ScratchDir dir;
    const auto file = dir / "store.txt";
    std::mt19937 rng(20261223);
    int previous = 0;
    for (int round = 0; round < 60; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            childLoop(file, fds[1]);
        }
        close(fds[1]);
        // Let the child complete a random number of flushes, then kill it wherever it is.
        int wanted = std::uniform_int_distribution<int>(1, 40)(rng);
        int last = 0, got = 0;
        while (got < wanted && read(fds[0], &last, sizeof last) == sizeof last) ++got;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        int drained;
        while (read(fds[0], &drained, sizeof drained) == sizeof drained) last = drained;
        close(fds[0]);
        ASSERT_EQ(got, wanted) << "child stopped early, status " << status;

        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::map<std::string, eng::KeyValueStore::Value> values;
        std::string error;
        ASSERT_TRUE(eng::KeyValueStore::parse(text.str(), values, &error)) << "round " << round << ": " << error;
        int n = 0;
        ASSERT_TRUE(isState(values, n)) << "round " << round << ": a mix of states";
        // The last reported flush, or the one in flight when the kill came.
        EXPECT_TRUE(n == last || n == last + 1) << "round " << round << ": state " << n << ", last " << last;
        previous = n;
    }
    EXPECT_GT(previous, 0);
}

} // namespace
