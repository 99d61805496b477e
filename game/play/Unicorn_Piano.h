#pragma once
// The unicorn piano: seven keys hanging under a unicorn whose bow rocks and eye blinks, a light
// that flashes with every note, and the repair button to its clean-and-repair level, tested
// before the keys (a tap on both does both).

#include <vector>

#include "game/play/InstrumentScene.h"

namespace tunaloo {

class Unicorn_Piano : public InstrumentScene {
    TUNALOO_LAYER(Unicorn_Piano)
  public:
    static constexpr int kKeys = 7;
    // The key row hangs from this height in layer coordinates, whatever the window.
    static constexpr float kKeyRowBase = 106;

    Unicorn_Piano();

    const std::vector<eng::Sprite*>& keys() const { return m_keys; }
    eng::Sprite* light() const { return m_light; }

  protected:
    void buildContent() override;
    void touchBegan(const TouchPoint& t) override;
    void beforeRepairChange() override;

  private:
    std::vector<eng::Sprite*> m_keys;
    eng::Sprite* m_light = nullptr;
};

} // namespace tunaloo
