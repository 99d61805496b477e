/*
 * Steps the director one fixed frame at a time and compares the tick numbers on which node timers
 * ran with lists worked out by hand. The fixture keeps a running scene with one counting node, a
 * tick counter that run() raises before it ticks the director, and a list that the record()
 * callbacks append to. The director is reached through a global accessor and outlives a test, so a
 * test starts from a reset one and resets it again at the end. Table tests call fresh() per row,
 * which makes tick 1 the first frame of that row.
 */
#include "engine/sched/scheduler.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/action.h"
#include "engine/director/director.h"

namespace {

using eng::Node;

// A node that counts its per-frame updates and has a member callback for the member-key forms.
class Counter : public Node {
  public:
    void update(float dt) override {
        ++updates;
        lastDt = dt;
    }
    void fire(float) { ++fired; }
    void other(float) {}
    int updates = 0, fired = 0;
    float lastDt = 0;
};

// Tick k is the k-th director().tick() since set-up; each is exactly 1/60 s.
class SchedulerTest : public ::testing::Test {
  public:
    void SetUp() override { fresh(); }
    void TearDown() override { eng::director().reset(); }

    // Starts over inside one test as well as between tests. The scene and the node are owned by
    // the director's scene tree, so m_scene and m_node are plain observers that must be fetched
    // anew after a reset.
    void fresh() {
        eng::director().reset();
        auto scene = eng::Scene::create();
        // The raw pointer has to be taken before the move, which leaves the smart pointer empty.
        m_scene = scene.get();
        eng::director().runWithScene(std::move(scene));
        m_node = m_scene->addChild(std::make_unique<Counter>());
        m_tick = 0;
        m_fires.clear();
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // Counted before the tick, so a callback that runs during tick k reads m_tick == k.
            ++m_tick;
            eng::director().tick();
        }
    }
    // A callback that records the tick it runs on.
    std::function<void(float)> record() {
        // Reads m_tick when the callback runs, not when it is made. The captured fixture must
        // outlive the timer.
        return [this](float) { m_fires.push_back(m_tick); };
    }

    eng::Scene* m_scene = nullptr;
    Counter* m_node = nullptr;
    int m_tick = 0;
    std::vector<int> m_fires;
};

TEST_F(SchedulerTest, OnceAfterADelayRunsOnTheFirstTickThatReachesIt) {
    struct Row {
        float delay;
        int tick;
    };
    // The expected tick is the first one whose elapsed time reaches the delay, and at least 1. A
    // delay of 0.02 s is 1.2 frames, so tick 2; 0.51 s is 30.6 frames, so tick 31.
    const Row rows[] = {{0, 1},     {1 / 60.0f, 1}, {0.01f, 1}, {0.02f, 2},
                        {0.5f, 30}, {0.51f, 31},    {1, 60},    {2.5f, 150}};
    for (const Row& r : rows) {
        SCOPED_TRACE("delay " + std::to_string(r.delay));
        fresh();
        m_node->scheduleOnce("once", record(), r.delay);
        EXPECT_TRUE(m_fires.empty()) << "never synchronously";
        EXPECT_TRUE(m_node->isScheduled("once"));
        // The extra second gives a wrong repeat time to show up: a 0.5 s delay that repeated would
        // fire again at tick 60.
        run(r.tick + 60);
        EXPECT_EQ(m_fires, std::vector<int>{r.tick});
        EXPECT_FALSE(m_node->isScheduled("once"));
    }
}

