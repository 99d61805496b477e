// tunaloo-bench: what every registered scene costs, driven headless by a seeded script of taps and
// drags on what the scene shows, the way a child plays it. For each scene:
//   - build time: from the factory call to the scene running, with the engine's image and particle
//     caches warm, and with them cleared (cold);
//   - update cost per frame (the frame's input dispatch plus one director tick): median, 99th
//     percentile and worst over at least 60 s of simulated play;
//   - heap allocations and bytes per steady-state frame: frames with no input event in them, once
//     the scene has been open for 5 s (counted by the replaced global operator new);
//   - render time per frame into a 1024 x 768 offscreen software surface: median and worst;
//   - peak resident memory, and the textures the renderer holds.
// It prints one table, worst rows first, and writes the CSV (build/bench/scenes.csv by default).
// It asserts nothing: the figures are for reading.
//
//   tunaloo-bench [--seconds S] [--reps N] [--build-reps N] [--seed N] [--scene NAME]...
//                 [--csv FILE] [--no-render] [--cpu N] [--verbose]

#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "bench/support/alloc_counter.h"
#include "desktop/offscreen.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/store.h"
#include "engine/director/director.h"
#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"
#include "engine/particles/particle_config.h"
#include "engine/particles/particle_system.h"
#include "game/app/host_bridge.h"
#include "game/frame/scene_registry.h"
#include "game/testing/game_session.h"

#ifndef TUNALOO_BINARY_DIR
#define TUNALOO_BINARY_DIR "."
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kFps = 60;

// The aims the table is read against.
constexpr double kAimUpdateP99Us = 200;
constexpr double kAimBuildMs = 1000.0 / 60.0;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// ---- options --------------------------------------------------------------------------------------

struct Options {
    double seconds = 60;     // simulated play per repetition (counted frames)
    double entrance = 5;     // steady state starts this long after the scene opened
    double warmup = 10;      // simulated seconds of untimed play before the repetitions
    double idle = 30;        // simulated seconds of the scene left alone, after its entrance
    int reps = 3;            // repetitions of the play run (the same seeded script each time)
    int buildReps = 15;      // timed builds, warm and cold each
    uint64_t seed = 12;
    std::vector<std::string> scenes; // empty: every registered scene
    std::filesystem::path csv = std::filesystem::path(TUNALOO_BINARY_DIR) / "bench" / "scenes.csv";
    bool render = true;
    int cpu = -1; // pin to this core
    bool verbose = false; // say when and why the script left a scene
};

void usage(const char* argv0) {
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--reps N] [--build-reps N] [--seed N] [--scene NAME]... [--csv FILE]\n"
                 "          [--no-render] [--cpu N] [--verbose]\n",
                 argv0);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* flag = argv[i];
        auto is = [flag](const char* name) { return std::strcmp(flag, name) == 0; };
        if (is("--no-render")) {
            o.render = false;
            continue;
        }
        if (is("--verbose")) {
            o.verbose = true;
            continue;
        }
        if (is("--help") || is("-h") || i + 1 >= argc) return false;
        const char* v = argv[++i];
        if (is("--seconds")) o.seconds = std::max(1.0, std::atof(v));
        else if (is("--reps")) o.reps = std::max(1, std::atoi(v));
        else if (is("--build-reps")) o.buildReps = std::max(1, std::atoi(v));
        else if (is("--seed")) o.seed = std::strtoull(v, nullptr, 10);
        else if (is("--scene")) o.scenes.push_back(v);
        else if (is("--csv")) o.csv = v;
        else if (is("--cpu")) o.cpu = std::atoi(v);
        else return false;
    }
    return true;
}

// ---- quiet back ends ---------------------------------------------------------------------------------
// The session's recorders keep every call in growing lists, which a device does not do; the bench
// installs back ends that do nothing, so what is counted is the game and the engine.

class NullAudio : public eng::AudioBackend {
public:
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void setMusicVolume(float) override {}
    unsigned playEffect(const std::string&, bool, float, float, float) override { return ++m_next; }
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void shutdown() override {}

private:
    unsigned m_next = 0;
};

