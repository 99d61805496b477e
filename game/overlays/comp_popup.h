#pragma once
// The level-complete popup a finished level adds over itself: dimmed backdrop, turning rays, a
// twinkling star, the board with a waving toy, and three buttons popping in — back to the mode
// select, play the level again, more apps. It reports itself and its buttons to the host, and
// holds `isPopUpOpen` while it is up.

#include "game/frame/game_layer.h"

namespace tunaloo {

class Particle;

class Comp_popup : public GameLayer {
    TUNALOO_LAYER(Comp_popup)
  public:
    bool init() override;

    // Replays the finished level (a repair level by `WhichToyRepair`, the shop trip by
    // `WhichMainLevel`); does nothing when there is none. Runs every 0.5 s after a tap on replay.
    void changeScene(float dt = 0);
    // Back to the mode select; runs every 0.5 s after a tap on the level button.
    void reDirectLevelSc(float dt = 0);
    void EntrySound() {}

    // The level that replay opens now, or null.
    static const char* replayScene();
    // The repair level replayed for a play scene's list number, or null.
    static const char* repairSceneFor(int whichToyRepair);

    eng::Sprite* levelButton() const { return m_levelButton; }
    eng::Sprite* replayButton() const { return m_replayButton; }
    eng::Sprite* moreAppsButton() const { return m_moreButton; }
    eng::Sprite* rays() const { return m_rays; }
    eng::Sprite* star() const { return m_star; }
    eng::Sprite* toy() const { return m_toy; }
    Particle* particles() const { return m_particle; }

  protected:
    void touchBegan(const TouchPoint& t) override;
    // Its buttons answer the first touch whatever else is up.
    bool acceptsTouch(eng::TouchPhase) const override { return true; }

  private:
    void pressAndLeave(eng::Sprite* button, const char* status, void (Comp_popup::*leave)(float));
    void pressMoreApps();

    Particle* m_particle = nullptr;
    eng::Sprite* m_rays = nullptr;
    eng::Sprite* m_star = nullptr;
    eng::Sprite* m_toy = nullptr;
    eng::Sprite* m_levelButton = nullptr;
    eng::Sprite* m_replayButton = nullptr;
    eng::Sprite* m_moreButton = nullptr;
};

} // namespace tunaloo
