#pragma once
// The node tree. A node has a transform, a place in the tree, a tag, a z-order, visibility, opacity
// and colour. Actions, timers and listeners are kept by their managers, keyed by node; the methods
// here are conveniences that forward to them.
//
// Ownership: a parent owns its children. A child removed from its parent is parked until the end of
// the current frame, so pointers to it held by a running handler stay valid until then.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/sched/schedule_key.h"

namespace eng {

class Action;
using ActionPtr = std::unique_ptr<Action>;

constexpr int kNoTag = -1;

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create() { return std::make_unique<Node>(); }

    // Kind of node, for dumps and the renderer.
    virtual const char* typeName() const { return "Node"; }

    // --- tree ---------------------------------------------------------------------------------
    // Adds a child (siblings with equal z keep the order they were added in) and returns it.
    template <class T> T* addChild(std::unique_ptr<T> child, int z = 0, int tag = kNoTag) {
        T* raw = child.get();
        attachChild(std::unique_ptr<Node>(std::move(child)), z, tag);
        return raw;
    }
    // Removes this node from its parent; it stops its actions and timers and is freed at frame end.
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    Node* parent() const { return m_parent; }
    // Children in drawing order (local z, then order of arrival).
    const std::vector<Node*>& children() const;
    size_t childCount() const { return m_children.size(); }
    Node* childByTag(int tag) const;

    // --- transform ----------------------------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    void setPositionX(float x) { setPosition(x, m_position.y); }
    void setPositionY(float y) { setPosition(m_position.x, y); }
    Vec2 position() const { return m_position; }
    float positionX() const { return m_position.x; }
    float positionY() const { return m_position.y; }

    void setAnchorPoint(Vec2 a);
    Vec2 anchorPoint() const { return m_anchor; }
    void setContentSize(Size s);
    Size contentSize() const { return m_contentSize; }

    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, m_scaleY); }
    void setScaleY(float sy) { setScale(m_scaleX, sy); }
    float scale() const { return m_scaleX; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }

    // Degrees, clockwise on screen.
    void setRotation(float degrees);
    float rotation() const { return m_rotation; }

    // Layers and scenes sit with their bottom-left corner at their position; the anchor is then only
    // the pivot of scale and rotation.
    void setIgnoreAnchorForPosition(bool ignore);
    bool ignoresAnchorForPosition() const { return m_ignoreAnchor; }

    const Affine& nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    // The content rectangle transformed into the parent's space (kept for invisible nodes too).
    Rect boundingBox() const;
    // The same box in world space.
    Rect worldBoundingBox() const;

    // --- look ---------------------------------------------------------------------------------
    void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    void setOpacity(uint8_t o) { m_opacity = o; }
    uint8_t opacity() const { return m_opacity; }
    void setColor(Color3B c) { m_color = c; }
    Color3B color() const { return m_color; }
    void setFlippedX(bool f) { m_flippedX = f; }
    bool isFlippedX() const { return m_flippedX; }

    void setLocalZOrder(int z);
    int localZOrder() const { return m_localZ; }
    void setGlobalZOrder(float z) { m_globalZ = z; }
    float globalZOrder() const { return m_globalZ; }
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setName(std::string n) { m_name = std::move(n); }
    const std::string& name() const { return m_name; }

    // --- life in the running scene ------------------------------------------------------------
    // Called when the node (or an ancestor) joins / leaves the running scene.
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return m_running; }

    // --- actions (kept by the action manager) -------------------------------------------------
    Action* runAction(ActionPtr action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    int numberOfRunningActions() const;

    // --- timers (kept by the scheduler) -------------------------------------------------------
    // Per-frame update() while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}

    // A timer on this node identified by `key`: a key that is already scheduled keeps counting from
    // when it was first scheduled and only takes the new interval. `repeat` is the number of extra
    // runs after the first (kRepeatForever for endless); the first run comes after `delay` when it
    // is positive, else after one interval.
    void schedule(ScheduleKey key, std::function<void(float)> fn, float interval,
                  unsigned repeat = kRepeatForever, float delay = 0.0f);
    // Runs once after `delay` seconds; never synchronously (a delay of 0 runs on the next tick).
    void scheduleOnce(ScheduleKey key, std::function<void(float)> fn, float delay);
    void unschedule(ScheduleKey key);
    void unscheduleAllCallbacks(); // every timer, the per-frame update included
    bool isScheduled(ScheduleKey key) const;

    // Member-function forms: `scheduleOnce(&Level::nextStep, 2.0f)`.
    template <class T> void scheduleOnce(void (T::*fn)(float), float delay) {
        T* self = static_cast<T*>(this);
        scheduleOnce(ScheduleKey::of(fn), [self, fn](float dt) { (self->*fn)(dt); }, delay);
    }
    template <class T> void schedule(void (T::*fn)(float), float interval, unsigned repeat = kRepeatForever,
                                     float delay = 0.0f) {
        T* self = static_cast<T*>(this);
        schedule(ScheduleKey::of(fn), [self, fn](float dt) { (self->*fn)(dt); }, interval, repeat, delay);
    }
    template <class T> void unschedule(void (T::*fn)(float)) { unschedule(ScheduleKey::of(fn)); }
    template <class T> bool isScheduled(void (T::*fn)(float)) const { return isScheduled(ScheduleKey::of(fn)); }

    // Visits this node and its subtree in drawing order.
    void visit(const std::function<void(Node&)>& fn);

protected:
    void setContentSizeInternal(Size s) { setContentSize(s); }

private:
    void attachChild(std::unique_ptr<Node> child, int z, int tag);
    std::unique_ptr<Node> detachChild(Node* child);
    void sortChildren() const;
    void markTransformDirty() { m_transformDirty = true; }

    Node* m_parent = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    mutable std::vector<Node*> m_ordered; // drawing order
    mutable bool m_orderDirty = false;
    uint64_t m_arrival = 0;

    Vec2 m_position;
    Vec2 m_anchor{0, 0};
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_ignoreAnchor = false;
    mutable Affine m_transform;
    mutable bool m_transformDirty = true;

    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color = Color3B::white();
    bool m_flippedX = false;
    int m_localZ = 0;
    float m_globalZ = 0;
    int m_tag = kNoTag;
    std::string m_name;
    bool m_running = false;
};

// A full-window node placed by its bottom-left corner; it receives input through listeners.
class Layer : public Node {
public:
    Layer();
    const char* typeName() const override { return "Layer"; }
    static std::unique_ptr<Layer> create() { return std::make_unique<Layer>(); }
};

// The root of what is shown. A scene remembers the class name it was made under (the registry sets it).
class Scene : public Node {
public:
    Scene();
    const char* typeName() const override { return "Scene"; }
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    void setClassName(std::string n) { m_className = std::move(n); }
    const std::string& className() const { return m_className; }

private:
    std::string m_className;
};

} // namespace eng