class NullHost : public tunaloo::HostBridge {
public:
    bool callStatic(const std::string&, const std::string&, const std::string&,
                    const std::optional<std::string>&) override {
        return true;
    }
};

std::unique_ptr<tunaloo::GameSession> quietSession(uint64_t seed) {
    auto game = std::make_unique<tunaloo::GameSession>(tunaloo::SessionOptions{.strictAssets = false, .seed = seed});
    tunaloo::setHost(std::make_unique<NullHost>());
    eng::audio().setBackend(std::make_unique<NullAudio>());
    eng::director().observer() = {};
    eng::store().setWriteListener({});
    return game;
}

// The engine's image cache as a long-running game has it: the header of every image of the pack
// read once. A new session starts with it empty; without this, first uses of images would show up
// in the steady frames of every repetition.
void warmImageCache() {
    eng::Assets& a = eng::assets();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(a.root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".png") continue;
        a.imageSize(std::filesystem::relative(it->path(), a.root(), ec).generic_string());
    }
}

// ---- statistics ---------------------------------------------------------------------------------------

// Nearest-rank quantile of sorted values.
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return kNaN;
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

struct Spread {
    double median = kNaN, min = kNaN, max = kNaN;
};

Spread spread(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = quantile(v, 0.5);
    s.min = v.front();
    s.max = v.back();
    return s;
}

// ---- memory ------------------------------------------------------------------------------------------

double statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atof(line.c_str() + n + 1);
    return kNaN;
}

// Resets the kernel's peak-RSS mark to the current RSS, so the next reading is this scene's peak.
bool resetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// ---- what a child can tap ----------------------------------------------------------------------------

struct Target {
    eng::Rect box;   // world box, held to the screen
    std::string key; // image and coarse place: what the script avoids once it led out of the scene
};

const std::string* imageOf(const eng::Node& n) {
    if (auto* s = dynamic_cast<const eng::Sprite*>(&n)) return &s->image();
    if (auto* p = dynamic_cast<const eng::ProgressBar*>(&n)) return &p->image();
    return nullptr;
}

// Every image on screen that shows (visible, not faded out, not scaled to nothing), in drawing order.
void collectTargets(const eng::Node& n, int parentOpacity, std::vector<Target>& out) {
    if (!n.isVisible()) return;
    int opacity = n.opacity() * parentOpacity / 255;
    if (opacity == 0) return;
    const auto& kids = n.children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) collectTargets(*kids[i], opacity, out);
    if (const std::string* image = imageOf(n); image && !image->empty()) {
        eng::Rect b = n.worldBoundingBox();
        float x0 = std::max(0.0f, b.minX()), y0 = std::max(0.0f, b.minY());
        float x1 = std::min(1024.0f, b.maxX()), y1 = std::min(768.0f, b.maxY());
        if (x1 - x0 >= 4 && y1 - y0 >= 4)
            out.push_back({{x0, y0, x1 - x0, y1 - y0},
                           eng::format("%s@%d,%d", image->c_str(), static_cast<int>(b.midX() / 64),
                                       static_cast<int>(b.midY() / 64))});
    }
    for (; i < kids.size(); ++i) collectTargets(*kids[i], opacity, out);
}

// ---- the seeded script ----------------------------------------------------------------------------------

class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 7) {}
    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

private:
    uint64_t m_state;
};

struct Gesture {
    enum class Kind { Tap, Drag, StrayTap } kind = Kind::StrayTap;
    eng::Vec2 from, to;
    int holdFrames = 1; // tap: finger down this long; drag: frames of moves
    int gapFrames = 1;  // still afterwards
};