TEST_F(SchedulerTest, IntervalRepeatAndFirstDelay) {
    struct Row {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        int ticks;
        std::vector<int> fires;
    };
    // The repeat value counts the runs after the first, so 2 gives three runs. With no first delay
    // the first run waits one interval. An interval of 0.125 s is 7.5 frames: due times 7.5, 15,
    // 22.5, 30 and 37.5 round up to 8, 15, 23, 30 and 38.
    const std::vector<Row> rows = {
        {"one interval, then each interval", 0.5f, 2, 0, 200, {30, 60, 90}},
        {"repeat 0 runs once", 0.5f, 0, 0, 200, {30}},
        {"first delay, then the interval", 0.25f, 2, 1.0f, 200, {60, 75, 90}},
        {"interval 0 is every frame", 0, 3, 0, 20, {1, 2, 3, 4}},
        {"forever", 0.1f, eng::kRepeatForever, 0.5f, 50, {30, 36, 42, 48}},
        {"a period between frames keeps its rate", 0.125f, 4, 0, 100, {8, 15, 23, 30, 38}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        m_node->schedule("timer", record(), r.interval, r.repeat, r.delay);
        run(r.ticks);
        EXPECT_EQ(m_fires, r.fires);
        // A limited timer gives up its key after its last run; the endless one still holds it.
        EXPECT_EQ(m_node->isScheduled("timer"), r.repeat == eng::kRepeatForever);
    }
}

TEST_F(SchedulerTest, ScheduledDuringATickRunsNoEarlierThanTheNextTick) {
    struct Row {
        const char* name;
        std::function<void(SchedulerTest&)> fromInside; // run by a call on tick 5
    };
    const std::vector<Row> rows = {
        {"once with no delay", [](SchedulerTest& t) { t.m_node->scheduleOnce("inner", t.record(), 0); }},
        {"every frame", [](SchedulerTest& t) { t.m_node->schedule("inner", t.record(), 0, 1, 0); }},
        {"from an action callback",
         [](SchedulerTest& t) {
             // Going through an action costs one more tick: started on tick 5, its timer is
             // expected on tick 7 instead of 6.
             t.m_node->runAction(eng::callFunc([&t] { t.m_node->scheduleOnce("inner", t.record(), 0); }));
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        m_node->scheduleOnce(
            "outer", [&](float) { r.fromInside(*this); }, 5 / 60.0f);
        run(10);
        // Stops here when nothing ran, because front() on an empty vector is undefined.
        ASSERT_FALSE(m_fires.empty());
        EXPECT_GT(m_fires.front(), 5);
        EXPECT_EQ(m_fires.front(), std::string(r.name) == "from an action callback" ? 7 : 6);
    }
}

TEST_F(SchedulerTest, SchedulingAnAlreadyScheduledKeyStartsNoSecondTimer) {
    struct Row {
        const char* name;
        // Both calls use the same key on the same node; they differ at most in the time they ask
        // for.
        std::function<void(Counter&, std::function<void(float)>)> first, again;
        int againAt; // tick after which the second call is made
        int ticks;
        std::vector<int> fires;
    };
    using Fn = std::function<void(float)>;
    // A one-shot ignores the second call, so 1 s re-armed at tick 30 still fires at 60, not at 90.
    // A repeating timer adopts the new interval but keeps its last run as the base: after a run at
    // 30, changing to 0.25 s at tick 40 gives 45, not 55.
    const std::vector<Row> rows = {
        {"a pending one-shot still fires once, at its first time",
         [](Counter& n, Fn f) { n.scheduleOnce("k", f, 1.0f); },
         [](Counter& n, Fn f) { n.scheduleOnce("k", f, 1.0f); },
         30,
         200,
         {60}},
        {"a one-shot re-armed with a longer delay keeps its time",
         [](Counter& n, Fn f) { n.scheduleOnce("k", f, 0.5f); },
         [](Counter& n, Fn f) { n.scheduleOnce("k", f, 2.0f); },
         10,
         200,
         {30}},
        {"a repeating timer keeps its rate",
         [](Counter& n, Fn f) { n.schedule("k", f, 0.5f); },
         [](Counter& n, Fn f) { n.schedule("k", f, 0.5f); },
         40,
         100,
         {30, 60, 90}},
        {"a repeating timer takes the new interval, counted from its last run",
         [](Counter& n, Fn f) { n.schedule("k", f, 0.5f); },
         [](Counter& n, Fn f) { n.schedule("k", f, 0.25f); },
         40,
         80,
         {30, 45, 60, 75}},
        {"once fired, the key can be scheduled anew",
         [](Counter& n, Fn f) { n.scheduleOnce("k", f, 0.1f); },
         [](Counter& n, Fn f) { n.scheduleOnce("k", f, 0.1f); },
         20,
         100,
         {6, 26}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        r.first(*m_node, record());
        run(r.againAt);
        // Both callbacks append to the same list, so a second timer would show up as additional
        // ticks.
        r.again(*m_node, record());
        // The row's tick total counts from the start of the row, so the part already run is taken
        // off.
        run(r.ticks - r.againAt);
        EXPECT_EQ(m_fires, r.fires);
    }
}

TEST_F(SchedulerTest, AOneShotMayScheduleItselfAgainFromItsCallback) {
    std::function<void(float)> again = [&](float) {
        m_fires.push_back(m_tick);
        // The key must already be free while the callback runs, or this call would count as
        // re-arming a pending one-shot. The lambda refers to itself by reference, so the local
        // variable has to live until the last run at tick 18.
        if (m_fires.size() < 3) m_node->scheduleOnce("again", again, 0.1f);
    };
    m_node->scheduleOnce("again", again, 0.1f);
    run(60);
    EXPECT_EQ(m_fires, (std::vector<int>{6, 12, 18}));
    EXPECT_FALSE(m_node->isScheduled("again"));
}

TEST_F(SchedulerTest, MemberFunctionKeysAreDistinctAndReArmLikeNames) {
    m_node->scheduleOnce(&Counter::fire, 0.5f);
    m_node->scheduleOnce(&Counter::fire, 0.5f); // no second timer
    EXPECT_TRUE(m_node->isScheduled(&Counter::fire));
    EXPECT_FALSE(m_node->isScheduled(&Counter::other));
    EXPECT_EQ(eng::director().scheduler().timerCount(), 1u);
    // 0.5 s is 30 ticks, so this stops one tick short of the run.
    run(29);
    EXPECT_EQ(m_node->fired, 0);
    run(1);
    EXPECT_EQ(m_node->fired, 1);
    run(60);
    EXPECT_EQ(m_node->fired, 1);
    // One repeat means two runs, 15 and 30 ticks from here, which takes the count from 1 to 3.
    m_node->schedule(&Counter::fire, 0.25f, 1, 0);
    run(30);
    EXPECT_EQ(m_node->fired, 3);
    EXPECT_FALSE(m_node->isScheduled(&Counter::fire));
}

TEST_F(SchedulerTest, CancellingOneOrAll) {
    std::vector<std::string> log;
    auto logAs = [&](std::string name) {
        // The name is captured by value because the parameter is gone by the time the timer runs.
        return [&log, name, this](float) { log.push_back(name + "@" + std::to_string(m_tick)); };
    };
    Counter* peer = m_scene->addChild(std::make_unique<Counter>());
    m_node->schedule("a", logAs("a"), 0.1f);
    m_node->schedule("b", logAs("b"), 0.1f);
    peer->schedule("a", logAs("peer"), 0.1f); // the same key on another node is another timer
    m_node->scheduleUpdate();
    run(6);
    m_node->unschedule("a");
    run(6);
    EXPECT_EQ(log, (std::vector<std::string>{"a@6", "b@6", "peer@6", "b@12", "peer@12"}));
    EXPECT_EQ(m_node->updates, 12);
    m_node->unscheduleAllCallbacks();
    run(12);
    EXPECT_EQ(m_node->updates, 12) << "the per-frame update is cancelled too";
    EXPECT_EQ(log.back(), "peer@24");
    // Five entries up to tick 12, then the peer alone at 18 and 24.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_FALSE(m_node->isScheduled("b"));
    EXPECT_TRUE(peer->isScheduled("a"));
}

TEST_F(SchedulerTest, CancellingFromInsideACallback) {
    // "first" cancels itself after its second run and "second" (due in the same tick) on its first.
    int firstRuns = 0, secondRuns = 0;
    m_node->schedule(
        "first",
        [&](float) {
            if (++firstRuns == 2) m_node->unschedule("first");
            // Relies on "first" being scheduled before "second": both are due on tick 6 and
            // "first" runs ahead.
            if (firstRuns == 1) m_node->unschedule("second");
        },
        0.1f);
    m_node->schedule(
        "second", [&](float) { ++secondRuns; }, 0.1f);
    run(60);
    EXPECT_EQ(firstRuns, 2);
    EXPECT_EQ(secondRuns, 0) << "cancelled earlier in the same tick";
    EXPECT_EQ(eng::director().scheduler().timerCount(), 0u);
}

TEST_F(SchedulerTest, PerFrameUpdateGetsTheFrameTime) {
    m_node->scheduleUpdate();
    m_node->scheduleUpdate(); // once only
    run(10);
    EXPECT_EQ(m_node->updates, 10);
    EXPECT_FLOAT_EQ(m_node->lastDt, 1 / 60.0f);
    m_node->unscheduleUpdate();
    run(5);
    EXPECT_EQ(m_node->updates, 10);
}

TEST_F(SchedulerTest, OnlyNodesInTheRunningSceneAreTickedAndTheirTimeIsNotBanked) {
    auto loose = std::make_unique<Counter>();
    loose->scheduleOnce("once", record(), 0.5f);
    loose->scheduleUpdate();
    run(20);
    EXPECT_TRUE(m_fires.empty());
    EXPECT_EQ(loose->updates, 0);
    // Ownership moves to the scene, so the returned pointer is the one to use from here on.
    Counter* joined = m_scene->addChild(std::move(loose));
    run(40);
    // Had the 20 ticks outside the scene counted, the timer would have fired at tick 30.
    EXPECT_EQ(m_fires, std::vector<int>{50}) << "0.5 s counted from joining at tick 20";
    EXPECT_EQ(joined->updates, 40);
}

TEST_F(SchedulerTest, StoppingTheFrameLoopFreezesTimersAndActions) {
    m_node->scheduleOnce("once", record(), 0.5f);
    m_node->scheduleUpdate();
    // 60 units in one second is one unit per tick, so the position equals the number of ticks that
    // really ran.
    m_node->runAction(eng::moveBy(1, {60, 0}));
    run(10);
    eng::director().stopAnimation();
    // run() keeps counting while the loop is stopped, hence the later tick number 10 + 100 + 20 =
    // 130.
    run(100);
    EXPECT_TRUE(m_fires.empty());
    EXPECT_EQ(m_node->updates, 10);
    EXPECT_NEAR(m_node->positionX(), 10, 1e-3f);
    eng::director().startAnimation();
    run(20);
    EXPECT_EQ(m_fires, std::vector<int>{130}) << "the 20 ticks left of the delay, after the pause";
    EXPECT_EQ(m_node->updates, 30);
    EXPECT_NEAR(m_node->positionX(), 30, 1e-3f);
}

TEST_F(SchedulerTest, RepeatingTimersKeepTheirRateOverLongRuns) {
    // 0.25 s fires exactly 4 N times in N seconds; 0.125 s (7.5 frames) carries its leftover, so its
    // count after tick k is floor(2k / 15).
    int quarter = 0, eighth = 0;
    m_node->schedule(
        "quarter", [&](float) { ++quarter; }, 0.25f);
    m_node->schedule(
        "eighth", [&](float) { ++eighth; }, 0.125f);
    const int seconds = 1800;
    for (int k = 1; k <= seconds * 60; ++k) {
        run(1);
        // Checked after each tick, not just at the end, so a drift that evens out later is caught,
        // and the first wrong tick ends the test.
        ASSERT_EQ(quarter, k / 15) << "after tick " << k;
        // Evaluated as (2 * k) / 15: 0 at tick 7, 1 at tick 8, 2 at tick 15.
        ASSERT_EQ(eighth, 2 * k / 15) << "after tick " << k;
    }
    EXPECT_EQ(quarter, 4 * seconds);
}

} // namespace
