#pragma once
// The level HUD: back (top left) and more games (top right), the Android back key of the level,
// the levels' sound services and the completion popup that the quiz shows when it is over.
// Levels add it over their content at z 100.

#include "game/frame/game_layer.h"

namespace tunaloo {

class setting_penal : public GameLayer {
    TUNALOO_LAYER(setting_penal)
  public:
    bool init() override;

    // Back action: from a repair level straight back to the play scene that opened it, elsewhere
    // the exit popup. Runs 0.4 s after a tap on back, at once on the back key.
    void Level_page(float dt = 0);
    // Asks the host for the publisher's other apps; 0.1 s after a tap on more.
    void more_app(float dt = 0);

    // One-shot effect; its id is not kept.
    void PlaySound(const std::string& file);
    // An effect cut off after `seconds`; ignored while an earlier one is still pending.
    void PlaySound(const std::string& file, float seconds);
    void stopSound(float dt = 0);
    // A random word of praise, "appreciation_sound_1.mp3" to "appreciation_sound_10.mp3".
    void appreciation_sounds(float dt = 0);
    // Levels schedule it at their end; it has nothing to play.
    void level_complete_sound(float dt = 0);
    // Play again from the completion popup: a new quiz, no fade.
    void showCurrLvl(float dt = 0);

    // The play scene a repair level returns to, by `WhichToyRepair`; null when there is none.
    static const char* playSceneFor(int whichToyRepair);

    // --- the completion popup (held at scale 0; open while its scale is exactly 1) -------------
    eng::Node* completionPopup() const { return m_popup; }
    // Buttons 1 (play again), 2 (next; the quiz hides it) and 3 (more apps); null for others.
    eng::Sprite* completionButton(int n) const;
    eng::Sprite* completionClose() const { return m_popupClose; }
    bool isCompletionOpen() const;

    eng::Sprite* backButton() const { return m_back; }
    eng::Sprite* moreButton() const { return m_more; }
    bool isSoundBusy() const { return m_soundBusy; }

  protected:
    void touchBegan(const TouchPoint& t) override;
    void onKeyReleased(int keyCode) override;
    // Its own began handler tests the popups, so the frame's exit-popup guard is not wanted here.
    bool acceptsTouch(eng::TouchPhase) const override { return true; }

  private:
    void buildCompletionPopup();
    void completionTouch(eng::Vec2 world);

    eng::Sprite* m_more = nullptr;
    eng::Sprite* m_back = nullptr;
    eng::Node* m_popup = nullptr;
    eng::Sprite* m_popupClose = nullptr;
    eng::Sprite* m_popupButtons[3] = {};
    unsigned m_soundId = 0;
    bool m_soundBusy = false;
};

} // namespace tunaloo