// One gesture: mostly taps on something shown, some drags from one thing to another, a few taps on
// any point; then a short wait, and now and then a longer one (the child watches).
Gesture nextGesture(Rng& rng, const std::vector<Target>& targets) {
    Gesture g;
    auto inside = [&rng](const eng::Rect& r) {
        return eng::Vec2{r.minX() + r.size.width * (0.2f + 0.6f * rng.unit()),
                         r.minY() + r.size.height * (0.2f + 0.6f * rng.unit())};
    };
    auto anyPoint = [&rng] { return eng::Vec2{rng.unit() * 1024, rng.unit() * 768}; };
    int roll = rng.range(0, 99);
    if (targets.empty() || roll >= 90) {
        g.kind = Gesture::Kind::StrayTap;
        g.from = g.to = anyPoint();
        g.holdFrames = rng.range(2, 8);
    } else if (roll < 70) {
        const Target& t = targets[static_cast<size_t>(rng.range(0, static_cast<int>(targets.size()) - 1))];
        g.kind = Gesture::Kind::Tap;
        g.from = g.to = inside(t.box);
        g.holdFrames = rng.range(2, 8);
    } else {
        const Target& a = targets[static_cast<size_t>(rng.range(0, static_cast<int>(targets.size()) - 1))];
        const Target& b = targets[static_cast<size_t>(rng.range(0, static_cast<int>(targets.size()) - 1))];
        g.kind = Gesture::Kind::Drag;
        g.from = inside(a.box);
        g.to = rng.range(0, 3) == 0 ? anyPoint() : inside(b.box);
        g.holdFrames = rng.range(10, 40);
    }
    g.gapFrames = rng.range(0, 7) == 0 ? rng.range(120, 240) : rng.range(10, 90);
    return g;
}

// ---- one play run -------------------------------------------------------------------------------------------

struct FrameSample {
    double us;
    uint32_t allocs;
    uint64_t bytes;
    bool input;
    uint32_t sinceOpen; // frames since the scene was opened
};

struct RunResult {
    std::vector<FrameSample> frames;
    std::vector<double> renderMs;    // every draw but the first
    std::vector<double> firstDrawMs; // the first draw of the fresh renderer (images decoded)
    std::vector<double> navigationMs; // frames that asked for another scene (left out of the update figures)
    size_t textures = 0; // images the renderer holds
    double textureMb = 0;
};

// The step of a frame that is timed: the input of the frame, then one tick. Steady frames go
// through their own function so a profiler can collect them alone
// (valgrind --tool=callgrind --toggle-collect='*steadyFrame*').
[[gnu::noinline]] void dispatchAndTick(uint32_t count, const eng::TouchPhase* phases, eng::Touches* touches) {
    for (uint32_t i = 0; i < count; ++i) eng::director().touch(phases[i], touches[i]);
    eng::director().tick();
}
[[gnu::noinline]] void steadyFrame() { dispatchAndTick(0, nullptr, nullptr); }

class PlayRun {
public:
    PlayRun(const std::string& scene, const Options& o, uint64_t seed, bool render)
        : m_scene(scene), m_options(o), m_rng(seed) {
        m_game = quietSession(o.seed);
        if (render) {
            std::string error;
            m_screen = desktop::Offscreen::create(1024, 768, &error);
            if (!m_screen) std::fprintf(stderr, "offscreen surface: %s (render columns left empty)\n", error.c_str());
        }
        warmImageCache();
        m_game->launch(scene);
        m_openedAt = 0;
        m_result.frames.reserve(static_cast<size_t>((o.seconds + 30) * kFps));
        m_result.renderMs.reserve(static_cast<size_t>((o.seconds + 30) * kFps));
        for (auto& t : m_touches) t.resize(1);
    }

    ~PlayRun() {
        m_screen.reset();
        m_game.reset();
    }

    // Plays until `frames` frames have been counted.
    RunResult run(size_t frames) {
        while (m_result.frames.size() < frames) gesture();
        if (m_screen) m_result.textures = m_screen->renderer().cachedTextures();
        m_result.textureMb = textureBytes() / (1024.0 * 1024.0);
        return std::move(m_result);
    }

    // The scene left alone: no input at all, until `frames` frames have been counted or it moves on.
    RunResult idle(size_t frames) {
        while (m_result.frames.size() < frames && frame()) {
        }
        return std::move(m_result);
    }

private:
    static constexpr int kMaxEvents = 4;
    // A gesture begun this recently may be what led out of the scene (a button acts up to about
    // half a second after the press).
    static constexpr uint64_t kCauseFrames = 60;

