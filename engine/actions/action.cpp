/*
 * Changes a node's position, scale, colour and other properties over time, through small actions
 * that can be nested. startWithTarget() resets an action and records the node's present state,
 * step() adds frame time and turns it into a fraction, and update() applies that fraction to the
 * node. Containers drive their timed inner actions through update() with fractions they work out
 * themselves, and hand raw time to endless ones through step(). An inner action is stopped when it
 * finishes, not just when it is interrupted, so stop() is where end-of-run clean-up belongs. The
 * concrete classes are private to this code and are reached through the factory functions at the
 * end.
 */
#include "engine/actions/action.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/node.h"
#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"

namespace eng {

namespace {
// Frame times are summed in floating point; a hair's breadth short of the end counts as the end.
constexpr float kTimeEpsilon = 1e-5f;

// t is not clamped, so a fraction outside 0 to 1 carries the result past a or b.
float lerp(float a, float b, float t) { return a + (b - a) * t; }
} // namespace

// ---- base classes ------------------------------------------------------------------------------------

void Action::startWithTarget(Node* target) { m_target = target; }

// Clearing the time makes an action reusable; the repeat actions depend on that when they start
// the same inner action again.
void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
}

void IntervalAction::step(float dt) {
    m_elapsed += dt;
    // A duration of zero or less gives 1 at once and avoids the division. At the end the fraction
    // is pinned to exactly 1, so a step that reaches 1.01 s of a 1 s action still lands on the end
    // value.
    float t = m_duration <= 0 || isDone() ? 1.0f : static_cast<float>(m_elapsed / m_duration);
    update(t);
}

bool IntervalAction::isDone() const { return m_elapsed + kTimeEpsilon >= m_duration; }

void InstantAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

// The frame time is ignored: the whole effect happens in one update, and the action is done after
// it.
void InstantAction::step(float) {
    update(1.0f);
    m_done = true;
}

// ---- composition ---------------------------------------------------------------------------------------

namespace {
float totalDuration(const std::vector<ActionPtr>& v) {
    float d = 0;
    for (auto& a : v) d += a->duration();
    return d;
}
float longestDuration(const std::vector<ActionPtr>& v) {
    float d = 0;
    for (auto& a : v) d = std::max(d, a->duration());
    return d;
}
} // namespace

namespace {
// Splits off the first endless action; anything after it could never run.
ActionPtr takeForever(std::vector<ActionPtr>& v) {
    // Null entries go first, so the containers can dereference what is left without checking.
    std::erase(v, nullptr);
    auto it = std::find_if(v.begin(), v.end(), [](auto& a) { return a->isForever(); });
    if (it == v.end()) return nullptr;
    ActionPtr forever = std::move(*it);
    // Erasing from the found slot onwards also drops the slot itself, which the move has emptied.
    v.erase(it, v.end());
    return forever;
}
std::vector<ActionPtr> takeAllForever(std::vector<ActionPtr>& v) {
    std::erase(v, nullptr);
    std::vector<ActionPtr> out;
    for (auto& a : v)
        if (a->isForever()) out.push_back(std::move(a));
    // The moves above left null pointers behind; this sweeps them out and keeps the timed actions
    // in order.
    std::erase(v, nullptr);
    return out;
}
} // namespace

// The duration can be known only after the endless action has been split off, so the base starts
// with 0 and the body fills it in. m_starts holds the time at which each action begins: lengths 1,
// 0 and 2 give starts 0, 1 and 1 and a total of 3.
Sequence::Sequence(std::vector<ActionPtr> actions) : IntervalAction(0), m_actions(std::move(actions)) {
    m_forever = takeForever(m_actions);
    m_duration = totalDuration(m_actions);
    m_starts.reserve(m_actions.size()); // one allocation, not one per doubling
    float t = 0;
    for (auto& a : m_actions) {
        m_starts.push_back(t);
        t += a->duration();
    }
}

// No inner action is started here. update() starts each one when its turn comes, so a move, for
// instance, records the position its predecessor left behind.
void Sequence::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_current = 0;
    m_currentStarted = false;
    m_foreverStarted = false;
}

