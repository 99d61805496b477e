#pragma once
// The frame of the toy scenes: the common set-up (the banner fit, the HUD panel, the particle and
// hint overlays, the play-area background, the repair button of the toys that have one), node
// positions used as they are in layer coordinates with images at their own size, and the pieces
// the toys' tap logic is made of: sounds through the panel, the press hint, silencing the layer,
// press pulses, idle pulses, two-frame loops, the woofer flicker, pressing and releasing buttons.
//
// A toy declares its list number and repair link, builds its nodes, loops and first hint in
// buildContent(), starts its timed idle operations in startIdle() and reacts in its touch handlers:
//
//     class Toy12LevelPlay : public ToyPlayScene {
//         TUNALOO_LAYER(Toy12LevelPlay)
//     public:
//         Toy12LevelPlay() : ToyPlayScene({.listNumber = 26}) {}
//     protected:
//         void buildContent() override;               // addNodes(table), pressHint(0.5f, {812, 145})
//         void startIdle() override;                  // schedule("effect", ..., 1.2f)
//         void touchBegan(const TouchPoint&) override; // allHits(buttons, t.pos) -> pressDown(...)
//         void touchEnded(const TouchPoint&) override; // releaseButtons(buttons, "toy12_btn%d_off.png")
//     };
//
// The screen name is the class name.

#include "game/play/PlayScene.h"

namespace tunaloo {

class Hint;

class ToyPlayScene : public PlayScene {
  public:
    static constexpr const char* kBackground = "Common_playareaBg.png";
    static constexpr eng::Vec2 kRepairSpot{843, 599};

    // The common set-up; a toy with another order overrides it and calls the steps itself.
    bool init() override;

    Hint* hint() const { return m_hint; }

  protected:
    using PlayScene::PlayScene;

    eng::Vec2 place(eng::Vec2 designPos) const override { return designPos; }
    eng::Vec2 scaleFor(float k) const override { return {k, k}; }

    // Whether set-up ends by switching input on (one toy leaves that to its overlays).
    virtual bool touchOnAtSetUp() const { return true; }
    // Starts the timed idle operations; runs last in set-up, after the touch listener.
    virtual void startIdle() {}

    // --- the toys' vocabulary -------------------------------------------------------------------------
    void panelSound(const std::string& file); // a one-shot effect through the HUD panel
    void pressHint(float delay, eng::Vec2 p); // the tapping hand
    void hideHand();
    // Stops every action on the layer itself, which ends the banner refresh for the rest of the visit.
    void silenceLayer() { stopAllActions(); }
    // Scale to a in 0.25 s, wait 0.1 s, scale to b in 0.25 s.
    static void pressPulse(eng::Node* node, float a, float b);
    // Scale to 0.95 in 0.5 s, wait 0.2 s, back to 1 in 0.5 s.
    static void idlePulse(eng::Node* node);
    // Images a, b, a, ... at `perFrame` seconds each, for ever, after `wait` seconds.
    static void twoFrameLoop(eng::Node* node, const std::string& a, const std::string& b, float wait,
                             float perFrame = 1.0f);
    // The woofer shows its second image for 0.25 s, its first for 0.25 s, the second for 0.25 s,
    // the first for 0.15 s, the second for 0.25 s, and rests on its first image.
    static void wooferFlicker(eng::Sprite* woofer, const std::string& first, const std::string& second);
    // Pressing: the button takes its "on" image and the tag 1.
    static void pressDown(eng::Sprite* button, const std::string& onImage);
    // Releasing: every pressed button (tag 1) of the group takes its "off" image (`offFormat` with
    // the button's number from 1) and the tag 0.
    static void releaseButtons(std::span<eng::Sprite* const> buttons, const char* offFormat);

    Hint* m_hint = nullptr;
};

} // namespace tunaloo
