#pragma once
// Actions: small objects that change a node over time. An interval action has a duration and an
// update(t) on normalised time t in [0, 1]; instant actions run at once. Sequence, Spawn, Repeat
// and RepeatForever compose them. Build them with the functions at the end of this file:
//
//     node->runAction(seq(delay(0.5f), scaleTo(0.2f, 0.8f), scaleTo(0.1f, 1.0f)));

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Node;
class Action;
using ActionPtr = std::unique_ptr<Action>;

class Action {
public:
    virtual ~Action() = default;

    virtual void startWithTarget(Node* target);
    virtual void stop() {}
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Applies the state at normalised time t.
    virtual void update(float t) = 0;
    virtual bool isDone() const = 0;
    virtual float duration() const { return 0; }
    // Never ends by itself (a RepeatForever, or a composite holding one).
    virtual bool isForever() const { return false; }

    Node* target() const { return m_target; }
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }

    // True once the running action this one belongs to was stopped (a callback inside a sequence
    // may stop its own sequence; the rest of the sequence must then not run).
    bool cancelled() const { return m_root->m_cancelFlag; }
    void cancel() { m_cancelFlag = true; }

protected:
    // Children of a composite share the composite's root.
    void adopt(Action& child) const { child.m_root = m_root; }

    Node* m_target = nullptr;
    int m_tag = -1;

private:
    Action* m_root = this;
    bool m_cancelFlag = false;
};

// An action with a duration, stepped by elapsed time.
class IntervalAction : public Action {
public:
    explicit IntervalAction(float duration) : m_duration(duration < 0 ? 0 : duration) {}
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float duration() const override { return m_duration; }
    float elapsed() const { return static_cast<float>(m_elapsed); }

protected:
    float m_duration;
    // Summed in double: a float sum of 1/60 s frames drifts by a frame within a few minutes.
    double m_elapsed = 0;
};

// An action that happens at once: it runs on its first step.
class InstantAction : public Action {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }

protected:
    bool m_done = false;
};

// ---- composition --------------------------------------------------------------------------------

// Runs its actions one after another. An endless action ends the list: it starts when the timed
// ones before it have finished and then runs for good (later actions never run).
class Sequence : public IntervalAction {
public:
    explicit Sequence(std::vector<ActionPtr> actions);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    bool isDone() const override { return !m_forever && IntervalAction::isDone(); }
    bool isForever() const override { return m_forever != nullptr; }

private:
    std::vector<ActionPtr> m_actions; // the timed actions
    ActionPtr m_forever;              // the endless one after them, if any
    std::vector<float> m_starts;      // start time of each action within the sequence
    size_t m_current = 0;             // first action not yet finished
    bool m_currentStarted = false;
    bool m_foreverStarted = false;
};

// Runs its actions side by side; endless ones keep it running for good.
class Spawn : public IntervalAction {
public:
    explicit Spawn(std::vector<ActionPtr> actions);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    bool isDone() const override { return m_forever.empty() && IntervalAction::isDone(); }
    bool isForever() const override { return !m_forever.empty(); }

private:
    std::vector<ActionPtr> m_actions; // the timed actions
    std::vector<ActionPtr> m_forever; // the endless ones
    std::vector<bool> m_finished;
};

// Runs the inner action n times; the leftover time of each round goes into the next.
class Repeat : public IntervalAction {
public:
    Repeat(ActionPtr inner, unsigned times);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;

private:
    // Runs up to `rounds` rounds (fractional: the current round's progress); `slack` is the
    // tolerance in rounds for counting a round as finished.
    void advance(double rounds, double slack);

    ActionPtr m_inner;
    unsigned m_times;
    unsigned m_round = 0;
};

class RepeatForever : public Action {
public:
    explicit RepeatForever(ActionPtr inner);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float) override {}
    bool isDone() const override { return false; }
    bool isForever() const override { return true; }
    void stop() override;

private:
    ActionPtr m_inner;
    double m_elapsed = 0; // within the current round
};

// ---- easing ----------------------------------------------------------------------------------------

namespace ease {
constexpr float kBackOvershoot = 1.70158f;
inline float backIn(float t) { return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot); }
inline float backOut(float t) {
    t -= 1;
    return t * t * ((kBackOvershoot + 1) * t + kBackOvershoot) + 1;
}
} // namespace ease

class EaseAction : public IntervalAction {
public:
    EaseAction(ActionPtr inner, float (*curve)(float));
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    ActionPtr m_inner;
    float (*m_curve)(float);
};

// ---- factories ------------------------------------------------------------------------------------

// Moves
ActionPtr moveTo(float d, Vec2 to);
ActionPtr moveBy(float d, Vec2 by);
ActionPtr jumpTo(float d, Vec2 to, float height, int jumps);
ActionPtr jumpBy(float d, Vec2 by, float height, int jumps);
// Scale (uniform or per axis)
ActionPtr scaleTo(float d, float s);
ActionPtr scaleTo(float d, float sx, float sy);
ActionPtr scaleBy(float d, float s);
ActionPtr scaleBy(float d, float sx, float sy);
// Rotation in degrees, clockwise
ActionPtr rotateTo(float d, float degrees);
ActionPtr rotateBy(float d, float degrees);
// Opacity and tint
ActionPtr fadeIn(float d);
ActionPtr fadeOut(float d);
ActionPtr fadeTo(float d, uint8_t opacity);
ActionPtr tintTo(float d, Color3B color);
ActionPtr blink(float d, int blinks);
// Instant
ActionPtr show();
ActionPtr hide();
ActionPtr place(Vec2 p);
ActionPtr removeSelf();
ActionPtr callFunc(std::function<void()> fn);
ActionPtr delay(float d);
// Frame animation: image names, seconds per frame, loops (0 ends at once on its last frame, -1 forever).
ActionPtr animate(std::vector<std::string> frames, float delayPerUnit, int loops = 1);
// Progress bars
ActionPtr progressTo(float d, float percent);
ActionPtr progressFromTo(float d, float from, float to);
// Composition
ActionPtr sequence(std::vector<ActionPtr> actions);
ActionPtr spawn(std::vector<ActionPtr> actions);
ActionPtr repeat(ActionPtr inner, unsigned times);
ActionPtr repeatForever(ActionPtr inner);
ActionPtr easeBackIn(ActionPtr inner);
ActionPtr easeBackOut(ActionPtr inner);

template <class... A> ActionPtr seq(A&&... actions) {
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(A));
    (v.push_back(std::forward<A>(actions)), ...);
    return sequence(std::move(v));
}
template <class... A> ActionPtr together(A&&... actions) {
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(A));
    (v.push_back(std::forward<A>(actions)), ...);
    return spawn(std::move(v));
}

// ---- the manager ---------------------------------------------------------------------------------

// Runs every action of every node that is in the running scene. Actions added during an update start
// on the next frame; actions stopped during an update are freed after it.
class ActionManager {
public:
    Action* add(Node* target, ActionPtr action);
    void removeAll(Node* target);
    void remove(Action* action);
    void removeByTag(Node* target, int tag);
    int count(const Node* target) const;
    size_t size() const;

    void update(float dt);
    void beginFrame() { m_frameCount = m_entries.size(); }
    void clear();

private:
    struct Entry {
        Node* target;
        ActionPtr action;
        bool dead = false;
    };
    void kill(Entry& e);
    void compact();

    std::vector<Entry> m_entries;
    std::vector<ActionPtr> m_doomed;
    size_t m_frameCount = 0;
    bool m_updating = false;
    bool m_needsCompact = false;
};

} // namespace eng
