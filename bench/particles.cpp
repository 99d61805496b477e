// Frame cost of particle effects: 100 systems of 500 live particles each (both emitter modes), and
// 200 finished bursts left idle in the running scene as the game leaves them. Each reports the heap
// allocations made per frame in the steady state (the aim is none).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/alloc_counter.h"
#include "engine/core/random.h"
#include "engine/director/director.h"
#include "engine/particles/particle_system.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// 500 particles living 2 +- 0.5 s: 250 born per second, so some die and some are born every frame.
std::shared_ptr<const eng::ParticleConfig> busyConfig(eng::EmitterMode mode) {
    auto c = std::make_shared<eng::ParticleConfig>();
    c->maxParticles = 500;
    c->life = 2;
    c->lifeVar = 0.5f;
    c->mode = mode;
    c->angleVar = 180;
    c->speed = 120;
    c->speedVar = 40;
    c->gravity = {0, -200};
    c->radialAccel = 10;
    c->tangentialAccel = 20;
    c->maxRadius = 150;
    c->minRadius = 10;
    c->rotatePerSecond = 90;
    c->startSize = 24;
    c->finishSize = 4;
    c->startColorVar = {0.2f, 0.2f, 0.2f, 0};
    c->finishColor = {1, 1, 1, 0};
    c->rotationEnd = 270;
    return c;
}

void reportAllocations(benchmark::State& state, uint64_t before) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(bench::allocationCount() - before) / frames;
}

void busySystems(benchmark::State& state, eng::EmitterMode mode) {
    eng::random().reseed(1);
    auto config = busyConfig(mode);
    std::vector<std::unique_ptr<eng::ParticleSystem>> systems;
    for (int i = 0; i < 100; ++i)
        systems.push_back(eng::ParticleSystem::create(config, "bench.plist"));
    // Warm up into the steady state: full budget, deaths and births every frame.
    for (int f = 0; f < 240; ++f)
        for (auto& s : systems)
            s->update(kFrame);
    size_t live = 0;
    for (auto& s : systems)
        live += s->liveCount();

    const uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        for (auto& s : systems)
            s->update(kFrame);
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
    state.counters["live particles"] = static_cast<double>(live);
}

void BM_Particles100x500Gravity(benchmark::State& state) {
    busySystems(state, eng::EmitterMode::Gravity);
}
void BM_Particles100x500Radius(benchmark::State& state) {
    busySystems(state, eng::EmitterMode::Radius);
}

// A whole director frame with 200 finished 0.5 s bursts left as children of an overlay, against the
// same frame without them.
void idleFrame(benchmark::State& state, int bursts) {
    eng::director().reset();
    eng::director().runWithScene(eng::Scene::create());
    auto* overlay = eng::director().runningScene()->addChild(eng::Layer::create(), 100);
    auto config = busyConfig(eng::EmitterMode::Gravity);
    std::vector<eng::ParticleSystem*> systems;
    for (int i = 0; i < bursts; ++i) {
        auto s = eng::ParticleSystem::create(config, "notes_1.plist");
        s->setPosition(512, 384);
        s->setDuration(0.5f);
        systems.push_back(overlay->addChild(std::move(s), 15));
    }
    for (int f = 0; f < 240; ++f)
        eng::director().tick(kFrame);
    for (auto* s : systems)
        if (!s->isFinished()) state.SkipWithError("a burst did not finish");

    const uint64_t before = bench::allocationCount();
    for (auto _ : state)
        eng::director().tick(kFrame);
    reportAllocations(state, before);
    state.counters["idle systems"] = static_cast<double>(overlay->childCount());
    eng::director().reset();
}

void BM_Particles200IdleBursts(benchmark::State& state) {
    idleFrame(state, 200);
}
void BM_ParticlesEmptySceneFrame(benchmark::State& state) {
    idleFrame(state, 0);
}

} // namespace

BENCHMARK(BM_Particles100x500Gravity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles100x500Radius)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles200IdleBursts)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ParticlesEmptySceneFrame)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
