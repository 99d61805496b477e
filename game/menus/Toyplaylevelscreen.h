#pragma once
// The instrument select: the playable instruments and toys as icons, up to eight to a page on four
// pages, with next and previous arrows. Tapping an icon sets off fireworks, makes it hop and opens
// its scene; the last two entries open store pages of the publisher's other apps instead. The
// background doubles as a busy marker: while it runs an action, icon and arrow taps are ignored.

#include <cstdint>

#include "engine/core/math.h"
#include "game/frame/game_layer.h"

namespace tunaloo {

class Toyplaylevelscreen : public GameLayer {
    TUNALOO_LAYER(Toyplaylevelscreen)
  public:
    static constexpr int kEntries = 30;
    static constexpr int kPages = 4;
    static constexpr uint8_t kActive = 255, kDimmed = 150; // arrow opacities
    static constexpr float kShowBusySeconds = 2.8f;        // first page show, and after an arrow
    static constexpr float kPickBusySeconds = 2.6f;        // after an icon tap

    // Page of list entry n (1..30); 0 outside the list.
    static int pageOf(int entry);
    // The class an entry opens; null for the store links and anything outside 1..27.
    static const char* targetOf(int entry);
    // The uniform scale that fits an image of `image` size into `box`; 0 for an empty image.
    static float getScaleFacter(eng::Size box, eng::Size image);

    bool init() override;

  protected:
    const char* screenName() const override { return "ToyplayLevelscreen"; }
    void buildContent() override;
    void touchBegan(const TouchPoint& t) override;
    void onKeyReleased(int keyCode) override;

  private:
    void addNodes();
    void setArrowOpacitiesForStart();
    bool arrowTakesTap(eng::Sprite* arrow, eng::Vec2 p) const;
    bool busy() const;
    void pickEntry(int entry, eng::Vec2 touch);
    // Shows the current page: icons spin and grow in one after another, the arrows blink out and in.
    void LevelChange(float);
    // Opens the picked entry (`whichLevel`).
    void redirToLvl(float);
    void showInterstitial(float);
    void showMore(float);
    void redirectToHome(float);

    eng::Sprite* m_background = nullptr;
    eng::Sprite* m_title = nullptr;
    eng::Sprite* m_more = nullptr;
    eng::Sprite* m_back = nullptr;
    eng::Sprite* m_next = nullptr;
    eng::Sprite* m_previous = nullptr;
    eng::Sprite* m_icons[kEntries] = {};
    eng::Vec2 m_iconRest[kEntries] = {};
    int m_page = 0; // 1..4; 0 when whichLevel named no entry
};

} // namespace tunaloo
