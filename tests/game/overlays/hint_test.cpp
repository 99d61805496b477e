// The hint overlay on a small level: arrows, circle and hand, shown, moved and parked.
#include "tests/game/overlays/overlay_fixture.h"

using namespace tunaloo;
using namespace tunaloo::testing;

namespace {

// Adds two helpers to the overlay fixture: the level's hint, and a sampler that runs the game
// while it records how far a node travels. The tests use that range to show both where a looping
// hint moves and that no earlier loop still pulls on the same sprite.
struct HintTest : OverlayTest {
    Hint* hint() const { return level->hint; }
    // Lowest and highest y of a sprite over some seconds, sampled every frame.
    std::pair<float, float> yRange(eng::Node* n, double seconds, float* xMin = nullptr,
                                   float* xMax = nullptr) {
        // The start values lie far outside the level, so the first sample replaces all four. A
        // duration under one frame runs no loop and hands these values back.
        float lo = 1e9f, hi = -1e9f, xl = 1e9f, xh = -1e9f;
        // The frame count is cut to a whole number at 60 frames a second, so 6.0 s gives 360
        // samples. A peak between two frames is missed, which is why callers compare with a
        // tolerance.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            game.frames(1);
            lo = std::min(lo, n->positionY());
            hi = std::max(hi, n->positionY());
            xl = std::min(xl, n->positionX());
            xh = std::max(xh, n->positionX());
        }
        if (xMin) *xMin = xl;
        if (xMax) *xMax = xh;
        return {lo, hi};
    }
};

TEST_F(HintTest, SetUpParksEverySpriteAndListensToNothing) {
    // Arrows 0 to 30 make 31 sprites; the circle and the hand bring the count to 33.
    EXPECT_EQ(hint()->childCount(), 33u);
    for (int i = 0; i <= 30; ++i) {
        eng::Sprite* a = hint()->arrow(i);
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->image(), "hint-arrow.png");
        EXPECT_EQ(a->position(), Hint::kArrowStartPark);
        EXPECT_EQ(a->scaleX(), 0.5f);
        EXPECT_EQ(a->anchorPoint(), (eng::Vec2{0.5f, 0}));
    }
    EXPECT_EQ(hint()->arrow(31), nullptr);
    EXPECT_EQ(hint()->arrow(-1), nullptr);
    EXPECT_EQ(hint()->circle()->scaleX(), 0.4f);
    EXPECT_EQ(hint()->circle()->position(), Hint::kSpritePark);
    EXPECT_EQ(hint()->hand()->position(), Hint::kSpritePark);
    // Adding another one adds no listener and enables input.
    size_t listeners = eng::director().events().listenerCount();
    // Input is switched off first, so finding it enabled below can only come from creating or
    // adding the second hint.
    GameLayer::TouchOff();
    level->addChild(Hint::create(), 40);
    EXPECT_EQ(eng::director().events().listenerCount(), listeners);
    EXPECT_TRUE(eng::director().events().isEnabled());
}

TEST_F(HintTest, ArrowShowsAtOnceWhateverTheDelay) {
    // Three seconds are passed, yet one frame later the arrow already stands at its place: this
    // call does not wait. The numbered arrows do honour their delay.
    hint()->ShowArrowHint(3.0f, {300, 200});
    game.frames(1);
    eng::Sprite* a = hint()->arrow(0);
    EXPECT_NEAR(a->positionX(), 300, 1e-3);
    EXPECT_NEAR(a->positionY(), 200, 0.5);
    // The bob rises 20 in one second and sinks again in the next, so y goes 200, 220, 200.
    game.advance(1.0);
    EXPECT_NEAR(a->positionY(), 220, 0.5);
    game.advance(1.0);
    EXPECT_NEAR(a->positionY(), 200, 0.5);
}

TEST_F(HintTest, ArrowShownTwiceBobsOnlyAtTheSecondPlace) {
    hint()->ShowArrowHint(0, {300, 200});
    // Half a second puts the arrow in the middle of its first bob when the second call arrives.
    game.advance(0.5);
    hint()->ShowArrowHint(0, {600, 400});
    float xl = 0, xh = 0;
    // Six seconds cover three full bobs of two seconds. A first sequence still running would pull
    // x back to 300 or y below 400.
    auto [lo, hi] = yRange(hint()->arrow(0), 6.0, &xl, &xh);
    EXPECT_NEAR(lo, 400, 0.5);
    EXPECT_NEAR(hi, 420, 0.5);
    EXPECT_EQ(xl, 600);
    EXPECT_EQ(xh, 600);
    EXPECT_EQ(hint()->arrow(0)->numberOfRunningActions(), 1);
}

