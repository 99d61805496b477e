/*
 * Writes game events as JSON, one object to a line, each stamped with the director's time. An
 * event method opens its line with begin(), appends its own fields and passes the closed object to
 * write(). For the larger values, nodeJson() walks a node tree and variablesJson() reads the
 * game's variables through their addresses; dump() and state() embed those results as nested JSON
 * rather than as quoted strings.
 */
#include "desktop/event_log.h"

#include "desktop/json.h"
#include "engine/director/director.h"
#include "engine/nodes/label.h"
#include "engine/nodes/node.h"
#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"
#include "engine/particles/particle_system.h"
#include "game/app/game_state.h"

namespace desktop {

namespace {

using Op = eng::AudioCall::Op;

// The names are looked up by variant index, so their order must match the order of the
// alternatives in Value. Reordering or adding a type there means changing this table too.
std::string storeType(const eng::KeyValueStore::Value& v) {
    static const char* names[] = {"bool", "int", "float", "string"};
    return names[v.index()];
}

std::string storeValue(const eng::KeyValueStore::Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return jsonExact(*f);
    // The last alternative is taken without a test; std::get throws if the variant holds anything
    // but a string.
    return jsonString(std::get<std::string>(v));
}

// Appends one node and, by recursion, its whole subtree to `out`. The type tests are separate ifs,
// not a chain, so a node gets the extra fields of each class it matches, on top of the common
// ones.
void appendNode(std::string& out, const eng::Node& n) {
    JsonObject o;
    o.add("type", n.typeName());
    if (auto* s = dynamic_cast<const eng::Sprite*>(&n)) o.add("image", s->image());
    if (auto* l = dynamic_cast<const eng::Label*>(&n)) o.add("text", l->string());
    if (auto* p = dynamic_cast<const eng::ProgressBar*>(&n)) {
        o.add("image", p->image());
        o.num("percent", p->percentage());
    }
    o.num("x", n.positionX()).num("y", n.positionY());
    o.add("z", n.localZOrder()).add("tag", n.tag()).add("visible", n.isVisible()).add("opacity", int(n.opacity()));
    o.num("scaleX", n.scaleX()).num("scaleY", n.scaleY()).num("rotation", n.rotation());
    o.num("anchorX", n.anchorPoint().x).num("anchorY", n.anchorPoint().y);
    eng::Rect box = n.worldBoundingBox();
    // The box is the node's world bounding box, as [x, y, width, height], while "x" and "y" above
    // are the node's own position.
    o.raw("box", "[" + jsonNumber(box.origin.x) + "," + jsonNumber(box.origin.y) + "," +
                     jsonNumber(box.size.width) + "," + jsonNumber(box.size.height) + "]");
    o.add("actions", n.numberOfRunningActions());
    if (auto* ps = dynamic_cast<const eng::ParticleSystem*>(&n)) {
        o.add("file", ps->file());
        o.add("live", static_cast<int64_t>(ps->liveCount()));
    }
    // The array is built as text first and then added raw, since it is already JSON. Two children
    // give [A,B], and a leaf gives [].
    std::string children = "[";
    bool first = true;
    for (const eng::Node* c : n.children()) {
        if (!first) children += ',';
        first = false;
        appendNode(children, *c);
    }
    children += ']';
    o.raw("children", children);
    out += o.str();
}

// The address is untyped, so `type` alone decides the cast: a variable registered with the wrong
// type would be read as the wrong kind of memory. `index` matters only for IntArray and is not
// checked against the length here.
std::string variableValue(const tunaloo::GameVariable& v, int index) {
    using T = tunaloo::GameVariable::Type;
    switch (v.type) {
    case T::Int: return std::to_string(*static_cast<const int32_t*>(v.address));
    case T::Bool: return *static_cast<const bool*>(v.address) ? "true" : "false";
    case T::Float: return jsonExact(*static_cast<const float*>(v.address));
    case T::Text: return jsonString(*static_cast<const std::string*>(v.address));
    case T::IntArray: return std::to_string(static_cast<const int32_t*>(v.address)[index]);
    }
    // Reached only when `type` holds none of the listed values; null keeps the line valid JSON.
    return "null";
}

} // namespace

// Leaves the object open on purpose: the caller adds fields, each with a leading comma, and then
// the closing brace.
std::string EventLog::begin(const char* ev) const {
    std::string s = "{\"t\":" + jsonTime(eng::director().time()) + ",\"ev\":" + jsonString(ev);
    return s;
}

// Takes the line by value so that the newline can be added to its own copy. The stream is not
// flushed here.
void EventLog::write(std::string line) {
    line += '\n';
    m_out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void EventLog::scene(const std::string& className, float fade) {
    write(begin("scene") + ",\"name\":" + jsonString(className) + ",\"fade\":" + jsonNumber(fade) + "}");
}

// A null `arg` leaves the field out, while an empty string is written as an empty value, so a
// reader can tell the two apart.
void EventLog::host(const std::string& method, const std::string* arg) {
    std::string line = begin("host") + ",\"method\":" + jsonString(method);
    if (arg) line += ",\"arg\":" + jsonString(*arg);
    write(line + "}");
}

void EventLog::audio(const eng::AudioCall& c) {
    // Builds the "op" field with its leading comma, ready to follow begin().
    auto op = [](const char* name) { return std::string(",\"op\":") + jsonString(name); };
    std::string line;
    switch (c.op) {
    case Op::MusicPlay:
        line = begin("music") + op("play") + ",\"file\":" + jsonString(c.file) + ",\"loop\":" +
               (c.loop ? "true" : "false");
        break;
    case Op::MusicStop: line = begin("music") + op("stop"); break;
    case Op::MusicPause: line = begin("music") + op("pause"); break;
    case Op::MusicResume: line = begin("music") + op("resume"); break;
    case Op::MusicVolume: line = begin("music") + op("volume") + ",\"value\":" + jsonNumber(c.value); break;
    case Op::EffectPlay:
        // The id is logged here and again by EffectStop, so a stop can be matched to the play it
        // ends.
        line = begin("sfx") + op("play") + ",\"file\":" + jsonString(c.file) + ",\"loop\":" +
               (c.loop ? "true" : "false") + ",\"id\":" + std::to_string(c.id);
        break;
    case Op::EffectStop: line = begin("sfx") + op("stop") + ",\"id\":" + std::to_string(c.id); break;
    case Op::EffectStopAll: line = begin("sfx") + op("stopAll"); break;
    case Op::EffectPauseAll: line = begin("sfx") + op("pauseAll"); break;
    case Op::EffectResumeAll: line = begin("sfx") + op("resumeAll"); break;
    // Returns before the shared write below, so a shutdown leaves no line in the log.
    case Op::Shutdown: return;
    }
    write(line + "}");
}

void EventLog::store(const eng::KeyValueStore::WriteEvent& w) {
    // A flush concerns no single key, so its line has no key, type or value.
    if (w.flush) {
        write(begin("store") + ",\"op\":\"flush\"}");
        return;
    }
    write(begin("store") + ",\"op\":\"set\",\"key\":" + jsonString(w.key) + ",\"type\":" +
          jsonString(storeType(w.value)) + ",\"value\":" + storeValue(w.value) + "}");
}

void EventLog::particles(const std::string& file, eng::Vec2 world) {
    write(begin("particles") + ",\"file\":" + jsonString(file) + ",\"x\":" + jsonNumber(world.x) +
          ",\"y\":" + jsonNumber(world.y) + "}");
}

void EventLog::url(const std::string& url) { write(begin("url") + ",\"url\":" + jsonString(url) + "}"); }

void EventLog::end() { write(begin("end") + "}"); }

void EventLog::missing(const std::string& file) {
    write(begin("missing") + ",\"file\":" + jsonString(file) + "}");
}

std::string EventLog::nodeJson(const eng::Node& node) {
    std::string out;
    appendNode(out, node);
    return out;
}

// A null root is allowed and logs "tree":null.
void EventLog::dump(const eng::Node* root) {
    write(begin("dump") + ",\"tree\":" + (root ? nodeJson(*root) : std::string("null")) + "}");
}

std::string EventLog::variablesJson() {
    std::string out = "{";
    bool first = true;
    for (const auto& v : tunaloo::gameVariables()) {
        if (!first) out += ',';
        first = false;
        out += jsonString(v.name);
        out += ':';
        // An array becomes a JSON list, read element by element: length 3 holding 4, 0 and 7 gives
        // [4,0,7], and length 0 gives []. Other types are a single value, for which the index
        // passed is ignored.
        if (v.type == tunaloo::GameVariable::Type::IntArray) {
            out += '[';
            for (int i = 0; i < v.length; ++i) {
                if (i) out += ',';
                out += variableValue(v, i);
            }
            out += ']';
        } else {
            out += variableValue(v, 0);
        }
    }
    return out + "}";
}

void EventLog::state() { write(begin("state") + ",\"vars\":" + variablesJson() + "}"); }

void EventLog::ready(int line) {
    write(begin("ready") + ",\"line\":" + std::to_string(line) + "}");
    // The one flush in this class: it pushes out this line and those buffered before it, so a
    // process waiting for "ready" sees it at once.
    m_out.flush();
}

} // namespace desktop
