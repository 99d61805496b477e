// Render benchmarks: the time to draw one frame of the busiest registered scenes into the offscreen
// software surface (1024 x 768, the same drawing code as the window), and the time from `scene NAME`
// to the first drawn frame, with the image cache warm and cold.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/alloc_counter.h"
#include "desktop/offscreen.h"
#include "desktop/session.h"
#include "engine/core/log.h"
#include "engine/nodes/node.h"
#include "engine/particles/particle_system.h"
#include "game/frame/scene_registry.h"

namespace {

constexpr size_t kBusiest = 4;

struct SceneLoad {
    std::string name;
    size_t nodes = 0, particles = 0;
};

// Every registered scene after one second, busiest first (nodes plus live particles).
std::vector<SceneLoad> measureScenes() {
    std::vector<SceneLoad> loads;
    desktop::DesktopSession session(desktop::SessionConfig{});
    session.launch();
    for (const auto& name : tunaloo::registeredScenes()) {
        session.game().open(name);
        session.game().frames(60);
        SceneLoad l{name};
        for (eng::Node* n : session.game().nodes()) {
            ++l.nodes;
            if (auto* ps = dynamic_cast<eng::ParticleSystem*>(n)) l.particles += ps->liveCount();
        }
        loads.push_back(l);
    }
    std::sort(loads.begin(), loads.end(), [](const SceneLoad& a, const SceneLoad& b) {
        return a.nodes + a.particles > b.nodes + b.particles;
    });
    if (loads.size() > kBusiest) loads.resize(kBusiest);
    return loads;
}

void renderFrame(benchmark::State& state, const std::string& scene) {
    desktop::DesktopSession session(desktop::SessionConfig{});
    session.launch(scene);
    session.game().frames(60); // past the entrance animations' first second
    auto target = desktop::Offscreen::create();
    if (!target) {
        state.SkipWithError("no offscreen surface");
        return;
    }
    target->draw(); // images loaded once, as in play
    uint64_t allocs = bench::allocationCount();
    for (auto _ : state) target->draw();
    const auto& stats = target->renderer().lastStats();
    state.counters["nodes"] = stats.nodes;
    state.counters["triangles"] = stats.triangles;
    state.counters["batches"] = stats.batches;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::allocationCount() - allocs), benchmark::Counter::kAvgIterations);
}

void sceneToFirstFrame(benchmark::State& state, const std::string& scene, bool coldImages) {
    desktop::DesktopSession session(desktop::SessionConfig{});
    session.launch(scene);
    auto target = desktop::Offscreen::create();
    if (!target) {
        state.SkipWithError("no offscreen surface");
        return;
    }
    target->draw();
    for (auto _ : state) {
        if (coldImages) {
            state.PauseTiming();
            target = desktop::Offscreen::create(); // a new renderer: nothing cached
            state.ResumeTiming();
        }
        session.game().open(scene);
        target->draw();
    }
}

} // namespace

int main(int argc, char** argv) {
    eng::setLogSink([](const std::string&) {});
    IMG_Init(IMG_INIT_PNG);
    benchmark::Initialize(&argc, argv);
    for (const SceneLoad& l : measureScenes()) {
        std::string name = l.name;
        benchmark::RegisterBenchmark(("render_frame/" + name).c_str(),
                                     [name](benchmark::State& s) { renderFrame(s, name); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("scene_to_first_frame/" + name + "/warm").c_str(),
                                     [name](benchmark::State& s) { sceneToFirstFrame(s, name, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("scene_to_first_frame/" + name + "/cold").c_str(),
                                     [name](benchmark::State& s) { sceneToFirstFrame(s, name, true); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    IMG_Quit();
    SDL_Quit();
    return 0;
}
