#include "engine/input/events.h"

#include <algorithm>
#include <unordered_map>

#include "engine/director/director.h"
#include "engine/nodes/node.h"

namespace eng {

namespace {
// Drawing order of the running scene: children below z 0, the node, then the rest.
void drawOrder(Node& n, std::unordered_map<const Node*, int>& order, int& next) {
    const auto& kids = n.children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) drawOrder(*kids[i], order, next);
    order[&n] = next++;
    for (; i < kids.size(); ++i) drawOrder(*kids[i], order, next);
}
} // namespace

void EventDispatcher::addTouchListener(Node* node, TouchListener listener) {
    m_touch.push_back({node, std::make_shared<Slot<TouchListener>>(Slot<TouchListener>{std::move(listener)})});
}

void EventDispatcher::addKeyListener(Node* node, KeyListener listener) {
    m_keys.push_back({node, std::make_shared<Slot<KeyListener>>(Slot<KeyListener>{std::move(listener)})});
}

void EventDispatcher::removeListeners(Node* node) {
    auto drop = [node](auto& v) {
        for (auto& b : v)
            if (b.node == node) b.slot->alive = false;
        std::erase_if(v, [node](auto& b) { return b.node == node; });
    };
    drop(m_touch);
    drop(m_keys);
}

template <class L>
std::vector<typename EventDispatcher::template Bound<L>> EventDispatcher::ordered(const std::vector<Bound<L>>& v) const {
    std::vector<Bound<L>> live;
    Scene* scene = director().runningScene();
    if (!scene || v.empty()) return live;
    std::unordered_map<const Node*, int> order;
    int next = 0;
    drawOrder(*scene, order, next);
    for (auto& b : v)
        if (b.node->isRunning() && order.count(b.node)) live.push_back(b);
    // Top-most first: higher global z, then later in drawing order.
    std::stable_sort(live.begin(), live.end(), [&](const Bound<L>& a, const Bound<L>& b) {
        if (a.node->globalZOrder() != b.node->globalZOrder()) return a.node->globalZOrder() > b.node->globalZOrder();
        return order[a.node] > order[b.node];
    });
    return live;
}

bool EventDispatcher::delivering() const {
    // A fade keeps input off to its end, even if a scene's code switches the dispatcher on meanwhile.
    return m_enabled && !director().transition();
}

int EventDispatcher::dispatchTouches(TouchPhase phase, const Touches& touches) {
    if (!delivering() || touches.empty()) return 0;
    int reached = 0;
    for (auto& b : ordered(m_touch)) {
        // A handler may switch input off, or remove listeners and nodes: check before each call.
        if (!m_enabled) break;
        if (!b.slot->alive || !b.node->isRunning()) continue;
        const TouchListener& l = b.slot->listener;
        const auto& fn = phase == TouchPhase::Began   ? l.onBegan
                         : phase == TouchPhase::Moved ? l.onMoved
                         : phase == TouchPhase::Ended ? l.onEnded
                                                      : l.onCancelled;
        if (fn) {
            fn(touches);
            ++reached;
        }
    }
    return reached;
}

int EventDispatcher::dispatchKey(int keyCode, bool released) {
    if (!delivering()) return 0;
    int reached = 0;
    for (auto& b : ordered(m_keys)) {
        if (!m_enabled) break;
        if (!b.slot->alive || !b.node->isRunning()) continue;
        const auto& fn = released ? b.slot->listener.onReleased : b.slot->listener.onPressed;
        if (fn) {
            fn(keyCode);
            ++reached;
        }
    }
    return reached;
}

void EventDispatcher::clear() {
    for (auto& b : m_touch) b.slot->alive = false;
    for (auto& b : m_keys) b.slot->alive = false;
    m_touch.clear();
    m_keys.clear();
    m_enabled = true;
}

} // namespace eng