void Sequence::step(float dt) {
    if (!m_forever) {
        IntervalAction::step(dt);
        return;
    }
    // Once the endless action has taken over, the timed part is finished and gets no more time.
    if (m_foreverStarted) {
        m_forever->step(dt);
        return;
    }
    // The timed part first; the endless action then starts with the time left over.
    double before = m_elapsed;
    // This adds dt to m_elapsed, which is why the old value was saved first; the leftover is
    // worked out from it.
    IntervalAction::step(dt);
    // The base test is named explicitly because the question here is whether the timed part has
    // ended, not the sequence as a whole.
    if (cancelled() || !IntervalAction::isDone()) return;
    adopt(*m_forever);
    m_forever->startWithTarget(m_target);
    m_foreverStarted = true;
    // With a timed part of 1 s, 0.99 s elapsed and a step of 0.03 s, the endless action gets 0.02
    // s. The clamp covers a timed part that ended slightly early within the epsilon.
    float leftover = static_cast<float>(std::max(0.0, before + dt - m_duration));
    m_forever->step(leftover);
}

// One call may finish several actions, so a long frame skips none. With lengths 1 and 2 and t =
// 0.5, now is 1.5: the first action gets its final update and is stopped, then the second starts
// and is updated to 0.25. Actions without length run as soon as they are reached.
void Sequence::update(float t) {
    float now = t * m_duration;
    while (m_current < m_actions.size()) {
        Action& a = *m_actions[m_current];
        if (!m_currentStarted) {
            adopt(a);
            a.startWithTarget(m_target);
            m_currentStarted = true;
        }
        float d = a.duration();
        float local = d > 0 ? (now - m_starts[m_current]) / d : 1.0f;
        // At t = 1 the remaining actions are completed whatever rounding says about their own
        // fractions.
        if (t >= 1.0f || local + kTimeEpsilon >= 1.0f) {
            a.update(1.0f);
            a.stop();
            // The inner update may have cancelled this sequence; nothing further may be started
            // then.
            if (cancelled()) return;
            ++m_current;
            m_currentStarted = false;
            continue;
        }
        // The previous action may have ended a hair early, which puts now just before this one's
        // start; the clamp stops the fraction from going negative.
        a.update(std::max(0.0f, local));
        return;
    }
}

// Only the action in progress is stopped. Finished ones were stopped in update(), and those still
// waiting have recorded no state to restore.
void Sequence::stop() {
    if (m_foreverStarted) m_forever->stop();
    else if (m_current < m_actions.size() && m_currentStarted) m_actions[m_current]->stop();
}

// Endless actions are kept apart because they have no part in the length; the longest timed action
// sets it.
Spawn::Spawn(std::vector<ActionPtr> actions) : IntervalAction(0), m_actions(std::move(actions)) {
    m_forever = takeAllForever(m_actions);
    m_duration = longestDuration(m_actions);
}

// Inner actions start together, before any of them is updated, so they record the same initial
// state of the node.
void Spawn::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_finished.assign(m_actions.size(), false);
    for (auto& a : m_actions) {
        adopt(*a);
        a->startWithTarget(target);
    }
    for (auto& a : m_forever) {
        adopt(*a);
        a->startWithTarget(target);
    }
}

void Spawn::step(float dt) {
    if (!m_actions.empty() && !IntervalAction::isDone()) IntervalAction::step(dt);
    for (auto& a : m_forever) {
        // Asked before each endless action, because the timed part or an earlier endless one may
        // have cancelled the whole.
        if (cancelled()) return;
        a->step(dt);
    }
}

// Shorter actions end early and then rest. With lengths 1 and 3 and t = 0.5, now is 1.5: the first
// is held to 1, stopped and marked finished, while the second gets 0.5.
void Spawn::update(float t) {
    float now = t * m_duration;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        // Without this mark a finished action would be applied again on later frames, and an
        // instant one would run its function again.
        if (m_finished[i]) continue;
        Action& a = *m_actions[i];
        float d = a.duration();
        float local = d > 0 ? std::min(1.0f, now / d) : 1.0f;
        if (t >= 1.0f || local + kTimeEpsilon >= 1.0f) local = 1.0f;
        a.update(local);
        if (local >= 1.0f) {
            a.stop();
            m_finished[i] = true;
        }
        if (cancelled()) return;
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (!m_finished[i]) m_actions[i]->stop();
    for (auto& a : m_forever) a->stop();
}

