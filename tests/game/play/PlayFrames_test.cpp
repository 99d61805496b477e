// The instrument and toy frames on small probe scenes: placement, hit testing in list order, and
// the toys' vocabulary of pulses, loops and button presses that the later toys are made of.
#include <gtest/gtest.h>

#include <set>

#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"
#include "game/play/InstrumentScene.h"
#include "game/play/ToyPlayScene.h"
#include "game/testing/game_session.h"

using namespace tunaloo;

namespace {

// Three buttons, the first two overlapping, and a woofer.
class ToyProbe : public ToyPlayScene {
    TUNALOO_LAYER(ToyProbe)
  public:
    // Set each time a scene is built, so after every game.open it has to be read again; the
    // earlier pointer belongs to the replaced scene.
    static inline ToyProbe* last = nullptr;
    // The list number is what the repair button writes to WhichToyRepair. The target scene is
    // registered only in the test that follows the link.
    ToyProbe() : ToyPlayScene({.listNumber = 16, .repair = RepairLink{"ToyProbeRepair", kRepairSpot}}) {}

    std::vector<eng::Sprite*> buttons;
    eng::Sprite* woofer = nullptr;
    // One touch adds exactly one entry to firstHits, -1 for a miss, while allHitsSeen takes as
    // many entries as there are nodes under the finger, possibly none.
    std::vector<int> firstHits, allHitsSeen;

    using ToyPlayScene::idlePulse;
    using ToyPlayScene::pressDown;
    using ToyPlayScene::pressPulse;
    using ToyPlayScene::releaseButtons;
    using ToyPlayScene::speak;
    using ToyPlayScene::twoFrameLoop;
    using ToyPlayScene::wooferFlicker;
    void silence() { silenceLayer(); }

  protected:
    void buildContent() override {
        last = this;
        // The first two spots are 30 apart and the buttons 40 wide as drawn, so they share a
        // strip. The third stands clear of both.
        static constexpr eng::Vec2 spots[] = {{300, 300}, {330, 300}, {600, 300}};
        buttons = addFamily("toy1_btn%d_1.png", spots, {.z = 1, .scale = 0.5f, .tag = 0});
        woofer = addNode({.image = "toy1_woffer.png", .pos = {786, 162}, .z = 2});
    }
    void touchBegan(const TouchPoint& t) override {
        firstHits.push_back(firstHit(buttons, t.pos));
        for (int i : allHits(buttons, t.pos))
            allHitsSeen.push_back(i);
        pressRepairIfHit(t.pos);
    }
};
TUNALOO_REGISTER_SCENE(ToyProbe)

class ProbeTarget : public GameLayer {
    TUNALOO_LAYER(ProbeTarget)
};

class InstrumentProbe : public InstrumentScene {
    TUNALOO_LAYER(InstrumentProbe)
  public:
    // Refreshed by buildContent in the same way as the toy probe's pointer.
    static inline InstrumentProbe* last = nullptr;
    // No repair link is given here, unlike in the toy probe, which is why the frame test below
    // expects no repair button.
    InstrumentProbe() : InstrumentScene({.screenName = "Probe", .listNumber = 4}) {}
    eng::Sprite* light = nullptr;
    std::vector<eng::Sprite*> keys;
    using InstrumentScene::flash;
    using InstrumentScene::keyPulse;

  protected:
    void buildContent() override {
        last = this;
        // Starts hidden, so a flash can be seen both to show the light and to hide it again.
        light = addNode({.image = "UCP_Character_Light.png", .pos = {100, 100}, .hidden = true});
        static constexpr eng::Vec2 tops[] = {{300, 200}, {400, 200}};
        // The anchor is the middle of the top edge, so each key hangs from its spot and a change
        // of its height moves only the lower end.
        keys = addFamily("UCP_Character_Key%d_1.png", tops, {.anchor = {0.5f, 1.0f}});
    }
};
TUNALOO_REGISTER_SCENE(InstrumentProbe)

struct ToyFrameTest : ::testing::Test {
    GameSession game;
    ToyProbe* toy = nullptr;
    void SetUp() override {
        ASSERT_TRUE(game.open("ToyProbe"));
        toy = ToyProbe::last;
        ASSERT_NE(toy, nullptr);
    }
    // The design resolution lives in the shared director. Without this reset, a test that doubled
    // it would change the placement in the tests after it.
    void TearDown() override { eng::director().setDesignResolution({1024, 768}); }
};

TEST_F(ToyFrameTest, ToysReportTheirClassNameAndPlaceNodesUnscaled) {
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"ToyProbe"}));
    // The resolution is changed before the scene is opened again because nodes are placed while
    // the scene is built. The toy's nodes keep their plain numbers, while the background sits at
    // half of 2048 by 1536 and doubles in size.
    eng::director().setDesignResolution({2048, 1536});
    ASSERT_TRUE(game.open("ToyProbe"));
    toy = ToyProbe::last;
    EXPECT_EQ(toy->buttons[0]->position(), (eng::Vec2{300, 300}));
    EXPECT_FLOAT_EQ(toy->buttons[0]->scaleX(), 0.5f);
    EXPECT_EQ(toy->buttons[2]->image(), "toy1_btn3_1.png");
    EXPECT_EQ(toy->repairButton()->position(), ToyPlayScene::kRepairSpot);
    // Only the play-area background follows the window.
    eng::Node* bg = game.find(ToyPlayScene::kBackground);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->position(), (eng::Vec2{1024, 768}));
    EXPECT_FLOAT_EQ(bg->scaleX(), 2.0f);
}

