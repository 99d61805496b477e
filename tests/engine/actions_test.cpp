/*
 * Runs engine actions on nodes of a live scene and checks, frame by frame, what they do to the
 * nodes and when they end. The fixture gives the director a new scene and counts ticks of 1/60 s;
 * a test attaches actions, advances a number of ticks, then reads node properties, running-action
 * counts or a log written by callbacks. Expected values are worked out by hand from the tick
 * number. Many tests are tables whose rows each start with a new scene, so node pointers from one
 * row must not be used in the next.
 */
#include "engine/actions/action.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/director/director.h"
#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"
#include "tests/engine/scratch_dir.h"

namespace {

using enginetest::pngHeader;

using eng::ActionPtr;
using eng::Node;
using eng::Vec2;

// A running scene and a frame counter: tick k is the k-th director().tick() since set-up, each
// exactly 1/60 s. Actions started before tick 1 advance by 1/60 s on each tick from tick 1 on.
class ActionTest : public ::testing::Test {
  protected:
    void SetUp() override { freshScene(); }
    // The director is shared by the whole program, so it is emptied here and does not carry this
    // scene into the next test.
    void TearDown() override { eng::director().reset(); }

    // Called again for each row of a table: tick numbers and the log start from zero, and nothing
    // still running from the previous row can reach the new one.
    void freshScene() {
        eng::director().reset();
        auto scene = eng::Scene::create();
        // The plain pointer is taken first because the next line moves ownership of the scene to
        // the director.
        m_scene = scene.get();
        eng::director().runWithScene(std::move(scene));
        m_tick = 0;
        m_log.clear();
    }
    Node* addNode(Vec2 at = {}) {
        Node* n = m_scene->addChild(Node::create());
        n->setContentSize({40, 20});
        n->setPosition(at);
        return n;
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // Counted up before the tick runs, so a callback fired inside the tick logs the number
            // of that tick and not of the one before.
            ++m_tick;
            eng::director().tick();
        }
    }
    // An instant action that logs "label@tick" when it runs.
    ActionPtr mark(const std::string& label) {
        // The label is captured by value because the call happens later, after the argument may be
        // gone. The fixture is captured by pointer and outlives the actions, which TearDown
        // clears.
        return eng::callFunc([this, label] { m_log.push_back(label + "@" + std::to_string(m_tick)); });
    }

    eng::Scene* m_scene = nullptr;
    int m_tick = 0;
    std::vector<std::string> m_log;
};

// ---- tweens ---------------------------------------------------------------------------------------

enum class Prop { Position, Scale, Rotation, Opacity, Color, Percent };

// Turns any property into a list of floats so that one comparison loop serves them all. For
// Percent the cast is unchecked: the node must really be a progress bar, which the tween test
// ensures when it creates it.
std::vector<float> read(const Node& n, Prop p) {
    switch (p) {
    case Prop::Position:
        return {n.positionX(), n.positionY()};
    case Prop::Scale:
        return {n.scaleX(), n.scaleY()};
    case Prop::Rotation:
        return {n.rotation()};
    case Prop::Opacity:
        return {static_cast<float>(n.opacity())};
    case Prop::Color:
        return {float(n.color().r), float(n.color().g), float(n.color().b)};
    case Prop::Percent:
        return {static_cast<const eng::ProgressBar&>(n).percentage()};
    }
    // No enumerator gets here. The return only gives the function a value on every path.
    return {};
}

struct Checkpoint {
    int tick;
    std::vector<float> value;
};

// start and make are functions because nothing can be prepared in advance: the node exists only
// once the row's scene does, and start must run before the action is attached so that the action
// begins from the state it sets.
struct TweenCase {
    const char* name;
    std::function<void(Node&)> start; // the node's state before the action
    std::function<ActionPtr()> make;
    Prop prop;
    std::vector<Checkpoint> checkpoints; // ascending ticks
};