// The base is initialised before the members, so inner is still there to be asked for its length
// when the duration is computed; the move comes after.
Repeat::Repeat(ActionPtr inner, unsigned times)
    : IntervalAction(inner ? inner->duration() * times : 0), m_inner(std::move(inner)), m_times(times) {}

void Repeat::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_round = 0;
    // With no inner action or zero rounds nothing is started, and advance() and stop() leave the
    // inner action alone as well.
    if (m_inner && m_times > 0) {
        adopt(*m_inner);
        m_inner->startWithTarget(target);
    }
}

void Repeat::step(float dt) {
    m_elapsed += dt;
    double d = m_inner ? m_inner->duration() : 0;
    // Rounds from the summed time itself: going through a float fraction of the whole would lose
    // the round boundaries of a long repeat.
    if (d <= 0 || isDone()) advance(m_times, 0);
    else advance(m_elapsed / d, kTimeEpsilon / d);
}

void Repeat::update(float t) {
    advance(t >= 1.0f ? static_cast<double>(m_times) : static_cast<double>(t) * m_times, kTimeEpsilon);
}

// rounds counts from the start of the repeat, not from the last call. For 2.4 with none finished
// yet, two rounds are completed and the third is updated to 0.4. slack lets a round end slightly
// early.
void Repeat::advance(double rounds, double slack) {
    if (!m_inner || m_times == 0) return;
    // The fraction past a whole round is carried into the next one.
    while (m_round < m_times && rounds + slack >= static_cast<double>(m_round + 1)) {
        m_inner->update(1.0f);
        m_inner->stop();
        if (cancelled()) return;
        // The inner action is restarted only when another round follows; after the last one it
        // stays stopped at its end value.
        if (++m_round < m_times) m_inner->startWithTarget(m_target);
    }
    // A round ended early through slack leaves rounds just below m_round, hence the clamp at 0.
    if (m_round < m_times) m_inner->update(static_cast<float>(std::max(0.0, rounds - static_cast<double>(m_round))));
}

// After the last round the inner action has already been stopped by advance().
void Repeat::stop() {
    if (m_inner && m_round < m_times) m_inner->stop();
}

RepeatForever::RepeatForever(ActionPtr inner) : m_inner(std::move(inner)) {}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
    if (m_inner) {
        adopt(*m_inner);
        m_inner->startWithTarget(target);
    }
}

void RepeatForever::step(float dt) {
    if (!m_inner) return;
    double d = m_inner->duration();
    // With a length of zero the loop below would never end, since subtracting d changes nothing.
    // Here the inner action is restarted at most once per step.
    if (d <= 0) {
        // Nothing to time: let the inner action run itself and restart it when it ends.
        m_inner->step(dt);
        if (!cancelled() && m_inner->isDone()) {
            m_inner->stop();
            m_inner->startWithTarget(m_target);
        }
        return;
    }
    m_elapsed += dt;
    while (m_elapsed + kTimeEpsilon >= d) {
        m_inner->update(1.0f);
        m_inner->stop();
        if (cancelled()) return;
        // The time past the end goes into the next round: with d = 0.5, a first step of 1.2 s
        // completes two rounds and leaves 0.2 s, a fraction of 0.4. The clamp absorbs a round
        // ended within the epsilon.
        m_elapsed = std::max(0.0, m_elapsed - d);
        m_inner->startWithTarget(m_target);
    }
    m_inner->update(static_cast<float>(m_elapsed / d));
}

void RepeatForever::stop() {
    if (m_inner) m_inner->stop();
}

// Takes over the inner action's length and bends only the fraction passed on. The curve is called
// without a check, so it must not be null.
EaseAction::EaseAction(ActionPtr inner, float (*curve)(float))
    : IntervalAction(inner ? inner->duration() : 0), m_inner(std::move(inner)), m_curve(curve) {}

void EaseAction::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (m_inner) {
        adopt(*m_inner);
        m_inner->startWithTarget(target);
    }
}

void EaseAction::update(float t) {
    // The end bypasses the curve, so its rounding cannot keep the inner action from reaching its
    // exact end value.
    if (m_inner) m_inner->update(t >= 1.0f ? 1.0f : m_curve(t));
}

