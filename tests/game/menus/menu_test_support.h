#pragma once
// Shared pieces of the menu tests: stand-in scenes for targets that are not built yet, and small
// readers of what the menus did.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "game/frame/game_layer.h"
#include "game/frame/scene_registry.h"
#include "game/testing/game_session.h"

namespace tunaloo::menutest {

// An empty scene registered under a real class name while that class is not built yet; the real
// class takes the name over once it is linked in.
class StandIn : public GameLayer {
    TUNALOO_LAYER(StandIn)
};

inline void standInFor(const std::string& className) {
    if (!isSceneRegistered(className)) registerScene(className, [] { return StandIn::createScene(); });
}

inline int count(const std::vector<std::string>& v, const std::string& x) {
    return static_cast<int>(std::count(v.begin(), v.end(), x));
}

inline int audioCount(GameSession& game, eng::AudioCall::Op op) {
    int n = 0;
    for (auto& c : game.audioCalls())
        n += c.op == op;
    return n;
}

// Names of the scenes entered, in order.
inline std::vector<std::string> scenesEntered(const GameSession& game) {
    std::vector<std::string> out;
    for (auto& c : game.sceneChanges())
        out.push_back(c.name);
    return out;
}

} // namespace tunaloo::menutest
