/*
 * Runs the hint sprites of a level entirely through engine actions. init() creates them all once
 * and parks them far away; a show method places its sprite and starts a repeating motion, and a
 * hide method stops the actions and parks it again. Numbered arrows are reached through arrow(),
 * whose null result turns an index out of range into a call without effect. Arrow shows clear the
 * sprite's earlier actions themselves, while circle and hand shows rely on a hide call before
 * them.
 */
#include "game/overlays/hint.h"

namespace tunaloo {

namespace {
// One bob goes up 20 units in 1 s and back down in 1 s, so a cycle lasts 2 s and ends where it
// began.
constexpr eng::Vec2 kBob{0, 20};
constexpr float kBobTime = 1.0f;
} // namespace

bool Hint::init() {
    // The hint's own factors stay 1: callers pass points already in their layer's units.
    sx = sy = s = 1;
    TouchOn();
    for (auto*& arrow : m_arrows) {
        auto sprite = eng::Sprite::create("hint-arrow.png");
        sprite->setScale(0.5f);
        sprite->setAnchorPoint({0.5f, 0}); // the tip sits on the hint point
        sprite->setPosition(kArrowStartPark);
        arrow = addChild(std::move(sprite));
    }
    auto circle = eng::Sprite::create("RoundHint.png");
    circle->setScale(0.4f * s);
    circle->setPosition(kSpritePark);
    m_circle = addChild(std::move(circle));
    auto hand = eng::Sprite::create("HandHint.png");
    hand->setScale(sx, sy);
    hand->setPosition(kSpritePark);
    m_hand = addChild(std::move(hand));
    return true;
}

eng::Sprite* Hint::arrow(int index) const {
    // Index 0 passes as well as 1 to 30: the array has 31 entries, and the upper bound is
    // inclusive for that reason.
    return index >= 0 && index <= m_multiArrowCount ? m_arrows[index] : nullptr;
}

void Hint::park(eng::Sprite* sprite, eng::Vec2 where) {
    // The actions must stop first: a running repeat places or moves the sprite, and would bring it
    // back from its parking place.
    sprite->stopAllActions();
    sprite->setPosition(where);
}

// ---- arrows --------------------------------------------------------------------------------------------

void Hint::bob(eng::Sprite* arrow, eng::Vec2 pos) {
    arrow->stopAllActions();
    // Each round begins by placing the arrow at `pos` again, so small errors of the relative moves
    // cannot add up.
    arrow->runAction(eng::repeatForever(
        eng::seq(eng::place(pos), eng::moveBy(kBobTime, kBob), eng::moveBy(kBobTime, -kBob))));
}

void Hint::ShowArrowHint(float, eng::Vec2 pos) {
    bob(m_arrows[0], pos);
}

void Hint::HideArrowHint() {
    park(m_arrows[0], kArrowPark);
}

void Hint::ShowMultiArrowHint(int index, eng::Vec2 pos) {
    if (eng::Sprite* a = arrow(index)) bob(a, pos);
}

void Hint::ShowMultiArrowHint(float delay, int index, eng::Vec2 pos) {
    eng::Sprite* a = arrow(index);
    if (!a) return;
    a->stopAllActions();
    // The placing comes after the delay, so until then the arrow stays where it was: a parked one
    // remains out of sight, a shown one stands still at its old point.
    a->runAction(eng::seq(
        eng::delay(delay),
        eng::repeat(eng::seq(eng::place(pos), eng::moveBy(kBobTime, kBob), eng::moveBy(kBobTime, -kBob)),
                    kHintRepeats)));
}

void Hint::HideMultiArrowHint(int index) {
    if (eng::Sprite* a = arrow(index)) park(a, kArrowPark);
}

void Hint::HideAllMultiArrowHint() {
    // Starts at 1 so that the main arrow, index 0, keeps showing.
    for (int i = 1; i <= m_multiArrowCount; ++i)
        HideMultiArrowHint(i);
}

// ---- circle -------------------------------------------------------------------------------------------

void Hint::ShowRoundHint(float delay, eng::Vec2 pos) {
    // One pulse grows from 0.4 to 0.5 and shrinks back, 0.6 s in all; it ends at the scale init()
    // gave the circle.
    m_circle->runAction(eng::seq(
        eng::delay(delay), eng::place(pos),
        eng::repeat(eng::seq(eng::scaleTo(0.3f, 0.5f * s), eng::scaleTo(0.3f, 0.4f * s)), kHintRepeats)));
}

void Hint::HideRoundHint() {
    park(m_circle, kSpritePark);
}

// ---- hand ---------------------------------------------------------------------------------------------

void Hint::pressHint(float delay, eng::Vec2 pos) {
    m_hand->runAction(
        eng::seq(eng::delay(delay), eng::place(pos),
                 eng::repeat(eng::seq(eng::scaleTo(0.5f, 0.9f * sx, 0.9f * sy), eng::scaleTo(0.5f, sx, sy)),
                             kHintRepeats)));
}

void Hint::OneWayHint(float delay, eng::Vec2 from, eng::Vec2 to) {
    // Press, drag to the target, let go, and start again from the beginning.
    m_hand->runAction(eng::seq(eng::delay(delay), eng::place(from), eng::scaleTo(0.3f, 0.7f),
                               eng::repeat(eng::seq(eng::moveTo(2.0f, to), eng::scaleTo(0.3f, 0.8f),
                                                    eng::moveTo(0.0f, from), eng::scaleTo(0.3f, 0.7f)),
                                           kHintRepeats)));
}

void Hint::TwoWayHint(float delay, eng::Vec2 a, eng::Vec2 b) {
    // The hand travels both ways at the same pace, 4 s a round, with no press or release in
    // between.
    m_hand->runAction(
        eng::seq(eng::delay(delay), eng::place(a),
                 eng::repeat(eng::seq(eng::moveTo(2.0f, b), eng::moveTo(2.0f, a)), kHintRepeats)));
}

void Hint::HideHandHint() {
    park(m_hand, kSpritePark);
}

} // namespace tunaloo
