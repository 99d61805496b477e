#include <algorithm>

#include "engine/actions/action.h"
#include "engine/nodes/node.h"

namespace eng {

Action* ActionManager::add(Node* target, ActionPtr action) {
    if (!target || !action) return nullptr;
    Action* raw = action.get();
    raw->startWithTarget(target);
    m_entries.push_back({target, std::move(action)});
    return raw;
}

void ActionManager::kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    e.action->cancel();
    m_needsCompact = true;
}

void ActionManager::removeAll(Node* target) {
    for (auto& e : m_entries)
        if (e.target == target) kill(e);
    if (!m_updating) compact();
}

void ActionManager::remove(Action* action) {
    for (auto& e : m_entries)
        if (e.action.get() == action) kill(e);
    if (!m_updating) compact();
}

void ActionManager::removeByTag(Node* target, int tag) {
    for (auto& e : m_entries)
        if (e.target == target && !e.dead && e.action->tag() == tag) {
            kill(e);
            break;
        }
    if (!m_updating) compact();
}

int ActionManager::count(const Node* target) const {
    int n = 0;
    for (auto& e : m_entries)
        if (e.target == target && !e.dead) ++n;
    return n;
}

size_t ActionManager::size() const {
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(), [](auto& e) { return !e.dead; }));
}

void ActionManager::update(float dt) {
    m_updating = true;
    size_t n = std::min(m_frameCount, m_entries.size());
    for (size_t i = 0; i < n; ++i) {
        if (m_entries[i].dead || !m_entries[i].target->isRunning()) continue;
        Action* a = m_entries[i].action.get();
        a->step(dt);
        // The step may have added entries (moving the vector) or stopped this one.
        Entry& e = m_entries[i];
        if (!e.dead && a->isDone()) {
            a->stop();
            kill(m_entries[i]);
        }
    }
    m_updating = false;
    m_frameCount = 0;
    compact();
}

void ActionManager::compact() {
    if (!m_needsCompact) return;
    // Close the gaps in place; dead actions are freed after the list is consistent, from a borrowed
    // buffer (kept between frames, so no allocation), since freeing one may run code that comes back
    // here and would then find the member buffer empty.
    std::vector<ActionPtr> doomed = std::move(m_doomed);
    m_doomed.clear();
    size_t w = 0;
    for (size_t r = 0; r < m_entries.size(); ++r) {
        if (m_entries[r].dead) {
            doomed.push_back(std::move(m_entries[r].action));
            continue;
        }
        if (w != r) m_entries[w] = std::move(m_entries[r]);
        ++w;
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(w), m_entries.end());
    m_needsCompact = false;
    doomed.clear();
    if (m_doomed.capacity() < doomed.capacity()) m_doomed = std::move(doomed);
}

void ActionManager::clear() {
    std::vector<Entry> old;
    old.swap(m_entries);
    m_needsCompact = false;
    m_frameCount = 0;
}

} // namespace eng