// Buttons 1 and 2 overlap between x = 310 and 320 (80 wide at half scale).
TEST_F(ToyFrameTest, FirstHitTakesTheListOrderAndAllHitsTakesEveryNode) {
    struct Row {
        eng::Vec2 p;
        int first;
        std::vector<int> all;
    };
    // An 80 wide image at scale 0.5 covers 20 to each side: 280 to 320 for the first button and
    // 310 to 350 for the second. So 295 hits only the first, 315 both with index 0 winning, 340
    // only the second, and 450 none, giving -1.
    const Row rows[] = {
        {{295, 300}, 0, {0}}, {{315, 300}, 0, {0, 1}}, {{340, 300}, 1, {1}},
        {{600, 300}, 2, {2}}, {{450, 300}, -1, {}},
    };
    for (const Row& r : rows) {
        // The probe appends to its lists, so they are emptied before each tap.
        toy->firstHits.clear();
        toy->allHitsSeen.clear();
        game.tap(r.p);
        ASSERT_EQ(toy->firstHits.size(), 1u);
        EXPECT_EQ(toy->firstHits[0], r.first) << r.p.x;
        EXPECT_EQ(toy->allHitsSeen, r.all) << r.p.x;
    }
}

TEST_F(ToyFrameTest, PulsesFollowTheirTimings) {
    eng::Sprite* a = toy->buttons[0];
    eng::Sprite* b = toy->buttons[2];
    // Two buttons run different pulses side by side, so one pass over the samples checks both. The
    // press pulse goes to its first scale, then to its second, and stays there.
    ToyProbe::pressPulse(a, 0.9f, 1.1f);
    ToyProbe::idlePulse(b);
    struct Sample {
        double t;
        float a, b;
    };
    // Both start at 0.5; b reaches 0.95 at 0.5 s: halfway at 0.25 s, 70 % of the way at 0.35 s.
    const Sample samples[] = {
        {0.25, 0.9f, 0.725f}, {0.35, 0.9f, 0.815f}, {0.6, 1.1f, 0.95f}, {1.2, 1.1f, 1.0f}};
    double now = 0;
    // Sample times count from the start, so each step advances only by the difference to the one
    // before.
    for (const Sample& s : samples) {
        game.advance(s.t - now);
        now = s.t;
        // The idle pulse climbs 0.45 in 0.5 s, about 0.015 a frame, so the tolerance allows for a
        // sample that falls a frame early or late.
        EXPECT_NEAR(a->scaleX(), s.a, 0.04f) << s.t; // within a frame
        EXPECT_NEAR(b->scaleX(), s.b, 0.04f) << s.t;
    }
}

TEST_F(ToyFrameTest, WooferFlickerEndsOnTheFirstImage) {
    ToyProbe::wooferFlicker(toy->woofer, "toy1_woffer.png", "toy1_btn1_2.png");
    // The second image comes first, and the two alternate three times. The samples sit between the
    // swaps, so being a frame off does not matter.
    const std::pair<double, const char*> samples[] = {{0.1, "toy1_btn1_2.png"}, {0.35, "toy1_woffer.png"},
                                                      {0.6, "toy1_btn1_2.png"}, {0.83, "toy1_woffer.png"},
                                                      {1.0, "toy1_btn1_2.png"}, {1.3, "toy1_woffer.png"}};
    double now = 0;
    for (auto [t, image] : samples) {
        game.advance(t - now);
        now = t;
        EXPECT_EQ(toy->woofer->image(), image) << t;
    }
    // No action is left, so the woofer rests on its first image and a new flicker can start from a
    // known state.
    EXPECT_EQ(toy->woofer->numberOfRunningActions(), 0);
}

TEST_F(ToyFrameTest, TwoFrameLoopStartsAfterItsWaitAndNeverEnds) {
    ToyProbe::twoFrameLoop(toy->woofer, "toy1_btn1_1.png", "toy1_btn1_2.png", 0.5f);
    // During the half-second wait the node keeps the image it had, which is neither of the loop's
    // frames. The last sample, half a minute on, shows the first frame again after the second was
    // seen, so the loop is still swapping.
    const std::pair<double, const char*> samples[] = {{0.3, "toy1_woffer.png"},
                                                      {0.7, "toy1_btn1_1.png"},
                                                      {1.7, "toy1_btn1_2.png"},
                                                      {30.7, "toy1_btn1_1.png"}};
    double now = 0;
    for (auto [t, image] : samples) {
        game.advance(t - now);
        now = t;
        EXPECT_EQ(toy->woofer->image(), image) << t;
    }
}

