#pragma once
// A seeded stream of random input against the game, in the spirit of a UI exerciser: taps, drags,
// several fingers at once, cancelled touches, touches off the screen, the back key, trips to the
// background and waits. After every event it checks that the game is still whole.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/testing/game_session.h"

namespace tunaloo {

struct MonkeyMix {
    // Relative weights of each kind of event.
    int tap = 40, drag = 20, multiTouch = 6, cancel = 5, offScreen = 5, backKey = 4, lifecycle = 2, wait = 18;
};

struct MonkeyReport {
    std::string scene;
    uint64_t events = 0;
    size_t peakNodes = 0;
    size_t peakParticles = 0;
    size_t peakActions = 0;
    std::vector<std::string> failures; // empty when the run was clean
    bool ended = false;                // the game ended itself (the title screen's back key)
};

class Monkey {
public:
    Monkey(GameSession& game, uint64_t seed, MonkeyMix mix = {});

    // Runs `events` events against whatever scene is running; stops early on the first failure.
    MonkeyReport run(uint64_t events, const std::string& label);

    // The longest stretch of simulated time input may stay off with nothing to explain it.
    static constexpr double kMaxInputOff = 10.0;

private:
    void oneEvent();
    void check(MonkeyReport& r);
    uint64_t next();
    float coord(float limit);

    GameSession& m_game;
    uint64_t m_state;
    MonkeyMix m_mix;
    double m_inputOffSince = -1;
};

// After a run: from a fresh mode select every mode still opens, and in a fresh level the HUD
// panel's back button still opens the exit popup. Returns what failed.
std::vector<std::string> checkGameStillResponds(GameSession& game);

} // namespace tunaloo
