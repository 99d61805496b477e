#pragma once
// The frame of the instrument scenes: the common set-up (the HUD panel, the note particles, the
// banner fit, the play-area background, the repair button of the members that have one), design
// positions multiplied by the scale factors, the key entrance pulse and the tap sound rule.
//
// A member declares its screen name, list number and repair link, builds its own nodes in
// buildContent() and reacts in touchBegan():
//
//     class Piano : public InstrumentScene {
//         TUNALOO_LAYER(Piano)
//     public:
//         Piano() : InstrumentScene({.screenName = "Piano", .listNumber = 4}) {}
//     protected:
//         void buildContent() override;           // addNodes(table), addFamily(keys...), pulseOnEntry(keys)
//         void touchBegan(const TouchPoint&) override; // firstHit(keys, t.pos) -> playNote(...)
//     };

#include "game/play/PlayScene.h"

namespace tunaloo {

class InstrumentScene : public PlayScene {
  public:
    static constexpr const char* kBackground = "Common_playareaBg.png";

    // The common set-up; members with another order override it and call the steps themselves.
    bool init() override;

  protected:
    using PlayScene::PlayScene;

    eng::Vec2 place(eng::Vec2 designPos) const override { return at(designPos.x, designPos.y); }
    eng::Vec2 scaleFor(float k) const override { return {k * sx, k * sy}; }

    // Key i (from 1) waits 0.3 + 0.1·i s and pulses once, so the keys ripple in when the scene opens.
    void pulseOnEntry(std::span<eng::Sprite* const> keys);
    // Stretches the key vertically by `dy` in 0.2 s and back in 0.1 s.
    void keyPulse(eng::Node* key, float dy = 0.05f);
    // The tap sound rule: every effect still playing stops, so a new tap cuts the last note short.
    static void playNote(const std::string& file);
    // Shows a hidden node for a while (a light), then hides it again.
    static void showFor(eng::Node* node, float seconds = 0.3f);
    // Shows a hidden node for 0.2 s.
    static void flash(eng::Node* node) { showFor(node, 0.2f); }
};

} // namespace tunaloo
