// Every registered scene, opened on its own in strict asset mode, sets up, runs its idle loops and
// takes a few seeded taps and drags without asking for a file the pack does not have.
#include <gtest/gtest.h>

#include "game/frame/scene_registry.h"
#include "game/testing/monkey.h"

using namespace tunaloo;

TEST(EveryScene, LoadsOnlyAssetsThePackHas) {
    const auto scenes = registeredScenes();
    ASSERT_FALSE(scenes.empty());
    for (const auto& name : scenes) {
        SCOPED_TRACE(name);
        GameSession game; // strict assets
        game.launch(name);
        ASSERT_EQ(game.sceneName(), name);
        game.advance(12.0); // set-up, entrance motions and a round of idle loops
        Monkey monkey(game, 7, MonkeyMix{.tap = 60, .drag = 30, .multiTouch = 0, .cancel = 0, .offScreen = 0,
                                         .backKey = 0, .lifecycle = 0, .wait = 10});
        MonkeyReport r = monkey.run(150, name);
        EXPECT_TRUE(r.failures.empty()) << ::testing::PrintToString(r.failures);
        EXPECT_TRUE(game.missingAssets().empty()) << ::testing::PrintToString(game.missingAssets());
    }
}
