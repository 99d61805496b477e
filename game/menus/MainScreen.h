#pragma once
// The title screen: four characters walk in and keep animating, the title drops in piece by piece,
// and two wobbling buttons jump in: Play (to the mode select) and More (the publisher's other
// apps). The back key quits the app.

#include "game/frame/game_layer.h"

namespace tunaloo {

class Particle;

class MainScreen : public GameLayer {
    TUNALOO_LAYER(MainScreen)
  public:
    bool init() override;

  protected:
    const char* screenName() const override { return "MainScreen"; }
    void buildContent() override;
    void touchBegan(const TouchPoint& t) override;
    void onKeyReleased(int keyCode) override;

  private:
    eng::Sprite* addButton(const char* image, eng::Vec2 start, eng::Vec2 rest);
    void addCharacters();
    void addTitle();
    void showMore(float);
    void openModeSelect(float);

    eng::Sprite* m_background = nullptr;
    eng::Sprite* m_play = nullptr;
    eng::Sprite* m_more = nullptr;
    eng::Sprite* m_characters[4] = {};
    eng::Sprite* m_titlePieces[3] = {};
    Particle* m_particles = nullptr; // the particle overlay (not used here)
};

} // namespace tunaloo
