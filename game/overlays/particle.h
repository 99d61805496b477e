#pragma once
// Particle bursts over a scene: a celebration when a task or a level is done, musical notes where
// a key or button is tapped. The scene says where and when; every burst stays as an idle child
// once it has played out, until the scene is released. Takes no touches.

#include "game/frame/game_layer.h"

namespace tunaloo {

class Particle : public GameLayer {
    TUNALOO_LAYER(Particle)
  public:
    static constexpr float kBurstSeconds = 0.5f;

    bool init() override;

    // Stores the position (in this overlay's coordinates) and arms the level-complete or the event
    // burst once after `delay` seconds. A second call of the same kind before it fires moves the
    // burst to the new position and arms it again with the new delay.
    void showParticle(eng::Vec2 pos, bool levelComplete, float delay);
    void levelCompleteParticle(float dt = 0); // "success (7).plist" at the stored position
    void eventCompleteParticle(float dt = 0); // "fruit.plist" at the stored position
    // A burst of "notes_1.plist" .. "notes_3.plist", picked at random, at once, at z 15.
    void playnotesparticale(eng::Vec2 pos);

    eng::Vec2 burstPosition() const { return m_burstPos; }

  private:
    void burst(const std::string& file, eng::Vec2 pos, int z);

    eng::Vec2 m_burstPos;
};

} // namespace tunaloo
