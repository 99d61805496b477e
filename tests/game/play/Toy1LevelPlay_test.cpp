// The first musical toy, played through a headless session: buttons, groups of creatures, the idle
// chaser, the banner refresh and the repair button on release.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"
#include "game/overlays/hint.h"
#include "game/play/Toy1LevelPlay.h"
#include "game/testing/game_session.h"

using namespace tunaloo;

namespace {

// Drives the toy with simulated touches and stepped time, then reads back its sounds, particles,
// images, tags, scales and rotations. The fixture opens the scene, takes its first child as the
// toy and clears the records, so a case counts from its own first touch. Spots are written in
// layer coordinates and go through world() on their way to the session. The exit and repair flags
// and the scene registry live outside the fixture, and the cases set or read them directly.
constexpr const char* kTarget = "Toy1LevelRepairing";
constexpr eng::Vec2 kButtonSpots[] = {{289, 193}, {378, 159}, {474, 135}, {575, 128}, {676, 134}};
// Five groups share these four spots: creature index k stands at spot k % 4, so index 9, the
// second of group 2, is at {543, 250}.
constexpr eng::Vec2 kCreatureSpots[] = {{669, 261}, {543, 250}, {421, 260}, {310, 305}};
constexpr eng::Vec2 kRepair{843, 599};
constexpr eng::Vec2 kBackground{100, 420};

// The repair level is built by another room; until it lands a stand-in takes its name here.
class ToyRepairStandIn : public GameLayer {
    TUNALOO_LAYER(ToyRepairStandIn)
};

struct Toy1Test : ::testing::Test {
    GameSession game;
    // Borrowed from the open scene. It has to be fetched again after each open, which is why cases
    // call reopen() and not game.open() directly.
    Toy1LevelPlay* toy = nullptr;

    void SetUp() override { reopen(); }
    // An ASSERT here leaves this function alone, not the test that called it. When it fails inside
    // SetUp, gtest skips the test body.
    void reopen() {
        ASSERT_TRUE(game.open("Toy1LevelPlay"));
        toy = dynamic_cast<Toy1LevelPlay*>(game.scene()->children().front());
        ASSERT_NE(toy, nullptr);
        game.clearRecords();
    }
    // Touches given in the toy's layer coordinates (the layer may be squeezed for the banner).
    eng::Vec2 world(eng::Vec2 p) const { return toy->convertToWorldSpace(p); }
    void tapAt(eng::Vec2 p) { game.tap(world(p)); }
    // Buttons count from 1, as in the image and sound names. This is a full tap, so the button is
    // up again on return; cases about a held button call game.down() themselves.
    void pressButton(int n) { tapAt(kButtonSpots[n - 1]); }
    // Gives an empty string when nothing has played, so the comparison fails with a readable
    // message and back() is not called on an empty list.
    std::string lastEffect() {
        auto played = game.effectsPlayed();
        return played.empty() ? "" : played.back();
    }
    std::vector<int> shownCreatures() const {
        std::vector<int> out;
        // Returns numbers from 1 while creature() takes an index from 0. Group g should therefore
        // read 4·g + 1 to 4·g + 4.
        for (int k = 0; k < Toy1LevelPlay::kCreatures; ++k)
            if (toy->creature(k)->isVisible()) out.push_back(k + 1);
        return out;
    }
    std::string buttonImage(int n) const { return toy->button(n - 1)->image(); }
};

TEST_F(Toy1Test, StartsWithGroupZeroButtonsUpAndTheHintOnItsWay) {
    SCOPED_TRACE("set-up");
    EXPECT_TRUE(game.missingAssets().empty()) << game.missingAssets().front();
    EXPECT_EQ(toy->currentGroup(), 0);
    EXPECT_EQ(toy->chaserIndex(), 0);
    EXPECT_EQ(shownCreatures(), (std::vector<int>{1, 2, 3, 4}));
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(toy->button(n - 1)->tag(), 0);
        EXPECT_EQ(buttonImage(n), eng::format("toy1_btn%d_1.png", n));
        EXPECT_EQ(toy->button(n - 1)->position(), kButtonSpots[n - 1]);
    }
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(toy->creature(k)->position(), kCreatureSpots[k % 4]) << k;
        EXPECT_FLOAT_EQ(toy->creature(k)->scaleX(), 0.43f);
    }
    ASSERT_NE(toy->hint(), nullptr);
    EXPECT_EQ(toy->hint()->localZOrder(), 90);
    EXPECT_EQ(toy->repairButton()->position(), kRepair);
    // The hand needs a moment to reach its place. The button case below waits the same 0.6 s, so
    // that it parks a hand that was really out.
    game.advance(0.6);
    EXPECT_EQ(toy->hint()->hand()->position(), (eng::Vec2{733, 96}));
}

