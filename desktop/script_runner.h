#pragma once
// Runs script commands against a desktop session and writes the event log. Frames go through a
// frame step: headless it is one tick of 1/60 s; in the window it also draws, shows and paces the
// frame. Input is the single finger; `wait` and `drag` advance whole frames.

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/event_log.h"
#include "desktop/offscreen.h"
#include "desktop/script.h"
#include "desktop/session.h"

namespace desktop {

class ScriptRunner {
public:
    // Runs one frame; false stops the run (the window was closed).
    using FrameStep = std::function<bool()>;

    ScriptRunner(DesktopSession& session, EventLog& log, std::filesystem::path shotsDir, FrameStep step = {});
    ~ScriptRunner();

    // Runs one command. A failure at run time (a shot that cannot be written) gives its message.
    std::optional<std::string> execute(const Command& c);
    // The run is over: the game ended itself, or the frame step said stop.
    bool finished() const;

    // Runs frames for `seconds` of simulated time, rounded to the nearest whole frame.
    void wait(double seconds);
    void frames(int64_t n);
    // The offscreen target of `shot` (made on first use).
    Offscreen* offscreen(std::string* error = nullptr);

private:
    std::optional<std::string> shot(const std::string& name);

    DesktopSession& m_session;
    EventLog& m_log;
    std::filesystem::path m_shots;
    FrameStep m_step;
    std::unique_ptr<Offscreen> m_offscreen;
    bool m_stopped = false;
};

// How a run ended: status 0 (done), 1 (a command failed at run time), 2 (a bad script line).
struct RunOutcome {
    int status = 0;
    std::string message; // for status 1 and 2: names the line
};

// A whole parsed script, command after command, until the end or the game ends.
RunOutcome runCommands(ScriptRunner& runner, const std::vector<Command>& commands);
// Gives the next input line; false at the end of the input.
using LineSource = std::function<bool(std::string& line)>;
LineSource linesOf(std::istream& in);
// Interactive: takes a line at a time, runs it and prints a ready line after each command (none for
// blank and comment lines), flushing the log each time.
RunOutcome runInteractive(ScriptRunner& runner, EventLog& log, const LineSource& next);

} // namespace desktop
