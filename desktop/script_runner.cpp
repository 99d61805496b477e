/*
 * Carries out parsed commands on a session. runCommands takes a whole script and runInteractive
 * one input line at a time; both hand each command to ScriptRunner::execute, which calls the game,
 * the store, the random source or the log. Time moves on only through frames(), which `wait` and
 * `drag` use and which calls the frame step. Both loops ask finished() before each command and
 * stop at the first error.
 */
#include "desktop/script_runner.h"

#include <cmath>
#include <system_error>

#include "engine/core/random.h"
#include "engine/core/store.h"
#include "engine/director/director.h"

namespace desktop {

ScriptRunner::ScriptRunner(DesktopSession& session, EventLog& log, std::filesystem::path shotsDir, FrameStep step)
    : m_session(session), m_log(log), m_shots(std::move(shotsDir)), m_step(std::move(step)) {
    // Without a step from the caller, a frame is one tick of the game, and the step itself never
    // asks to stop.
    if (!m_step)
        m_step = [this] {
            m_session.game().frames(1);
            return true;
        };
}

ScriptRunner::~ScriptRunner() = default;

bool ScriptRunner::finished() const { return m_stopped || eng::director().hasEnded(); }

void ScriptRunner::frames(int64_t n) {
    // finished() is asked again before each frame, since the frame just run may have ended the
    // game. Nothing clears m_stopped, so a stopped runner runs no more frames.
    for (int64_t i = 0; i < n && !finished(); ++i)
        if (!m_step()) m_stopped = true;
}

// 0.5 s gives 30 frames; 0.01 s is 0.6 of a frame and rounds up to 1, while 0.005 s is 0.3 and
// runs none.
void ScriptRunner::wait(double seconds) { frames(static_cast<int64_t>(std::llround(seconds * 60.0))); }

Offscreen* ScriptRunner::offscreen(std::string* error) {
    // After a failed create the pointer is still null, so the next shot tries again.
    if (!m_offscreen) m_offscreen = Offscreen::create(1024, 768, error);
    return m_offscreen.get();
}

std::optional<std::string> ScriptRunner::shot(const std::string& name) {
    // The parser let only plain file names through; check again, since this writes a file.
    if (!isSafeShotName(name)) return "shot name \"" + name + "\" is not a plain file name";
    std::string error;
    Offscreen* target = offscreen(&error);
    if (!target) return "cannot make the offscreen surface: " + error;
    std::error_code ec;
    // The error_code form does not throw when the folder cannot be made. `ec` is not looked at;
    // whether the shot worked is decided by savePng.
    std::filesystem::create_directories(m_shots, ec);
    std::filesystem::path file = m_shots / (name + ".png");
    target->draw();
    if (!target->savePng(file, &error)) return "cannot write " + file.string() + ": " + error;
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::execute(const Command& c) {
    using K = Command::Kind;
    tunaloo::GameSession& g = m_session.game();
    switch (c.kind) {
    case K::Scene: g.open(c.name); break;
    case K::Wait: wait(c.seconds); break;
    case K::Down: g.down(c.from); break;
    case K::Move: g.move(c.from); break;
    case K::Up: g.up(c.from); break;
    case K::Cancel: g.cancel(c.from); break;
    case K::Tap: g.tap(c.from); break;
    case K::Drag:
        // down, N evenly spaced moves with a frame before each, then up at the end point.
        g.down(c.from);
        for (int i = 1; i <= c.steps && !finished(); ++i) {
            frames(1);
            // With 4 steps from x = 100 to x = 200 the moves land on 125, 150, 175 and 200. The
            // parser keeps `steps` at 1 or more, and f is exactly 1 on the last round, so no frame
            // runs between reaching the end point and the up.
            float f = static_cast<float>(i) / static_cast<float>(c.steps);
            g.move(c.from + (c.to - c.from) * f);
        }
        g.up(c.to);
        break;
    case K::Key: g.key(c.keyCode); break;
    case K::Background: m_session.enterBackground(); break;
    case K::Foreground: m_session.enterForeground(); break;
    case K::Store: eng::store().hostSet(c.name, c.value); break;
    case K::Seed: eng::random().reseed(c.seed); break;
    case K::Set: applySet(c); break;
    case K::Dump: m_log.dump(eng::director().runningScene()); break;
    case K::State: m_log.state(); break;
    case K::Shot: return shot(c.name);
    }
    return std::nullopt;
}

RunOutcome runCommands(ScriptRunner& runner, const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        // A game that ends early is not a failure: the remaining commands are skipped and the
        // status stays 0.
        if (runner.finished()) break;
        if (auto error = runner.execute(c)) return {1, "line " + std::to_string(c.line) + ": " + *error};
    }
    return {};
}

LineSource linesOf(std::istream& in) {
    // The source keeps a reference to the stream, which must outlive it.
    return [&in](std::string& line) { return static_cast<bool>(std::getline(in, line)); };
}

// Each line is parsed only when its turn comes, so the commands before a bad line have already
// run, unlike with parseScript.
RunOutcome runInteractive(ScriptRunner& runner, EventLog& log, const LineSource& next) {
    log.flush(); // the launch's events come out before anything is read
    std::string text;
    int line = 0;
    // finished() comes first, so no further line is waited for once the game has ended.
    while (!runner.finished() && next(text)) {
        // Blank and comment lines are counted too, which keeps the numbers in messages equal to
        // those of the input.
        ++line;
        LineResult r = parseLine(text, line);
        if (auto* e = std::get_if<ScriptError>(&r)) return {2, e->describe()};
        auto* c = std::get_if<Command>(&r);
        if (!c) continue;
        if (auto error = runner.execute(*c)) {
            log.flush();
            return {1, "line " + std::to_string(line) + ": " + *error};
        }
        log.ready(line);
    }
    log.flush();
    return {};
}

} // namespace desktop