TEST(Toy1SetUp, ReportsItsClassNameAndFitsTheBannerAtOnce) {
    GameSession game;
    // The rate must be in the store before open(), which rules out the fixture, as its SetUp opens
    // the scene first. No time is stepped before the scale is read, so the fit has to happen
    // during set-up.
    eng::store().hostSet(keys::scaleRate, 0.9f);
    ASSERT_TRUE(game.open("Toy1LevelPlay"));
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"Toy1LevelPlay"}));
    EXPECT_FLOAT_EQ(game.scene()->children().front()->scaleY(), 0.9f);
}

TEST_F(Toy1Test, AButtonSingsBringsOutItsGroupAndLightsUp) {
    game.advance(0.6); // the hand is showing
    // Down without up: the finger stays on the button until the end of the case, so the smile and
    // the woofer must go back by their own timing and not because of the release.
    game.down(world(kButtonSpots[2]));
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"Btn3.mp3"}));
    EXPECT_EQ(toy->button(2)->tag(), 1);
    EXPECT_EQ(buttonImage(3), "toy1_btn3_2.png");
    ASSERT_EQ(game.particles().size(), 1u);
    EXPECT_EQ(game.particles()[0].world, world(kButtonSpots[2]));
    // Groups count from 0, so button 3 selects group 2, whose creatures are 4·2 + 1 = 9 to 12.
    EXPECT_EQ(toy->currentGroup(), 2);
    EXPECT_EQ(shownCreatures(), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_EQ(toy->hint()->hand()->position(), Hint::kSpritePark);

    eng::Node* smile = game.find("toy1_smile1.png");
    eng::Node* openSmile = game.find("toy1_smile2.png");
    // The face and the woofer are read after one frame has run, not straight after the touch. From
    // there the woofer is gone 0.3 s later and the smile is back after 0.8 s.
    game.frames(1);
    EXPECT_TRUE(openSmile->isVisible());
    EXPECT_FALSE(smile->isVisible());
    EXPECT_TRUE(toy->woofer()->isVisible());
    game.advance(0.3);
    EXPECT_FALSE(toy->woofer()->isVisible());
    game.advance(0.5);
    EXPECT_FALSE(openSmile->isVisible());
    EXPECT_TRUE(smile->isVisible());
    game.up(world(kButtonSpots[2]));
    EXPECT_EQ(toy->button(2)->tag(), 0);
    EXPECT_EQ(buttonImage(3), "toy1_btn3_1.png");
}

TEST_F(Toy1Test, AHeldButtonShowsItsPressedImageUntilTheFingerLifts) {
    game.down(world(kButtonSpots[0]));
    EXPECT_EQ(buttonImage(1), "toy1_btn1_2.png");
    EXPECT_EQ(toy->button(0)->tag(), 1);
    game.up(world(kBackground)); // lifting anywhere restores every button
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(toy->button(n - 1)->tag(), 0);
        EXPECT_EQ(buttonImage(n), eng::format("toy1_btn%d_1.png", n));
    }
}

