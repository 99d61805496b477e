/*
 * Checks who hears touches and keys, in what order, and how a handler can change a delivery under
 * way. fresh() puts an empty scene on a reset director; listening() and listen() hang logging
 * listeners on nodes, and heard() joins the log into one string for comparison. Events enter
 * either through the director's touch() and keyReleased() or straight through the dispatcher,
 * whose return value counts the listeners reached. The dispatcher belongs to the shared director,
 * so its state lasts until the next reset.
 */
#include "engine/input/events.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/director.h"

namespace {

using eng::Node;
using eng::TouchPhase;

// The last two arguments are the previous position, which delta() is measured from.
eng::Touches oneTouch(float x, float y, float px, float py) {
    return {eng::Touch{1, {x, y}, {px, py}}};
}

class EventsTest : public ::testing::Test {
  public:
    void SetUp() override { fresh(); }
    void TearDown() override { eng::director().reset(); }

    // m_nodes is cleared along with the reset because its raw pointers go stale once the old scene
    // is freed. Tests with tables call this before each row.
    void fresh() {
        eng::director().reset();
        auto scene = eng::Scene::create();
        m_scene = scene.get();
        eng::director().runWithScene(std::move(scene));
        m_heard.clear();
        m_nodes.clear();
    }
    eng::EventDispatcher& events() { return eng::director().events(); }

    // A node under `parent` whose touch and key listeners log its name.
    Node* listening(const std::string& name, Node* parent, int z = 0) {
        Node* n = parent->addChild(Node::create(), z);
        n->setName(name);
        listen(n);
        m_nodes[name] = n;
        return n;
    }
    // The handlers log before running `then`, so a node's own name is recorded even when `then`
    // switches input off. They hold n as a raw pointer, so the node must be alive when an event
    // reaches it.
    void listen(Node* n, std::function<void()> then = {}) {
        eng::TouchListener t;
        t.onBegan = [this, n, then](const eng::Touches&) {
            m_heard.push_back(n->name());
            if (then) then();
        };
        events().addTouchListener(n, std::move(t));
        eng::KeyListener k;
        k.onReleased = [this, n, then](int code) {
            m_heard.push_back(n->name() + ":" + std::to_string(code));
            if (then) then();
        };
        events().addKeyListener(n, std::move(k));
    }
    std::string heard() const {
        std::string s;
        for (auto& h : m_heard)
            s += (s.empty() ? "" : " ") + h;
        return s;
    }

