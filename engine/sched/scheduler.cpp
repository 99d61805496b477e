#include "engine/sched/scheduler.h"

#include <algorithm>

#include "engine/nodes/node.h"

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-6;
}

void Scheduler::scheduleUpdate(Node* node) {
    for (auto& u : m_updates)
        if (u.node == node && !u.dead) return;
    m_updates.push_back({node});
}

void Scheduler::unscheduleUpdate(Node* node) {
    for (auto& u : m_updates)
        if (u.node == node && !u.dead) {
            u.dead = true;
            m_needsCompact = true;
        }
    if (!m_ticking) compact();
}

void Scheduler::schedule(Node* node, ScheduleKey key, std::function<void(float)> fn, float interval,
                         unsigned repeat, float delay) {
    for (auto& t : m_timers)
        if (!t->dead && t->node == node && t->key == key) {
            // Already scheduled: keep counting from the first scheduling, only take the new interval.
            t->interval = std::max(0.0f, interval);
            return;
        }
    auto t = std::make_unique<Timer>();
    t->node = node;
    t->key = key;
    t->fn = std::move(fn);
    t->interval = std::max(0.0f, interval);
    t->delay = std::max(0.0f, delay);
    t->delayPending = delay > 0;
    t->repeat = repeat;
    m_timers.push_back(std::move(t));
}

void Scheduler::unschedule(Node* node, ScheduleKey key) {
    for (auto& t : m_timers)
        if (!t->dead && t->node == node && t->key == key) {
            t->dead = true;
            m_needsCompact = true;
        }
    if (!m_ticking) compact();
}

void Scheduler::unscheduleAll(Node* node) {
    for (auto& t : m_timers)
        if (!t->dead && t->node == node) {
            t->dead = true;
            m_needsCompact = true;
        }
    for (auto& u : m_updates)
        if (u.node == node && !u.dead) {
            u.dead = true;
            m_needsCompact = true;
        }
    if (!m_ticking) compact();
}

bool Scheduler::isScheduled(const Node* node, ScheduleKey key) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](auto& t) { return !t->dead && t->node == node && t->key == key; });
}

size_t Scheduler::timerCount() const {
    return static_cast<size_t>(std::count_if(m_timers.begin(), m_timers.end(), [](auto& t) { return !t->dead; }));
}

void Scheduler::tick(float dt) {
    m_ticking = true;
    size_t nu = std::min(m_frameUpdates, m_updates.size());
    for (size_t i = 0; i < nu; ++i) {
        Node* n = m_updates[i].node;
        if (!m_updates[i].dead && n->isRunning()) n->update(dt);
    }
    size_t nt = std::min(m_frameTimers, m_timers.size());
    for (size_t i = 0; i < nt; ++i) {
        Timer& t = *m_timers[i]; // stable address: callbacks may add timers
        if (t.dead || !t.node->isRunning()) continue;
        t.elapsed += dt;
        if (t.delayPending) {
            if (t.elapsed + kTimeEpsilon < t.delay) continue;
            t.elapsed -= t.delay;
            t.delayPending = false;
        } else if (t.elapsed + kTimeEpsilon < t.interval) {
            continue;
        } else {
            t.elapsed = t.interval > 0 ? t.elapsed - t.interval : 0;
        }
        // One run per tick; the leftover time stays in `elapsed` so the rate holds.
        if (t.elapsed < 0) t.elapsed = 0;
        bool last = t.repeat == 0;
        if (!last && t.repeat != kRepeatForever) --t.repeat;
        if (last) {
            t.dead = true;
            m_needsCompact = true;
        }
        t.fn(dt);
    }
    m_ticking = false;
    m_frameTimers = m_frameUpdates = 0;
    compact();
}

void Scheduler::compact() {
    if (!m_needsCompact) return;
    m_needsCompact = false;
    std::erase_if(m_updates, [](auto& u) { return u.dead; });
    // Timers die after the loop; moving them out first keeps the list consistent if a destructor
    // of a captured object comes back here. The list of the doomed borrows a kept buffer, so a
    // timer's end allocates nothing; a nested compaction finds the buffer taken and makes its own.
    std::vector<std::unique_ptr<Timer>> doomed;
    doomed.swap(m_doomedBuffer);
    for (auto& t : m_timers)
        if (t->dead) doomed.push_back(std::move(t));
    std::erase_if(m_timers, [](auto& t) { return !t; });
    doomed.clear();
    if (doomed.capacity() > m_doomedBuffer.capacity()) doomed.swap(m_doomedBuffer);
}

void Scheduler::clear() {
    auto timers = std::move(m_timers);
    m_timers.clear();
    m_updates.clear();
    m_frameTimers = m_frameUpdates = 0;
    m_needsCompact = false;
}

} // namespace eng