// Spot j of group g sings "Toy1_%d.mp3" with 4·g + j, and the creature shown there squeezes.
TEST_F(Toy1Test, ASpotSingsTheNoteOfTheShownGroup) {
    for (int g = 0; g < 5; ++g) {
        pressButton(g + 1);
        for (int j = 1; j <= 4; ++j) {
            SCOPED_TRACE(eng::format("group %d spot %d", g, j));
            // Drops the sound and particle of the button press or of the previous spot, so the
            // exact comparisons below see one tap. Group 2, spot 3 gives Toy1_11.mp3 and creature
            // index 10.
            game.clearRecords();
            tapAt(kCreatureSpots[j - 1]);
            EXPECT_EQ(game.effectsPlayed(),
                      (std::vector<std::string>{eng::format("Toy1_%d.mp3", 4 * g + j)}));
            ASSERT_EQ(game.particles().size(), 1u);
            EXPECT_EQ(game.particles()[0].world, world(kCreatureSpots[j - 1]));
            eng::Sprite* shown = toy->creature(4 * g + j - 1);
            EXPECT_TRUE(shown->isVisible());
            // The squeeze is at its narrowest about 0.3 s after the tap and over by 0.65 s, so the
            // next tap starts from a resting scale.
            game.advance(0.3);
            EXPECT_NEAR(shown->scaleX(), 0.39f, 1e-3);
            game.advance(0.35);
            EXPECT_NEAR(shown->scaleX(), 0.43f, 1e-3);
        }
    }
}

TEST_F(Toy1Test, TheSameGroupAgainReplaysItsSoundAndAddsAnAnimation) {
    // Counted rather than written as a number, because the shown creatures already run their idle
    // actions. The press must add one on top of these, not replace them.
    int before = toy->creature(0)->numberOfRunningActions();
    pressButton(1);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"Btn1.mp3"}));
    EXPECT_EQ(shownCreatures(), (std::vector<int>{1, 2, 3, 4}));
    game.frames(1);
    EXPECT_EQ(toy->creature(0)->numberOfRunningActions(), before + 1);
    EXPECT_EQ(toy->creature(4)->numberOfRunningActions(), 0) << "hidden groups are not touched";
}

// One button a second lights up (its second image for 0.5 s), in turn, starting with button 1.
// Each creature of the shown group flips between its two images once a second, each after its own
// short wait; the hidden groups stay still until their button brings them out.
TEST_F(Toy1Test, TheShownCreaturesAnimateAndTheHiddenOnesWait) {
    std::vector<std::set<std::string>> seen(20);
    // Three seconds at 60 frames each. Sampling every frame collects both images whatever wait a
    // creature starts with; a hidden one must keep a single image for the whole stretch.
    for (int f = 0; f < 3 * 60; ++f) {
        game.frames(1);
        for (int k = 0; k < 20; ++k)
            seen[static_cast<size_t>(k)].insert(toy->creature(k)->image());
    }
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(seen[static_cast<size_t>(k)].size(), k < 4 ? 2u : 1u) << "creature " << k + 1;
    EXPECT_EQ(toy->creature(0)->image().substr(0, 12), "toy1_animal1");
}

TEST_F(Toy1Test, TheChaserLightsTheButtonsInTurn) {
    double now = 0;
    for (int second = 1; second <= 7; ++second) {
        SCOPED_TRACE(eng::format("second %d", second));
        // Steps to an absolute time: 1.25, 2.25 and so on, the middle of the half second in which
        // a button is lit. The further 0.5 s lands at x.75, when it is out again.
        game.advance(second + 0.25 - now);
        now = second + 0.25;
        // Wraps after five buttons: second 5 lights button 5, second 6 button 1 and second 7
        // button 2.
        int lit = (second - 1) % 5 + 1;
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(buttonImage(n), eng::format("toy1_btn%d_%d.png", n, n == lit ? 2 : 1));
        game.advance(0.5);
        now += 0.5;
        EXPECT_EQ(buttonImage(lit), eng::format("toy1_btn%d_1.png", lit));
    }
}