    void gesture() {
        std::vector<Target> shown, targets;
        if (eng::Scene* s = m_game->scene()) collectTargets(*s, 255, shown);
        std::copy_if(shown.begin(), shown.end(), std::back_inserter(targets),
                     [this](const Target& t) { return m_avoid.count(t.key) == 0; });
        Gesture g = nextGesture(m_rng, targets);
        // What the finger lands on and lifts from: the top-most image under each point.
        std::vector<std::string> touched;
        for (eng::Vec2 p : {g.from, g.to})
            for (auto t = shown.rbegin(); t != shown.rend(); ++t)
                if (t->box.contains(p)) {
                    touched.push_back(t->key);
                    break;
                }
        m_recent.push_back({m_frame, std::move(touched)});

        bool stayed = true;
        if (g.kind == Gesture::Kind::Drag) {
            touch(eng::TouchPhase::Began, g.from);
            stayed = frame();
            for (int i = 1; stayed && i <= g.holdFrames; ++i) {
                float f = static_cast<float>(i) / static_cast<float>(g.holdFrames);
                touch(eng::TouchPhase::Moved, g.from + (g.to - g.from) * f);
                stayed = frame();
            }
        } else {
            touch(eng::TouchPhase::Began, g.from);
            stayed = frame();
            for (int i = 1; stayed && i < g.holdFrames; ++i) stayed = frame();
        }
        if (stayed) {
            touch(eng::TouchPhase::Ended, g.to);
            stayed = frame();
        }
        for (int i = 0; stayed && i < g.gapFrames; ++i) stayed = frame();
    }

    void touch(eng::TouchPhase phase, eng::Vec2 p) {
        if (m_queued == kMaxEvents) return;
        eng::Touch& t = m_touches[m_queued][0];
        t.id = 0;
        t.location = p;
        t.previous = m_fingerDown ? m_last : p;
        m_phases[m_queued++] = phase;
        m_last = p;
        m_fingerDown = phase == eng::TouchPhase::Began || phase == eng::TouchPhase::Moved;
    }

    // One frame; false when the scene asked for another one (it is then opened again).
    bool frame() {
        eng::Director& d = eng::director();
        const bool input = m_queued > 0;
        const bool steady = !input && m_frame - m_openedAt >= static_cast<uint64_t>(m_options.entrance * kFps);
        const uint32_t events = m_queued;
        m_queued = 0;

        const uint64_t a0 = bench::allocationCount(), b0 = bench::allocatedBytes();
        const auto t0 = Clock::now();
        if (events == 0 && steady) steadyFrame();
        else dispatchAndTick(events, m_phases.data(), m_touches.data());
        const auto t1 = Clock::now();
        const uint64_t a1 = bench::allocationCount(), b1 = bench::allocatedBytes();
        ++m_frame;
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();

        if (d.hasPendingScene() || d.transition() || m_game->sceneName() != m_scene || d.hasEnded()) {
            // This frame built the next scene (its own row measures that); the child is brought back,
            // and what it touched just before is left alone from now on.
            m_result.navigationMs.push_back(us / 1000.0);
            std::string touched;
            for (auto& r : m_recent)
                if (m_frame - r.frame <= kCauseFrames)
                    for (auto& k : r.keys) {
                        m_avoid.insert(k);
                        touched += " " + k;
                    }
            if (m_options.verbose) {
                d.applyPendingScene();
                std::fprintf(stderr, "  %s: frame %llu went to %s after touching%s\n", m_scene.c_str(),
                             static_cast<unsigned long long>(m_frame), m_game->sceneName().c_str(),
                             touched.empty() ? " nothing" : touched.c_str());
            }
            reopen();
            return false;
        }
        m_result.frames.push_back(
            {us, static_cast<uint32_t>(a1 - a0), b1 - b0, input, static_cast<uint32_t>(m_frame - 1 - m_openedAt)});
        if (m_recent.size() > 8) m_recent.erase(m_recent.begin());

        if (m_screen) {
            const auto r0 = Clock::now();
            m_screen->draw();
            const double ms = msSince(r0);
            // The first frame of a fresh renderer decodes every image it shows: reported on its own.
            if (m_drawn++ == 0) m_result.firstDrawMs.push_back(ms);
            else m_result.renderMs.push_back(ms);
            noteImages();
        }
        return true;
    }

    void reopen() {
        m_game->open(m_scene);
        eng::director().collectGarbage();
        m_openedAt = m_frame;
        m_fingerDown = false;
        m_queued = 0;
        m_recent.clear();
    }

