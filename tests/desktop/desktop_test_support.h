#pragma once
// Helpers of the desktop tests: the tunaloo program in a child process, with its output captured.

#include <filesystem>
#include <string>
#include <vector>

namespace desktoptest {

struct ChildResult {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

// Runs `argv` (argv[0] is looked up in PATH when it has no '/') with `env` added to the environment
// and `input` on its standard input; waits for it to end.
ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     const std::string& input = {});

// The program built next to the tests.
std::string tunalooBinary();
// An executable in PATH, or empty.
std::string findInPath(const std::string& name);

std::string readFile(const std::filesystem::path& p);

} // namespace desktoptest
