#pragma once
// Timers and per-frame updates of nodes. Only nodes in the running scene are ticked; a timer added
// during a tick first runs on the next one. Times are accumulated exactly frame by frame, and a
// repeating timer carries the leftover of each period into the next, so it keeps its rate.

#include <functional>
#include <memory>
#include <vector>

#include "engine/sched/schedule_key.h"

namespace eng {

class Node;

class Scheduler {
public:
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    void schedule(Node* node, ScheduleKey key, std::function<void(float)> fn, float interval, unsigned repeat,
                  float delay);
    void unschedule(Node* node, ScheduleKey key);
    void unscheduleAll(Node* node); // timers and the per-frame update
    bool isScheduled(const Node* node, ScheduleKey key) const;
    size_t timerCount() const;

    // Runs the per-frame updates, then the timers that are due.
    void tick(float dt);

    // Marks the start of a frame: timers added from here on wait for the next frame.
    void beginFrame() { m_frameTimers = m_timers.size(); m_frameUpdates = m_updates.size(); }
    void clear();

private:
    struct Timer {
        Node* node = nullptr;
        ScheduleKey key;
        std::function<void(float)> fn;
        double interval = 0;
        double delay = 0;
        double elapsed = 0;
        unsigned repeat = 0; // runs left after the next one
        bool delayPending = false;
        bool dead = false;
    };
    struct Update {
        Node* node = nullptr;
        bool dead = false;
    };
    void compact();

    std::vector<std::unique_ptr<Timer>> m_timers; // stable: a running callback may add timers
    std::vector<std::unique_ptr<Timer>> m_doomedBuffer; // empty; its capacity is lent to compact()
    std::vector<Update> m_updates;
    size_t m_frameTimers = 0, m_frameUpdates = 0;
    bool m_ticking = false;
    bool m_needsCompact = false;
};

} // namespace eng