    // Images the renderer was asked to draw, for the size of its texture cache.
    void noteImages() {
        if (eng::Scene* s = m_game->scene()) noteImages(*s, 255);
    }
    void noteImages(const eng::Node& n, int parentOpacity) {
        if (!n.isVisible()) return;
        int opacity = n.opacity() * parentOpacity / 255;
        if (opacity == 0) return;
        if (const std::string* image = imageOf(n); image && !image->empty()) {
            if (!m_images.count(*image)) m_images.emplace(*image, imagePixels(*image));
        } else if (auto* ps = dynamic_cast<const eng::ParticleSystem*>(&n); ps && ps->liveCount() > 0) {
            if (!ps->texturePath().empty()) {
                std::string key = ps->texturePath().string();
                if (!m_images.count(key)) {
                    auto size = eng::readPngSizeFile(ps->texturePath());
                    m_images.emplace(key, size ? static_cast<double>(size->width * size->height) : 0.0);
                }
            } else if (auto img = ps->textureImage()) {
                std::string key = "embedded:" + ps->file();
                if (!m_images.count(key)) m_images.emplace(key, static_cast<double>(img->width) * img->height);
            }
        }
        for (const eng::Node* c : n.children()) noteImages(*c, opacity);
    }
    static double imagePixels(const std::string& image) {
        auto size = eng::assets().imageSize(image);
        return size ? static_cast<double>(size->width * size->height) : 0.0;
    }
    double textureBytes() const {
        double pixels = 0;
        for (auto& [name, n] : m_images) pixels += n;
        return pixels * 4; // the software renderer keeps 32-bit pixels
    }

    struct Recent {
        uint64_t frame;
        std::vector<std::string> keys;
    };

    std::string m_scene;
    const Options& m_options;
    Rng m_rng;
    std::unique_ptr<tunaloo::GameSession> m_game;
    std::unique_ptr<desktop::Offscreen> m_screen;
    RunResult m_result;

    std::array<eng::Touches, kMaxEvents> m_touches;
    std::array<eng::TouchPhase, kMaxEvents> m_phases{};
    uint32_t m_queued = 0;
    eng::Vec2 m_last;
    bool m_fingerDown = false;

    uint64_t m_frame = 0, m_openedAt = 0;
    size_t m_drawn = 0;
    std::vector<Recent> m_recent;
    std::set<std::string> m_avoid;
    std::map<std::string, double> m_images;
};

// ---- build time ----------------------------------------------------------------------------------------

// Factory call to the scene running, on an empty stage (the scene before it already gone).
double buildOnce(const std::string& name) {
    eng::Director& d = eng::director();
    d.replaceScene(eng::Scene::create());
    d.applyPendingScene();
    d.collectGarbage();
    const auto t0 = Clock::now();
    auto scene = tunaloo::createScene(name);
    d.replaceScene(std::move(scene));
    d.applyPendingScene();
    const double ms = msSince(t0);
    d.collectGarbage();
    return ms;
}

struct BuildTimes {
    std::vector<double> warm, cold;
};

BuildTimes measureBuild(const std::string& name, const Options& o) {
    BuildTimes t;
    auto game = quietSession(o.seed);
    game->launch(name);
    game->frames(1);
    // Cold: the engine's image-size and particle caches emptied before each build. (The font cache
    // lives for the process, and the files themselves stay in the OS page cache.)
    for (int i = 0; i < o.buildReps; ++i) {
        eng::assets().clearCache();
        eng::clearParticleConfigCache();
        t.cold.push_back(buildOnce(name));
    }
    for (int i = 0; i < 3; ++i) buildOnce(name); // warm-up
    for (int i = 0; i < o.buildReps; ++i) t.warm.push_back(buildOnce(name));
    return t;
}

// ---- one scene --------------------------------------------------------------------------------------------

