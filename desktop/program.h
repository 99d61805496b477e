#pragma once
// The tunaloo program: its options and its run, callable in-process (tests) with given streams.
//
//   tunaloo [--scene NAME] [--list-scenes] [--seed N] [--assets DIR] [--store FILE] [--headless]
//           [--script FILE|-] [--shots DIR] [--interactive]
//
// Exit status: 0 done, 1 a failure at run time (no display, a shot that cannot be written),
// 2 a bad option or a bad script line (the message names the line).

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Options {
    std::string scene;                          // --scene: first scene instead of the splash
    bool listScenes = false;                    // --list-scenes
    std::optional<uint64_t> seed;               // --seed (scripts default to 1, the window to the clock)
    std::filesystem::path assets;               // --assets (default: the build's pack)
    std::optional<std::filesystem::path> store; // --store (default: the user's data folder in a
                                                // window, a store bound to no file headless)
    bool headless = false;                      // --headless
    std::optional<std::string> script;          // --script FILE, "-" for standard input
    std::filesystem::path shots = "shots";      // --shots
    bool interactive = false;                   // --interactive
    bool help = false;                          // --help
};

// Reads the command line; nothing (and `error`) on a bad one.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
const char* usage();

// Runs the program. `in` is standard input (for `--script -`); `out` gets the event log and the
// scene list, `err` the messages.
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);
int main(int argc, char** argv);

} // namespace desktop
