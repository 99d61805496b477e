/*
 * Checks how eng::director() runs, replaces, fades, resets and frees scenes. The fixture starts
 * from a reset director and keeps two records: m_log takes what scenes and listeners report,
 * stamped with m_tick, and m_entered takes what the sceneEntered observer is told. run() raises
 * m_tick before the director ticks, so an event inside tick k is stamped @k, and one between ticks
 * carries the number of the tick before it. Comparing the log as a whole fixes the order of events
 * as well as their presence.
 */
#include "engine/director/director.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using eng::Node;
using eng::Scene;
using eng::TouchPhase;

// Tick k is the k-th director().tick() since set-up; each is exactly 1/60 s.
class DirectorTest : public ::testing::Test {
  public:
    // The members are public because table rows receive a DirectorTest& and call run() and touch()
    // through it; protected members could not be reached that way from the derived test bodies.
    void SetUp() override {
        eng::director().reset();
        eng::director().observer().sceneEntered = [this](const Scene& s, float fade) {
            m_entered.push_back(s.name() + " " + std::to_string(fade).substr(0, 3));
        };
    }
    void TearDown() override { eng::director().reset(); }

    // A scene that logs entering, leaving and being freed, with the tick it happens on.
    class Logged : public Scene {
      public:
        Logged(const std::string& name, DirectorTest& t) : m_t(t) { setName(name); }
        // Writes to the fixture, which therefore has to outlive the scene: TearDown resets the
        // director, and so frees its scenes, while m_log still exists.
        ~Logged() override { m_t.note(name() + " freed"); }
        void onEnter() override {
            Scene::onEnter();
            m_t.note(name() + " enter");
        }
        void onExit() override {
            Scene::onExit();
            m_t.note(name() + " exit");
        }

      private:
        DirectorTest& m_t;
    };

    std::unique_ptr<Logged> scene(const std::string& name) { return std::make_unique<Logged>(name, *this); }
    void note(const std::string& what) { m_log.push_back(what + "@" + std::to_string(m_tick)); }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            ++m_tick;
            eng::director().tick();
        }
    }
    // Adds a node with a touch listener that logs "<scene> touched".
    void listenOn(Scene* s) {
        Node* n = s->addChild(Node::create());
        eng::TouchListener l;
        std::string name = s->name();
        l.onBegan = [this, name](const eng::Touches&) { note(name + " touched"); };
        eng::director().events().addTouchListener(n, std::move(l));
    }
    void touch() { eng::director().touch(TouchPhase::Began, {eng::Touch{1, {10, 10}, {10, 10}}}); }

    int m_tick = 0;
    std::vector<std::string> m_log;
    std::vector<std::string> m_entered;
};

using Log = std::vector<std::string>;

TEST_F(DirectorTest, RunsTheFirstSceneAtOnce) {
    auto a = scene("A");
    Scene* raw = a.get();
    eng::director().runWithScene(std::move(a));
    EXPECT_EQ(eng::director().runningScene(), raw);
    EXPECT_TRUE(raw->isRunning());
    EXPECT_EQ(m_log, Log{"A enter@0"});
    EXPECT_EQ(m_entered, Log{"A 0.0"});
    EXPECT_EQ(eng::director().transition(), nullptr);
}