TEST_F(HintTest, HideArrowParksItStill) {
    hint()->ShowArrowHint(0, {300, 200});
    game.advance(0.7);
    hint()->HideArrowHint();
    // Two seconds is one whole bob, long enough for a leftover action to carry the arrow off its
    // parking place.
    game.advance(2.0);
    EXPECT_EQ(hint()->arrow(0)->position(), Hint::kArrowPark);
    EXPECT_EQ(hint()->arrow(0)->numberOfRunningActions(), 0);
}

TEST_F(HintTest, HidingAllNumberedArrowsLeavesTheMainArrowRunning) {
    hint()->ShowArrowHint(0, {100, 100});
    for (int i = 1; i <= 30; ++i)
        hint()->ShowMultiArrowHint(i, {10.0f * i, 300});
    game.advance(0.5);
    hint()->HideAllMultiArrowHint();
    game.advance(0.5);
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(hint()->arrow(i)->position(), Hint::kArrowPark) << i;
        EXPECT_EQ(hint()->arrow(i)->numberOfRunningActions(), 0) << i;
    }
    EXPECT_EQ(hint()->arrow(0)->numberOfRunningActions(), 1);
    // The main arrow has run 0.5 + 0.5 = 1 s, the top of its bob: 100 + 20 = 120.
    EXPECT_NEAR(hint()->arrow(0)->positionY(), 120, 0.5);
}

TEST_F(HintTest, NumberedArrowWithADelayWaitsThenBobs) {
    hint()->ShowMultiArrowHint(2.0f, 5, {400, 300});
    // A delay of 2 s is 120 frames. After 119 the arrow is still where set-up parked it, and the
    // next frame puts it in place.
    game.frames(119);
    EXPECT_EQ(hint()->arrow(5)->position(), Hint::kArrowStartPark);
    game.frames(1);
    EXPECT_NEAR(hint()->arrow(5)->positionY(), 300, 0.5);
    game.advance(1.0);
    EXPECT_NEAR(hint()->arrow(5)->positionY(), 320, 0.5);
    // Shown again at another place: the earlier sequence is stopped, the wait starts over.
    hint()->ShowMultiArrowHint(1.0f, 5, {700, 100});
    // Half of the new one-second wait has gone. The old bob is stopped, but the arrow stays at x
    // 400 until the wait ends, so a re-shown arrow is not parked in between.
    game.advance(0.5);
    EXPECT_NEAR(hint()->arrow(5)->positionX(), 400, 1e-3);
    auto [lo, hi] = yRange(hint()->arrow(5), 4.0);
    EXPECT_NEAR(lo, 100, 0.5);
    EXPECT_NEAR(hint()->arrow(5)->positionX(), 700, 1e-3);
    EXPECT_GT(hi, 300); // the first place, before the new sequence began
    // This second window lies wholly inside the new bob, so its range is exactly 100 to 120.
    auto [lo2, hi2] = yRange(hint()->arrow(5), 4.0);
    EXPECT_NEAR(lo2, 100, 0.5);
    EXPECT_NEAR(hi2, 120, 0.5);
}

TEST_F(HintTest, ArrowIndicesOutsideTheArrowsAreIgnored) {
    // 31 is one past the last arrow and -1 one before the first. Both show overloads and the hide
    // call have to drop such an index without touching another arrow.
    hint()->ShowMultiArrowHint(31, {1, 1});
    hint()->ShowMultiArrowHint(0.0f, -1, {1, 1});
    hint()->HideMultiArrowHint(99);
    game.advance(0.5);
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(hint()->arrow(i)->numberOfRunningActions(), 0);
}

TEST_F(HintTest, RoundHintWaitsJumpsAndPulses) {
    hint()->ShowRoundHint(1.0f, {500, 500});
    // 0.95 s is 57 frames and the next 0.05 s brings the 60th. The circle is then at its target in
    // one step, with no travel from the parking place.
    game.advance(0.95);
    EXPECT_EQ(hint()->circle()->position(), Hint::kSpritePark);
    game.advance(0.05);
    EXPECT_EQ(hint()->circle()->position(), (eng::Vec2{500, 500}));
    // Each half of the pulse takes 0.3 s, 0.4 up to 0.5 and back. The third sample finds 0.5
    // again, which shows that the pulse repeats.
    game.advance(0.3);
    EXPECT_NEAR(hint()->circle()->scaleX(), 0.5f, 1e-3);
    game.advance(0.3);
    EXPECT_NEAR(hint()->circle()->scaleX(), 0.4f, 1e-3);
    game.advance(0.3);
    EXPECT_NEAR(hint()->circle()->scaleX(), 0.5f, 1e-3);
    hint()->HideRoundHint();
    game.advance(1.0);
    EXPECT_EQ(hint()->circle()->position(), Hint::kSpritePark);
    EXPECT_EQ(hint()->circle()->numberOfRunningActions(), 0);
}