void EaseAction::stop() {
    if (m_inner) m_inner->stop();
}

// ---- concrete actions ------------------------------------------------------------------------------------

namespace {

// Relative moves follow the node when something else moves it meanwhile.
class MoveBy : public IntervalAction {
public:
    MoveBy(float d, Vec2 by, float height = 0, int jumps = 0)
        : IntervalAction(d), m_delta(by), m_height(height), m_jumps(jumps) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        m_start = m_previous = t->position();
    }
    void update(float t) override {
        Vec2 now = m_target->position();
        // Whatever moved the node since the last update is added to the start. If something else
        // shifted it by 5 to the right, the rest of the path shifts by 5 too, and two relative
        // moves running together add up.
        m_start += now - m_previous;
        Vec2 p = m_start + offset(t);
        m_target->setPosition(p);
        m_previous = p;
    }

protected:
    // The straight path plus the hops. 4 * f * (1 - f) is 0 at both ends of a hop and 1 in the
    // middle: with two jumps, t = 0.25 gives f = 0.5 and the full height, and t = 1 gives f = 0,
    // back on the straight path.
    Vec2 offset(float t) const {
        Vec2 o = m_delta * t;
        if (m_jumps > 0) {
            float f = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
            o.y += m_height * 4 * f * (1 - f);
        }
        return o;
    }
    Vec2 m_delta, m_start, m_previous;
    float m_height;
    int m_jumps;
};

// Absolute moves go from where the node was at the start to the end point.
class MoveTo : public MoveBy {
public:
    MoveTo(float d, Vec2 to, float height = 0, int jumps = 0) : MoveBy(d, {}, height, jumps), m_end(to) {}
    void startWithTarget(Node* t) override {
        MoveBy::startWithTarget(t);
        // Depends on m_start, which the base call has just recorded.
        m_delta = m_end - m_start;
    }
    // Unlike MoveBy, this does not read the current position, so movement from elsewhere is
    // overwritten.
    void update(float t) override { m_target->setPosition(m_start + offset(t)); }

private:
    Vec2 m_end;
};

class ScaleTo : public IntervalAction {
public:
    ScaleTo(float d, float sx, float sy, bool relative) : IntervalAction(d), m_arg(sx, sy), m_relative(relative) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        m_from = {t->scaleX(), t->scaleY()};
        // m_arg stays untouched so that a relative scale is worked out afresh at each start: a
        // factor of 1.5 takes a scale of 2 to 3, and on a repeat to 4.5.
        m_to = m_relative ? Vec2{m_from.x * m_arg.x, m_from.y * m_arg.y} : m_arg;
    }
    void update(float t) override { m_target->setScale(lerp(m_from.x, m_to.x, t), lerp(m_from.y, m_to.y, t)); }

private:
    Vec2 m_arg, m_from, m_to;
    bool m_relative;
};

class RotateTo : public IntervalAction {
public:
    RotateTo(float d, float angle) : IntervalAction(d), m_end(angle) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        // Reduce the start modulo 360 (keeping its sign), then take the short way once.
        m_start = std::fmod(t->rotation(), 360.0f);
        // From 350 to 10 the difference is -340, which becomes 20: the node turns forward and
        // finishes at 370, not at 10.
        m_diff = m_end - m_start;
        if (m_diff > 180) m_diff -= 360;
        if (m_diff < -180) m_diff += 360;
    }
    void update(float t) override { m_target->setRotation(m_start + m_diff * t); }

private:
    float m_end, m_start = 0, m_diff = 0;
};

// The angle is not reduced, so 720 makes two full turns.
class RotateBy : public IntervalAction {
public:
    RotateBy(float d, float angle) : IntervalAction(d), m_angle(angle) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        m_start = t->rotation();
    }
    void update(float t) override { m_target->setRotation(m_start + m_angle * t); }

private:
    float m_angle, m_start = 0;
};

class FadeTo : public IntervalAction {
public:
    FadeTo(float d, uint8_t to) : IntervalAction(d), m_to(to) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        m_from = t->opacity();
    }
    void update(float t) override {
        // Rounds to the nearest value instead of cutting off: halfway from 255 to 0 is 127.5,
        // which becomes 128.
        m_target->setOpacity(static_cast<uint8_t>(std::lround(lerp(m_from, m_to, t))));
    }

