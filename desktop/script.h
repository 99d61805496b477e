#pragma once
// The script language: one command a line, `#` starts a comment, coordinates in design units
// (1024 x 768, origin bottom-left, y up), times in seconds. The parser checks everything it can
// before a run starts: command names, argument counts and types, scene classes, variable names and
// value types, shot names. A bad line gives an error that names the line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/store.h"
#include "game/app/game_state.h"

namespace desktop {

struct Command {
    enum class Kind {
        Scene, Wait, Down, Move, Up, Cancel, Tap, Drag, Key, Background, Foreground,
        Store, Seed, Set, Dump, State, Shot
    };
    Kind kind = Kind::Dump;
    int line = 0;              // 1-based line of the script
    std::string name;          // scene class, store key, variable name, shot name
    eng::Vec2 from, to;        // touch point; drag start and end
    double seconds = 0;        // wait
    int steps = 10;            // drag moves
    int keyCode = 0;           // key
    uint64_t seed = 0;         // seed
    eng::KeyValueStore::Value value; // store; set (bool, int, float or text)
    const tunaloo::GameVariable* variable = nullptr; // set
    int index = -1;            // set: array element
};

struct ScriptError {
    int line = 0;
    std::string message;
    // "line 3: unknown command "tapp""
    std::string describe() const;
};

// One line: a command, nothing (blank or comment only), or an error.
using LineResult = std::variant<std::monostate, Command, ScriptError>;
LineResult parseLine(std::string_view text, int line);

// A whole script: every command, or the first error.
struct ParsedScript {
    std::vector<Command> commands;
    std::optional<ScriptError> error;
};
ParsedScript parseScript(std::string_view text);

// A shot name keeps the file inside the shots folder: not empty, no '/' or '\\', no "..", no NUL.
bool isSafeShotName(std::string_view name);

// Writes a game-wide variable as a `set` command parsed it.
void applySet(const Command& set);

} // namespace desktop
