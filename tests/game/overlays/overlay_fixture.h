#pragma once
// A small level built on the frame, carrying the overlays the way every level does: the HUD panel
// and the particle overlay at z 100, a hint overlay above the content. Its own touch handler counts
// the taps it hears, so a test can tell when the level underneath reacts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/frame/game_layer.h"
#include "game/frame/scene_registry.h"
#include "game/overlays/comp_popup.h"
#include "game/overlays/exit_popoup_view.h"
#include "game/overlays/hint.h"
#include "game/overlays/particle.h"
#include "game/overlays/setting_penal.h"
#include "game/testing/game_session.h"

namespace tunaloo::testing {

class OverlayTestLevel : public GameLayer {
    TUNALOO_LAYER(OverlayTestLevel)
  public:
    static inline OverlayTestLevel* last = nullptr;
    setting_penal* panel = nullptr;
    Particle* particle = nullptr;
    Hint* hint = nullptr;
    int tapsHeard = 0;

    Comp_popup* addCompPopup(int z = 120) { return addChild(Comp_popup::create(), z); }

  protected:
    const char* screenName() const override { return "OverlayTestLevel"; }
    void buildContent() override {
        last = this;
        hint = addChild(Hint::create(), 40);
        panel = addChild(setting_penal::create(), 100);
        particle = addChild(Particle::create(), 100);
    }
    // Levels ignore their own taps while either popup is up.
    bool acceptsTouch(eng::TouchPhase phase) const override {
        return GameLayer::acceptsTouch(phase) && (phase == eng::TouchPhase::Moved || !isPopUpOpen);
    }
    void touchBegan(const TouchPoint&) override { ++tapsHeard; }
};

inline void registerOverlayTestScenes() {
    registerScene("OverlayTestLevel", [] { return OverlayTestLevel::createScene(); });
}

struct OverlayTest : ::testing::Test {
    GameSession game;
    OverlayTestLevel* level = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        eng::setLogSink([this](const std::string& line) { log.push_back(line); });
        registerOverlayTestScenes();
        ASSERT_TRUE(game.open("OverlayTestLevel"));
        level = OverlayTestLevel::last;
        ASSERT_NE(level, nullptr);
        game.frames(1);
        game.clearRecords();
        recordingHost()->clear();
        log.clear();
    }
    void TearDown() override {
        EXPECT_TRUE(game.missingAssets().empty()) << "missing: " << game.missingAssets().front();
        eng::setLogSink({});
    }

    setting_penal* panel() const { return level->panel; }

    // Whether a change to that scene was asked for: where the scene is built it is entered (the
    // change takes effect on the next frame, without a fade); where it is not, the frame logs the
    // request and the level stays.
    ::testing::AssertionResult requested(const std::string& scene) {
        game.frames(1);
        if (isSceneRegistered(scene)) {
            for (auto& c : game.sceneChanges())
                if (c.name == scene) {
                    if (c.fade != 0.0f)
                        return ::testing::AssertionFailure() << scene << " entered through a fade";
                    return ::testing::AssertionSuccess();
                }
            return ::testing::AssertionFailure() << scene << " was not entered";
        }
        if (!game.sceneChanges().empty())
            return ::testing::AssertionFailure() << "entered " << game.sceneChanges().front().name;
        bool logged = std::any_of(log.begin(), log.end(), [&](const std::string& l) {
            return l.find("'" + scene + "'") != std::string::npos;
        });
        if (!logged) return ::testing::AssertionFailure() << scene << " was not asked for";
        return ::testing::AssertionSuccess();
    }
    // No scene change asked for at all.
    bool nothingRequested() {
        game.frames(1);
        bool logged = std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("not built yet") != std::string::npos;
        });
        return game.sceneChanges().empty() && !logged;
    }

    size_t count(const std::vector<std::string>& v, const std::string& what) const {
        return static_cast<size_t>(std::count(v.begin(), v.end(), what));
    }
    size_t audioOps(eng::AudioCall::Op op) {
        return static_cast<size_t>(std::count_if(game.audioCalls().begin(), game.audioCalls().end(),
                                                 [op](const eng::AudioCall& c) { return c.op == op; }));
    }
};

} // namespace tunaloo::testing
