/*
 * Connects the engine's shared services to recorders, so that a run without a window leaves lists
 * of what the game did. The constructor installs listeners that append to those lists before
 * calling the optional hooks, and the destructor detaches from the services again. Input goes
 * through one simulated finger straight to the director, and time advances in ticks of 1/60 s.
 */
#include "engine/headless/headless.h"

#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/random.h"

namespace eng {

Headless::Headless(const HeadlessOptions& o) {
    director().reset();
    eng::audio().setBackend(std::make_unique<RecordingAudio>());
    random().reseed(o.seed);

    Assets& a = assets();
    if (!o.assetDir.empty()) a.setRoot(o.assetDir);
    a.setStrict(o.strictAssets);
    a.clearMissing();
    // The listener captures this object, so the destructor must replace it before the lists go
    // away.
    a.setMissingListener([this](const std::string& name) {
        m_missing.push_back(name);
        if (onMissing) onMissing(name);
    });

    KeyValueStore& s = store();
    s.reset();
    if (!o.storeFile.empty()) s.open(o.storeFile);
    s.setWriteListener([this](const KeyValueStore::WriteEvent& e) {
        m_storeWrites.push_back({e.key, e.value, e.flush});
        if (onStore) onStore(e);
    });

    DirectorObserver& obs = director().observer();
    obs.sceneEntered = [this](const Scene& scene, float fade) {
        m_scenes.push_back({scene.className(), fade, director().time()});
        if (onScene) onScene(m_scenes.back());
    };
    obs.urlOpened = [this](const std::string& url) {
        m_urls.push_back(url);
        if (onUrl) onUrl(url);
    };
    obs.ended = [this] {
        m_ended = true;
        if (onEnd) onEnd();
    };
    obs.particlesAdded = [this](const std::string& file, Vec2 world) {
        m_particles.push_back({file, world});
        if (onParticles) onParticles(m_particles.back());
    };
}

Headless::~Headless() {
    director().reset();
    assets().setMissingListener({});
    store().setWriteListener({});
}

// While the finger is down, the previous point is the last one sent: down at (10, 10), then move
// to (15, 10) gives a delta of (5, 0). A first touch has a zero delta.
void Headless::finger(TouchPhase phase, Vec2 p) {
    Touch t;
    t.id = 0;
    t.location = p;
    t.previous = m_fingerDown ? m_last : p;
    m_last = p;
    // Updated before the director is called, so input injected from inside a handler continues
    // from this point.
    m_fingerDown = phase == TouchPhase::Began || phase == TouchPhase::Moved;
    director().touch(phase, {t});
}

void Headless::down(Vec2 p) { finger(TouchPhase::Began, p); }
void Headless::move(Vec2 p) { finger(TouchPhase::Moved, p); }
void Headless::up(Vec2 p) { finger(TouchPhase::Ended, p); }
void Headless::cancel(Vec2 p) { finger(TouchPhase::Cancelled, p); }

void Headless::drag(Vec2 from, Vec2 to, int steps) {
    down(from);
    // At least one step, which also keeps the division below from dividing by zero. With 4 steps
    // from x 0 to 100 the moves land on 25, 50, 75 and 100.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        frames(1);
        float f = static_cast<float>(i) / static_cast<float>(steps);
        move(from + (to - from) * f);
    }
    up(to);
}

void Headless::key(int code) { director().keyReleased(code); }

void Headless::advance(double seconds) {
    frames(static_cast<int>(std::lround(seconds * 60.0)));
}

void Headless::frames(int n) {
    // The end is checked before each tick, so no frame runs after the game has ended.
    for (int i = 0; i < n && !director().hasEnded(); ++i) director().tick(1.0 / 60.0);
}

RecordingAudio& Headless::audio() {
    RecordingAudio* r = eng::audio().recorder();
    // If another back end has been installed meanwhile, a new recorder replaces it and starts with
    // an empty list.
    if (!r) {
        eng::audio().setBackend(std::make_unique<RecordingAudio>());
        r = eng::audio().recorder();
    }
    return *r;
}

std::vector<std::string> Headless::effectsPlayed() {
    std::vector<std::string> out;
    for (auto& c : audio().calls())
        if (c.op == AudioCall::Op::EffectPlay) out.push_back(c.file);
    return out;
}

void Headless::clearRecords() {
    // The ended flag and the finger state are kept; only the lists are emptied.
    audio().clear();
    m_storeWrites.clear();
    m_urls.clear();
    m_scenes.clear();
    m_particles.clear();
    m_missing.clear();
}

const std::string& Headless::sceneName() const {
    static const std::string none;
    Scene* s = scene();
    return s ? s->className() : none;
}

} // namespace eng
