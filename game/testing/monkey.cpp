/*
 * Stresses a running scene with random input and reports the first event after which something is
 * wrong. Each round draws one weighted event, steps a frame, then checks the scene, the assets and
 * the input switch while noting peak loads. The random stream belongs to the monkey and carries on
 * from one run to the next. A separate pass afterwards opens fresh scenes to see that the menus
 * and the exit popup still answer.
 */
#include "game/testing/monkey.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/particles/particle_system.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"

namespace tunaloo {

// The product wraps modulo 2^64, which is well defined for unsigned numbers; seed 0 starts at
// state 1.
Monkey::Monkey(GameSession& game, uint64_t seed, MonkeyMix mix)
    : m_game(game), m_state(seed * 0x9E3779B97F4A7C15ull + 1), m_mix(mix) {}

uint64_t Monkey::next() {
    // splitmix64: the monkey's own stream, so the game's random draws stay the game's.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Yields whole numbers from 0 to limit inclusive: coord(1024) takes the draw modulo 1025.
float Monkey::coord(float limit) { return static_cast<float>(next() % static_cast<uint64_t>(limit + 1)); }

void Monkey::oneEvent() {
    const int weights[] = {m_mix.tap,       m_mix.drag,    m_mix.multiTouch, m_mix.cancel,
                           m_mix.offScreen, m_mix.backKey, m_mix.lifecycle,  m_mix.wait};
    // Negative weights count as zero, here and in the walk below; the two must agree or the walk
    // could run past the table. A zero total returns early because the modulo would divide by
    // zero.
    int total = 0;
    for (int w : weights) total += std::max(0, w);
    if (total <= 0) return;
    int pick = static_cast<int>(next() % static_cast<uint64_t>(total));
    // Walks the weights until the pick falls inside one. With the default mix (total 100) a pick
    // of 65 becomes 25 after tap and 5 after drag, and 5 is below 6, so kind 2 is chosen.
    int kind = 0;
    while (pick >= std::max(0, weights[kind])) pick -= std::max(0, weights[kind++]);

    auto point = [this] { return eng::Vec2{coord(1024), coord(768)}; };
    switch (kind) {
    case 0: m_game.tap(point()); break;
    case 1: m_game.drag(point(), point(), 1 + static_cast<int>(next() % 20)); break;
    case 2: {
        eng::Touches t;
        // Two to five fingers, whose ids stay the same through all three phases so that they form
        // one gesture.
        int fingers = 2 + static_cast<int>(next() % 4);
        for (int i = 0; i < fingers; ++i) t.push_back({i, point(), point()});
        m_game.touches(eng::TouchPhase::Began, t);
        for (auto& f : t) f.location = point();
        m_game.touches(eng::TouchPhase::Moved, t);
        m_game.touches(next() % 2 ? eng::TouchPhase::Ended : eng::TouchPhase::Cancelled, t);
        break;
    }
    case 3: m_game.down(point()); m_game.cancel(point()); break;
    case 4: {
        // Each axis runs from -1000 to 2000, so some of these points still land on the screen.
        eng::Vec2 far{coord(3000) - 1000, coord(3000) - 1000};
        m_game.drag(point(), far, 3);
        m_game.tap(far);
        break;
    }
    case 5: m_game.back(); break;
    case 6:
        if (AppShell* app = AppShell::current()) {
            app->applicationDidEnterBackground();
            m_game.advance(static_cast<double>(next() % 120) / 60.0);
            app->applicationWillEnterForeground();
        }
        break;
    default: m_game.frames(1 + static_cast<int>(next() % 180)); break;
    }
    m_game.frames(1); // let replacements asked for by the event take effect
}

void Monkey::check(MonkeyReport& r) {
    eng::Director& d = eng::director();
    if (d.hasEnded()) {
        r.ended = true;
        return;
    }
    if (!d.runningScene()) r.failures.push_back("no running scene");
    for (const auto& name : m_game.missingAssets()) r.failures.push_back("missing asset: " + name);

    // Input off with no fade or popup to explain it leaves a child stuck.
    bool explained = d.transition() || isPopUpOpen || isExitShow;
    if (!d.events().isEnabled() && !explained) {
        // The stretch is timed from the first check that found input off. If that was at t=12, the
        // failure comes at the first check after t=22, unless a check in between resets it.
        if (m_inputOffSince < 0) m_inputOffSince = d.time();
        if (d.time() - m_inputOffSince > kMaxInputOff)
            r.failures.push_back(eng::format("input off for %.1f s at t=%.3f", d.time() - m_inputOffSince, d.time()));
    } else {
        m_inputOffSince = -1;
    }

    size_t nodes = 0, particles = 0;
    for (eng::Node* n : m_game.nodes()) {
        ++nodes;
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(n)) particles += p->liveCount();
    }
    r.peakNodes = std::max(r.peakNodes, nodes);
    r.peakParticles = std::max(r.peakParticles, particles);
    r.peakActions = std::max(r.peakActions, d.actions().size());
}

MonkeyReport Monkey::run(uint64_t events, const std::string& label) {
    MonkeyReport r;
    r.scene = label;
    // A stretch left over from an earlier run must not count against this one.
    m_inputOffSince = -1;
    for (uint64_t i = 0; i < events; ++i) {
        oneEvent();
        // Counted before the check, so after a failure the count includes the event that caused
        // it.
        ++r.events;
        check(r);
        if (r.ended || !r.failures.empty()) break;
    }
    return r;
}

std::vector<std::string> checkGameStillResponds(GameSession& game) {
    std::vector<std::string> failures;
    // Every mode of the mode select opens its activity.
    const char* modes[][2] = {{"MLS_Lvl1.png", "Toyplaylevelscreen"},
                              {"MLS_Lvl3.png", "ShopView"},
                              {"MLS_Lvl4.png", "Knowyourinstrument"}};
    for (auto& [image, target] : modes) {
        if (!isSceneRegistered("MainLevelScreen") || !isSceneRegistered(target)) continue;
        game.open("MainLevelScreen");
        game.advance(0.5); // mode taps wait for the screen's spoken prompt
        if (!game.tapOn(image)) {
            failures.push_back(eng::format("mode select has no %s", image));
            continue;
        }
        game.advance(2.0);
        if (game.sceneName() != target) failures.push_back(eng::format("mode %s did not open %s", image, target));
    }
    // A fresh level's HUD back button opens the exit popup.
    if (isSceneRegistered("Unicorn_Piano")) {
        // The flag is game-wide and may still be set from an earlier level.
        isRepairLevel = false;
        game.open("Unicorn_Piano");
        game.frames(2);
        if (!game.tapOn("btn_back.png")) {
            failures.push_back("level has no back button");
        } else {
            game.advance(1.0);
            if (!isExitShow) failures.push_back("back button did not open the exit popup");
        }
    }
    return failures;
}

} // namespace tunaloo
