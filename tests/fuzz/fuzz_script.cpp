// libFuzzer target for the desktop script parser: any text as a script file. Every line gives
// nothing, a command the runner can carry out as it stands, or an error naming that line; the
// whole script gives its first error or all its commands. A parsed `set` is applied to the
// game-wide variables, so a bad index or a value of the wrong type shows up here too
// (AddressSanitizer, or an uncaught bad_variant_access).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/script.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"

namespace {

using desktop::Command;
using Kind = Command::Kind;

// The parser checks scene classes against the registry; a few game class names stand in for the
// whole game (the factories are never called by the parser).
const bool kScenesRegistered = [] {
    for (const char* name : {"MainScreen", "MainLevelScreen", "Toy1LevelPlay", "Unicorn_Piano"})
        tunaloo::registerScene(name, [] { return std::unique_ptr<eng::Scene>(); });
    return true;
}();

bool finite(eng::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool valueFits(const Command& c) {
    using T = tunaloo::GameVariable::Type;
    if ((c.variable->type == T::IntArray) != (c.index != -1)) return false; // only arrays take an index
    switch (c.variable->type) {
    case T::Bool:
        return std::holds_alternative<bool>(c.value);
    case T::Int:
        return std::holds_alternative<int32_t>(c.value);
    case T::Float:
        return std::holds_alternative<float>(c.value) && std::isfinite(std::get<float>(c.value));
    case T::Text:
        return std::holds_alternative<std::string>(c.value);
    case T::IntArray:
        return std::holds_alternative<int32_t>(c.value) && c.index >= 0 && c.index < c.variable->length;
    }
    return false;
}

bool runnable(const Command& c) {
    switch (c.kind) {
    case Kind::Scene:
        return tunaloo::isSceneRegistered(c.name);
    case Kind::Wait:
        return std::isfinite(c.seconds) && c.seconds >= 0;
    case Kind::Down:
    case Kind::Move:
    case Kind::Up:
    case Kind::Cancel:
    case Kind::Tap:
        return finite(c.from);
    case Kind::Drag:
        return finite(c.from) && finite(c.to) && c.steps >= 1;
    case Kind::Store:
        if (c.name.empty()) return false;
        if (auto* f = std::get_if<float>(&c.value)) return std::isfinite(*f);
        return true;
    case Kind::Set:
        return c.variable != nullptr && c.name == c.variable->name && valueFits(c);
    case Kind::Shot:
        return desktop::isSafeShotName(c.name);
    case Kind::Key:
    case Kind::Background:
    case Kind::Foreground:
    case Kind::Seed:
    case Kind::Dump:
    case Kind::State:
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kScenesRegistered;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Every line on its own, so a bad line early on does not hide the ones after it.
    std::vector<Command> commands;
    std::optional<desktop::ScriptError> firstError;
    int lines = 0;
    for (size_t start = 0;;) {
        const size_t end = std::min(text.find('\n', start), text.size());
        ++lines;
        const desktop::LineResult r = desktop::parseLine(text.substr(start, end - start), lines);
        if (auto* e = std::get_if<desktop::ScriptError>(&r)) {
            if (e->line != lines || e->message.empty()) __builtin_trap();
            if (e->describe().rfind("line " + std::to_string(lines) + ": ", 0) != 0) __builtin_trap();
            if (!firstError) firstError = *e;
        } else if (auto* c = std::get_if<Command>(&r)) {
            if (c->line != lines || !runnable(*c)) __builtin_trap();
            if (c->kind == Kind::Set) desktop::applySet(*c);
            commands.push_back(*c);
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    tunaloo::resetGameState();

    // The whole script: the first bad line and nothing to run, or every command in order.
    const desktop::ParsedScript parsed = desktop::parseScript(text);
    if (parsed.error.has_value() != firstError.has_value()) __builtin_trap();
    if (parsed.error) {
        if (!parsed.commands.empty() || parsed.error->line != firstError->line ||
            parsed.error->message != firstError->message)
            __builtin_trap();
        return 0;
    }
    if (parsed.commands.size() != commands.size()) __builtin_trap();
    for (size_t i = 0; i < commands.size(); ++i)
        if (parsed.commands[i].line != commands[i].line || parsed.commands[i].kind != commands[i].kind)
            __builtin_trap();
    return 0;
}
