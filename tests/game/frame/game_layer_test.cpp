// The shared frame on a small level of its own.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/frame/game_layer.h"
#include "game/frame/scene_registry.h"
#include "game/testing/game_session.h"

using namespace tunaloo;

namespace {

// A minimal level that writes each touch, key and delayed action it receives into a text log, so
// tests can compare what arrived and in which order.
class FrameProbe : public GameLayer {
    TUNALOO_LAYER(FrameProbe)
public:
    // Set by buildContent, because opening by name does not hand back the layer. It does not own
    // the layer, and each new opening points it at a new one.
    static inline FrameProbe* last = nullptr;
    std::vector<std::string> log;
    eng::Node* button = nullptr;

protected:
    const char* screenName() const override { return "FrameProbe"; }
    float bannerPeriod() const override { return 2.0f; }
    void buildContent() override {
        last = this;
        auto b = eng::Node::create();
        b->setContentSize({100, 100});
        // Centred on its position, so the 100 by 100 button at (200, 200) covers 150 to 250 on
        // both axes.
        b->setAnchorPoint({0.5f, 0.5f});
        b->setPosition(at(200, 200));
        button = addChild(std::move(b));
    }
    void touchBegan(const TouchPoint& t) override {
        // Logged before the button test, so a touch that misses the button is recorded too.
        log.push_back(eng::format("began %.0f,%.0f", t.pos.x, t.pos.y));
        if (button->boundingBox().contains(t.pos)) pressButton(button, "pop_13.mp3", 0.5f, &FrameProbe::pressed);
    }
    void touchMoved(const TouchPoint& t) override { log.push_back(eng::format("moved %.0f,%.0f", t.pos.x, t.pos.y)); }
    void touchEnded(const TouchPoint& t) override { log.push_back(eng::format("ended %.0f,%.0f", t.pos.x, t.pos.y)); }
    void onKeyReleased(int code) override { log.push_back(eng::format("key %d", code)); }
    void pressed(float) { log.push_back("pressed"); }
};

struct FrameTest : ::testing::Test {
    GameSession game{{.strictAssets = false}};
    FrameProbe* probe = nullptr;
    void SetUp() override {
        // Has to come before open(), which finds the scene by this name.
        registerScene("FrameProbe", [] { return FrameProbe::createScene(); });
        ASSERT_TRUE(game.open("FrameProbe"));
        probe = FrameProbe::last;
        ASSERT_NE(probe, nullptr);
    }
};

TEST_F(FrameTest, SetUpReportsTheScreenAndClearsRectads) {
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"FrameProbe"}));
    // At least two, since only the first two writes matter here: the cleared flag, then its flush.
    ASSERT_GE(game.storeWrites().size(), 2u);
    EXPECT_EQ(game.storeWrites()[0].key, "rectads");
    EXPECT_EQ(std::get<bool>(game.storeWrites()[0].value), false);
    EXPECT_TRUE(game.storeWrites()[1].flush);
    EXPECT_TRUE(eng::director().events().isEnabled());
}

TEST_F(FrameTest, RectadsIsFalseAfterEverySceneChange) {
    // Set to true by hand, so that only the second opening can have turned it back to false.
    eng::store().setBool(keys::rectads, true);
    ASSERT_TRUE(game.open("FrameProbe"));
    EXPECT_FALSE(eng::store().getBool(keys::rectads));
}

TEST_F(FrameTest, CancelledTouchRunsTheEndedHandler) {
    game.down({10, 20});
    game.move({15, 25});
    // No separate cancel handler exists in the probe: the cancel arrives as an ended touch, at the
    // position of the cancel.
    game.cancel({30, 40});
    EXPECT_EQ(probe->log, (std::vector<std::string>{"began 10,20", "moved 15,25", "ended 30,40"}));
}

TEST_F(FrameTest, ExitPopupSwallowsBeganAndEndedIncludingButtons) {
    isExitShow = true;
    game.tap({200, 200});
    // Longer than the button's 0.5 s delay, so a press that had slipped through would have logged
    // its action by now.
    game.advance(1.0);
    EXPECT_TRUE(probe->log.empty());
    EXPECT_TRUE(game.effectsPlayed().empty());
    isExitShow = false;
    game.tap({200, 200});
    // Began and ended only; no time has passed since the tap, so the delayed action is not in the
    // log yet.
    EXPECT_EQ(probe->log.size(), 2u);
}

TEST_F(FrameTest, TouchOffSilencesTheBackKeyUntilTouchOn) {
    GameLayer::TouchOff();
    game.back();
    game.tap({5, 5});
    EXPECT_TRUE(probe->log.empty());
    GameLayer::TouchOn();
    game.back();
    // Input that came while touch was off is dropped, not kept for later: only the second back
    // press shows, as key code 6.
    EXPECT_EQ(probe->log, (std::vector<std::string>{"key 6"}));
}

TEST_F(FrameTest, StandardPressSqueezesThenRunsTheActionAfterItsDelay) {
    game.tap({200, 200});
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"pop_13.mp3"}));
    // Checks along the press: scale 0.8 at 0.2 s, full size again at 0.3 s with the action still
    // waiting, and the action at 0.5 s.
    game.advance(0.2);
    EXPECT_NEAR(probe->button->scaleX(), 0.8f, 1e-4);
    game.advance(0.1);
    EXPECT_NEAR(probe->button->scaleX(), 1.0f, 1e-4);
    EXPECT_EQ(probe->log.back(), "ended 200,200");
    game.advance(0.2);
    EXPECT_EQ(probe->log.back(), "pressed");
}

TEST_F(FrameTest, BannerFitFollowsTheHostWithinItsPeriod) {
    EXPECT_FLOAT_EQ(probe->scaleY(), 1.0f);
    eng::store().hostSet(keys::scaleRate, 0.9f);
    // The probe's period is 2 s, so the new rate is still unread at 1.9 s and applied at 2.0 s.
    game.advance(1.9);
    EXPECT_FLOAT_EQ(probe->scaleY(), 1.0f);
    game.advance(0.1);
    EXPECT_FLOAT_EQ(probe->scaleY(), 0.9f);
}

TEST_F(FrameTest, LayoutIsInDesignUnitsWhateverTheDevice) {
    eng::director().setFrameSize({2400, 1080});
    ASSERT_TRUE(game.open("FrameProbe"));
    // Opening again built a new layer, so the pointer saved in SetUp must be replaced before use.
    probe = FrameProbe::last;
    EXPECT_EQ(probe->contentSize(), (eng::Size{1024, 768}));
    EXPECT_EQ(probe->button->position(), (eng::Vec2{200, 200}));
    // A window click at the button's place on the wide frame lands on it in design units.
    eng::Vec2 p = eng::director().frameToDesign({200.0f * 2400 / 1024, 1080 - 200.0f * 1080 / 768});
    // The click is at (468.75, 798.75) in the frame. Frame y runs down from the top and design y
    // up from the bottom, hence the subtraction from 1080; each axis has its own scale.
    EXPECT_NEAR(p.x, 200, 1e-3);
    EXPECT_NEAR(p.y, 200, 1e-3);
}

TEST(SceneRegistry, UnknownNamesMakeNothing) {
    EXPECT_EQ(createScene("NoSuchScene"), nullptr);
    EXPECT_FALSE(isSceneRegistered("NoSuchScene"));
}

} // namespace