struct Row {
    std::string scene;
    Spread buildWarm, buildCold, firstDraw;
    double updMedian = kNaN, updP99 = kNaN, updMax = kNaN;
    Spread repP99; // the p99 of each repetition
    size_t frames = 0;
    double allocs = kNaN, bytes = kNaN, allocFramePct = kNaN;
    size_t steadyFrames = 0;
    bool shortEntrance = false; // steady from 1 s: the scene leaves by itself sooner than the entrance
    double inputAllocs = kNaN; // per frame with input in it
    double idleAllocs = kNaN;  // per steady frame of the scene left alone
    double renderMedian = kNaN, renderMax = kNaN;
    double rssMb = kNaN;
    size_t textures = 0;
    double textureMb = kNaN;
    size_t navigations = 0;
    double navigationMaxMs = kNaN;

    double score() const {
        double s = 0;
        if (std::isfinite(updP99)) s = std::max(s, updP99 / kAimUpdateP99Us);
        if (std::isfinite(buildWarm.median)) s = std::max(s, buildWarm.median / kAimBuildMs);
        return s;
    }
};

Row measureScene(const std::string& name, const Options& o, bool& peakRssPerScene) {
    Row row;
    row.scene = name;
    peakRssPerScene = resetPeakRss() && peakRssPerScene;

    BuildTimes build = measureBuild(name, o);
    row.buildWarm = spread(build.warm);
    row.buildCold = spread(build.cold);

    const size_t frames = static_cast<size_t>(std::ceil(o.seconds * kFps));
    // Warm-up: the same script, untimed (and not drawn), so code, caches and the allocator have their
    // working state.
    PlayRun(name, o, o.seed, false).run(static_cast<size_t>(o.warmup * kFps));

    std::vector<double> all, renders, firstDraws, repP99;
    std::vector<FrameSample> pooled;
    for (int rep = 0; rep < o.reps; ++rep) {
        RunResult r = PlayRun(name, o, o.seed, o.render).run(frames);
        std::vector<double> us;
        us.reserve(r.frames.size());
        for (const FrameSample& f : r.frames) us.push_back(f.us);
        pooled.insert(pooled.end(), r.frames.begin(), r.frames.end());
        all.insert(all.end(), us.begin(), us.end());
        std::sort(us.begin(), us.end());
        repP99.push_back(quantile(us, 0.99));
        renders.insert(renders.end(), r.renderMs.begin(), r.renderMs.end());
        firstDraws.insert(firstDraws.end(), r.firstDrawMs.begin(), r.firstDrawMs.end());
        row.navigations += r.navigationMs.size();
        for (double ms : r.navigationMs)
            row.navigationMaxMs = std::isfinite(row.navigationMaxMs) ? std::max(row.navigationMaxMs, ms) : ms;
        row.textures = std::max(row.textures, r.textures);
        row.textureMb = std::isfinite(row.textureMb) ? std::max(row.textureMb, r.textureMb) : r.textureMb;
        row.frames += r.frames.size();
    }
    std::sort(all.begin(), all.end());
    row.updMedian = quantile(all, 0.5);
    row.updP99 = quantile(all, 0.99);
    row.updMax = all.empty() ? kNaN : all.back();
    row.repP99 = spread(repP99);

    // Steady frames: no input event, the entrance over. A scene that moves on by itself before the
    // entrance is over (the loading screen) is read from 1 s on instead, and marked.
    auto steadyFrom = [&](double seconds) {
        const auto from = static_cast<uint32_t>(seconds * kFps);
        return static_cast<size_t>(std::count_if(pooled.begin(), pooled.end(),
                                                 [from](const FrameSample& f) { return !f.input && f.sinceOpen >= from; }));
    };
    double entrance = o.entrance;
    if (steadyFrom(entrance) == 0 && steadyFrom(1.0) > 0) {
        entrance = 1.0;
        row.shortEntrance = true;
    }
    const auto from = static_cast<uint32_t>(entrance * kFps);
    uint64_t steadyAllocs = 0, steadyBytes = 0, inputAllocs = 0;
    size_t steadyFrames = 0, allocFrames = 0, inputFrames = 0;
    for (const FrameSample& f : pooled) {
        if (f.input) {
            ++inputFrames;
            inputAllocs += f.allocs;
        } else if (f.sinceOpen >= from) {
            ++steadyFrames;
            steadyAllocs += f.allocs;
            steadyBytes += f.bytes;
            if (f.allocs > 0) ++allocFrames;
        }
    }
    row.steadyFrames = steadyFrames;
    if (steadyFrames > 0) {
        row.allocs = static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames);
        row.bytes = static_cast<double>(steadyBytes) / static_cast<double>(steadyFrames);
        row.allocFramePct = 100.0 * static_cast<double>(allocFrames) / static_cast<double>(steadyFrames);
    }
    if (inputFrames > 0) row.inputAllocs = static_cast<double>(inputAllocs) / static_cast<double>(inputFrames);

    // The scene left alone after its entrance: what its own idle life allocates, with no tap behind it.
    {
        RunResult r = PlayRun(name, o, o.seed, false).idle(static_cast<size_t>((entrance + o.idle) * kFps));
        uint64_t allocs = 0;
        size_t n = 0;
        for (const FrameSample& f : r.frames)
            if (f.sinceOpen >= from) {
                allocs += f.allocs;
                ++n;
            }
        if (n > 0) row.idleAllocs = static_cast<double>(allocs) / static_cast<double>(n);
    }
    if (!renders.empty()) {
        std::sort(renders.begin(), renders.end());
        row.renderMedian = quantile(renders, 0.5);
        row.renderMax = renders.back();
    }
    row.firstDraw = spread(firstDraws);
    row.rssMb = statusKb("VmHWM:") / 1024.0;
    return row;
}