TEST_F(ToyFrameTest, ReleaseRestoresOnlyPressedButtons) {
    // Pressing swaps the image and sets the tag to 1. That tag is what releaseButtons goes by, not
    // the image, so a button lit in another way keeps its look.
    ToyProbe::pressDown(toy->buttons[1], "toy1_btn2_2.png");
    toy->buttons[2]->setTexture("toy1_btn3_2.png"); // lit, but not held
    EXPECT_EQ(toy->buttons[1]->tag(), 1);
    // The pattern is filled with the place in the list plus one: index 1 gets toy1_btn2_1.png. The
    // list must therefore be passed whole and in its order.
    ToyProbe::releaseButtons(toy->buttons, "toy1_btn%d_1.png");
    EXPECT_EQ(toy->buttons[1]->image(), "toy1_btn2_1.png");
    EXPECT_EQ(toy->buttons[1]->tag(), 0);
    EXPECT_EQ(toy->buttons[2]->image(), "toy1_btn3_2.png");
}

TEST_F(ToyFrameTest, SpeakingGoesThroughTheHost) {
    ToyProbe::speak("White color pressed");
    EXPECT_EQ(game.hostArgs("PlayTextToSpeech"), (std::vector<std::string>{"White color pressed"}));
}

TEST_F(ToyFrameTest, SilencingTheLayerEndsTheBannerRefresh) {
    // The count before silencing matters: without a running action, the zero below would prove
    // nothing.
    EXPECT_EQ(toy->numberOfRunningActions(), 1);
    toy->silence();
    EXPECT_EQ(toy->numberOfRunningActions(), 0);
}

TEST_F(ToyFrameTest, TheRepairButtonWritesTheToysListNumberAndOpensItsTarget) {
    // The scene registry outlives a test, so the check avoids registering the name twice when the
    // tests are repeated in one process.
    if (!isSceneRegistered("ToyProbeRepair"))
        registerScene("ToyProbeRepair", [] { return ProbeTarget::createScene(); });
    game.tap(ToyPlayScene::kRepairSpot);
    // The flag and the number are written with the tap, before the scene changes, so the repair
    // scene can already read them while it is being built.
    EXPECT_TRUE(isRepairLevel);
    EXPECT_EQ(WhichToyRepair, 16);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"button_tap.mp3"}));
    game.advance(1.1);
    EXPECT_EQ(game.sceneName(), "ToyProbeRepair");
}

TEST(InstrumentFrame, NodesFollowTheScaleFactorsAndFlashesHide) {
    GameSession game;
    // Set before opening, because the factors apply when nodes are placed, and put back right
    // after, since there is no fixture here to restore it for later tests.
    eng::director().setDesignResolution({2048, 1536});
    ASSERT_TRUE(game.open("InstrumentProbe"));
    InstrumentProbe* probe = InstrumentProbe::last;
    eng::director().setDesignResolution({1024, 768});
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"Probe"}));
    // At twice the design size the factors are 2: (400, 200) becomes (800, 400) and the scale 2.
    // Toys keep their numbers unscaled in the same window.
    EXPECT_EQ(probe->keys[1]->position(), (eng::Vec2{800, 400}));
    EXPECT_FLOAT_EQ(probe->keys[1]->scaleX(), 2.0f);
    EXPECT_EQ(probe->repairButton(), nullptr);
    EXPECT_EQ(probe->repairBounceDelay(), 0);

    InstrumentProbe::flash(probe->light);
    game.frames(1);
    // The light shows within a frame of the call and is hidden again by about a quarter of a
    // second, without the caller having to do it.
    EXPECT_TRUE(probe->light->isVisible());
    game.advance(0.25);
    EXPECT_FALSE(probe->light->isVisible());
}

TEST(InstrumentFrame, KeyPulseStretchesByItsOwnAmount) {
    GameSession game;
    ASSERT_TRUE(game.open("InstrumentProbe"));
    InstrumentProbe* probe = InstrumentProbe::last;
    // The amount is added to the height: 1.0 - 0.1 = 0.9 at 0.2 s, and back to 1.0 at 0.3 s. The
    // width is not touched, and a negative amount shortens the key.
    probe->keyPulse(probe->keys[0], -0.1f);
    game.advance(0.2);
    EXPECT_NEAR(probe->keys[0]->scaleY(), 0.9f, 0.01f);
    EXPECT_FLOAT_EQ(probe->keys[0]->scaleX(), 1.0f);
    game.advance(0.1);
    EXPECT_FLOAT_EQ(probe->keys[0]->scaleY(), 1.0f);
}

} // namespace
