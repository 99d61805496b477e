/*
 * Implements the scene tree: ownership of children, their drawing order, transforms, and entering
 * and leaving the running scene. Parents own their children, while the sorted child list and the
 * local transform are caches, marked dirty by changes and rebuilt when next read. Actions, timers
 * and listeners live in the director's managers under the node's address, so detaching and
 * destroying a node must also clean up there.
 */
#include "engine/nodes/node.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/director/director.h"

namespace eng {

namespace {
// Shared by all nodes and raised on each attach, so a child that is attached again goes behind its
// siblings of equal z in the order.
uint64_t g_arrival = 0;
const std::vector<Node*> kNoChildren;
} // namespace

Node::Node() = default;

Node::~Node() {
    // Children go first so that their managers' entries are gone before ours.
    m_children.clear();
    // The managers hold this node by its raw address, so no entry may outlive it.
    Director& d = director();
    d.actions().removeAll(this);
    d.scheduler().unscheduleAll(this);
    d.events().removeListeners(this);
}

// ---- tree -----------------------------------------------------------------------------------------

void Node::attachChild(std::unique_ptr<Node> child, int z, int tag) {
    if (!child) return;
    Node* raw = child.get();
    raw->m_parent = this;
    raw->m_localZ = z;
    if (tag != kNoTag) raw->m_tag = tag;
    raw->m_arrival = ++g_arrival;
    m_children.push_back(std::move(child));
    m_orderDirty = true;
    // Entering comes last, so the child's own code already finds its parent, z order and tag in
    // place.
    if (m_running) raw->onEnter();
}

// Gives ownership to the caller, or null when the node is not a direct child. The child leaves the
// list before onExit runs, but its parent pointer stays set until the end, so exit code can still
// reach the parent.
std::unique_ptr<Node> Node::detachChild(Node* child) {
    auto it = std::find_if(m_children.begin(), m_children.end(), [child](auto& c) { return c.get() == child; });
    if (it == m_children.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    m_children.erase(it);
    m_orderDirty = true;
    if (owned->m_running) owned->onExit();
    // Actions and timers stop in the whole subtree, even if it was not running. Listeners stay
    // bound until the node is destroyed.
    owned->visit([](Node& n) {
        n.stopAllActions();
        n.unscheduleAllCallbacks();
    });
    owned->m_parent = nullptr;
    return owned;
}

void Node::removeFromParent() {
    if (m_parent) m_parent->removeChild(this);
}

void Node::removeChild(Node* child) {
    // The removed node is handed to the director instead of being destroyed here.
    if (auto owned = detachChild(child)) director().park(std::move(owned));
}

void Node::removeAllChildren() {
    while (!m_children.empty()) removeChild(m_children.back().get());
}

const std::vector<Node*>& Node::children() const {
    // After the last child has gone, the sorted list may still hold its old pointer, so it must
    // not be returned.
    if (m_children.empty()) return kNoChildren;
    if (m_orderDirty || m_ordered.size() != m_children.size()) sortChildren();
    return m_ordered;
}

void Node::sortChildren() const {
    m_ordered.clear();
    for (auto& c : m_children) m_ordered.push_back(c.get());
    // Arrival numbers are unique, so (z, arrival) is a total order: a plain sort gives the stable
    // order without the temporary buffer std::stable_sort allocates on every re-sort.
    std::sort(m_ordered.begin(), m_ordered.end(), [](const Node* a, const Node* b) {
        // Lower z comes first; at equal z, arrival 5 comes before arrival 7.
        return a->m_localZ != b->m_localZ ? a->m_localZ < b->m_localZ : a->m_arrival < b->m_arrival;
    });
    m_orderDirty = false;
}

Node* Node::childByTag(int tag) const {
    // Looks at direct children only, in the order they were attached and not by z, and returns the
    // first match.
    for (auto& c : m_children)
        if (c->m_tag == tag) return c.get();
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (m_localZ == z) return;
    m_localZ = z;
    // The parent sorts again on its next children() call. The arrival number is kept, so among
    // equals the node still ranks by when it was attached.
    if (m_parent) m_parent->m_orderDirty = true;
}

void Node::visit(const std::function<void(Node&)>& fn) {
    fn(*this);
    // Copy: the visitor may change the tree.
    std::vector<Node*> kids = children();
    // The copy holds raw pointers, so the visitor must not destroy a sibling that is still to be
    // visited.
    for (Node* c : kids) c->visit(fn);
}

// ---- transform ------------------------------------------------------------------------------------

void Node::setPosition(Vec2 p) {
    if (p == m_position) return;
    m_position = p;
    markTransformDirty();
}

void Node::setAnchorPoint(Vec2 a) {
    if (a == m_anchor) return;
    m_anchor = a;
    markTransformDirty();
}

void Node::setContentSize(Size s) {
    if (s == m_contentSize) return;
    m_contentSize = s;
    // The anchor is a fraction of the size, so a new size moves the pivot and with it the
    // transform.
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    m_scaleX = sx;
    m_scaleY = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    m_rotation = degrees;
    markTransformDirty();
}

void Node::setIgnoreAnchorForPosition(bool ignore) {
    m_ignoreAnchor = ignore;
    markTransformDirty();
}

const Affine& Node::nodeToParentTransform() const {
    if (!m_transformDirty) return m_transform;
    Vec2 anchorPts{m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
    Vec2 origin = m_position;
    // Here the position places the lower-left corner instead of the anchor. With size 100 by 50,
    // anchor 0.5 and position 0 the origin becomes (50, 25), and without rotation or scaling the
    // translation below comes back to 0.
    if (m_ignoreAnchor) origin += anchorPts;
    // Clockwise rotation with y up.
    float r = degToRad(m_rotation);
    float cs = std::cos(r), sn = std::sin(r);
    Affine t;
    t.a = cs * m_scaleX;
    // At 90 degrees the x axis maps to (0, -1), which points down and so turns clockwise.
    t.b = -sn * m_scaleX;
    t.c = sn * m_scaleY;
    t.d = cs * m_scaleY;
    // Pivot about the anchor: origin + R*S*(p - anchor).
    t.tx = origin.x - (t.a * anchorPts.x + t.c * anchorPts.y);
    t.ty = origin.y - (t.b * anchorPts.x + t.d * anchorPts.y);
    m_transform = t;
    m_transformDirty = false;
    return m_transform;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each parent is multiplied on the left, so the node's own transform applies first and the
    // root's last. The product is worked out anew on each call.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyRect({0, 0, m_contentSize.width, m_contentSize.height});
}

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().applyRect({0, 0, m_contentSize.width, m_contentSize.height});
}

// ---- life -----------------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child attached by their code is entered by attachChild
    // at once.
    m_running = true;
    std::vector<Node*> kids = children();
    // Code run by one child may move or enter another from the copied list; checking parent and
    // running flag keeps a node from being entered twice.
    for (Node* c : kids)
        if (c->m_parent == this && !c->m_running) c->onEnter();
}

void Node::onExit() {
    // Cleared first, so a child attached by exit code is not entered.
    m_running = false;
    std::vector<Node*> kids = children();
    for (Node* c : kids)
        if (c->m_parent == this && c->m_running) c->onExit();
}

// ---- actions and timers ----------------------------------------------------------------------------

Action* Node::runAction(ActionPtr action) { return director().actions().add(this, std::move(action)); }
void Node::stopAllActions() { director().actions().removeAll(this); }
void Node::stopAction(Action* action) { director().actions().remove(action); }
void Node::stopActionByTag(int tag) { director().actions().removeByTag(this, tag); }
int Node::numberOfRunningActions() const { return director().actions().count(this); }

void Node::scheduleUpdate() { director().scheduler().scheduleUpdate(this); }
void Node::unscheduleUpdate() { director().scheduler().unscheduleUpdate(this); }

void Node::schedule(ScheduleKey key, std::function<void(float)> fn, float interval, unsigned repeat, float delay) {
    // Timers are registered under this node and the key, the same pair that unschedule and
    // isScheduled use.
    director().scheduler().schedule(this, key, std::move(fn), interval, repeat, delay);
}

void Node::scheduleOnce(ScheduleKey key, std::function<void(float)> fn, float delay) {
    director().scheduler().schedule(this, key, std::move(fn), 0.0f, 0, delay);
}

void Node::unschedule(ScheduleKey key) { director().scheduler().unschedule(this, key); }
void Node::unscheduleAllCallbacks() { director().scheduler().unscheduleAll(this); }
bool Node::isScheduled(ScheduleKey key) const { return director().scheduler().isScheduled(this, key); }

// ---- layer and scene -------------------------------------------------------------------------------

Layer::Layer() {
    // Position (0, 0) fills the window from its lower-left corner, while scaling and rotation
    // still pivot about the centre.
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(director().winSize());
}

Scene::Scene() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    // The window size is read once here, so a later change does not resize an existing scene.
    setContentSize(director().winSize());
}

} // namespace eng
