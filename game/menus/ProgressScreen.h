#pragma once
// The splash: a loading picture with an animated character, a blinking caption and a bar that fills
// in 5 s while a girl laughs; then the background music starts and the title screen follows. It
// loads nothing; the wait is fixed and neither touches nor the back key cut it short.

#include "game/frame/game_layer.h"

namespace eng {
class ProgressBar;
}

namespace tunaloo {

class ProgressScreen : public GameLayer {
    TUNALOO_LAYER(ProgressScreen)
  public:
    static constexpr float kWaitSeconds = 5.0f;
    static constexpr float kMusicVolume = 0.1f;

    bool init() override;

  protected:
    const char* screenName() const override { return "ProgressScreen"; }

  private:
    void addNodes();
    void startFrameAnimations();
    // The end of the wait: laugh off, music on, title screen in without a fade.
    void handOver();

    eng::Sprite* m_background = nullptr;
    eng::Sprite* m_decoration = nullptr;
    eng::Sprite* m_caption = nullptr;
    eng::Sprite* m_character = nullptr;
    eng::Sprite* m_barFrame = nullptr;
    eng::ProgressBar* m_barFill = nullptr;
};

} // namespace tunaloo
