// One frame of the engine with 10 000 nodes, each running an endless sequence of a move, a scale
// and a fade. Reports the time of director().tick() and the heap allocations made per frame once
// every buffer has reached its working size (the goal is none).
#include <benchmark/benchmark.h>

#include "bench/support/alloc_counter.h"
#include "engine/actions/action.h"
#include "engine/director/director.h"

#include <memory>

namespace {

constexpr int kNodes = 10000;

// A node with a per-frame update, like every game layer.
class Ticking : public eng::Node {
  public:
    void update(float dt) override { m_age += dt; }

  private:
    float m_age = 0;
};

void buildScene(bool timers) {
    eng::director().reset();
    auto scene = eng::Scene::create();
    for (int i = 0; i < kNodes; ++i) {
        std::unique_ptr<eng::Node> n = timers ? std::make_unique<Ticking>() : eng::Node::create();
        n->setContentSize({32, 32});
        n->setAnchorPoint({0.5f, 0.5f});
        n->setPosition(static_cast<float>(i % 100) * 10, static_cast<float>(i / 100) * 7);
        // Staggered lengths, so rounds end (and restart) on different frames.
        float k = 1 + static_cast<float>(i % 7) * 0.1f;
        n->runAction(eng::repeatForever(eng::seq(
            eng::moveBy(0.5f * k, {20, -10}), eng::scaleTo(0.3f * k, 1.5f), eng::fadeTo(0.4f * k, 80),
            eng::moveBy(0.5f * k, {-20, 10}), eng::scaleTo(0.3f * k, 1.0f), eng::fadeTo(0.4f * k, 255))));
        if (timers) {
            n->scheduleUpdate();
            n->schedule(
                "beat", [](float) {}, 0.25f + static_cast<float>(i % 5) * 0.05f);
        }
        scene->addChild(std::move(n));
    }
    eng::director().runWithScene(std::move(scene));
}

// state.range(0): 1 adds a per-frame update and a repeating timer to every node.
void BM_FrameLoop(benchmark::State& state) {
    buildScene(state.range(0) != 0);
    // Warm-up: several whole rounds of the longest loop, so every lazily grown buffer has its size.
    for (int f = 0; f < 600; ++f)
        eng::director().tick();

    const uint64_t allocs0 = bench::allocationCount();
    const uint64_t bytes0 = bench::allocatedBytes();
    for (auto _ : state)
        eng::director().tick();
    const uint64_t allocs = bench::allocationCount() - allocs0;
    const uint64_t bytes = bench::allocatedBytes() - bytes0;

    state.counters["nodes"] = kNodes;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["running_actions"] = static_cast<double>(eng::director().actions().size());
    state.counters["timers"] = static_cast<double>(eng::director().scheduler().timerCount());
    eng::director().reset();
}
BENCHMARK(BM_FrameLoop)->ArgName("timers")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
