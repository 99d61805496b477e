#pragma once
// The mode select: play the instruments and toys, the pretend shop or the instrument quiz; a back
// button to the title screen and a button for the publisher's other games. The background doubles
// as a busy marker: while it runs an action, mode taps are ignored.

#include "game/frame/game_layer.h"

namespace tunaloo {

class MainLevelScreen : public GameLayer {
    TUNALOO_LAYER(MainLevelScreen)
  public:
    static constexpr int kModes = 4;
    static constexpr float kBusySeconds = 1.0f;

    bool init() override;

  protected:
    const char* screenName() const override { return "MainLevelScreen"; }
    void buildContent() override;
    void touchBegan(const TouchPoint& t) override;
    void onKeyReleased(int keyCode) override;

  private:
    void startMoreGamesHop();
    void openMode(int mode);
    void requestInterstitial(); // every activity entry but the first of the run
    void showInterstitial(float);
    void showMore(float);
    void redirectToHome(float);

    eng::Sprite* m_background = nullptr;
    eng::Sprite* m_heading = nullptr;
    eng::Sprite* m_note = nullptr;
    eng::Sprite* m_modes[kModes] = {};
    eng::Sprite* m_moreGames = nullptr;
    eng::Sprite* m_back = nullptr;
    eng::Sprite* m_girls[2] = {};
    int m_lastMode = 0;
};

} // namespace tunaloo