TEST_F(Toy1Test, AHeldButtonIsKeptOutOfTheChaser) {
    game.advance(0.1);
    game.down(world(kButtonSpots[1]));
    bool button1Lit = false, button3Lit = false;
    // Six seconds take the chaser past button 2's turn at 2 s and once round. The image is checked
    // on every frame, so even a one-frame flicker fails. Buttons 1 and 3 lighting up show that the
    // chaser skips the held button and does not stop.
    for (int f = 0; f < 6 * 60; ++f) {
        game.frames(1);
        ASSERT_EQ(buttonImage(2), "toy1_btn2_2.png") << "frame " << f;
        button1Lit |= buttonImage(1) == "toy1_btn1_2.png";
        button3Lit |= buttonImage(3) == "toy1_btn3_2.png";
    }
    EXPECT_TRUE(button1Lit);
    EXPECT_TRUE(button3Lit);
    game.up(world(kButtonSpots[1]));
    EXPECT_EQ(buttonImage(2), "toy1_btn2_1.png");
    // The next round of the chaser reaches it again.
    game.advance(1.2);
    // The clock stands at 0.1 + 6 + 1.2 = 7.3 s, inside button 2's second turn, which runs from
    // 7.0 to 7.5 s.
    EXPECT_EQ(buttonImage(2), "toy1_btn2_2.png");
}

// A light-up that began just before the press must not end on the up image under the finger.
TEST_F(Toy1Test, APressDuringALightUpKeepsThePressedImage) {
    game.advance(3.1); // button 3 lit at 3 s
    ASSERT_EQ(buttonImage(3), "toy1_btn3_2.png");
    game.down(world(kButtonSpots[2]));
    // Carries the clock to 3.9 s, past 3.5 s, where the light-up begun at 3 s would have put the
    // up image back.
    game.advance(0.8);
    EXPECT_EQ(buttonImage(3), "toy1_btn3_2.png");
    game.up(world(kButtonSpots[2]));
    EXPECT_EQ(buttonImage(3), "toy1_btn3_1.png");
}

TEST_F(Toy1Test, TheBannerRefreshEndsAfterTheFirstButtonPressOnly) {
    tapAt(kCreatureSpots[0]); // creatures alone leave it running
    eng::store().hostSet(keys::scaleRate, 0.9f);
    game.advance(1.05);
    EXPECT_FLOAT_EQ(toy->scaleY(), 0.9f);

    // The layer is now squeezed to 0.9, so this press lands on the button only because world()
    // converts the spot.
    pressButton(4);
    EXPECT_EQ(lastEffect(), "Btn4.mp3");
    eng::store().hostSet(keys::scaleRate, 0.8f);
    game.advance(2.5);
    // The scale stays at 0.9 although the store says 0.8. The count of zero then shows that no
    // action is left on the layer to pick up the new rate later.
    EXPECT_FLOAT_EQ(toy->scaleY(), 0.9f);
    EXPECT_EQ(toy->numberOfRunningActions(), 0);
}

TEST_F(Toy1Test, TheExitPopupSwallowsTouchBeganAndEnded) {
    isExitShow = true;
    // Button 3 would switch to group 2, so a current group still at 0 proves that the press was
    // ignored.
    pressButton(3);
    tapAt(kCreatureSpots[1]);
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_TRUE(game.particles().empty());
    EXPECT_EQ(toy->currentGroup(), 0);
    EXPECT_EQ(toy->button(2)->tag(), 0);

    // A press made before the popup came up is not released under it.
    isExitShow = false;
    game.down(world(kButtonSpots[0]));
    isExitShow = true;
    game.up(world(kButtonSpots[0]));
    EXPECT_EQ(toy->button(0)->tag(), 1);
    EXPECT_EQ(buttonImage(1), "toy1_btn1_2.png");

    // Nor does the repair button react.
    game.down(world(kBackground));
    game.up(world(kRepair));
    game.advance(1.2);
    EXPECT_FALSE(isRepairLevel);
    EXPECT_EQ(game.sceneName(), "Toy1LevelPlay");
}

