#pragma once
// The event log: what the game did, one JSON object a line, in the order it happened. Every line
// starts with "t" (simulated seconds since launch, three decimals) and "ev". Testers read it, so the
// formats here are a contract; the README lists them.

#include <ostream>
#include <string>

#include "engine/audio/audio_engine.h"
#include "engine/core/math.h"
#include "engine/core/store.h"

namespace eng {
class Node;
}

namespace desktop {

class EventLog {
public:
    explicit EventLog(std::ostream& out) : m_out(out) {}

    void scene(const std::string& className, float fade);
    // A host call; `arg` is left out for methods without one.
    void host(const std::string& method, const std::string* arg);
    // Music and effect calls (shut-down is not an event).
    void audio(const eng::AudioCall& call);
    // The game's own store writes and flushes.
    void store(const eng::KeyValueStore::WriteEvent& write);
    void particles(const std::string& file, eng::Vec2 world);
    void url(const std::string& url);
    void end();
    void missing(const std::string& file);
    // The running scene's node tree (nothing when there is no scene).
    void dump(const eng::Node* root);
    // Every game-wide variable by name.
    void state();
    // Interactive runs: the command on input line `line` has finished.
    void ready(int line);

    void flush() { m_out.flush(); }

    // The JSON of one node and its subtree, as "tree" of a dump holds it.
    static std::string nodeJson(const eng::Node& node);
    // The JSON object of every game-wide variable, as "vars" of a state line holds it.
    static std::string variablesJson();

private:
    // Starts a line with "t" and "ev".
    std::string begin(const char* ev) const;
    void write(std::string line);
    std::ostream& m_out;
};

} // namespace desktop
