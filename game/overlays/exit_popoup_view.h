#pragma once
// The exit popup: asks whether to leave the level. Yes leads to the menu (the instrument select
// inside the play activity, else the mode select), no closes it, more games asks the host for the
// publisher's page. Whoever opens it sets `isExitShow`; while that is set the scene underneath
// ignores its taps.

#include "game/frame/game_layer.h"

namespace tunaloo {

class ExitPopoupView : public GameLayer {
    TUNALOO_LAYER(ExitPopoupView)
  public:
    bool init() override;

    // The idle animations: two blinking decorations and the more-games frames.
    void idealeffect();
    void more_app(float dt = 0);
    void EntrySound() {}

    eng::Sprite* yesButton() const { return m_yes; }
    eng::Sprite* noButton() const { return m_no; }
    eng::Sprite* moreButton() const { return m_more; }
    eng::Sprite* decorationA() const { return m_decoA; }
    eng::Sprite* decorationC() const { return m_decoC; }

  protected:
    void touchEnded(const TouchPoint& t) override;
    void onKeyReleased(int keyCode) override;
    // The popup is what `isExitShow` lets through.
    bool acceptsTouch(eng::TouchPhase) const override { return true; }

  private:
    void onYes();
    void onNo();
    void onMoreGames();

    eng::Node* m_panel = nullptr; // the inner layer holding every sprite
    eng::Sprite* m_yes = nullptr;
    eng::Sprite* m_no = nullptr;
    eng::Sprite* m_more = nullptr;
    eng::Sprite* m_decoA = nullptr;
    eng::Sprite* m_decoC = nullptr;
};

} // namespace tunaloo