// The repair button is tested when the finger lifts, wherever the touch began.
TEST_F(Toy1Test, TheRepairButtonReactsOnReleaseWhereverTheTouchBegan) {
    const eng::Vec2 starts[] = {kButtonSpots[0], kCreatureSpots[2], kBackground, kRepair};
    for (eng::Vec2 start : starts) {
        SCOPED_TRACE(eng::format("began at %.0f,%.0f", start.x, start.y));
        reopen();
        // Cleared by hand in each round, because the round before leaves both set and the check
        // after touch down would fail at once.
        isRepairLevel = false;
        WhichToyRepair = 0;
        game.down(world(start));
        EXPECT_FALSE(isRepairLevel) << "not on touch began";
        game.move(world(kRepair));
        game.up(world(kRepair));
        EXPECT_TRUE(isRepairLevel);
        EXPECT_EQ(WhichToyRepair, 15);
        // Looks at the last effect and not the whole list: touches that begin on a button or a
        // creature sound their own note first.
        EXPECT_EQ(lastEffect(), "button_tap.mp3");
        game.advance(0.5);
        EXPECT_NEAR(toy->repairButton()->scaleX(), 1.1f, 0.01f);
    }
}

TEST_F(Toy1Test, TouchingTheRepairButtonAndLiftingElsewhereDoesNothing) {
    game.down(world(kRepair));
    game.up(world(kBackground));
    // Longer than the roughly one second between a repair press and its scene change, so a late
    // reaction would show too.
    game.advance(1.2);
    EXPECT_FALSE(isRepairLevel);
    EXPECT_TRUE(game.effectsPlayed().empty());
}

TEST_F(Toy1Test, TheRepairButtonOpensTheRepairLevelOnlyOnceItIsBuilt) {
    if (!isSceneRegistered(kTarget)) {
        tapAt(kRepair);
        game.advance(1.2);
        EXPECT_TRUE(isRepairLevel);
        EXPECT_EQ(WhichToyRepair, 15);
        EXPECT_EQ(game.sceneName(), "Toy1LevelPlay");
        registerScene(kTarget, [] { return ToyRepairStandIn::createScene(); });
        reopen();
    }
    tapAt(kRepair);
    // Brackets the change between 0.9 and 1.1 s after the tap. The zero fade below means a
    // straight cut.
    game.advance(0.9);
    EXPECT_EQ(game.sceneName(), "Toy1LevelPlay");
    game.advance(0.2);
    EXPECT_EQ(game.sceneName(), kTarget);
    EXPECT_EQ(game.sceneChanges().back().fade, 0.0f);
}

TEST_F(Toy1Test, OneCreatureOfTheShownGroupWobblesEvery2_2Seconds) {
    // +5 and -10 degrees in 0.5 s each, then a 0.2 s pause at -5.
    game.advance(2.2 + 1.1);
    int turned = 0;
    for (int k = 0; k < 20; ++k) {
        float r = toy->creature(k)->rotation();
        // Which of the four creatures turns is left open, so the loop counts those at -5 and
        // requires the others to be at 0. A second one turning would make the count 2.
        if (k < 4 && std::abs(r + 5.0f) < 1e-3f)
            ++turned;
        else
            EXPECT_NEAR(r, 0.0f, 1e-3) << "creature " << k + 1;
    }
    EXPECT_EQ(turned, 1);
}

TEST_F(Toy1Test, TheEyesBlinkClosedForAMomentEveryCycle) {
    eng::Node* closed = game.find("toy1_close-eye.png");
    ASSERT_NE(closed, nullptr);
    // Absolute times, turned into steps by the loop. They cover the end of one closed spell, the
    // open stretch after it, and both sides of the next spell, which holds from 2.3 to 2.9 s at
    // least.
    const std::pair<double, bool> samples[] = {{0.3, true}, {0.6, false}, {2.1, false},
                                               {2.3, true}, {2.9, true},  {3.2, false}};
    double now = 0;
    for (auto [t, shown] : samples) {
        game.advance(t - now);
        now = t;
        EXPECT_EQ(closed->isVisible(), shown) << t;
    }
}

} // namespace