private:
    float m_to, m_from = 255;
};

// The three channels are blended separately from the colour recorded at the start, each rounded to
// the nearest value.
class TintTo : public IntervalAction {
public:
    TintTo(float d, Color3B to) : IntervalAction(d), m_to(to) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        m_from = t->color();
    }
    void update(float t) override {
        auto c = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(lerp(a, b, t))); };
        m_target->setColor({c(m_from.r, m_to.r), c(m_from.g, m_to.g), c(m_from.b, m_to.b)});
    }

private:
    Color3B m_to, m_from;
};

class Blink : public IntervalAction {
public:
    // At least one blink, so the division in update() cannot be by zero.
    Blink(float d, int blinks) : IntervalAction(d), m_blinks(std::max(1, blinks)) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        m_original = t->isVisible();
    }
    void update(float t) override {
        float slice = 1.0f / static_cast<float>(m_blinks);
        // Each blink is hidden in its first half and visible in its second. With two blinks, t =
        // 0.1 is hidden and t = 0.3 visible. At t = 1 the remainder is 0, which hides the node, so
        // stop() has to put the original visibility back.
        m_target->setVisible(std::fmod(t, slice) > slice / 2);
    }
    void stop() override {
        if (m_target) m_target->setVisible(m_original);
    }

private:
    int m_blinks;
    bool m_original = true;
};

// Has a length but no effect; in a sequence it holds back the actions after it.
class Delay : public IntervalAction {
public:
    using IntervalAction::IntervalAction;
    void update(float) override {}
};

class Instant : public InstantAction {
public:
    explicit Instant(std::function<void(Node&)> fn) : m_fn(std::move(fn)) {}
    void update(float) override {
        if (m_fn && m_target) m_fn(*m_target);
    }

private:
    std::function<void(Node&)> m_fn;
};

class Animate : public IntervalAction {
public:
    // The base reads the number of frames before the member initialiser moves the list away. Zero
    // or negative loops give a length of 0.
    Animate(std::vector<std::string> frames, float perFrame, int loops)
        : IntervalAction(loops > 0 ? perFrame * static_cast<float>(frames.size()) * static_cast<float>(loops) : 0),
          m_frames(std::move(frames)), m_loops(std::max(0, loops)) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        // Looked up once per start rather than on every frame.
        m_sprite = dynamic_cast<Sprite*>(t);
        m_shown = -1;
    }
    void update(float t) override {
        Sprite* sprite = m_sprite;
        if (!sprite || m_frames.empty()) return;
        int n = static_cast<int>(m_frames.size());
        // The last frame is the default, so t = 1 stays on it instead of wrapping round to the
        // first.
        int frame = n - 1;
        // With 4 frames and 2 loops, t = 0.6 gives 4.8, cut to 4, and 4 % 4 is frame 0 of the
        // second loop.
        if (t < 1.0f && m_loops > 0) frame = static_cast<int>(t * static_cast<float>(n * m_loops)) % n;
        // The texture is set only on a change; the -1 from the start lets the first frame through.
        if (frame != m_shown) {
            sprite->setTexture(m_frames[static_cast<size_t>(frame)]);
            m_shown = frame;
        }
    }

private:
    std::vector<std::string> m_frames;
    int m_loops;
    int m_shown = -1;
    Sprite* m_sprite = nullptr; // the target, when it is a sprite
};

class ProgressFromTo : public IntervalAction {
public:
    ProgressFromTo(float d, float from, float to, bool fromCurrent)
        : IntervalAction(d), m_from(from), m_to(to), m_fromCurrent(fromCurrent) {}
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        m_bar = dynamic_cast<ProgressBar*>(t);
        // Read again at each start, so a repeated run begins from the value the bar has by then.
        if (m_bar && m_fromCurrent) m_from = m_bar->percentage();
    }
    void update(float t) override {
        if (m_bar) m_bar->setPercentage(lerp(m_from, m_to, t));
    }

