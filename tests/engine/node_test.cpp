/*
 * Checks node geometry, child order and node lifetime. The geometry tests set anchor, scale,
 * rotation and position, then compare bounding boxes and converted points with values worked out
 * by hand. The lifetime tests remove nodes from inside actions, timers and touch handlers and
 * watch a Probe's flag: a removed node stops running at once but is freed when a frame ends, so
 * pointers to it hold until then. The fixture keeps an empty scene running for the tests that need
 * ticks, events or a live tree.
 */
#include "engine/nodes/node.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/action.h"
#include "engine/core/assets.h"
#include "engine/director/director.h"
#include "engine/input/events.h"
#include "engine/nodes/sprite.h"
#include "tests/engine/scratch_dir.h"

namespace {

using enginetest::pngHeader;

using eng::Node;
using eng::Rect;
using eng::Vec2;

// Compared with a tolerance because rotated boxes come out of floating-point sine and cosine.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.minX(), want.minX(), 1e-3f);
    EXPECT_NEAR(got.minY(), want.minY(), 1e-3f);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3f);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3f);
}

void expectPoint(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

// Says when it is freed.
class Probe : public Node {
  public:
    // The flag is written from the destructor, so it has to outlive the node.
    explicit Probe(bool* freed) : m_freed(freed) {}
    ~Probe() override { *m_freed = true; }

  private:
    bool* m_freed;
};

class NodeTest : public ::testing::Test {
  protected:
    // A scene must be running for nodes added under it to count as running. Tests that loop over
    // cases call this again by hand to start from frame 0.
    void SetUp() override {
        eng::director().reset();
        auto scene = eng::Scene::create();
        m_scene = scene.get();
        eng::director().runWithScene(std::move(scene));
    }
    void TearDown() override { eng::director().reset(); }

    eng::Scene* m_scene = nullptr;
};

// ---- anchors and placement -------------------------------------------------------------------------


TEST_F(NodeTest, DefaultAnchorsAndWherePositionPutsEachKind) {
    enginetest::ScratchDir dir;
    dir.write("crate.png", pngHeader(64, 32));
    // The asset root is shared by the whole process, so the old one is kept and put back after the
    // table.
    const auto oldRoot = eng::assets().root();
    eng::assets().setRoot(dir.path());

    struct Row {
        const char* name;
        std::function<std::unique_ptr<Node>()> make;
        Vec2 anchor;
        Rect box; // at position (200, 300)
    };
    // The sprite, sized by its 64 x 32 image, is shifted by half its size: 200 - 32 = 168 and 300
    // - 16 = 284. Layer and scene report the same 0.5 anchor, yet their corner stays at the
    // position.
    const std::vector<Row> rows = {
        {"plain node",
         [] {
             auto n = Node::create();
             n->setContentSize({64, 32});
             return n;
         },
         {0, 0},
         {200, 300, 64, 32}},
        {"sprite",
         [] { return std::unique_ptr<Node>(eng::Sprite::create("crate.png")); },
         {0.5f, 0.5f},
         {168, 284, 64, 32}},
        {"layer",
         [] { return std::unique_ptr<Node>(eng::Layer::create()); },
         {0.5f, 0.5f},
         {200, 300, 1024, 768}},
        {"scene",
         [] { return std::unique_ptr<Node>(eng::Scene::create()); },
         {0.5f, 0.5f},
         {200, 300, 1024, 768}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto n = r.make();
        EXPECT_EQ(n->anchorPoint(), r.anchor);
        n->setPosition(200, 300);
        expectRect(n->boundingBox(), r.box);
    }
    eng::assets().setRoot(oldRoot);
}

// The pivot is the corner plus anchor times size, for the middle (100 + 512, 50 + 384) = (612,
// 434). At scale 0.5 the box is 512 x 384 around it, with its corner at (612 - 256, 434 - 192) =
// (356, 242). Turned by 90 it is 768 x 1024, with its corner at (612 - 384, 434 - 512) = (228,
// -78).
TEST_F(NodeTest, ALayerIsPlacedByItsCornerAndPivotsAboutItsAnchor) {
    struct Row {
        Vec2 anchor;
        float scale, rotation;
        Rect box;
    };
    // 1024 x 768 layer at (100, 50).
    const Row rows[] = {
        {{0.5f, 0.5f}, 1, 0, {100, 50, 1024, 768}},
        {{1, 0}, 1, 0, {100, 50, 1024, 768}},
        {{0, 1}, 1, 0, {100, 50, 1024, 768}},
        {{0.5f, 0.5f}, 0.5f, 0, {356, 242, 512, 384}}, // shrinks about its middle
        {{0, 0}, 0.5f, 0, {100, 50, 512, 384}},        // shrinks towards its corner
        {{1, 1}, 0.5f, 0, {612, 434, 512, 384}},
        {{0.5f, 0.5f}, 1, 90, {228, -78, 768, 1024}}, // turns about its middle
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("anchor " + std::to_string(r.anchor.x) + "," + std::to_string(r.anchor.y) + " scale " +
                     std::to_string(r.scale) + " rotation " + std::to_string(r.rotation));
        auto layer = eng::Layer::create();
        layer->setAnchorPoint(r.anchor);
        layer->setPosition(100, 50);
        layer->setScale(r.scale);
        layer->setRotation(r.rotation);
        expectRect(layer->boundingBox(), r.box);
    }
}

// Scale comes before rotation: in the last row 100 x 50 becomes 200 x 50, and the clockwise
// quarter turn leaves it 50 wide and reaching 200 down from y 300. Box sizes stay positive under
// negative scale, so a flip can give the same box as no flip; originInParent tells the two apart,
// as with (150, 275) and (150, 325) about the middle.
TEST_F(NodeTest, BoundingBoxUnderAnchorNegativeScaleAndRotation) {
    struct Row {
        const char* name;
        Vec2 anchor;
        float sx, sy, rotation;
        Rect box;
        Vec2 originInParent; // where the content's (0, 0) corner lands
    };
    // In the eighth turn the content's corner starts at (-50, -25) from the anchor and lands at
    // (-75, 25) times this factor.
    const float kHalfRoot2 = 0.70710678f;
    // Content 100 x 50 at position (200, 300). Rotation is clockwise with y up: x -> (x cos, -x sin).
    const std::vector<Row> rows = {
        {"plain", {0, 0}, 1, 1, 0, {200, 300, 100, 50}, {200, 300}},
        {"centred anchor", {0.5f, 0.5f}, 1, 1, 0, {150, 275, 100, 50}, {150, 275}},
        {"top-right anchor", {1, 1}, 1, 1, 0, {100, 250, 100, 50}, {100, 250}},
        {"flip y about the corner", {0, 0}, 1, -1, 0, {200, 250, 100, 50}, {200, 300}},
        {"flip y about the middle", {0.5f, 0.5f}, 1, -1, 0, {150, 275, 100, 50}, {150, 325}},
        {"mirror x, doubled", {0, 0}, -2, 1, 0, {0, 300, 200, 50}, {200, 300}},
        {"quarter turn clockwise", {0, 0}, 1, 1, 90, {200, 200, 50, 100}, {200, 300}},
        {"quarter turn counter-clockwise", {0, 0}, 1, 1, -90, {150, 300, 50, 100}, {200, 300}},
        {"quarter turn about the middle", {0.5f, 0.5f}, 1, 1, 90, {175, 250, 50, 100}, {175, 350}},
        {"half turn", {0, 0}, 1, 1, 180, {100, 250, 100, 50}, {200, 300}},
        // Half extents become (50 + 25) cos 45 each way around the anchor.
        {"eighth turn about the middle",
         {0.5f, 0.5f},
         1,
         1,
         45,
         {200 - 75 * kHalfRoot2, 300 - 75 * kHalfRoot2, 150 * kHalfRoot2, 150 * kHalfRoot2},
         {200 - 75 * kHalfRoot2, 300 + 25 * kHalfRoot2}},
        {"scaled and turned", {0, 0}, 2, 1, 90, {200, 100, 50, 200}, {200, 300}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto n = Node::create();
        n->setContentSize({100, 50});
        n->setAnchorPoint(r.anchor);
        n->setScale(r.sx, r.sy);
        n->setRotation(r.rotation);
        n->setPosition(200, 300);
        expectRect(n->boundingBox(), r.box);
        expectPoint(n->nodeToParentTransform().apply({0, 0}), r.originInParent);
        // The box is kept for a hidden node.
        n->setVisible(false);
        expectRect(n->boundingBox(), r.box);
    }
}

TEST_F(NodeTest, PointsConvertToAndFromWorldSpaceThroughTheTree) {
    // parent at (100, 100), scaled 2; child at (10, 10), turned a quarter clockwise; grandchild at
    // (5, 0) in the child, mirrored in x.
    Node* parent = m_scene->addChild(Node::create());
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = parent->addChild(Node::create());
    child->setPosition(10, 10);
    child->setRotation(90);
    Node* grandchild = child->addChild(Node::create());
    grandchild->setPosition(5, 0);
    grandchild->setScale(-1, 1);

    struct Row {
        const Node* node;
        Vec2 local, world;
    };
    // A local point passes through its own node first and then outwards. Grandchild (2, 0) is
    // mirrored to -2 and moved by 5, giving (3, 0) in the child; the turn makes it (0, -3) and the
    // child's position (10, 7); doubled and moved by 100 it is (120, 114).
    const Row rows[] = {
        {parent, {0, 0}, {100, 100}},     {parent, {3, 4}, {106, 108}},     {child, {0, 0}, {120, 120}},
        {child, {5, 0}, {120, 110}}, // +x of the child points down after a clockwise quarter turn
        {child, {0, 5}, {130, 120}}, // +y points right
        {grandchild, {0, 0}, {120, 110}}, {grandchild, {2, 0}, {120, 114}}, // mirrored: +x of the grandchild
                                                                            // points up
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.local.x) + "," + std::to_string(r.local.y));
        expectPoint(r.node->convertToWorldSpace(r.local), r.world);
        expectPoint(r.node->convertToNodeSpace(r.world), r.local);
    }
    // Moving an ancestor moves the world position of everything under it.
    parent->setPosition(0, 0);
    expectPoint(grandchild->convertToWorldSpace({0, 0}), {20, 10});
    child->setContentSize({10, 10});
    // The turn lays the 10 x 10 content over x 0 to 10 and y -10 to 0. Adding the child's (10, 10)
    // and doubling gives x 20 to 40 and y 0 to 20.
    expectRect(child->worldBoundingBox(), {20, 0, 20, 20});
}

// ---- children ------------------------------------------------------------------------------------

TEST_F(NodeTest, ChildrenAreOrderedByZThenArrivalAndFoundByTag) {
    struct Row {
        const char* name;
        int z, tag;
    };
    // Each z is shared by two children, so arrival has to decide within a pair: b before f, c
    // before e, a before d.
    const Row rows[] = {{"a", 2, 1}, {"b", -1, 2},          {"c", 0, 3},
                        {"d", 2, 4}, {"e", 0, eng::kNoTag}, {"f", -1, 6}};
    Node* parent = m_scene->addChild(Node::create());
    for (const Row& r : rows) {
        auto n = Node::create();
        n->setName(r.name);
        parent->addChild(std::move(n), r.z, r.tag);
    }
    auto names = [&] {
        std::string s;
        for (Node* c : parent->children())
            s += c->name();
        return s;
    };
    EXPECT_EQ(names(), "bfcead");
    EXPECT_EQ(parent->childCount(), 6u);
    for (const Row& r : rows) {
        // "e" was added without a tag of its own, so there is nothing to look it up by.
        if (r.tag == eng::kNoTag) continue;
        ASSERT_NE(parent->childByTag(r.tag), nullptr) << r.name;
        EXPECT_EQ(parent->childByTag(r.tag)->name(), r.name);
        EXPECT_EQ(parent->childByTag(r.tag)->localZOrder(), r.z);
        EXPECT_EQ(parent->childByTag(r.tag)->parent(), parent);
    }
    EXPECT_EQ(parent->childByTag(99), nullptr);
    // A new z re-sorts; siblings of equal z keep the order they arrived in.
    parent->childByTag(1)->setLocalZOrder(-1); // "a" arrived first of the three at -1
    EXPECT_EQ(names(), "abfced");
    parent->childByTag(3)->removeFromParent();
    EXPECT_EQ(names(), "abfed");
    EXPECT_EQ(parent->childByTag(3), nullptr);
}

TEST_F(NodeTest, ChildrenJoinAndLeaveTheRunningScene) {
    auto branch = Node::create();
    Node* leaf = branch->addChild(Node::create());
    EXPECT_FALSE(leaf->isRunning());
    Node* b = m_scene->addChild(std::move(branch));
    EXPECT_TRUE(b->isRunning());
    EXPECT_TRUE(leaf->isRunning());
    // Detaching the branch also stops the leaf below it. No tick follows, so both nodes can still
    // be read.
    b->removeFromParent();
    EXPECT_FALSE(b->isRunning());
    EXPECT_FALSE(leaf->isRunning());
    EXPECT_EQ(m_scene->childCount(), 0u);
}

// ---- removal during the frame ------------------------------------------------------------------------

struct RemovalCase {
    const char* name;
    // Arranges for `victim` to be removed during a frame, by the means under test.
    std::function<void(Node& victim, Node& other)> arrange;
};

TEST_F(NodeTest, ANodeRemovedDuringTheFrameStaysValidUntilTheFrameEnds) {
    // 0.05 s is three ticks, so each way of removing the victim takes effect in the third frame.
    const std::vector<RemovalCase> cases = {
        {"by its own action",
         [](Node& v, Node&) { v.runAction(eng::seq(eng::delay(0.05f), eng::removeSelf())); }},
        {"by another node's action",
         [](Node& v, Node& o) {
             o.runAction(eng::seq(eng::delay(0.05f), eng::callFunc([&v] { v.removeFromParent(); })));
         }},
        {"by its own scheduled call",
         [](Node& v, Node&) {
             v.scheduleOnce(
                 "go", [&v](float) { v.removeFromParent(); }, 0.05f);
         }},
        {"with its parent",
         [](Node& v, Node& o) {
             o.scheduleOnce(
                 "go", [&v](float) { v.parent()->removeFromParent(); }, 0.05f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh director for each case sets frames() back to 0, which the comparison with 2
        // below relies on.
        SetUp();
        bool freed = false;
        // This extra level lets the last case remove the victim's parent without touching the
        // scene itself.
        Node* holder = m_scene->addChild(Node::create());
        auto* victim = holder->addChild(std::make_unique<Probe>(&freed));
        Node* other = m_scene->addChild(Node::create());
        victim->runAction(eng::moveBy(1, {60, 0}));
        victim->schedule(
            "tick", [](float) {}, 0);
        c.arrange(*victim, *other);
        // A per-frame update that runs after the removal in the same frame still reads the node.
        bool lookedAfter = false;
        Node* late = m_scene->addChild(Node::create());
        // The callback refers to locals of this loop pass. No tick may run between the end of the
        // pass and the reset that drops the callback, or it would use variables that are gone.
        late->schedule(
            "late",
            [&](float) {
                // frames() counts finished frames, so it reads 2 while the third one is running.
                if (eng::director().frames() != 2) return;
                lookedAfter = true;
                EXPECT_FALSE(freed);
                EXPECT_FALSE(victim->isRunning());
                EXPECT_EQ(victim->numberOfRunningActions(), 0);
                EXPECT_FALSE(victim->isScheduled("tick"));
                // 60 units in one second is one unit per tick, so 3 means that the third step of
                // the move was applied before the removal.
                EXPECT_NEAR(victim->positionX(), 3, 1e-3f);
            },
            0);
        eng::director().tick();
        eng::director().tick();
        EXPECT_FALSE(freed);
        eng::director().tick(); // the third frame removes it and frees it at its end
        EXPECT_TRUE(lookedAfter);
        EXPECT_TRUE(freed);
    }
}

TEST_F(NodeTest, ANodeRemovedByATouchHandlerBetweenFramesLivesToTheEndOfTheNextFrame) {
    bool freed = false;
    auto* victim = m_scene->addChild(std::make_unique<Probe>(&freed));
    eng::TouchListener l;
    // The handler removes the very node it is registered on and then goes on using it. With no
    // frame under way, the release waits for the end of the next tick, so the pointer holds
    // through the rest of the handler and the checks after it.
    l.onBegan = [victim](const eng::Touches&) {
        victim->removeFromParent();
        victim->setPosition(1, 2); // still a node
    };
    eng::director().events().addTouchListener(victim, std::move(l));
    eng::director().touch(eng::TouchPhase::Began, {eng::Touch{1, {5, 5}, {5, 5}}});
    EXPECT_FALSE(freed);
    EXPECT_EQ(victim->position(), Vec2(1, 2));
    EXPECT_EQ(m_scene->childCount(), 0u);
    eng::director().tick();
    EXPECT_TRUE(freed);
    EXPECT_EQ(eng::director().events().listenerCount(), 0u) << "its listener went with it";
}

} // namespace

namespace {

// Hit testing: edges count, and a box scaled to nothing takes no point at all.
TEST(RectContains, EdgesHitAndEmptyBoxesNever) {
    struct Row {
        eng::Rect r;
        eng::Vec2 p;
        bool inside;
    };
    // The first box runs from 10 to 30 both ways: 30 is in and 30.01 is out. A box without width
    // or height refuses even a point lying on it. A width of -5 from x 10 would reach back to 5,
    // yet x = 8 is refused.
    const Row rows[] = {
        {{10, 10, 20, 20}, {20, 20}, true},  {{10, 10, 20, 20}, {10, 10}, true},
        {{10, 10, 20, 20}, {30, 30}, true},  {{10, 10, 20, 20}, {30.01f, 20}, false},
        {{10, 10, 0, 0}, {10, 10}, false},   {{10, 10, 20, 0}, {15, 10}, false},
        {{10, 10, 0, 20}, {10, 15}, false},  {{10, 10, -5, 5}, {8, 12}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.r.contains(row.p), row.inside) << row.p.x << "," << row.p.y;

    eng::Node n;
    n.setContentSize({40, 40});
    n.setAnchorPoint({0.5f, 0.5f});
    n.setPosition(100, 100);
    // Scale 0 shrinks the box to the single point (100, 100), which is the very point asked about.
    n.setScale(0);
    EXPECT_FALSE(n.boundingBox().contains({100, 100}));
}

} // namespace