    eng::Scene* m_scene = nullptr;
    std::vector<std::string> m_heard;
    std::map<std::string, Node*> m_nodes;
};

TEST_F(EventsTest, ListenersHearTopMostDrawnNodeFirst) {
    struct NodeRow {
        std::string name, parent; // "" is the scene
        int z;
        float globalZ;
    };
    struct Row {
        const char* name;
        std::vector<NodeRow> nodes; // in the order they are added
        std::string order;
    };
    // Listeners are called in drawing order read backwards. Children with negative z are drawn
    // before their parent, the others after it. The first row is drawn B, A1, A, A2, C and so
    // heard C A2 A A1 B. Global z is compared before the tree: in the second row B, at 1, moves
    // from last to first.
    const std::vector<Row> rows = {
        {"local z and nesting",
         {{"A", "", 0, 0}, {"A1", "A", -1, 0}, {"A2", "A", 1, 0}, {"B", "", -5, 0}, {"C", "", 0, 0}},
         "C A2 A A1 B"},
        {"global z wins over the tree",
         {{"A", "", 0, 0}, {"A1", "A", -1, 0}, {"A2", "A", 1, 0}, {"B", "", -5, 1}, {"C", "", 0, 0}},
         "B C A2 A A1"},
        {"equal z: the later sibling is on top, a child above its parent",
         {{"X", "", 0, 0}, {"X1", "X", 0, 0}, {"Y", "", 0, 0}, {"Z", "", 0, 0}},
         "Z Y X1 X"},
        {"a raised subtree covers later siblings",
         {{"P", "", 2, 0}, {"P1", "P", -3, 0}, {"Q", "", 1, 0}},
         "P P1 Q"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        for (const NodeRow& s : r.nodes) {
            // A parent must stand earlier in the row than its children, since at() throws for a
            // name not yet added.
            Node* n = listening(s.name, s.parent.empty() ? m_scene : m_nodes.at(s.parent), s.z);
            n->setGlobalZOrder(s.globalZ);
        }
        EXPECT_EQ(events().dispatchTouches(TouchPhase::Began, oneTouch(1, 1, 1, 1)),
                  static_cast<int>(r.nodes.size()));
        EXPECT_EQ(heard(), r.order);
        m_heard.clear();
        eng::director().keyReleased(eng::kKeyBack);
        std::string keys;
        // Key entries read name:code, and cutting at the colon leaves names that can be compared
        // with the touch order.
        for (auto& h : m_heard)
            keys += (keys.empty() ? "" : " ") + h.substr(0, h.find(':'));
        EXPECT_EQ(keys, r.order) << "keys go in the same order";
        EXPECT_EQ(m_heard.front().substr(m_heard.front().find(':') + 1), "6");
    }
}

TEST_F(EventsTest, EachPhaseReachesItsHandlerWithTheTouches) {
    Node* n = m_scene->addChild(Node::create());
    std::vector<std::string> calls;
    // Builds a handler that logs the phase, the first touch's x and change in y, and the second
    // touch's id. The size is tested first because t[1] would be out of range for a single touch.
    auto rec = [&](const char* phase) {
        return [&calls, phase](const eng::Touches& t) {
            if (t.size() != 2)
                return calls.push_back(std::string(phase) + " with " + std::to_string(t.size()));
            calls.push_back(std::string(phase) + " " + std::to_string(int(t[0].location.x)) + "," +
                            std::to_string(int(t[0].delta().y)) + " " + std::to_string(t[1].id));
        };
    };
    eng::TouchListener l;
    l.onBegan = rec("began");
    l.onMoved = rec("moved");
    l.onEnded = rec("ended");
    l.onCancelled = rec("cancelled");
    events().addTouchListener(n, std::move(l));
    struct Row {
        TouchPhase phase;
        std::string call;
    };
    const Row rows[] = {
        {TouchPhase::Began, "began 10,0 7"},
        {TouchPhase::Moved, "moved 10,5 7"},
        {TouchPhase::Ended, "ended 10,5 7"},
        {TouchPhase::Cancelled, "cancelled 10,5 7"},
    };
    for (const Row& r : rows) {
        calls.clear();
        // The change in y is location minus previous: 20 - 20 = 0 for Began and 20 - 15 = 5 for
        // the other phases, which is the second number in the table.
        float prevY = r.phase == TouchPhase::Began ? 20 : 15;
        eng::Touches t = {eng::Touch{3, {10, 20}, {10, prevY}}, eng::Touch{7, {50, 50}, {50, 50}}};
        eng::director().touch(r.phase, t);
        EXPECT_EQ(calls, std::vector<std::string>{r.call});
    }
    // A listener without a handler for a phase is simply not reached by it.
    Node* quiet = m_scene->addChild(Node::create());
    eng::TouchListener only;
    only.onEnded = [](const eng::Touches&) {};
    events().addTouchListener(quiet, std::move(only));
    // The quiet node has no handler for Began and is not counted. For Ended both nodes count,
    // though calls gains one line because the quiet handler is empty.
    EXPECT_EQ(events().dispatchTouches(TouchPhase::Began, oneTouch(1, 1, 1, 1)), 1);
    calls.clear();
    EXPECT_EQ(events().dispatchTouches(TouchPhase::Ended, oneTouch(1, 1, 1, 1)), 2);
    EXPECT_EQ(calls, std::vector<std::string>{"ended with 1"});
    EXPECT_EQ(events().dispatchTouches(TouchPhase::Began, {}), 0) << "no touches, no event";
}

TEST_F(EventsTest, OnlyNodesInTheRunningSceneHear) {
    listening("in", m_scene);
    // Three nodes must stay silent for different reasons: loose has no parent, elsewhere sits in a
    // scene that is not running, and gone has been removed before the event.
    auto loose = Node::create();
    loose->setName("loose");
    listen(loose.get());
    auto otherScene = eng::Scene::create();
    Node* elsewhere = otherScene->addChild(Node::create());
    elsewhere->setName("elsewhere");
    listen(elsewhere);
    Node* gone = listening("gone", m_scene);
    gone->removeFromParent();

    eng::director().touch(TouchPhase::Began, oneTouch(1, 1, 1, 1));
    eng::director().keyReleased(eng::kKeyBack);
    EXPECT_EQ(heard(), "in in:6");
    // Joining the running scene brings the listener to life.
    m_heard.clear();
    m_scene->addChild(std::move(loose));
    eng::director().touch(TouchPhase::Began, oneTouch(1, 1, 1, 1));
    // loose joined last at equal z, so it is on top and hears first.
    EXPECT_EQ(heard(), "loose in");
}

TEST_F(EventsTest, TheOneDispatcherIsSwitchedOffAndOnAsAWhole) {
    listening("a", m_scene);
    listening("b", m_scene);
    events().setEnabled(false);
    EXPECT_FALSE(events().isEnabled());
    EXPECT_EQ(events().dispatchTouches(TouchPhase::Began, oneTouch(1, 1, 1, 1)), 0);
    EXPECT_EQ(events().dispatchKey(eng::kKeyBack, true), 0);
    EXPECT_EQ(heard(), "");
    events().setEnabled(true);
    EXPECT_EQ(events().dispatchTouches(TouchPhase::Began, oneTouch(1, 1, 1, 1)), 2);
    EXPECT_EQ(heard(), "b a");
}

TEST_F(EventsTest, WhatAHandlerDoesTakesEffectForTheRestOfTheDelivery) {
    struct Row {
        const char* name;
        std::function<void(EventsTest&)> topDoes; // run by the top listener "top"
        std::string touchOrder;                   // what a touch reaches
        std::string nextTouch;                    // what the touch after it reaches
    };
    // The top handler runs on both touches, so its effect must bear repeating. In the second row
    // it removes middle twice; the pointer is still good because no tick runs between the touches,
    // and a removed node is kept until a frame ends.
    const std::vector<Row> rows = {
        {"input switched off stops delivery", [](EventsTest& t) { t.events().setEnabled(false); }, "top", ""},
        {"a removed node is skipped", [](EventsTest& t) { t.m_nodes.at("middle")->removeFromParent(); },
         "top bottom", "top bottom"},
        {"removed listeners are skipped",
         [](EventsTest& t) { t.events().removeListeners(t.m_nodes.at("bottom")); }, "top middle",
         "top middle"},
        {"a listener added meanwhile hears from the next event on",
         [](EventsTest& t) {
             // The count check keeps the second touch from adding another node. At z -1 the new
             // one is drawn below its siblings and so hears last.
             if (!t.m_nodes.count("new")) t.listening("new", t.m_scene, -1);
         },
         "top middle bottom", "top middle bottom new"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        listening("bottom", m_scene, 0);
        listening("middle", m_scene, 1);
        Node* top = m_scene->addChild(Node::create(), 2);
        top->setName("top");
        m_nodes["top"] = top;
        listen(top, [this, &r] { r.topDoes(*this); });
        eng::director().touch(TouchPhase::Began, oneTouch(1, 1, 1, 1));
        EXPECT_EQ(heard(), r.touchOrder);
        m_heard.clear();
        eng::director().touch(TouchPhase::Began, oneTouch(1, 1, 1, 1));
        EXPECT_EQ(heard(), r.nextTouch);
    }
}

TEST_F(EventsTest, AKeyHandlerThatSwitchesInputOffStopsTheRest) {
    listening("under", m_scene, 0);
    Node* top = m_scene->addChild(Node::create(), 1);
    top->setName("top");
    listen(top, [this] { events().setEnabled(false); });
    // The listener that switches input off still counts as reached, hence 1 and not 0.
    EXPECT_EQ(events().dispatchKey(eng::kKeyBack, true), 1);
    EXPECT_EQ(heard(), "top:6");
    events().setEnabled(true);
}

} // namespace
