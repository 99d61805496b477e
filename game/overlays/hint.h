#pragma once
// Hints over a level: a bobbing main arrow, thirty numbered arrows, a pulsing circle and a hand
// that taps or drags. The level says when and where (points in its own layer's coordinates); a
// hidden sprite is parked far off screen. Takes no touches.

#include "game/frame/game_layer.h"

namespace tunaloo {

class Hint : public GameLayer {
    TUNALOO_LAYER(Hint)
  public:
    static constexpr int kMultiArrowCount = 30;

    bool init() override;

    // The main arrow shows at once; `delay` is accepted and not used.
    void ShowArrowHint(float delay, eng::Vec2 pos);
    void HideArrowHint();
    // Numbered arrows, index 1 to 30; an index outside the arrows is ignored.
    void ShowMultiArrowHint(int index, eng::Vec2 pos);
    void ShowMultiArrowHint(float delay, int index, eng::Vec2 pos);
    void HideMultiArrowHint(int index);
    void HideAllMultiArrowHint();

    // The circle and hand hints start over what may still run on that sprite: hide first.
    void ShowRoundHint(float delay, eng::Vec2 pos);
    void HideRoundHint();
    void pressHint(float delay, eng::Vec2 pos);
    void OneWayHint(float delay, eng::Vec2 from, eng::Vec2 to);
    void TwoWayHint(float delay, eng::Vec2 a, eng::Vec2 b);
    void HideHandHint();

    // Arrow 0 is the main arrow, 1 to 30 the numbered ones; null outside.
    eng::Sprite* arrow(int index) const;
    eng::Sprite* circle() const { return m_circle; }
    eng::Sprite* hand() const { return m_hand; }

    static constexpr eng::Vec2 kArrowStartPark{500000, 500000};
    static constexpr eng::Vec2 kArrowPark{100000, 1000000};
    static constexpr eng::Vec2 kSpritePark{100000, 100000};

  private:
    static constexpr unsigned kHintRepeats = 1000000; // far longer than any level lasts

    void bob(eng::Sprite* arrow, eng::Vec2 pos);
    void park(eng::Sprite* sprite, eng::Vec2 where);

    int m_multiArrowCount = kMultiArrowCount;
    eng::Sprite* m_arrows[kMultiArrowCount + 1] = {};
    eng::Sprite* m_circle = nullptr;
    eng::Sprite* m_hand = nullptr;
};

} // namespace tunaloo