// ---- output -------------------------------------------------------------------------------------------------

std::string cpuName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) {
            size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown CPU";
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    return eng::format("%.2f %.2f %.2f", a, b, c);
}

std::string num(double v, const char* fmt) { return std::isfinite(v) ? eng::format(fmt, v) : std::string("-"); }

void printTable(const std::vector<Row>& rows, const Options& o, bool peakPerScene) {
    std::printf("\n%-20s %19s %6s %6s | %5s %5s %9s %5s | %7s %7s %5s %6s %6s | %5s %6s | %6s %11s | %s\n",
                "scene", "build warm ms", "cold", "draw0", "upd", "p99", "(reps)", "max", "alloc/f", "bytes/f", "%f>0",
                "idle", "input", "rnd", "max", "RSS MB", "textures", "left");
    std::printf("%-20s %19s %6s %6s | %5s %5s %9s %5s | %7s %7s %5s %6s %6s | %5s %6s | %6s %11s |\n", "", "",
                "ms", "ms", "us", "us", "us", "us", "", "", "", "alloc/f", "alloc/f", "ms", "ms", "", "n/size");
    std::printf("%s\n", std::string(178, '-').c_str());
    for (const Row& r : rows) {
        std::string warm = num(r.buildWarm.median, "%.3f") + " (" + num(r.buildWarm.min, "%.3f") + "-" +
                           num(r.buildWarm.max, "%.3f") + ")";
        std::string reps = "(" + num(r.repP99.min, "%.0f") + "-" + num(r.repP99.max, "%.0f") + ")";
        std::string tex = o.render ? eng::format("%zu/%s", r.textures, num(r.textureMb, "%.1fMB").c_str()) : "-";
        std::string left = r.navigations ? eng::format("%zu (%.1f ms)", r.navigations, r.navigationMaxMs) : "0";
        std::string name = r.scene + (r.shortEntrance ? " *" : "");
        std::printf("%-20s %19s %6s %6s | %5s %5s %9s %5s | %7s %7s %5s %6s %6s | %5s %6s | %6s %11s | %s\n",
                    name.c_str(), warm.c_str(), num(r.buildCold.median, "%.3f").c_str(),
                    num(r.firstDraw.median, "%.1f").c_str(), num(r.updMedian, "%.1f").c_str(),
                    num(r.updP99, "%.1f").c_str(), reps.c_str(), num(r.updMax, "%.0f").c_str(),
                    num(r.allocs, "%.3f").c_str(), num(r.bytes, "%.1f").c_str(), num(r.allocFramePct, "%.1f").c_str(),
                    num(r.idleAllocs, "%.3f").c_str(), num(r.inputAllocs, "%.1f").c_str(),
                    num(r.renderMedian, "%.2f").c_str(),
                    num(r.renderMax, "%.2f").c_str(), num(r.rssMb, "%.1f").c_str(), tex.c_str(), left.c_str());
    }
    std::printf("\nWorst first (by the larger of update p99 / %.1f ms and warm build / %.1f ms). %d repetitions of %.0f s "
                "simulated play at %d fps per scene,\nafter %.0f s of untimed warm-up; build times over %d builds each. "
                "CPU: %s; load average %s; one thread%s.\n",
                kAimUpdateP99Us / 1000, kAimBuildMs, o.reps, o.seconds, kFps, o.warmup, o.buildReps, cpuName().c_str(),
                loadAverage().c_str(), o.cpu >= 0 ? eng::format(", pinned to CPU %d", o.cpu).c_str() : "");
    std::printf(
        "build warm ms: median (min-max); cold: engine caches emptied first; draw0: first render of a fresh renderer "
        "(images decoded).\n"
        "upd us: input dispatch + one tick, median and p99 over all frames of all repetitions, (reps) the spread of "
        "each repetition's p99.\n"
        "alloc/f, bytes/f: per steady frame (no input event, scene open >= %.0f s); %%f>0: share of those frames "
        "allocating at all;\n"
        "idle: the same for the scene left alone (no input at all, %.0f s after its entrance); input: allocations "
        "per frame with input (the game's reactions).\n"
        "rnd ms: render into the 1024x768 software surface; textures: images the renderer holds / their 32-bit "
        "size; left: frames that asked for another scene\n"
        "(not counted; the scene was opened again) and the longest of them. * the scene moves on by itself within "
        "%.0f s: its steady frames are read from 1 s on.%s\n",
        o.entrance, o.idle, o.entrance, peakPerScene ? "" : " RSS is the process's peak (the per-scene reset was refused).");
}

