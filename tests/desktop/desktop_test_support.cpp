/*
 * Runs a program as a child process and hands back its exit status and output. The input, the
 * output and the error text pass through files in a scratch directory, which are read back only
 * after the child has ended. The child's environment is the caller's own with the given variables
 * laid over it.
 */
#include "tests/desktop/desktop_test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/scratch_dir.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace desktoptest {

std::string readFile(const std::filesystem::path& p) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string tunalooBinary() { return std::string(TUNALOO_BINARY_DIR) + "/tunaloo"; }

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH element means the current directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& input) {
    // Output goes to files, so a chatty child can never block on a full pipe.
    enginetest::ScratchDir dir;
    auto inFile = dir.write("stdin", input), outFile = dir / "stdout", errFile = dir / "stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The added variables replace inherited ones of the same name.
    std::vector<std::string> envStrings = env;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& added : env) replaced |= nameOf(added) == nameOf(entry);
        if (!replaced) envStrings.push_back(entry);
    }
    std::vector<char*> envp, args;
    // These pointers lead into the strings' own buffers, so neither envStrings nor argCopy may
    // change until the spawn is done. The null at the end of each list marks its end.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    ChildResult r;
    int err = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // A failed spawn leaves no child to wait for; the result keeps status -1 and empty output.
    if (err != 0) return r;
    int status = 0;
    // A signal can interrupt the wait before the child ends, so it is tried again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    return r;
}

} // namespace desktoptest