TEST_F(HintTest, PressHintTapsInPlace) {
    hint()->pressHint(0.5f, {200, 300});
    game.advance(0.5);
    EXPECT_EQ(hint()->hand()->position(), (eng::Vec2{200, 300}));
    // After the half-second wait the hand shrinks to 0.9 in 0.5 s and grows back to 1.0 in another
    // 0.5 s, without leaving its place.
    game.advance(0.5);
    EXPECT_NEAR(hint()->hand()->scaleX(), 0.9f, 1e-3);
    EXPECT_NEAR(hint()->hand()->scaleY(), 0.9f, 1e-3);
    game.advance(0.5);
    EXPECT_NEAR(hint()->hand()->scaleX(), 1.0f, 1e-3);
    EXPECT_EQ(hint()->hand()->position(), (eng::Vec2{200, 300}));
}

TEST_F(HintTest, OneWayHintPressesDragsAndStartsAgain) {
    // One round lasts 2.6 s: 0.3 s pressing down to scale 0.7, 2 s of dragging, 0.3 s releasing to
    // 0.8. One second into the drag the hand is halfway, at x 300.
    hint()->OneWayHint(0, {100, 100}, {500, 100});
    game.advance(0.3);
    EXPECT_NEAR(hint()->hand()->scaleX(), 0.7f, 1e-3);
    EXPECT_NEAR(hint()->hand()->positionX(), 100, 1e-3);
    game.advance(1.0);
    EXPECT_NEAR(hint()->hand()->positionX(), 300, 0.5);
    game.advance(1.0);
    EXPECT_NEAR(hint()->hand()->positionX(), 500, 0.5);
    game.advance(0.3);
    EXPECT_NEAR(hint()->hand()->scaleX(), 0.8f, 1e-3);
    game.frames(1);
    EXPECT_NEAR(hint()->hand()->positionX(), 100, 1e-3); // jumped back
    game.advance(0.3);
    EXPECT_NEAR(hint()->hand()->scaleX(), 0.7f, 1e-2);
    game.advance(2.0);
    EXPECT_NEAR(hint()->hand()->positionX(), 500, 0.5); // second round
}

TEST_F(HintTest, TwoWayHintGoesBackAndForth) {
    hint()->TwoWayHint(0.5f, {100, 200}, {300, 400});
    game.advance(0.5);
    EXPECT_EQ(hint()->hand()->position(), (eng::Vec2{100, 200}));
    // Each leg takes 2 s and starts where the last one ended, so x reads 300, 100, 300 with no
    // jump back to the start.
    game.advance(2.0);
    EXPECT_NEAR(hint()->hand()->positionX(), 300, 0.5);
    EXPECT_NEAR(hint()->hand()->positionY(), 400, 0.5);
    game.advance(2.0);
    EXPECT_NEAR(hint()->hand()->positionX(), 100, 0.5);
    game.advance(2.0);
    EXPECT_NEAR(hint()->hand()->positionX(), 300, 0.5);
}

TEST_F(HintTest, HandHintsStackUntilHidden) {
    hint()->OneWayHint(0, {100, 100}, {500, 100});
    game.advance(0.5);
    // Unlike the arrows, the hand does not stop its running hint when another is shown. Both
    // actions then drive the same sprite, so a caller that wants one hint has to call HideHandHint
    // first.
    hint()->pressHint(0, {800, 600});
    EXPECT_EQ(hint()->hand()->numberOfRunningActions(), 2);
    float xl = 0, xh = 0;
    // Three seconds is longer than one 2.6 s round of the drag, so its travel has to show up in
    // the x range.
    yRange(hint()->hand(), 3.0, &xl, &xh);
    EXPECT_GT(xh - xl, 100); // still dragged by the first hint
    hint()->HideHandHint();
    EXPECT_EQ(hint()->hand()->numberOfRunningActions(), 0);
    // The scale is read right after hiding and compared later. This pins that nothing changes it
    // any more, not that hiding resets it to a given size.
    eng::Vec2 scale{hint()->hand()->scaleX(), hint()->hand()->scaleY()};
    game.advance(2.0);
    EXPECT_EQ(hint()->hand()->position(), Hint::kSpritePark);
    EXPECT_EQ((eng::Vec2{hint()->hand()->scaleX(), hint()->hand()->scaleY()}), scale);
}

TEST_F(HintTest, HidingAnIdleHandReParksIt) {
    // The hand is displaced with no action running, so HideHandHint has to park it whether or not
    // there is something to stop. The second call shows that repeating it does no harm.
    hint()->hand()->setPosition(40, 40);
    hint()->HideHandHint();
    hint()->HideHandHint();
    game.advance(0.5);
    EXPECT_EQ(hint()->hand()->position(), Hint::kSpritePark);
    EXPECT_EQ(hint()->hand()->numberOfRunningActions(), 0);
}

} // namespace
