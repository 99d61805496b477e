#pragma once
// Touch and key input. Listeners are bound to a node and hear events only while that node is in the
// running scene; they are called top-most drawn node first. One dispatcher serves every node and is
// switched off and on as a whole.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;     // design units, origin bottom-left
    Vec2 previous;     // location at the previous event of this touch
    Vec2 delta() const { return location - previous; }
};
using Touches = std::vector<Touch>;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Hears every touch of an event at once (no swallowing).
struct TouchListener {
    std::function<void(const Touches&)> onBegan, onMoved, onEnded, onCancelled;
};

struct KeyListener {
    std::function<void(int keyCode)> onPressed, onReleased;
};

constexpr int kKeyBack = 6; // the Android back key

class EventDispatcher {
public:
    void addTouchListener(Node* node, TouchListener listener);
    void addKeyListener(Node* node, KeyListener listener);
    void removeListeners(Node* node);
    size_t listenerCount() const { return m_touch.size() + m_keys.size(); }

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    // Delivers to every live listener, top-most node first. Returns the number of listeners reached.
    // Nothing is delivered while switched off or while a scene fade runs.
    int dispatchTouches(TouchPhase phase, const Touches& touches);
    int dispatchKey(int keyCode, bool released);

    void clear();

private:
    template <class L> struct Slot {
        L listener;
        bool alive = true; // false once removed; a dispatch in progress skips it
    };
    template <class L> struct Bound {
        Node* node;
        std::shared_ptr<Slot<L>> slot; // shared: a handler may remove listeners while it runs
    };
    // The live listeners of `v`, top-most first, into `live`.
    template <class L> void ordered(const std::vector<Bound<L>>& v, std::vector<Bound<L>>& live) const;
    bool delivering() const;

    struct Candidate {
        const Node* node;
        size_t index; // in the listener list
        int rank;     // drawing position of the node, -1 when not drawn
    };

    std::vector<Bound<TouchListener>> m_touch;
    std::vector<Bound<KeyListener>> m_keys;
    mutable std::vector<Candidate> m_candidates; // scratch of ordered(), kept for its capacity
    // Delivery lists kept from event to event, so a dispatch allocates nothing; a handler that
    // dispatches again from inside a delivery gets lists of its own.
    std::vector<Bound<TouchListener>> m_touchDelivery;
    std::vector<Bound<KeyListener>> m_keyDelivery;
    bool m_inDelivery = false;
    bool m_enabled = true;
};

} // namespace eng
