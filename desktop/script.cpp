/*
 * Turns script text into checked commands and writes `set` values into the game. parseScript cuts
 * the text into lines and gives each to parseLine, which drops the comment, splits the rest into
 * words held by a Parser and lets parseCommand fill a Command; `store` and `set` go on to
 * parseStore and parseSet, which share parseValue. A refusal is recorded by Parser::fail and
 * travels up as false until parseLine turns it into the result. Parsing only looks things up in
 * the scene registry and the variable table; applySet is the step that changes game variables, and
 * it relies on the checks made while parsing.
 */
#include "desktop/script.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/input/events.h"
#include "game/frame/scene_registry.h"

namespace desktop {

namespace {

// At 60 frames a second this is 86400 x 60 = 5,184,000 frames for ScriptRunner::wait. The error
// message in parseCommand spells the number out as text, so change both together.
constexpr double kMaxWaitSeconds = 86400;
// Also written out as text in the error message for `drag`.
constexpr int kMaxDragMoves = 10000;

using Kind = Command::Kind;

// The words are views into `s`, not copies, so the line must outlive them. Runs of blanks count as
// one separator.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        // Blanks at the end of the line leave j equal to i; the test keeps them from adding an
        // empty word.
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// '\r' goes only from the end, which lets lines ending in "\r\n" parse like those ending in "\n".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The text after the first `count` words (for values that may hold spaces).
std::string_view restAfter(std::string_view s, size_t count) {
    // Each round drops one word and the blanks after it, and blanks inside the value survive:
    // `store k string a  b` with count 3 leaves `a  b` with both spaces.
    s = trim(s);
    for (size_t k = 0; k < count; ++k) {
        while (!s.empty() && s.front() != ' ' && s.front() != '\t') s.remove_prefix(1);
        s = trim(s);
    }
    return s;
}

// The whole word must be a number: `12x` stops short of the end and is refused. from_chars takes
// no leading plus, so it is removed first; it does read `inf` and `nan`, which the isfinite test
// turns away.
std::optional<double> toNumber(std::string_view w) {
    double v = 0;
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    auto res = std::from_chars(w.data(), w.data() + w.size(), v);
    if (res.ec != std::errc() || res.ptr != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A value outside Int's range is refused, not wrapped: 2147483648 fails for int32_t. For an
// unsigned Int from_chars accepts no minus sign, so `seed -1` is an error.
template <class Int> std::optional<Int> toInteger(std::string_view w) {
    Int v = 0;
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    auto res = std::from_chars(w.data(), w.data() + w.size(), v);
    if (res.ec != std::errc() || res.ptr != w.data() + w.size()) return std::nullopt;
    return v;
}

std::optional<bool> toBool(std::string_view w) {
    if (w == "true") return true;
    if (w == "false") return false;
    return std::nullopt;
}

std::string quoted(std::string_view w) { return "\"" + std::string(w) + "\""; }

// The state of one line while it is parsed. `words` and `text` view the caller's line, so strings
// that go into a Command are copied out of them.
struct Parser {
    std::vector<std::string_view> words;
    std::string_view text; // the line without its comment
    int line;
    std::optional<ScriptError> error;

    bool fail(std::string message) {
        // The first message wins. Returning false lets callers write `return p.fail(...)`.
        if (!error) error = ScriptError{line, std::move(message)};
        return false;
    }
    // Exactly `n` arguments after the command, or `usage` as the error.
    bool args(size_t n, const char* usage) {
        // words[0] is the command itself. parseLine has already returned for an empty line, so the
        // subtraction cannot wrap below zero.
        if (words.size() - 1 == n) return true;
        return fail(std::string(words.size() - 1 < n ? "missing arguments" : "too many arguments") +
                    ", expected: " + usage);
    }
    // Does not check `i` against the word count; callers check the number of arguments first.
    bool number(size_t i, float& out, const char* what) {
        auto v = toNumber(words[i]);
        // Tested as a double before the cast, because converting a value beyond float's range is
        // undefined: 1e39 is a good double but is refused here.
        if (!v || std::fabs(*v) > std::numeric_limits<float>::max())
            return fail(std::string(what) + " is not a number: " + quoted(words[i]));
        out = static_cast<float>(*v);
        return true;
    }
    bool point(size_t i, eng::Vec2& p) { return number(i, p.x, "X") && number(i + 1, p.y, "Y"); }
};

// The alternative put into `out` must be the one applySet reads for the same type: int32_t for Int
// and for an element of IntArray, then bool, float or std::string. A new type needs a case in both
// switches.
bool parseValue(Parser& p, tunaloo::GameVariable::Type type, std::string_view text,
                eng::KeyValueStore::Value& out) {
    using T = tunaloo::GameVariable::Type;
    switch (type) {
    case T::Bool:
        if (auto b = toBool(text)) { out = *b; return true; }
        return p.fail("expected true or false, got " + quoted(text));
    case T::Int:
    case T::IntArray:
        if (auto i = toInteger<int32_t>(text)) { out = *i; return true; }
        return p.fail("expected a whole number (32-bit), got " + quoted(text));
    case T::Float:
        if (auto f = toNumber(text); f && std::fabs(*f) <= std::numeric_limits<float>::max()) {
            out = static_cast<float>(*f);
            return true;
        }
        return p.fail("expected a number, got " + quoted(text));
    case T::Text: out = std::string(text); return true;
    }
    return false;
}

bool parseStore(Parser& p, Command& c) {
    const char* usage = "store KEY bool|int|float|string VALUE";
    // Four words are needed for a string too, so an empty string value counts as a missing
    // argument.
    if (p.words.size() < 4) return p.fail(std::string("missing arguments, expected: ") + usage);
    c.name = std::string(p.words[1]);
    std::string_view type = p.words[2];
    using T = tunaloo::GameVariable::Type;
    if (type == "string") {
        // A string takes the rest of the line, blanks included, which is why this comes before the
        // check for too many words.
        c.value = std::string(restAfter(p.text, 3));
        return true;
    }
    if (p.words.size() > 4) return p.fail(std::string("too many arguments, expected: ") + usage);
    if (type == "bool") return parseValue(p, T::Bool, p.words[3], c.value);
    if (type == "int") return parseValue(p, T::Int, p.words[3], c.value);
    if (type == "float") return parseValue(p, T::Float, p.words[3], c.value);
    return p.fail("unknown store type " + quoted(type) + ", expected bool, int, float or string");
}

bool parseSet(Parser& p, Command& c) {
    if (p.words.size() < 3) return p.fail("missing arguments, expected: set NAME VALUE");
    std::string_view target = p.words[1];
    std::string_view name = target;
    std::optional<int> index;
    if (auto open = target.find('['); open != std::string_view::npos) {
        if (target.back() != ']') return p.fail("bad element " + quoted(target) + ", expected NAME[INDEX]");
        name = target.substr(0, open);
        // For `a[12]`, open is 1 and the size 5, so this takes 5 - 1 - 2 = 2 characters from
        // position 2: `12`. For `a[]` it takes none, and toInteger refuses the empty text.
        auto i = toInteger<int>(target.substr(open + 1, target.size() - open - 2));
        if (!i) return p.fail("bad index in " + quoted(target));
        index = *i;
    }
    const tunaloo::GameVariable* var = nullptr;
    for (const auto& v : tunaloo::gameVariables())
        if (name == v.name) var = &v;
    if (!var) return p.fail("unknown game variable " + quoted(name));
    using T = tunaloo::GameVariable::Type;
    if (var->type == T::IntArray) {
        if (!index) return p.fail(quoted(name) + " is an array: set " + std::string(name) + "[INDEX] VALUE");
        // This is the only range check on the index; applySet uses it as it stands. With a length
        // of 5, indices 0 to 4 pass.
        if (*index < 0 || *index >= var->length)
            return p.fail("index " + std::to_string(*index) + " is outside " + std::string(name) + "[0.." +
                          std::to_string(var->length - 1) + "]");
    } else if (index) {
        return p.fail(quoted(name) + " is not an array");
    }
    c.name = std::string(name);
    // Points at the entry in the list gameVariables() gives, not at a copy, so that entry must
    // live as long as the command does.
    c.variable = var;
    // Stays -1 for a variable that is not an array; applySet reads the index only for IntArray.
    c.index = index.value_or(-1);
    if (var->type == T::Text) {
        c.value = std::string(restAfter(p.text, 2));
        return true;
    }
    if (p.words.size() > 3) return p.fail("too many arguments, expected: set NAME VALUE");
    return parseValue(p, var->type, p.words[2], c.value);
}

bool parseCommand(Parser& p, Command& c) {
    std::string_view cmd = p.words[0];
    if (cmd == "scene") {
        if (!p.args(1, "scene NAME")) return false;
        // Looked up while parsing, so in a whole script a misspelt scene stops the run before its
        // first command.
        if (!tunaloo::isSceneRegistered(std::string(p.words[1])))
            return p.fail("unknown scene class " + quoted(p.words[1]) + " (see --list-scenes)");
        c.kind = Kind::Scene;
        c.name = std::string(p.words[1]);
        return true;
    }
    if (cmd == "wait") {
        if (!p.args(1, "wait SECONDS")) return false;
        auto v = toNumber(p.words[1]);
        // A day of simulated time is far past any session; larger values are typos.
        if (!v || *v < 0 || *v > kMaxWaitSeconds)
            return p.fail("wait needs seconds from 0 to 86400, got " + quoted(p.words[1]));
        c.kind = Kind::Wait;
        c.seconds = *v;
        return true;
    }
    static const std::pair<const char*, Kind> touches[] = {
        {"down", Kind::Down}, {"move", Kind::Move}, {"up", Kind::Up}, {"cancel", Kind::Cancel}, {"tap", Kind::Tap}};
    for (auto& [word, kind] : touches) {
        if (cmd != word) continue;
        std::string usage = std::string(word) + " X Y";
        if (!p.args(2, usage.c_str()) || !p.point(1, c.from)) return false;
        c.kind = kind;
        return true;
    }
    if (cmd == "drag") {
        const char* usage = "drag X1 Y1 X2 Y2 [N]";
        // N may be left out; `steps` then keeps the default from Command, 10 moves.
        if (p.words.size() != 5 && p.words.size() != 6)
            return p.fail(std::string(p.words.size() < 5 ? "missing arguments" : "too many arguments") +
                          ", expected: " + usage);
        if (!p.point(1, c.from) || !p.point(3, c.to)) return false;
        if (p.words.size() == 6) {
            auto n = toInteger<int>(p.words[5]);
            if (!n || *n < 1 || *n > kMaxDragMoves)
                return p.fail("drag needs a whole number of moves from 1 to 10000, got " + quoted(p.words[5]));
            c.steps = *n;
        }
        c.kind = Kind::Drag;
        return true;
    }
    if (cmd == "key") {
        if (!p.args(1, "key back|CODE")) return false;
        if (p.words[1] == "back") {
            c.keyCode = eng::kKeyBack;
        } else if (auto code = toInteger<int>(p.words[1])) {
            c.keyCode = *code;
        } else {
            return p.fail("unknown key " + quoted(p.words[1]) + ", expected back or a key code");
        }
        c.kind = Kind::Key;
        return true;
    }
    static const std::pair<const char*, Kind> bare[] = {
        {"background", Kind::Background}, {"foreground", Kind::Foreground}, {"dump", Kind::Dump}, {"state", Kind::State}};
    for (auto& [word, kind] : bare) {
        if (cmd != word) continue;
        if (!p.args(0, word)) return false;
        c.kind = kind;
        return true;
    }
    if (cmd == "store") {
        // Setting the kind before the arguments are checked does no harm: when parseStore fails,
        // parseLine drops the whole command.
        c.kind = Kind::Store;
        return parseStore(p, c);
    }
    if (cmd == "seed") {
        if (!p.args(1, "seed N")) return false;
        auto s = toInteger<uint64_t>(p.words[1]);
        if (!s) return p.fail("seed needs a whole number of 0 or more, got " + quoted(p.words[1]));
        c.kind = Kind::Seed;
        c.seed = *s;
        return true;
    }
    if (cmd == "set") {
        c.kind = Kind::Set;
        return parseSet(p, c);
    }
    if (cmd == "shot") {
        if (!p.args(1, "shot NAME")) return false;
        if (!isSafeShotName(p.words[1]))
            return p.fail("shot name " + quoted(p.words[1]) + " must be a plain file name (no '/', '\\' or '..')");
        c.kind = Kind::Shot;
        c.name = std::string(p.words[1]);
        return true;
    }
    return p.fail("unknown command " + quoted(cmd));
}

} // namespace

std::string ScriptError::describe() const { return "line " + std::to_string(line) + ": " + message; }

// ".." is refused anywhere in the name, so `a..b` fails while `a.b` passes. ScriptRunner::shot
// asks again before it writes.
bool isSafeShotName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    return true;
}

LineResult parseLine(std::string_view text, int line) {
    // A '#' cuts the line wherever it stands, inside a string value too: `store k string a#b`
    // stores `a`.
    if (auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    text = trim(text);
    // The words and the text come from the same trimmed view and share the same blanks, so
    // restAfter counts words just as splitWords does.
    Parser p{splitWords(text), text, line, std::nullopt};
    if (p.words.empty()) return std::monostate{};
    Command c;
    c.line = line;
    // The error is read without a test, so a command parser that returns false must have gone
    // through Parser::fail first.
    if (!parseCommand(p, c)) return *p.error;
    return c;
}

ParsedScript parseScript(std::string_view text) {
    ParsedScript out;
    int line = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++line;
        LineResult r = parseLine(text.substr(start, end - start), line);
        if (auto* e = std::get_if<ScriptError>(&r)) {
            out.error = *e;
            // With an error the commands before it are dropped as well, so a caller never gets
            // half a script.
            out.commands.clear();
            return out;
        }
        if (auto* c = std::get_if<Command>(&r)) out.commands.push_back(std::move(*c));
        if (end == text.size()) break;
        start = end + 1;
    }
    return out;
}

// The variable's type decides how its address is cast and which alternative is read. std::get
// throws if the value holds another one, so a command built by hand must keep the pairing
// parseValue and parseSet set up.
void applySet(const Command& c) {
    using T = tunaloo::GameVariable::Type;
    const tunaloo::GameVariable* v = c.variable;
    // Only parseSet fills in the variable; a command without one changes nothing.
    if (!v) return;
    switch (v->type) {
    case T::Int: *static_cast<int32_t*>(v->address) = std::get<int32_t>(c.value); break;
    case T::Bool: *static_cast<bool*>(v->address) = std::get<bool>(c.value); break;
    case T::Float: *static_cast<float*>(v->address) = std::get<float>(c.value); break;
    case T::Text: *static_cast<std::string*>(v->address) = std::get<std::string>(c.value); break;
    case T::IntArray: static_cast<int32_t*>(v->address)[c.index] = std::get<int32_t>(c.value); break;
    }
}

} // namespace desktop
