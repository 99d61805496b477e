#pragma once
// The first musical toy: a face with blinking eyes and a singing mouth, a woofer, five buttons
// that light in turn while nobody touches them, and twenty creatures in five groups of four. A
// button brings out its group and sings; a creature sings its own note. The repair button is
// tested when the finger lifts.

#include <array>

#include "game/play/ToyPlayScene.h"

namespace tunaloo {

class Toy1LevelPlay : public ToyPlayScene {
    TUNALOO_LAYER(Toy1LevelPlay)
  public:
    static constexpr int kButtons = 5;
    static constexpr int kSpots = 4;
    static constexpr int kGroups = kButtons; // one group of creatures per button
    static constexpr int kCreatures = kGroups * kSpots;
    static constexpr float kCreatureScale = 0.43f;
    static constexpr int kChaserActionTag = 7101; // the idle light-up of a button

    Toy1LevelPlay();

    // Operations of this toy that a variant may change.
    virtual void effect();  // the current group's creatures start their two-frame loops
    virtual void effect2(); // one creature of the current group wobbles
    virtual void effect3(); // the next button lights up, unless it is held down
    virtual void showanimals(int group);

    int currentGroup() const { return m_group; }
    int chaserIndex() const { return m_chaser; }
    eng::Sprite* button(int i) const { return m_buttons[static_cast<size_t>(i)]; }     // 0..4
    eng::Sprite* creature(int k) const { return m_creatures[static_cast<size_t>(k)]; } // 0..19
    eng::Sprite* woofer() const { return m_woofer; }

  protected:
    bool touchOnAtSetUp() const override { return false; }
    void buildContent() override;
    void startIdle() override;
    void touchBegan(const TouchPoint& t) override;
    void touchEnded(const TouchPoint& t) override;

  private:
    void sing();     // the mouth opens and closes once
    void woofOnce(); // the woofer shows for a moment
    void pressToyButton(int i);
    void tapSpot(int j);

    std::array<eng::Sprite*, kButtons> m_buttons{};
    std::array<eng::Sprite*, kCreatures> m_creatures{};
    eng::Sprite* m_front = nullptr;
    eng::Sprite* m_back = nullptr;
    eng::Sprite* m_closedEyes = nullptr;
    eng::Sprite* m_smile = nullptr;
    eng::Sprite* m_openSmile = nullptr;
    eng::Sprite* m_woofer = nullptr;
    int m_group = 0;
    int m_chaser = 0;
};

} // namespace tunaloo