TEST_F(ActionTest, TweensHitTheirValuesAtChosenTimes) {
    // Half-way through, the back-in curve is 0.125 * (s + 1) - 0.25 * s, about -0.0877. The eased
    // scale from 1 to 2 is therefore about 0.912 at tick 30, below where it started, and the eased
    // move of 100 is at about 108.77, past its target.
    const float s = eng::ease::kBackOvershoot;
    const std::vector<TweenCase> cases = {
        {"moveTo",
         [](Node& n) { n.setPosition(0, 0); },
         [] {
             return eng::moveTo(1, {100, 50});
         },
         Prop::Position,
         {{15, {25, 12.5f}}, {30, {50, 25}}, {60, {100, 50}}, {90, {100, 50}}}},
        {"moveBy",
         [](Node& n) { n.setPosition(10, 10); },
         [] {
             return eng::moveBy(0.5f, {-40, 20});
         },
         Prop::Position,
         {{15, {-10, 20}}, {30, {-30, 30}}}},
        // y = h*4*f*(1-f), f = frac(t*jumps), on top of the straight line.
        {"jumpBy two hops",
         [](Node& n) { n.setPosition(0, 0); },
         [] {
             // At tick 10 t is 1/6, and with two jumps f = 1/3, so y = 40 * 4 * 1/3 * 2/3, about
             // 35.6. Ticks 15 and 45 are the tops of the two hops and tick 30 is the landing
             // between them.
             return eng::jumpBy(1, {120, 0}, 40, 2);
         },
         Prop::Position,
         {{10, {20, 40 * 4 * (1 / 3.0f) * (2 / 3.0f)}},
          {15, {30, 40}},
          {30, {60, 0}},
          {45, {90, 40}},
          {60, {120, 0}}}},
        {"jumpTo negative height",
         [](Node& n) { n.setPosition(0, 0); },
         [] {
             // A negative height bends the path downwards: at tick 15 the straight line is at 7.5
             // and the hop adds -20 * 4 * 0.25 * 0.75 = -15, which gives -7.5.
             return eng::jumpTo(1, {60, 30}, -20, 1);
         },
         Prop::Position,
         {{15, {15, 7.5f - 20 * 4 * 0.25f * 0.75f}}, {30, {30, 15 - 20}}, {60, {60, 30}}}},
        {"scaleTo uniform",
         [](Node& n) { n.setScale(1); },
         [] { return eng::scaleTo(1, 2); },
         Prop::Scale,
         {{30, {1.5f, 1.5f}}, {60, {2, 2}}}},
        {"scaleTo per axis through a flip",
         [](Node& n) { n.setScale(1); },
         [] { return eng::scaleTo(1, 3, -1); },
         Prop::Scale,
         {{15, {1.5f, 0.5f}}, {30, {2, 0}}, {60, {3, -1}}}},
        {"scaleBy uniform",
         [](Node& n) { n.setScale(1.5f); },
         [] { return eng::scaleBy(0.5f, 2); },
         Prop::Scale,
         {{15, {2.25f, 2.25f}}, {30, {3, 3}}}},
        {"scaleBy per axis",
         [](Node& n) { n.setScale(2); },
         [] { return eng::scaleBy(1, 2, 0.5f); },
         Prop::Scale,
         {{30, {3, 1.5f}}, {60, {4, 1}}}},
        {"rotateBy counter-clockwise",
         [](Node& n) { n.setRotation(30); },
         [] { return eng::rotateBy(1, -90); },
         Prop::Rotation,
         {{30, {-15}}, {60, {-60}}}},
        {"rotateBy past a turn",
         [](Node& n) { n.setRotation(0); },
         [] { return eng::rotateBy(2, 540); },
         Prop::Rotation,
         {{60, {270}}, {120, {540}}}},
        {"fadeIn",
         [](Node& n) { n.setOpacity(0); },
         [] { return eng::fadeIn(1); },
         Prop::Opacity,
         {{12, {51}}, {60, {255}}}},
        {"fadeOut",
         [](Node& n) { n.setOpacity(255); },
         [] { return eng::fadeOut(1); },
         Prop::Opacity,
         {{20, {170}}, {60, {0}}}},
        {"fadeTo from part-way",
         [](Node& n) { n.setOpacity(255); },
         [] { return eng::fadeTo(1, 55); },
         Prop::Opacity,
         {{30, {155}}, {60, {55}}}},
        {"tintTo",
         [](Node& n) { n.setColor(eng::Color3B::white()); },
         [] {
             // Tick 12 is a fifth of the way: red goes from 255 down by 51 to 204, green down by a
             // fifth of 155, which is 31, to 224, and blue has nowhere to go.
             return eng::tintTo(1, {0, 100, 255});
         },
         Prop::Color,
         {{12, {204, 224, 255}}, {60, {0, 100, 255}}}},
        {"progressTo from the current percentage",
         [](Node& n) { static_cast<eng::ProgressBar&>(n).setPercentage(20); },
         [] { return eng::progressTo(1, 80); },
         Prop::Percent,
         {{30, {50}}, {60, {80}}}},
        {"progressFromTo ignores the current percentage",
         [](Node& n) { static_cast<eng::ProgressBar&>(n).setPercentage(10); },
         [] { return eng::progressFromTo(2, 100, 0); },
         Prop::Percent,
         {{30, {75}}, {120, {0}}}},
        {"easeBackIn goes back before it goes forward",
         [](Node& n) { n.setScale(1); },
         [] { return eng::easeBackIn(eng::scaleTo(1, 2)); },
         Prop::Scale,
         {{30, {1 + (0.125f * (s + 1) - 0.25f * s), 1 + (0.125f * (s + 1) - 0.25f * s)}}, {60, {2, 2}}}},
        {"easeBackOut overshoots then settles",
         [](Node& n) { n.setPosition(0, 0); },
         [] {
             return eng::easeBackOut(eng::moveBy(1, {100, 0}));
         },
         Prop::Position,
         {{30, {100 * (1 - (0.125f * (s + 1) - 0.25f * s)), 0}}, {60, {100, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        // The percent rows need a real progress bar, since both their start functions and read
        // cast the node to one.
        Node* n =
            c.prop == Prop::Percent ? m_scene->addChild(eng::ProgressBar::create("bar.png")) : addNode();
        c.start(*n);
        n->runAction(c.make());
        for (const auto& cp : c.checkpoints) {
            // Only the ticks still missing are run, so checkpoints must ascend: after one at 15, a
            // checkpoint at 30 runs 15 more. A smaller tick would run nothing and compare at the
            // wrong time.
            run(cp.tick - m_tick);
            SCOPED_TRACE("tick " + std::to_string(cp.tick));
            std::vector<float> got = read(*n, c.prop);
            // Stops on a size mismatch, because the loop below indexes both lists with the same
            // counter.
            ASSERT_EQ(got.size(), cp.value.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], cp.value[i], 1e-3f) << "component " << i;
        }
    }
}

TEST(Easing, BackCurvesAtTheEndsTheMiddleAndTheOvershoot) {
    const float s = eng::ease::kBackOvershoot;
    EXPECT_FLOAT_EQ(s, 1.70158f);
    // Where back-in dips lowest (d/dt = 0): t = 2s / (3(s + 1)); the dip is 10% of the range.
    const float dip = 2 * s / (3 * (s + 1));
    struct Row {
        float t, in, out;
    };
    // The two curves mirror each other: out(t) = 1 - in(1 - t). At 0.5 that gives 1 + 0.0876975 =
    // 1.0876975. The last two rows take the column without a known constant from the other curve,
    // so they check the mirror as well as the extreme.
    const Row rows[] = {
        {0.0f, 0.0f, 0.0f},
        {0.5f, -0.0876975f, 1.0876975f},
        {1.0f, 1.0f, 1.0f},
        {dip, -0.1000041f, 1 - eng::ease::backIn(1 - dip)},
        {1 - dip, 1 - eng::ease::backOut(dip), 1.1000041f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        EXPECT_NEAR(eng::ease::backIn(r.t), r.in, 1e-5f);
        EXPECT_NEAR(eng::ease::backOut(r.t), r.out, 1e-5f);
    }
    // The dip is the extreme: a step either side is higher (back-in) or lower (back-out).
    EXPECT_GT(eng::ease::backIn(dip - 0.02f), eng::ease::backIn(dip));
    // Together with the line above this brackets the minimum from both sides. One side alone would
    // also hold on a curve that is still falling or rising.
    EXPECT_GT(eng::ease::backIn(dip + 0.02f), eng::ease::backIn(dip));
    EXPECT_LT(eng::ease::backOut(1 - dip - 0.02f), eng::ease::backOut(1 - dip));
    EXPECT_LT(eng::ease::backOut(1 - dip + 0.02f), eng::ease::backOut(1 - dip));
}

// ---- relative moves -------------------------------------------------------------------------------

struct NudgeCase {
    const char* name;
    std::function<ActionPtr()> make;
    Vec2 putAt;     // where something else puts the node at tick 30
    Vec2 at45, end; // position at tick 45 and once finished
};

TEST_F(ActionTest, RelativeMovesCarryOnFromWhereTheNodeWasPut) {
    // The moveBy row is at x = 50 when it is put at (10, 200). The 15 ticks that follow add their
    // 25 and reach 35, and the last 15 reach 60, so the final place is not the start plus 100. The
    // moveTo row ignores the push and is back on its own line at tick 45.
    const std::vector<NudgeCase> cases = {
        {"moveBy follows",
         [] {
             return eng::moveBy(1, {100, 0});
         },
         {10, 200},
         {35, 200},
         {60, 200}},
        // At tick 30 the hop is at the ground (f = 0 with two jumps), so the jump carries on from there.
        {"jumpBy follows",
         [] {
             // At tick 45 t is 0.75, the top of the second hop: x is 50 + 25 = 75 and y is 60 + 40
             // = 100. At the end the hop is back on the ground, on the new base line of 60.
             return eng::jumpBy(1, {100, 0}, 40, 2);
         },
         {50, 60},
         {75, 100},
         {100, 60}},
        {"moveTo keeps to its line",
         [] {
             return eng::moveTo(1, {100, 0});
         },
         {0, 200},
         {75, 0},
         {100, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        Node* n = addNode({0, 0});
        n->runAction(c.make());
        run(30);
        n->setPosition(c.putAt);
        run(15);
        EXPECT_NEAR(n->positionX(), c.at45.x, 1e-3f);
        EXPECT_NEAR(n->positionY(), c.at45.y, 1e-3f);
        // This runs to tick 75, 15 ticks past the end of the action, so it also shows that a
        // finished action leaves the node alone.
        run(30);
        EXPECT_NEAR(n->positionX(), c.end.x, 1e-3f);
        EXPECT_NEAR(n->positionY(), c.end.y, 1e-3f);
    }
}

// ---- rotate-to folding ------------------------------------------------------------------------------

TEST_F(ActionTest, RotateToReducesTheStartAndFoldsTheTurnOnce) {
    struct Row {
        float from, to, mid, end;
    };
    // The start is reduced to less than one turn, then a difference of more than 180 either way is
    // changed by 360 once. From -90 to 180 the difference is 270, which becomes -90, so the node
    // passes -135 and stops at -180. From 0 to 1000 one fold leaves 640, still more than a turn.
    const Row rows[] = {
        {0, 90, 45, 90},        {0, 270, -45, -90},  // the short way round
        {0, 720, 180, 360},                          // one fold: a whole turn, not none
        {0, -720, -180, -360},  {0, 1000, 320, 640}, // folded once only
        {180, 0, 90, 0},                             // exactly half a turn is not folded
        {350, 10, 360, 370},                         // through 360 rather than back through 180
        {400, 0, 20, 0},                             // the start is reduced to 40
        {-400, 0, -20, 0},                           // ... keeping its sign
        {-90, 180, -135, -180},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to));
        freshScene();
        Node* n = addNode();
        n->setRotation(r.from);
        n->runAction(eng::rotateTo(1, r.to));
        run(30);
        EXPECT_NEAR(n->rotation(), r.mid, 1e-3f);
        run(30);
        EXPECT_NEAR(n->rotation(), r.end, 1e-3f);
    }
}

TEST_F(ActionTest, RotateTo720RepeatedForeverTurnsOncePerRound) {
    Node* n = addNode();
    // Each round ends at 360, which the next round reduces to 0. The difference is 720 again and
    // folds to 360, so later rounds turn exactly like the first.
    n->runAction(eng::repeatForever(eng::rotateTo(20, 720)));
    // 20 s = 1200 ticks per turn; read a quarter and three quarters into each of five rounds.
    for (int round = 0; round < 5; ++round) {
        // The target is an absolute tick: round 0 leaves the count at 900, so round 1 runs 1500 -
        // 900 = 600 ticks to reach its first quarter.
        run(round * 1200 + 300 - m_tick);
        EXPECT_NEAR(n->rotation(), 90, 0.01f) << "round " << round;
        run(600);
        EXPECT_NEAR(n->rotation(), 270, 0.01f) << "round " << round;
    }
}

// ---- composition timing -----------------------------------------------------------------------------

struct TimingCase {
    const char* name;
    std::function<ActionPtr()> make;
    int ticks;
    std::vector<std::string> log;
    int idleTick; // the tick from which the node runs no action; -1: never within `ticks`
};

TEST_F(ActionTest, CallbacksFireOnTheirFrameAndActionsEndOnTime) {
    const std::vector<TimingCase> cases = {
        {"a 0.5 s action ends on the 30th tick",
         [this] { return eng::seq(eng::delay(0.5f), mark("a")); },
         40,
         {"a@30"},
         30},
        {"sequence steps in turn",
         [this] {
             // Instant steps take no time of their own: b runs on tick 15, in the tick that ends
             // the delay, and the move then needs 15 more, so c comes on tick 30.
             return eng::seq(mark("a"), eng::delay(0.25f), mark("b"), eng::moveBy(0.25f, {10, 0}), mark("c"));
         },
         40,
         {"a@1", "b@15", "c@30"},
         30},
        {"instant steps of a sequence all run on the first tick",
         [this] { return eng::seq(mark("a"), mark("b"), mark("c")); },
         5,
         {"a@1", "b@1", "c@1"},
         1},
        {"spawn runs its parts together and lasts as long as the longest",
         [this] {
             // The parts share one start: 0.1 s ends on tick 6 and 0.2 s on tick 12, while c needs
             // no time and runs on tick 1. The 0.5 s delay is the longest part and keeps the whole
             // running until tick 30.
             return eng::together(eng::delay(0.5f), eng::seq(eng::delay(0.1f), mark("a")),
                                  eng::seq(eng::delay(0.2f), mark("b")), mark("c"));
         },
         40,
         {"c@1", "a@6", "b@12"},
         30},
        {"repeat n runs its rounds back to back",
         [this] { return eng::repeat(eng::seq(eng::delay(0.1f), mark("a")), 3); },
         30,
         {"a@6", "a@12", "a@18"},
         18},
        {"repeat starts each round with its first step",
         [this] { return eng::repeat(eng::seq(mark("a"), eng::delay(0.1f)), 3); },
         30,
         {"a@1", "a@6", "a@12"},
         18},
        {"repeat of an instant action runs it n times at once",
         [this] { return eng::repeat(mark("a"), 3); },
         5,
         {"a@1", "a@1", "a@1"},
         1},
        {"repeat inside a sequence",
         [this] { return eng::seq(eng::repeat(eng::seq(eng::delay(0.05f), mark("a")), 2), mark("b")); },
         10,
         {"a@3", "a@6", "b@6"},
         6},
        {"repeat forever never ends",
         [this] { return eng::repeatForever(eng::seq(eng::delay(0.25f), mark("a"))); },
         60,
         {"a@15", "a@30", "a@45", "a@60"},
         -1},
        {"repeat forever of an instant action runs every tick",
         [this] { return eng::repeatForever(mark("a")); },
         3,
         {"a@1", "a@2", "a@3"},
         -1},
        {"a lone call runs on the first tick", [this] { return mark("a"); }, 3, {"a@1"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        Node* n = addNode();
        n->runAction(c.make());
        // An action counts as running from the moment it is attached, even an instant one that has
        // not yet been stepped.
        EXPECT_EQ(n->numberOfRunningActions(), 1);
        for (int k = 1; k <= c.ticks; ++k) {
            run(1);
            bool idle = c.idleTick >= 0 && k >= c.idleTick;
            // Checked after every single tick, so an action that ends one frame early or late
            // fails on the exact tick. The combined action counts as one, however many parts it
            // has.
            ASSERT_EQ(n->numberOfRunningActions(), idle ? 0 : 1) << "after tick " << k;
        }
        EXPECT_EQ(m_log, c.log);
    }
}

TEST_F(ActionTest, LoopsCarryTheLeftoverOfEachRoundAndDoNotDrift) {
    // 0.125 s is 7.5 frames: with the leftover carried, round n ends on tick ceil(7.5 n), so the
    // count after tick k is floor(2k / 15). Restarting each round from zero would give 8, 16, 24...
    int forever = 0, counted = 0;
    Node* a = addNode();
    a->runAction(eng::repeatForever(eng::seq(eng::delay(0.125f), eng::callFunc([&] { ++forever; }))));
    Node* b = addNode();
    b->runAction(eng::repeat(eng::seq(eng::delay(0.125f), eng::callFunc([&] { ++counted; })), 4800));
    // Ten minutes of frames: 4800 rounds of 0.125 s.
    for (int k = 1; k <= 36000; ++k) {
        run(1);
        // Integer division gives the floor: after tick 7 it is 14 / 15 = 0, after tick 8 it is 1
        // and after tick 15 it is 2, so rounds last 8 and 7 ticks in turn.
        ASSERT_EQ(forever, 2 * k / 15) << "repeatForever after tick " << k;
        ASSERT_EQ(counted, 2 * k / 15) << "repeat after tick " << k;
    }
    // 4800 rounds of 0.125 s are 600 s, exactly 36000 ticks, so the counted loop must end on the
    // very last tick of the run.
    EXPECT_EQ(b->numberOfRunningActions(), 0);
    EXPECT_EQ(a->numberOfRunningActions(), 1);
}

TEST_F(ActionTest, LongSingleActionEndsOnItsFrame) {
    // Ten minutes of rotation: the elapsed time must not drift by summing frame times.
    Node* n = addNode();
    // 36000 degrees in 600 s is one degree per tick, so the angle can be read directly as a tick
    // count: 35999 on the last tick before the end.
    n->runAction(eng::rotateBy(600, 36000));
    run(35999);
    EXPECT_EQ(n->numberOfRunningActions(), 1);
    EXPECT_NEAR(n->rotation(), 36000 - 1, 0.05f);
    run(1);
    EXPECT_EQ(n->numberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(n->rotation(), 36000);
}

// ---- instant actions and blink -------------------------------------------------------------------------

TEST_F(ActionTest, InstantActionsRunOnTheNextTick) {
    struct Row {
        const char* name;
        std::function<ActionPtr()> make;
        std::function<bool(Node&)> done;
    };
    const std::vector<Row> rows = {
        {"show", [] { return eng::show(); }, [](Node& n) { return n.isVisible(); }},
        {"hide", [] { return eng::hide(); }, [](Node& n) { return !n.isVisible(); }},
        {"place",
         [] {
             return eng::place({5, 7});
         },
         [](Node& n) {
             return n.position() == Vec2{5, 7};
         }},
        {"removeSelf", [] { return eng::removeSelf(); }, [](Node& n) { return n.parent() == nullptr; }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        freshScene();
        Node* n = addNode({1, 1});
        // Each row has to start in a state where done is false, or the check before the first tick
        // would mean nothing. Only the show row therefore starts hidden.
        n->setVisible(std::string(r.name) != "show");
        n->runAction(r.make());
        EXPECT_FALSE(r.done(*n)) << "ran before any tick";
        if (std::string(r.name) == "removeSelf") {
            // Checked inside the tick, after the action: the node is off the tree but not yet freed.
            bool checked = false;
            // With a delay of 0 the callback runs in the coming tick. That is the one moment when
            // the removal can be seen, since after the tick the node is freed and n must not be
            // touched.
            m_scene->scheduleOnce(
                "look",
                [&](float) {
                    checked = true;
                    EXPECT_TRUE(r.done(*n));
                    EXPECT_FALSE(n->isRunning());
                    EXPECT_EQ(m_scene->childCount(), 0u);
                },
                0);
            run(1);
            // Proves the callback ran. Without this, a callback that was never called would skip
            // its own checks and the row would still pass.
            EXPECT_TRUE(checked);
            continue;
        }
        run(1);
        EXPECT_TRUE(r.done(*n));
        EXPECT_EQ(n->numberOfRunningActions(), 0);
    }
}

TEST_F(ActionTest, BlinkTogglesAndRestoresTheOriginalVisibility) {
    // blink(1 s, 2): two slices of 30 ticks, hidden in the first half of each, shown in the second.
    struct Row {
        int tick;
        bool shown; // for a node that starts visible
    };
    // Each half of a slice lasts 15 ticks, and the first four rows read inside a half, away from
    // the changes at 15, 30 and 45. Tick 60 is the end of the action.
    const Row rows[] = {{5, false}, {20, true}, {35, false}, {50, true}, {60, true}};
    for (bool startVisible : {true, false}) {
        SCOPED_TRACE(startVisible ? "starts visible" : "starts hidden");
        freshScene();
        Node* n = addNode();
        n->setVisible(startVisible);
        n->runAction(eng::blink(1, 2));
        for (const Row& r : rows) {
            run(r.tick - m_tick);
            // The pattern is the same however the node started. Only the final tick differs: a
            // node that began hidden is shown at tick 50 and hidden again at 60.
            bool expected = r.tick == 60 ? startVisible : r.shown;
            EXPECT_EQ(n->isVisible(), expected) << "tick " << r.tick;
        }
        EXPECT_EQ(n->numberOfRunningActions(), 0);
    }
}

TEST_F(ActionTest, BlinkInsideALoopRestoresEachRound) {
    Node* n = addNode();
    n->runAction(eng::seq(eng::repeat(eng::blink(0.5f, 1), 3), eng::hide()));
    // A round is 30 ticks, so tick 50 is 20 into the second round. Tick 70 below is 10 into the
    // third, and the hide runs on tick 90, when the last round ends.
    run(50); // second round, second half: shown
    EXPECT_TRUE(n->isVisible());
    run(20); // third round, first half: hidden
    EXPECT_FALSE(n->isVisible());
    run(20); // all rounds done, then hide
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->numberOfRunningActions(), 0);
}

// ---- stopping from inside --------------------------------------------------------------------------------

// Remembers where it was when it was freed.
class Watched : public Node {
  public:
    // The destructor writes through both pointers, so the variables behind them must outlive the
    // node.
    Watched(bool* freed, float* lastX) : m_freed(freed), m_lastX(lastX) {}
    ~Watched() override {
        *m_freed = true;
        *m_lastX = positionX();
    }

  private:
    bool* m_freed;
    float* m_lastX;
};

TEST_F(ActionTest, ACallbackThatStopsItsOwnNodeEndsTheActionThere) {
    struct Row {
        const char* name;
        // The action's address is known only after runAction returns, so a row gets a pointer to
        // the variable that will hold it and reads that variable later, inside the callback.
        std::function<ActionPtr(Node* n, eng::Action** self)> make;
        bool removes;
    };
    auto stopAll = [](Node* n) { return eng::callFunc([n] { n->stopAllActions(); }); };
    auto step = [] { return eng::moveBy(0.1f, {6, 0}); };
    const std::vector<Row> rows = {
        {"sequence",
         [&](Node* n, eng::Action**) { return eng::seq(step(), stopAll(n), step(), mark("after")); }, false},
        {"spawn",
         [&](Node* n, eng::Action**) {
             // The stop is the first part of the spawn, so its neighbours are still waiting their
             // turn in the same tick. They must be skipped as well, or "after" would be logged and
             // the node moved on.
             return eng::seq(step(), eng::together(stopAll(n), mark("after"), step()));
         },
         false},
        {"repeat",
         [&](Node* n, eng::Action**) { return eng::repeat(eng::seq(step(), stopAll(n), mark("after")), 3); },
         false},
        {"repeat forever",
         [&](Node* n, eng::Action**) {
             return eng::repeatForever(eng::seq(step(), stopAll(n), mark("after")));
         },
         false},
        {"nested sequence",
         [&](Node* n, eng::Action**) { return eng::seq(eng::seq(step(), stopAll(n)), mark("after")); },
         false},
        {"eased sequence",
         [&](Node* n, eng::Action**) {
             // The inner sequence lasts 12 ticks and its first step ends half-way. Back-out is at
             // about 0.35 after one tick and 0.62 after two, so the stop is reached on tick 2 and
             // not on tick 6.
             return eng::easeBackOut(eng::seq(step(), stopAll(n), step(), mark("after")));
         },
         false},
        {"stopAction by pointer",
         [&](Node* n, eng::Action** self) {
             return eng::seq(step(), eng::callFunc([n, self] { n->stopAction(*self); }), mark("after"));
         },
         false},
        // Without the stop, the call right after removeSelf would still run in the same tick.
        {"removeSelf",
         [&](Node*, eng::Action**) { return eng::seq(step(), eng::removeSelf(), mark("after"), step()); },
         true},
        {"removeSelf in a loop",
         [&](Node*, eng::Action**) {
             return eng::repeatForever(eng::seq(step(), eng::removeSelf(), mark("after")));
         },
         true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        freshScene();
        bool freed = false;
        float lastX = -1;
        Node* n = m_scene->addChild(std::make_unique<Watched>(&freed, &lastX));
        // A second node with its own action shows that ending one node's actions in the middle of
        // an update does not disturb the others.
        Node* bystander = addNode();
        bystander->runAction(eng::moveBy(1, {60, 0}));
        eng::Action* self = nullptr;
        self = n->runAction(r.make(n, &self));
        // Back-out runs ahead of linear time: the eased sequence reaches its callback on tick 2.
        int stopTick = std::string(r.name) == "eased sequence" ? 2 : 6;
        run(stopTick - 1);
        EXPECT_EQ(n->numberOfRunningActions(), 1);
        run(1);
        // Asks the director's own list and not the node, because in the removeSelf rows n has been
        // freed by now.
        EXPECT_EQ(eng::director().actions().size(), 1u) << "only the bystander's move is left";
        EXPECT_EQ(m_log, std::vector<std::string>{});
        EXPECT_EQ(freed, r.removes) << "a removed node is freed at the end of the frame";
        if (r.removes) {
            // The destructor stored the position, the only way left to see that the first step
            // finished and the second did not move the node.
            EXPECT_NEAR(lastX, 6, 1e-3f);
            EXPECT_EQ(m_scene->childCount(), 1u);
        } else {
            EXPECT_NEAR(n->positionX(), 6, 1e-3f);
            EXPECT_EQ(n->numberOfRunningActions(), 0);
        }
        // Long enough for each row's remaining steps to have run if the stop had only paused them.
        run(24);
        EXPECT_EQ(m_log, std::vector<std::string>{});
        if (!r.removes) {
            EXPECT_NEAR(n->positionX(), 6, 1e-3f) << "no later step ran";
        }
        // The bystander moves 60 in 60 ticks, one unit per tick, so its position should equal the
        // tick count.
        EXPECT_NEAR(bystander->positionX(), static_cast<float>(m_tick), 1e-3f) << "other nodes go on";
        eng::director().reset(); // frees the node while `freed` and `lastX` are still in scope
    }
}

TEST_F(ActionTest, ActionsAddedDuringTheUpdateStartOnTheNextFrame) {
    Node* n = addNode();
    Node* other = addNode();
    // At tick 6 the callback clears the node and starts new moves on both nodes.
    n->runAction(eng::seq(eng::delay(0.1f), eng::callFunc([&] {
                              // This drops the very sequence that is running the callback, so
                              // "after" never gets its turn. The move added on the next line is a
                              // new action and is not affected.
                              n->stopAllActions();
                              n->runAction(eng::moveBy(0.5f, {30, 0}));
                              other->runAction(eng::moveBy(0.5f, {0, 30}));
                          }),
                          mark("after")));
    run(6);
    // Still at zero: neither new move advanced in tick 6, whether its node comes before or after
    // the running one.
    EXPECT_EQ(n->position(), Vec2(0, 0));
    EXPECT_EQ(other->position(), Vec2(0, 0));
    EXPECT_EQ(n->numberOfRunningActions(), 1);
    run(1);
    // 30 units over 30 ticks is one unit per tick, so a position of 1 means exactly one step was
    // taken.
    EXPECT_NEAR(n->positionX(), 1, 1e-4f);
    EXPECT_NEAR(other->positionY(), 1, 1e-4f);
    run(28);
    EXPECT_EQ(n->numberOfRunningActions(), 1) << "a 0.5 s move started at tick 7 ends on tick 36";
    run(1);
    EXPECT_EQ(n->numberOfRunningActions(), 0);
    EXPECT_NEAR(n->positionX(), 30, 1e-4f);
    EXPECT_EQ(m_log, std::vector<std::string>{});
}

TEST_F(ActionTest, OnlyNodesInTheRunningSceneAdvance) {
    auto loose = Node::create();
    loose->runAction(eng::moveBy(0.5f, {30, 0}));
    Node* inOtherScene = nullptr;
    auto other = eng::Scene::create();
    inOtherScene = other->addChild(Node::create());
    inOtherScene->runAction(eng::moveBy(0.5f, {30, 0}));
    // Neither node belongs to the running scene here: loose has no parent, and the other scene is
    // never given to the director. Their actions stay attached but do not advance.
    run(10);
    EXPECT_EQ(loose->positionX(), 0);
    EXPECT_EQ(inOtherScene->positionX(), 0);
    // Once in the running scene it starts from where it was: no time was banked meanwhile.
    Node* joined = m_scene->addChild(std::move(loose));
    run(1);
    // If the 10 ticks spent outside had been counted, the move would be at 11 here instead of 1.
    EXPECT_NEAR(joined->positionX(), 1, 1e-4f);
    EXPECT_EQ(inOtherScene->positionX(), 0);
}

TEST_F(ActionTest, StoppingAndCountingActions) {
    Node* n = addNode();
    EXPECT_EQ(n->numberOfRunningActions(), 0);
    n->runAction(eng::moveBy(0.1f, {1, 0}));
    eng::Action* tagged = n->runAction(eng::fadeOut(1));
    tagged->setTag(7);
    n->runAction(eng::rotateBy(1, 90));
    EXPECT_EQ(n->numberOfRunningActions(), 3);
    run(6);
    EXPECT_EQ(n->numberOfRunningActions(), 2) << "the 0.1 s move is done";
    n->stopActionByTag(7);
    EXPECT_EQ(n->numberOfRunningActions(), 1);
    // The fade and the turn were both cut off part-way. Stopping must leave the values as they
    // are, neither jumping to the end nor going back to the start.
    uint8_t opacity = n->opacity();
    float rotation = n->rotation();
    n->stopAllActions();
    EXPECT_EQ(n->numberOfRunningActions(), 0);
    run(10);
    EXPECT_EQ(n->opacity(), opacity);
    EXPECT_EQ(n->rotation(), rotation);
}

// ---- frame animation ------------------------------------------------------------------------------------


class AnimateTest : public ActionTest {
  protected:
    void SetUp() override {
        // The asset root is shared by the whole program, so the old one is kept for TearDown. The
        // files are written before the root points at them and before the scene is made.
        m_oldRoot = eng::assets().root();
        // Frame k is (10 + k) pixels wide, so the content size tells the frame shown as well.
        for (int k = 0; k < 4; ++k)
            m_dir.write(frame(k), pngHeader(10 + k, 10));
        eng::assets().setRoot(m_dir.path());
        ActionTest::SetUp();
    }
    void TearDown() override {
        // The scene goes first, while the root its sprites were loaded from is still set. Only
        // then is the old root put back.
        ActionTest::TearDown();
        eng::assets().setRoot(m_oldRoot);
    }
    static std::string frame(int k) { return "frame_" + std::to_string(k) + ".png"; }
    std::vector<std::string> frames() const { return {frame(0), frame(1), frame(2), frame(3)}; }
    eng::Sprite* addSprite() { return m_scene->addChild(eng::Sprite::create(frame(0))); }

    enginetest::ScratchDir m_dir;
    std::filesystem::path m_oldRoot;
};

TEST_F(AnimateTest, FramesChangeOnTheirTicksForEachLoopCount) {
    // 0.1 s per frame is 6 ticks: frame k of a round is shown from tick 6k on.
    struct Row {
        int loops;
        int tick;
        int frameShown;
        bool running;
    };
    // A round is 4 * 6 = 24 ticks. With two loops tick 24 wraps to frame 0, and tick 48 ends on
    // frame 3 without wrapping. Without an end, tick 606 is 25 rounds of 24 plus 6, which shows
    // frame 1.
    const Row rows[] = {
        {1, 5, 0, true},   {1, 6, 1, true},   {1, 11, 1, true},   {1, 12, 2, true},
        {1, 18, 3, true},  {1, 23, 3, true},  {1, 24, 3, false},  {2, 24, 0, true},
        {2, 30, 1, true},  {2, 47, 3, true},  {2, 48, 3, false},  {-1, 24, 0, true},
        {-1, 95, 3, true}, {-1, 96, 0, true}, {-1, 606, 1, true}, {0, 1, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("loops " + std::to_string(r.loops) + ", tick " + std::to_string(r.tick));
        // Each row replays from tick 0, so the rows do not depend on one another and may stand in
        // any order.
        freshScene();
        eng::Sprite* sp = addSprite();
        sp->runAction(eng::animate(frames(), 0.1f, r.loops));
        run(r.tick);
        EXPECT_EQ(sp->image(), frame(r.frameShown));
        // The sprite must take the size of the new image too: frame 2 is 12 pixels wide, so a
        // changed name with an old size would fail here.
        EXPECT_EQ(sp->contentSize().width, 10 + r.frameShown);
        EXPECT_EQ(sp->numberOfRunningActions(), r.running ? 1 : 0);
    }
}

TEST_F(AnimateTest, ZeroLoopsShowsTheLastFrameOnlyOnceStepped) {
    eng::Sprite* sp = addSprite();
    sp->runAction(eng::animate(frames(), 0.1f, 0));
    EXPECT_EQ(sp->image(), frame(0)) << "nothing happens before the first tick";
    run(1);
    EXPECT_EQ(sp->image(), frame(3));
    EXPECT_EQ(sp->numberOfRunningActions(), 0);
}

} // namespace

namespace {

// An endless action inside a composite: after the timed steps of a sequence, or beside the timed
// actions of a spawn, it runs for good.
TEST_F(ActionTest, EndlessActionsRunInsideSequencesAndSpawns) {
    Node* a = addNode();
    // The delay ends on tick 60, where "loop" is logged and the endless move begins. The sequence
    // can never step past that move, so "never" must not appear.
    a->runAction(eng::seq(mark("start"), eng::delay(1.0f), mark("loop"),
                          eng::repeatForever(eng::moveBy(1.0f, {60, 0})), mark("never")));
    Node* b = addNode();
    // The moveTo is done at tick 30, but the spawn lasts as long as its longest part and so does
    // not end.
    b->runAction(eng::together(eng::repeatForever(eng::rotateBy(1.0f, 90)), eng::moveTo(0.5f, {30, 30})));

    run(60);
    EXPECT_EQ(m_log, (std::vector<std::string>{"start@1", "loop@60"}));
    EXPECT_NEAR(a->positionX(), 0.0f, 1e-3);
    run(30);
    EXPECT_NEAR(a->positionX(), 30.0f, 1e-3);
    // This reaches tick 240, three seconds after the endless move began: three rounds of 60 give
    // 180, each carrying on from where the last one stopped.
    run(150);
    EXPECT_NEAR(a->positionX(), 180.0f, 1e-2);
    EXPECT_EQ(m_log.size(), 2u);
    EXPECT_EQ(a->numberOfRunningActions(), 1);

    EXPECT_EQ(b->position(), (Vec2{30, 30}));
    EXPECT_NEAR(std::fmod(b->rotation(), 360.0f), 0.0f, 1e-2); // 4 s at 90 degrees a second
    EXPECT_EQ(b->numberOfRunningActions(), 1);
}

} // namespace