TEST_F(DirectorTest, ADirectReplacementTakesEffectAtTheStartOfTheNextFrame) {
    struct Row {
        const char* name;
        // Arranges for `ask` to be called during or after tick 3.
        std::function<void(DirectorTest&, Scene& running, std::function<void()> ask)> arrange;
    };
    // The requests come from four places but share one stamp: a delay of 3/60 s ends in tick 3,
    // and calls made after run(3) still see m_tick at 3. One expected log therefore fits the whole
    // table.
    const std::vector<Row> rows = {
        {"between frames",
         [](DirectorTest& t, Scene&, std::function<void()> ask) {
             t.run(3);
             ask();
         }},
        {"from an action",
         [](DirectorTest& t, Scene& a, std::function<void()> ask) {
             a.runAction(eng::seq(eng::delay(3 / 60.0f), eng::callFunc(ask)));
             t.run(3);
         }},
        {"from a scheduled call",
         [](DirectorTest& t, Scene& a, std::function<void()> ask) {
             a.scheduleOnce(
                 "ask", [ask](float) { ask(); }, 3 / 60.0f);
             t.run(3);
         }},
        {"from a touch handler",
         [](DirectorTest& t, Scene& a, std::function<void()> ask) {
             eng::TouchListener l;
             l.onBegan = [ask](const eng::Touches&) { ask(); };
             eng::director().events().addTouchListener(a.addChild(Node::create()), std::move(l));
             t.run(3);
             t.touch();
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Resetting frees the scenes of the previous row, whose destructors append to m_log, so
        // the log is cleared after this call and not before.
        SetUp();
        m_tick = 0;
        m_log.clear();
        m_entered.clear();
        auto a = scene("A");
        Scene* sa = a.get();
        eng::director().runWithScene(std::move(a));
        auto b = scene("B");
        Scene* sb = b.get();
        // The incoming scene's first action runs in its first frame.
        b->runAction(eng::callFunc([this] { note("B acts"); }));
        // std::function needs a copyable callable, and a lambda owning a unique_ptr is not one.
        // The shared_ptr makes it copyable; the scene can be moved out once, so a row must call
        // ask a single time.
        auto pending = std::make_shared<std::unique_ptr<Logged>>(std::move(b));
        r.arrange(*this, *sa, [this, pending, sa] {
            eng::director().replaceScene(std::move(*pending));
            note("asked");
            // The rest of this frame still belongs to the running scene.
            EXPECT_EQ(eng::director().runningScene(), sa);
            EXPECT_TRUE(sa->isRunning());
            EXPECT_TRUE(eng::director().hasPendingScene());
        });
        EXPECT_EQ(eng::director().runningScene(), sa);
        run(1);
        EXPECT_EQ(eng::director().runningScene(), sb);
        // Tick 4 in order: A leaves, B enters, B's own action runs, and A is freed last. The old
        // scene thus outlives the first action of the new one.
        EXPECT_EQ(m_log, (Log{"A enter@0", "asked@3", "A exit@4", "B enter@4", "B acts@4", "A freed@4"}));
        EXPECT_EQ(m_entered, (Log{"A 0.0", "B 0.0"}));
    }
}

TEST_F(DirectorTest, AFadeEntersTheNewSceneAtItsStartAndReleasesTheOldAtItsEnd) {
    auto a = scene("A");
    Scene* sa = a.get();
    listenOn(sa);
    int aTicks = 0;
    sa->schedule(
        "count", [&](float) { ++aTicks; }, 0);
    eng::director().runWithScene(std::move(a));
    run(2);
    auto b = scene("B");
    Scene* sb = b.get();
    listenOn(sb);
    eng::director().replaceScene(std::move(b), 1.0f);
    EXPECT_EQ(eng::director().transition(), nullptr) << "nothing before the next frame";
    touch();
    EXPECT_EQ(m_log.back(), "A touched@2");

    run(1); // tick 3: the fade starts
    ASSERT_NE(eng::director().transition(), nullptr);
    EXPECT_EQ(eng::director().runningScene(), sb);
    EXPECT_TRUE(sb->isRunning());
    EXPECT_TRUE(sa->isRunning()) << "the outgoing scene runs until the fade ends";
    // The observer hears of B when the fade starts, together with the fade length in seconds; A,
    // started directly, was reported with 0.0.
    EXPECT_EQ(m_entered, (Log{"A 0.0", "B 1.0"}));
    EXPECT_FALSE(eng::director().events().isEnabled());

    // Over the fade: black rises to full at half-time while the old scene shows, then falls as the new
    // one shows. Input stays off throughout.
    struct Row {
        int tick;
        Scene* visible;
        int black;
    };
    // Tick 3 is the first of the fade's 60, so tick t has t - 2 behind it. Tick 17 gives 15/30 of
    // 255, or 127.5; tick 31 gives 29/30, or 246.5; tick 32 is full black and already shows B;
    // tick 47 is half-way down; tick 61 leaves 1/30, or 8.5. The tolerance of 1 absorbs the
    // rounding.
    const Row rows[] = {{17, sa, 128}, {31, sa, 247}, {32, sb, 255}, {47, sb, 128}, {61, sb, 9}};
    for (const Row& r : rows) {
        // Rows hold absolute ticks, so they must stay in rising order.
        run(r.tick - m_tick);
        SCOPED_TRACE("tick " + std::to_string(r.tick));
        ASSERT_NE(eng::director().transition(), nullptr);
        EXPECT_EQ(eng::director().transition()->visibleScene(), r.visible);
        EXPECT_NEAR(eng::director().transition()->blackOpacity(), r.black, 1);
        // A touch that got through here would show up as an extra line in the final log.
        touch();
        EXPECT_FALSE(eng::director().events().isEnabled());
    }
    EXPECT_EQ(aTicks, 61) << "the outgoing scene was still ticked";
    run(1); // tick 62: the 60th tick of the fade ends it
    EXPECT_EQ(eng::director().transition(), nullptr);
    EXPECT_EQ(eng::director().runningScene(), sb);
    EXPECT_TRUE(eng::director().events().isEnabled());
    touch();
    EXPECT_EQ(m_log,
              (Log{"A enter@0", "A touched@2", "B enter@3", "A exit@62", "A freed@62", "B touched@62"}));
}

TEST_F(DirectorTest, InputStaysOffForTheWholeFadeEvenIfASceneTurnsItOn) {
    auto a = scene("A");
    listenOn(a.get());
    eng::director().runWithScene(std::move(a));
    auto b = scene("B");
    listenOn(b.get());
    // The incoming scene runs from the start of the fade; a call of its that turns input on must not
    // let a touch through before the fade is over.
    b->scheduleOnce(
        "touchOn", [](float) { eng::director().events().setEnabled(true); }, 0.1f);
    // Half a second is 30 ticks, so the fade covers ticks 1 to 30. The call at 0.1 s falls about
    // tick 6, before the touch at tick 10.
    eng::director().replaceScene(std::move(b), 0.5f);
    run(10);
    touch();
    eng::director().keyReleased(eng::kKeyBack);
    EXPECT_EQ(m_log, (Log{"A enter@0", "B enter@1"}));
    run(20); // the 30th tick of the fade ends it
    EXPECT_EQ(eng::director().transition(), nullptr);
    touch();
    EXPECT_EQ(m_log.back(), "B touched@30");
}

TEST_F(DirectorTest, AReplacementDuringAFadeEndsThatFadeFirst) {
    eng::director().runWithScene(scene("A"));
    eng::director().replaceScene(scene("B"), 1.0f);
    run(10);
    // Asked after tick 10 and carried out in tick 11. The unfinished fade is closed first: A,
    // still running as the outgoing scene, exits before B, and C enters after both. The old scenes
    // are freed once C has entered.
    eng::director().replaceScene(scene("C"));
    run(1);
    EXPECT_EQ(eng::director().transition(), nullptr);
    EXPECT_EQ(eng::director().runningScene()->name(), "C");
    EXPECT_TRUE(eng::director().events().isEnabled());
    EXPECT_EQ(m_log, (Log{"A enter@0", "B enter@1", "A exit@11", "B exit@11", "C enter@11", "A freed@11",
                          "B freed@11"}));
    // And a fade asked for during a fade fades from the scene that was coming in.
    eng::director().replaceScene(scene("D"), 0.5f);
    // Tick 12 starts the fade from C to D. Tick 13 drops it and starts one from D to E, so C has
    // no part in the second fade.
    run(1);
    eng::director().replaceScene(scene("E"), 0.5f);
    run(1);
    ASSERT_NE(eng::director().transition(), nullptr);
    EXPECT_EQ(eng::director().transition()->outScene()->name(), "D");
    EXPECT_EQ(eng::director().transition()->inScene()->name(), "E");
}

TEST_F(DirectorTest, TheLastReplacementAskedForInAFrameWins) {
    eng::director().runWithScene(scene("A"));
    eng::director().replaceScene(scene("B"));
    // B is displaced while still waiting. Its destructor runs in tick 1, not during this call.
    eng::director().replaceScene(scene("C"));
    run(1);
    EXPECT_EQ(eng::director().runningScene()->name(), "C");
    EXPECT_EQ(m_log, (Log{"A enter@0", "A exit@1", "C enter@1", "B freed@1", "A freed@1"}));
    EXPECT_EQ(m_entered, (Log{"A 0.0", "C 0.0"})) << "the scene replaced unseen is never entered";
}

TEST_F(DirectorTest, RunWithSceneWhileRunningReplacesAtOnce) {
    eng::director().runWithScene(scene("A"));
    // Unlike replaceScene, this swaps the scenes inside the call, hence the @0 stamps. The old
    // scene is still kept until the next tick, so a pointer to A does not go stale at once.
    eng::director().runWithScene(scene("B"));
    EXPECT_EQ(eng::director().runningScene()->name(), "B");
    EXPECT_EQ(m_log, (Log{"A enter@0", "A exit@0", "B enter@0"}));
    run(1);
    EXPECT_EQ(m_log.back(), "A freed@1");
}

TEST_F(DirectorTest, TheClockAdvancesInWholeFrames) {
    eng::director().runWithScene(scene("A"));
    EXPECT_EQ(eng::director().animationInterval(), 1.0 / 60.0);
    for (int seconds : {1, 10, 100}) {
        // The runs are 60, 540 and 5400 ticks long, since m_tick carries over between passes.
        // After 6000 steps the error must still be under 1e-9 s, far finer than a float can
        // resolve near 100.
        run(seconds * 60 - m_tick);
        EXPECT_EQ(eng::director().frames(), static_cast<uint64_t>(seconds * 60));
        EXPECT_NEAR(eng::director().time(), seconds, 1e-9);
    }
}

TEST_F(DirectorTest, ResetReleasesEverythingAndStartsAfresh) {
    eng::director().runWithScene(scene("A"));
    eng::director().replaceScene(scene("B"), 1.0f);
    run(5);
    // Three scenes are now held in three roles: A going out, B coming in and C waiting. Input and
    // animation are switched off too, so that the checks after reset() show them being turned back
    // on.
    eng::director().replaceScene(scene("C"));
    eng::director().events().setEnabled(false);
    eng::director().stopAnimation();
    eng::director().reset();
    EXPECT_EQ(eng::director().runningScene(), nullptr);
    EXPECT_EQ(eng::director().transition(), nullptr);
    EXPECT_FALSE(eng::director().hasPendingScene());
    EXPECT_EQ(eng::director().frames(), 0u);
    EXPECT_EQ(eng::director().time(), 0.0);
    EXPECT_TRUE(eng::director().isAnimating());
    EXPECT_TRUE(eng::director().events().isEnabled());
    EXPECT_EQ(eng::director().actions().size(), 0u);
    EXPECT_EQ(eng::director().scheduler().timerCount(), 0u);
    for (const char* name : {"A", "B", "C"}) {
        // A count of exactly 1 rules out both a scene left behind and one freed twice. The stamp
        // is @5 because reset() does not move m_tick.
        EXPECT_EQ(std::count(m_log.begin(), m_log.end(), std::string(name) + " freed@5"), 1) << name;
    }
}

// EXPECT_EXIT runs the block in a child process. std::exit runs static destructors but neither
// unwinds the stack nor calls TearDown, so the director still holds A, B and C at that moment, and
// the fixture that their destructors log to still exists.
TEST_F(DirectorTest, EndingTheProgramWithASceneStillRunningIsClean) {
    // The director outlives no one: at exit its scenes must be freed while the managers their nodes
    // unregister from are still there (caught by the sanitizer build).
    EXPECT_EXIT(
        {
            auto a = scene("A");
            for (int i = 0; i < 50; ++i) {
                // Each pass leaves an endless action, a timer due long after the three ticks run
                // here, and a touch listener, so that all three kinds of registration are still in
                // place at exit.
                Node* n = a->addChild(Node::create());
                n->runAction(eng::repeatForever(eng::rotateBy(1, 90)));
                n->scheduleOnce(
                    "later", [](float) {}, 10);
                listenOn(a.get());
            }
            eng::director().runWithScene(std::move(a));
            eng::director().replaceScene(scene("B"), 1.0f);
            run(3);
            eng::director().replaceScene(scene("C"));
            m_log.clear();
            eng::director().observer() = {};
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
