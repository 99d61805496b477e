#pragma once
// Runs the engine with no window and no sound device: a temporary or given store file, an asset
// folder, the recording audio back end, and injected input. It records what the game did (sounds,
// store writes, URLs, scene changes, particle bursts, missing assets) in the order it happened.
// Tests and the script runner both drive the game through it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/core/math.h"
#include "engine/core/store.h"
#include "engine/director/director.h"

namespace eng {

struct HeadlessOptions {
    std::filesystem::path assetDir = {};  // empty: leave the resolver as it is
    std::filesystem::path storeFile = {}; // empty: an in-memory store bound to no file
    bool strictAssets = false;
    uint64_t seed = 1;
};

struct SceneChange {
    std::string name;
    float fade;
    double time;
};

struct StoreWrite {
    std::string key; // empty for a flush
    KeyValueStore::Value value;
    bool flush;
};

struct ParticleBurst {
    std::string file;
    Vec2 world;
};

class Headless {
public:
    explicit Headless(const HeadlessOptions& options = {});
    ~Headless();

    // --- input (design units, origin bottom-left) -------------------------------------------------
    void down(Vec2 p);
    void move(Vec2 p);
    void up(Vec2 p);
    void cancel(Vec2 p);
    void tap(Vec2 p) { down(p); up(p); }
    // down, `steps` moves evenly spaced with one frame between each, then up.
    void drag(Vec2 from, Vec2 to, int steps = 10);
    void key(int code);
    void back() { key(kKeyBack); }
    // Several fingers at once in one event.
    void touches(TouchPhase phase, const Touches& t) { director().touch(phase, t); }

    // --- time -----------------------------------------------------------------------------------
    // Runs whole frames of 1/60 s: seconds are rounded to the nearest frame.
    void advance(double seconds);
    void frames(int n);

    // --- what happened ------------------------------------------------------------------------------
    RecordingAudio& audio();
    const std::vector<AudioCall>& audioCalls() { return audio().calls(); }
    // Files of every effect played, in order.
    std::vector<std::string> effectsPlayed();
    const std::vector<StoreWrite>& storeWrites() const { return m_storeWrites; }
    const std::vector<std::string>& urls() const { return m_urls; }
    const std::vector<SceneChange>& sceneChanges() const { return m_scenes; }
    const std::vector<ParticleBurst>& particles() const { return m_particles; }
    const std::vector<std::string>& missingAssets() const { return m_missing; }
    bool ended() const { return m_ended; }
    void clearRecords();

    Scene* scene() const { return director().runningScene(); }
    const std::string& sceneName() const;

    // Extra observers (the script runner's event log) run after the recording.
    std::function<void(const SceneChange&)> onScene;
    std::function<void(const std::string&)> onUrl;
    std::function<void()> onEnd;
    std::function<void(const ParticleBurst&)> onParticles;
    std::function<void(const std::string&)> onMissing;
    std::function<void(const KeyValueStore::WriteEvent&)> onStore;

private:
    void finger(TouchPhase phase, Vec2 p);
    Vec2 m_last;
    bool m_fingerDown = false;
    std::vector<StoreWrite> m_storeWrites;
    std::vector<std::string> m_urls;
    std::vector<SceneChange> m_scenes;
    std::vector<ParticleBurst> m_particles;
    std::vector<std::string> m_missing;
    bool m_ended = false;
};

} // namespace eng
