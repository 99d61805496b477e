/*
 * Reads the command line and carries out one run of the game, from option checks to the exit
 * status. main() parses the options and hands them to run(), which answers the help and list
 * requests at once, checks a script in full, and then sets up SDL, the window and the session in
 * that order. The session is then driven by the window, by a parsed script or by commands read one
 * line at a time. Bad options or an unusable script give status 2 and a window that cannot open
 * gives 1; otherwise the status is the script's outcome.
 */
#include "desktop/program.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

#include "desktop/event_log.h"
#include "desktop/script.h"
#include "desktop/script_runner.h"
#include "desktop/session.h"
#include "desktop/window.h"
#include "engine/core/log.h"
#include "game/frame/scene_registry.h"

namespace desktop {

namespace {

// Accepts a string only if all of it is a decimal number that fits 64 bits. from_chars takes no
// sign for an unsigned type, so "-1" fails; "12x" stops at the x and fails the end-pointer check;
// an overflow is reported in ec.
std::optional<uint64_t> toSeed(const std::string& s) {
    uint64_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Standard input a line at a time without stopping the window: waits for input in short polls and
// keeps the window drawn in between. False at the end of input or when the window closes.
class PolledStdin {
public:
    explicit PolledStdin(Window& window, DesktopSession& session) : m_window(window), m_session(session) {}
    // Takes a line from the buffer if one is there, and otherwise reads more or runs an idle frame
    // and looks again. One read can bring several lines or part of one: after "a\nb" arrives, this
    // call returns "a" and "b" waits for the rest of its line.
    bool next(std::string& line) {
        while (true) {
            if (auto nl = m_buffer.find('\n'); nl != std::string::npos) {
                line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return true;
            }
            // A last line without a newline is still handed out; the call after it finds the
            // buffer empty and reports the end.
            if (m_eof) {
                if (m_buffer.empty()) return false;
                line = std::move(m_buffer);
                m_buffer.clear();
                return true;
            }
            pollfd p{STDIN_FILENO, POLLIN, 0};
            // A timeout of 0 makes the poll return at once, so the wait happens in idleFrame()
            // below and the window stays alive. At end of input the poll reports ready and read()
            // returns 0.
            int ready = ::poll(&p, 1, 0);
            if (ready > 0) {
                char chunk[4096];
                ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
                // A read interrupted by a signal is tried again; other errors count as the end of
                // input.
                if (n > 0) m_buffer.append(chunk, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR) m_eof = true;
                continue;
            }
            if (!m_window.idleFrame(m_session, 10)) return false;
        }
    }

private:
    Window& m_window;
    DesktopSession& m_session;
    std::string m_buffer;
    bool m_eof = false;
};

// Keeps SDL's image loader up for the run (the renderer loads PNGs through it).
struct SdlImage {
    SdlImage() { IMG_Init(IMG_INIT_PNG); }
    ~SdlImage() {
        IMG_Quit();
        SDL_Quit();
    }
};

} // namespace

const char* usage() {
    return "usage: tunaloo [--scene NAME] [--list-scenes] [--seed N] [--assets DIR] [--store FILE]\n"
           "               [--headless] [--script FILE|-] [--shots DIR] [--interactive]\n"
           "  --scene NAME    open that scene class first (after the launch set-up) instead of the splash\n"
           "  --list-scenes   print every registered scene class, one a line\n"
           "  --seed N        seed of the random generator (scripts: 1 unless given)\n"
           "  --assets DIR    asset folder (default: the build's placeholder pack)\n"
           "  --store FILE    the stored keys' file (default: the user's data folder; headless: none)\n"
           "  --headless      no window and no sound device\n"
           "  --script FILE   run a script (- for standard input); the event log goes to standard output\n"
           "  --shots DIR     where `shot NAME` writes NAME.png (default: ./shots)\n"
           "  --interactive   with --script -: a ready line after each command, output flushed\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures i by reference and moves it onto the value, so the loop does not take the value
        // for an option: with "--seed 7" i goes from 0 to 1 here and to 2 in the loop. The pointer
        // refers into args and needs no copy.
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--scene") {
            auto v = value("--scene");
            if (!v) return std::nullopt;
            o.scene = *v;
        } else if (a == "--list-scenes") {
            o.listScenes = true;
        } else if (a == "--seed") {
            auto v = value("--seed");
            if (!v) return std::nullopt;
            o.seed = toSeed(*v);
            if (!o.seed) {
                error = "--seed needs a whole number of 0 or more, got \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--assets") {
            auto v = value("--assets");
            if (!v) return std::nullopt;
            o.assets = *v;
        } else if (a == "--store") {
            auto v = value("--store");
            if (!v) return std::nullopt;
            o.store = *v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            auto v = value("--script");
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (a == "--shots") {
            auto v = value("--shots");
            if (!v) return std::nullopt;
            o.shots = *v;
        } else if (a == "--interactive") {
            o.interactive = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop so that the two options may come in either order. An unset script
    // also compares unequal to "-".
    if (o.interactive && o.script != "-") {
        error = "--interactive reads commands from standard input: use it with --script -";
        return std::nullopt;
    }
    if (!o.scene.empty() && !tunaloo::isSceneRegistered(o.scene)) {
        error = "unknown scene class \"" + o.scene + "\" (see --list-scenes)";
        return std::nullopt;
    }
    return o;
}

int run(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
    if (o.help) {
        out << usage();
        return 0;
    }
    if (o.listScenes) {
        for (const auto& name : tunaloo::registeredScenes()) out << name << '\n';
        return 0;
    }

    // A script is read and checked in full before anything runs (interactive input: line by line).
    std::vector<Command> commands;
    std::string scriptName = o.script ? (*o.script == "-" ? std::string("<stdin>") : *o.script) : std::string();
    // Done before SDL starts, so a script that cannot be read or parsed ends the run without
    // opening a window.
    if (o.script && !o.interactive) {
        std::string text;
        if (*o.script == "-") {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        } else {
            std::ifstream file(*o.script, std::ios::binary);
            if (!file) {
                err << "tunaloo: cannot read the script " << *o.script << '\n';
                return 2;
            }
            std::ostringstream all;
            all << file.rdbuf();
            text = all.str();
        }
        ParsedScript parsed = parseScript(text);
        if (parsed.error) {
            err << "tunaloo: " << scriptName << ": " << parsed.error->describe() << '\n';
            return 2;
        }
        commands = std::move(parsed.commands);
    }

    // Declared before the window and the session so that it is destroyed after them: its
    // destructor shuts SDL down, and they must be gone by then.
    SdlImage sdlImage;
    SessionConfig config;
    config.assetDir = o.assets.empty() ? defaultAssetDir() : o.assets;
    config.window = !o.headless;
    // Headless runs replay exactly: their store starts empty unless a file is given. The window
    // keeps the player's store in the user's data folder.
    if (o.store) config.storeFile = *o.store;
    else if (!o.headless) config.storeFile = defaultStoreFile();
    // Three cases: a given seed wins; a windowed run without a script takes the clock and logs the
    // value so that it can be replayed; headless and scripted runs keep the default from
    // SessionConfig.
    if (o.seed) {
        config.seed = *o.seed;
    } else if (!o.headless && !o.script) {
        config.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        eng::log("seed %llu (replay with --seed)", static_cast<unsigned long long>(config.seed));
    }

    std::unique_ptr<Window> window;
    if (!o.headless) {
        std::string why;
        window = Window::open(&why);
        if (!window) {
            err << "tunaloo: cannot open a window (" << why << "); try --headless\n";
            return 1;
        }
    }

    RunOutcome outcome;
    {
        // This inner block ends the session before the window is reset below; outcome is declared
        // outside because it is read afterwards.
        DesktopSession session(config);
        EventLog log(out);
        // Attached before launch() so that the log is already in place for what happens during the
        // launch.
        if (o.script) session.attach(&log);
        if (window) window->installView();
        session.launch(o.scene);

        // Without a script only a window can drive the session, so a headless run ends right after
        // the launch.
        if (!o.script) {
            if (window) window->play(session);
        } else {
            ScriptRunner::FrameStep step;
            // Left empty in a headless run, where there is no window to give a frame to.
            if (window) step = [&] { return window->scriptedFrame(session); };
            ScriptRunner runner(session, log, o.shots, step);
            if (o.interactive) {
                // With a window, waiting for a command must not stop the drawing, so standard
                // input is polled directly instead of being read through `in`. Headless runs have
                // nothing to draw and can block on the stream.
                if (window) {
                    PolledStdin lines(*window, session);
                    outcome = runInteractive(runner, log, [&](std::string& l) { return lines.next(l); });
                } else {
                    outcome = runInteractive(runner, log, linesOf(in));
                }
            } else {
                outcome = runCommands(runner, commands);
            }
        }
        // Flushed before the failure message is written below, so the log is out first.
        log.flush();
        // The log is declared after the session and so destroyed before it; detaching keeps the
        // session from holding a pointer to a dead log.
        session.attach(nullptr);
    }
    window.reset();
    if (outcome.status != 0) err << "tunaloo: " << scriptName << ": " << outcome.message << '\n';
    return outcome.status;
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = parseOptions(args, error);
    if (!options) {
        std::cerr << "tunaloo: " << error << '\n' << usage();
        return 2;
    }
    // Unties the C++ streams from C stdio, and has to come before their first use on this path.
    // Output may then sit in the stream's own buffer until it is flushed.
    std::ios::sync_with_stdio(false);
    return run(*options, std::cin, std::cout, std::cerr);
}

} // namespace desktop