bool writeCsv(const std::vector<Row>& rows, const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file);
    if (!out) return false;
    out << "scene,build_ms_warm,build_ms_cold,update_us_median,update_us_p99,update_us_max,allocs_per_frame,"
           "bytes_per_frame,render_ms_median,render_ms_max,peak_rss_mb\n";
    auto v = [](double x, const char* fmt) { return std::isfinite(x) ? eng::format(fmt, x) : std::string("nan"); };
    for (const Row& r : rows)
        out << r.scene << ',' << v(r.buildWarm.median, "%.4f") << ',' << v(r.buildCold.median, "%.4f") << ','
            << v(r.updMedian, "%.2f") << ',' << v(r.updP99, "%.2f") << ',' << v(r.updMax, "%.2f") << ','
            << v(r.allocs, "%.4f") << ',' << v(r.bytes, "%.2f") << ',' << v(r.renderMedian, "%.3f") << ','
            << v(r.renderMax, "%.3f") << ',' << v(r.rssMb, "%.1f") << '\n';
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage(argv[0]);
        return 2;
    }
    eng::setLogSink([](const std::string&) {}); // the game's debug log is noise here
    if (o.cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(o.cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) std::fprintf(stderr, "cannot pin to CPU %d\n", o.cpu);
    }
    IMG_Init(IMG_INIT_PNG);

    std::vector<std::string> scenes = o.scenes.empty() ? tunaloo::registeredScenes() : o.scenes;
    std::erase_if(scenes, [](const std::string& s) {
        if (tunaloo::isSceneRegistered(s)) return false;
        std::fprintf(stderr, "no scene class '%s'\n", s.c_str());
        return true;
    });

    std::vector<Row> rows;
    bool peakPerScene = true;
    for (const std::string& name : scenes) {
        std::fprintf(stderr, "bench: %s\n", name.c_str());
        rows.push_back(measureScene(name, o, peakPerScene));
        const Row& r = rows.back();
        std::fprintf(stderr, "bench: %s: %zu frames counted, %zu of them steady; left the scene %zu times\n",
                     name.c_str(), r.frames, r.steadyFrames, r.navigations);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.score() > b.score(); });

    printTable(rows, o, peakPerScene);
    if (writeCsv(rows, o.csv)) std::printf("CSV: %s\n", o.csv.c_str());
    else std::fprintf(stderr, "cannot write %s\n", o.csv.c_str());
    IMG_Quit();
    return 0;
}