private:
    float m_from, m_to;
    bool m_fromCurrent;
    ProgressBar* m_bar = nullptr; // the target, when it is a progress bar
};

} // namespace

// ---- factories ------------------------------------------------------------------------------------------

ActionPtr moveTo(float d, Vec2 to) { return std::make_unique<MoveTo>(d, to); }
ActionPtr moveBy(float d, Vec2 by) { return std::make_unique<MoveBy>(d, by); }
ActionPtr jumpTo(float d, Vec2 to, float height, int jumps) { return std::make_unique<MoveTo>(d, to, height, jumps); }
ActionPtr jumpBy(float d, Vec2 by, float height, int jumps) { return std::make_unique<MoveBy>(d, by, height, jumps); }
ActionPtr scaleTo(float d, float s) { return std::make_unique<ScaleTo>(d, s, s, false); }
ActionPtr scaleTo(float d, float sx, float sy) { return std::make_unique<ScaleTo>(d, sx, sy, false); }
ActionPtr scaleBy(float d, float s) { return std::make_unique<ScaleTo>(d, s, s, true); }
ActionPtr scaleBy(float d, float sx, float sy) { return std::make_unique<ScaleTo>(d, sx, sy, true); }
ActionPtr rotateTo(float d, float degrees) { return std::make_unique<RotateTo>(d, degrees); }
ActionPtr rotateBy(float d, float degrees) { return std::make_unique<RotateBy>(d, degrees); }
ActionPtr fadeIn(float d) { return std::make_unique<FadeTo>(d, 255); }
ActionPtr fadeOut(float d) { return std::make_unique<FadeTo>(d, 0); }
ActionPtr fadeTo(float d, uint8_t opacity) { return std::make_unique<FadeTo>(d, opacity); }
ActionPtr tintTo(float d, Color3B color) { return std::make_unique<TintTo>(d, color); }
ActionPtr blink(float d, int blinks) { return std::make_unique<Blink>(d, blinks); }
ActionPtr show() { return std::make_unique<Instant>([](Node& n) { n.setVisible(true); }); }
ActionPtr hide() { return std::make_unique<Instant>([](Node& n) { n.setVisible(false); }); }
ActionPtr place(Vec2 p) { return std::make_unique<Instant>([p](Node& n) { n.setPosition(p); }); }
ActionPtr removeSelf() { return std::make_unique<Instant>([](Node& n) { n.removeFromParent(); }); }
// The wrapping lambda is itself never empty, so the check in Instant would not catch an empty fn;
// it is tested inside.
ActionPtr callFunc(std::function<void()> fn) {
    return std::make_unique<Instant>([fn = std::move(fn)](Node&) {
        if (fn) fn();
    });
}
ActionPtr delay(float d) { return std::make_unique<Delay>(d); }
ActionPtr animate(std::vector<std::string> frames, float delayPerUnit, int loops) {
    // A negative count means endless: one pass through the frames, restarted by RepeatForever.
    if (loops < 0) return repeatForever(std::make_unique<Animate>(std::move(frames), delayPerUnit, 1));
    return std::make_unique<Animate>(std::move(frames), delayPerUnit, loops);
}
// The 0 is a placeholder that the bar's current percentage replaces at the start.
ActionPtr progressTo(float d, float percent) { return std::make_unique<ProgressFromTo>(d, 0, percent, true); }
ActionPtr progressFromTo(float d, float from, float to) {
    return std::make_unique<ProgressFromTo>(d, from, to, false);
}
ActionPtr sequence(std::vector<ActionPtr> actions) { return std::make_unique<Sequence>(std::move(actions)); }
ActionPtr spawn(std::vector<ActionPtr> actions) { return std::make_unique<Spawn>(std::move(actions)); }
ActionPtr repeat(ActionPtr inner, unsigned times) { return std::make_unique<Repeat>(std::move(inner), times); }
ActionPtr repeatForever(ActionPtr inner) { return std::make_unique<RepeatForever>(std::move(inner)); }
ActionPtr easeBackIn(ActionPtr inner) { return std::make_unique<EaseAction>(std::move(inner), ease::backIn); }
ActionPtr easeBackOut(ActionPtr inner) { return std::make_unique<EaseAction>(std::move(inner), ease::backOut); }

} // namespace eng
