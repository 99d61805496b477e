#include "engine/input/events.h"

#include <algorithm>
#include <functional>

#include "engine/director/director.h"
#include "engine/nodes/node.h"

namespace eng {

namespace {
// Drawing order of the running scene: children below z 0, the node, then the rest. Each candidate
// (sorted by node) gets the position of its node; candidates whose node is not drawn keep -1. The
// walk ends once every candidate has its place, so the subtrees drawn after the last listening
// node (often most of the scene) are not visited. Returns true when it ended early.
template <class C>
bool rankInDrawOrder(const Node& n, std::vector<C>& candidates, int& next, size_t& unranked) {
    const auto& kids = n.children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i)
        if (rankInDrawOrder(*kids[i], candidates, next, unranked)) return true;
    const int mine = next++;
    auto first = std::lower_bound(candidates.begin(), candidates.end(), &n,
                                  [](const C& c, const Node* node) { return std::less<>()(c.node, node); });
    for (; first != candidates.end() && first->node == &n; ++first) {
        first->rank = mine;
        --unranked;
    }
    if (unranked == 0) return true;
    for (; i < kids.size(); ++i)
        if (rankInDrawOrder(*kids[i], candidates, next, unranked)) return true;
    return false;
}

// Marks a delivery in progress; on leaving, lets go of the delivery list's hold on the listeners.
template <class List> class DeliveryScope {
public:
    DeliveryScope(bool& flag, List& list) : m_flag(flag), m_was(flag), m_list(list) { m_flag = true; }
    ~DeliveryScope() {
        m_list.clear();
        m_flag = m_was;
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
    List& m_list;
};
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
void EventDispatcher::ordered(const std::vector<Bound<L>>& v, std::vector<Bound<L>>& live) const {
    live.clear();
    Scene* scene = director().runningScene();
    if (!scene || v.empty()) return;
    // The listeners of running nodes, ranked by one walk of the scene. The scratch list keeps its
    // capacity from event to event, so ordering allocates nothing.
    std::vector<Candidate>& c = m_candidates;
    c.clear();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].node->isRunning()) c.push_back({v[i].node, i, -1});
    std::sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) { return std::less<>()(a.node, b.node); });
    int next = 0;
    size_t unranked = c.size();
    if (unranked > 0) rankInDrawOrder(*scene, c, next, unranked);
    std::erase_if(c, [](const Candidate& k) { return k.rank < 0; });
    // Top-most first: higher global z, then later in drawing order; listeners of one node keep the
    // order they were added in.
    std::sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
        if (a.node->globalZOrder() != b.node->globalZOrder()) return a.node->globalZOrder() > b.node->globalZOrder();
        if (a.rank != b.rank) return a.rank > b.rank;
        return a.index < b.index;
    });
    for (const Candidate& k : c) live.push_back(v[k.index]);
}

bool EventDispatcher::delivering() const {
    // A fade keeps input off to its end, even if a scene's code switches the dispatcher on meanwhile.
    return m_enabled && !director().transition();
}

int EventDispatcher::dispatchTouches(TouchPhase phase, const Touches& touches) {
    if (!delivering() || touches.empty()) return 0;
    std::vector<Bound<TouchListener>> own;
    auto& live = m_inDelivery ? own : m_touchDelivery;
    ordered(m_touch, live);
    DeliveryScope scope(m_inDelivery, live);
    int reached = 0;
    for (auto& b : live) {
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
    std::vector<Bound<KeyListener>> own;
    auto& live = m_inDelivery ? own : m_keyDelivery;
    ordered(m_keys, live);
    DeliveryScope scope(m_inDelivery, live);
    int reached = 0;
    for (auto& b : live) {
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
