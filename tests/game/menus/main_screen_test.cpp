// The title screen: walk-in, title drop, the buttons' jump and wobble, More before Play, the back key.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/director/director.h"
#include "engine/nodes/sprite.h"
#include "game/app/game_state.h"
#include "game/overlays/particle.h"
#include "game/testing/game_session.h"
#include "menu_test_support.h"

using namespace tunaloo;

namespace {

// Opens the title screen, keeps pointers to its Play and More buttons, and steps simulated time to
// chosen moments to compare positions, pictures, turns and the outcome of taps. Times count from
// the opening in SetUp, so each test keeps its own running clock or adds up its advances. That
// opening is also the first recorded scene change, which is why a count of 1 later means that
// nothing else was entered. The two pointers belong to the scene opened by SetUp; a test that
// opens the screen again finds its button by image name.
struct TitleTest : ::testing::Test {
    GameSession game;
    eng::Node* play = nullptr;
    eng::Node* more = nullptr;
    void SetUp() override {
        ASSERT_TRUE(game.open("MainScreen"));
        play = game.find("MS_Play.png");
        more = game.find("MS_More.png");
        ASSERT_NE(play, nullptr);
        ASSERT_NE(more, nullptr);
    }
};

TEST_F(TitleTest, CharactersWalkInFromTheSidesInTheirOwnTime) {
    struct Row {
        const char* firstFrame;
        eng::Vec2 rest;
        float startX;
        double walk;
    };
    const Row rows[] = {{"char_1_1.png", {153, 273}, 153 - 1000, 2.2},
                        {"char_2_1.png", {352, 312}, 352 - 1000, 1.4},
                        {"char_3_1.png", {584, 302}, 584 + 1000, 1.6},
                        {"char_4_1.png", {839, 243}, 839 + 1000, 2.8}};
    std::vector<eng::Node*> chars;
    for (const Row& r : rows) {
        eng::Node* c = game.find(r.firstFrame);
        ASSERT_NE(c, nullptr) << r.firstFrame;
        // Checked before time runs: each character waits 1000 to the side of its resting place,
        // already at its final height.
        EXPECT_EQ(c->position(), (eng::Vec2{r.startX, r.rest.y})) << r.firstFrame;
        EXPECT_EQ(c->localZOrder(), 0);
        chars.push_back(c);
    }
    // In order of arrival: 2, 3, 1, 4.
    double now = 0;
    // Time can only move forward, so the characters are visited by walking time: 1.4, 1.6, 2.2 and
    // 2.8 s, which are indices 1, 2, 0 and 3.
    for (size_t i : {1u, 2u, 0u, 3u}) {
        // Stops 0.1 s before arrival, to show that the walk takes its full time and does not end
        // early. For index 2 this is 1.6 - 0.1 - 1.4, a step of 0.1 s.
        game.advance(rows[i].walk - 0.1 - now);
        EXPECT_GT(std::abs(chars[i]->positionX() - rows[i].rest.x), 10.0f) << i;
        game.advance(0.1);
        now = rows[i].walk;
        EXPECT_NEAR(chars[i]->positionX(), rows[i].rest.x, 1e-3) << i;
        EXPECT_NEAR(chars[i]->positionY(), rows[i].rest.y, 1e-3) << i;
    }
}

TEST_F(TitleTest, CharactersKeepAnimatingHalfASecondAFrame) {
    // Both are looked up while they still show their first picture; from then on the pointers are
    // used, since the picture changes.
    eng::Node* c1 = game.find("char_1_1.png");
    eng::Node* c2 = game.find("char_2_1.png");
    auto image = [](eng::Node* n) { return dynamic_cast<eng::Sprite*>(n)->image(); };
    // The samples fall in the middle of a half-second frame, at 0.25, 0.75 and 2.25 s, so a small
    // timing error cannot tip them into the next picture.
    game.advance(0.25);
    EXPECT_EQ(image(c1), "char_1_1.png");
    game.advance(0.5);
    EXPECT_EQ(image(c1), "char_1_2.png");
    EXPECT_EQ(image(c2), "char_2_2.png");
    game.advance(1.5);
    EXPECT_EQ(image(c1), "char_1_1.png"); // 2.25 s: four frames on, round again
    EXPECT_EQ(image(c2), "char_2_1.png");
    // At 12.25 s 24 frames have gone by, which is six whole rounds of four, so picture 1 is due
    // again and the loop has not stopped.
    game.advance(10.0);
    EXPECT_EQ(image(c1), "char_1_1.png");
}

TEST_F(TitleTest, TitlePiecesDropWithOvershootAndSettle) {
    struct Row {
        const char* image;
        eng::Vec2 rest;
        double drop;
    };
    const Row rows[] = {{"MS_Title_1.png", {220, 606}, 1.2},
                        {"MS_Title_2.png", {585, 602}, 1.4},
                        {"MS_Title_3.png", {875, 603}, 1.6}};
    std::vector<eng::Node*> pieces;
    std::vector<float> lowest;
    for (const Row& r : rows) {
        eng::Node* p = game.find(r.image);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->position(), (eng::Vec2{r.rest.x, r.rest.y + 500}));
        pieces.push_back(p);
        // The running minimum starts at the drop height, 500 above the rest, and can only go down
        // from there.
        lowest.push_back(p->positionY());
    }
    // 100 frames are about 1.67 s, just past the longest drop of 1.6 s, so all three pieces have
    // come to rest when the loop ends.
    for (int f = 0; f < 100; ++f) {
        game.frames(1);
        double t = (f + 1) / 60.0;
        for (size_t i = 0; i < 3; ++i) {
            lowest[i] = std::min(lowest[i], pieces[i]->positionY());
            // Picks the single frame on which a drop is due to end: 72, 84 and 96 for 1.2, 1.4 and
            // 1.6 s. A drop time that is not a whole number of frames would never match, and its
            // check would not run.
            if (std::abs(t - rows[i].drop) < 1e-6) {
                EXPECT_NEAR(pieces[i]->positionY(), rows[i].rest.y, 1e-3) << i;
            }
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_LT(lowest[i], rows[i].rest.y - 10) << "piece " << i << " overshoots below its rest";
        EXPECT_NEAR(pieces[i]->positionY(), rows[i].rest.y, 1e-3) << i;
        EXPECT_EQ(pieces[i]->positionX(), rows[i].rest.x) << i;
    }
}

TEST_F(TitleTest, ButtonsJumpInThenWobble) {
    EXPECT_EQ(play->position(), (eng::Vec2{433 - 1000, 10}));
    EXPECT_EQ(more->position(), (eng::Vec2{1000 + 586, 10}));
    // The anchor is at the bottom centre, so the buttons turn and stretch about their foot at y =
    // 10 and the position stays put.
    EXPECT_EQ(play->anchorPoint(), (eng::Vec2{0.5f, 0}));
    EXPECT_EQ(play->localZOrder(), 2);
    game.advance(1.0);
    EXPECT_GT(play->positionY(), 10.0f + 1); // mid-jump, off the ground
    game.advance(1.0);
    // The jump lasts 2 s, so both buttons stand exactly at rest here, and the wobble times below
    // count on from this moment.
    EXPECT_EQ(play->position(), (eng::Vec2{433, 10}));
    EXPECT_EQ(more->position(), (eng::Vec2{586, 10}));
    struct Row {
        double at;
        float rotation, scaleY;
    };
    // A wobble takes 2 s, to -10 degrees, back, to 10 and back. The stretch to 1.1 comes at both
    // ends of the swing, so it repeats each second, and the width stays at 1.
    const Row rows[] = {{2.5, -10, 1.1f}, {3.0, 0, 1.0f}, {3.5, 10, 1.1f}, {4.0, 0, 1.0f}, {4.5, -10, 1.1f}};
    double now = 2.0;
    for (const Row& r : rows) {
        game.advance(r.at - now);
        now = r.at;
        for (eng::Node* b : {play, more}) {
            EXPECT_NEAR(b->rotation(), r.rotation, 1e-3) << r.at;
            EXPECT_NEAR(b->scaleY(), r.scaleY, 1e-4) << r.at;
            EXPECT_NEAR(b->scaleX(), 1.0f, 1e-4) << r.at;
        }
    }
}

TEST_F(TitleTest, TitleSoundPlaysOnceAfterAFifthOfASecond) {
    game.advance(0.15);
    EXPECT_EQ(menutest::count(game.effectsPlayed(), "TunalooTitle.mp3"), 0);
    game.advance(0.05);
    EXPECT_EQ(menutest::count(game.effectsPlayed(), "TunalooTitle.mp3"), 1);
    game.advance(5.0);
    EXPECT_EQ(menutest::count(game.effectsPlayed(), "TunalooTitle.mp3"), 1);
}

TEST_F(TitleTest, PlayPressesThenFadesToTheModeSelect) {
    game.advance(3.0);
    game.tapOn("MS_Play.png");
    EXPECT_EQ(game.effectsPlayed().back(), "pop_13.mp3");
    game.advance(0.45);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainScreen");
    game.advance(0.05);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
    EXPECT_FLOAT_EQ(game.sceneChanges().back().fade, 0.5f);
    // Play must not set off More's request as well.
    EXPECT_TRUE(game.hostArgs("showMore").empty());
}

TEST_F(TitleTest, MoreAsksTheHostAfterThePress) {
    game.advance(3.0);
    game.tapOn("MS_More.png");
    game.advance(0.45);
    EXPECT_TRUE(game.hostArgs("showMore").empty());
    game.advance(0.05);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
    EXPECT_EQ(game.sceneName(), "MainScreen");
}

TEST_F(TitleTest, MoreIsTestedBeforePlay) {
    game.advance(2.0);
    // With the actions stopped, neither button can wobble or move off the shared spot before the
    // tap.
    play->stopAllActions();
    more->stopAllActions();
    play->setPosition(more->position()); // one tap now lands on both
    game.tap(game.centre(more));
    game.advance(1.5);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
    EXPECT_EQ(game.sceneName(), "MainScreen");
    // The one change is the opening in SetUp: Play, lying under the same point, did not start its
    // own.
    EXPECT_EQ(game.sceneChanges().size(), 1u);
}

TEST_F(TitleTest, ButtonsTakeTapsWhileStillJumpingIn) {
    game.advance(1.3);
    eng::Vec2 p = game.centre(more);
    // Makes sure the tap really comes mid-jump; if the jump were shortened, the test would
    // otherwise pass without proving anything.
    ASSERT_GT(p.x, 586 + 100); // still on its way in
    game.tap(p);
    game.advance(0.5);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
}

TEST_F(TitleTest, WobblingMoreIsHitAtItsTurnedBox) {
    game.advance(2.5); // turned to -10 degrees and stretched
    eng::Rect turned = more->worldBoundingBox();
    // Inside the turned box, left of the upright one (586 +- 65).
    eng::Vec2 p{turned.minX() + 2, turned.midY()};
    // The upright box begins at 586 - 65 = 521, so a point left of 520 can only be hit if the test
    // for taps uses the turned box.
    ASSERT_LT(p.x, 586 - 65 - 1.0f);
    game.tap(p);
    game.advance(0.5);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
}

TEST_F(TitleTest, BackKeyEndsTheAppAtOnceAndDropsPendingPresses) {
    game.advance(0.5); // walk-in still running
    game.tapOn("MS_Play.png");
    game.back();
    EXPECT_TRUE(game.ended());
    EXPECT_EQ(menutest::audioCount(game, eng::AudioCall::Op::EffectStopAll), 1);
    // The press's scene change was cancelled with the layer's calls: frames after it change nothing.
    for (int i = 0; i < 60; ++i)
        eng::director().tick();
    // The 60 ticks make one second, twice the press time, so a scene change still pending would
    // have come through by now.
    EXPECT_EQ(game.sceneName(), "MainScreen");
    EXPECT_EQ(game.sceneChanges().size(), 1u);
}

TEST_F(TitleTest, ClearsAStaleExitPopupFlagSoPlayStillWorks) {
    isExitShow = true;
    ASSERT_TRUE(game.open("MainScreen"));
    EXPECT_FALSE(isExitShow);
    // Waits out the jump of the newly opened screen, so that the tap meets Play at rest.
    game.advance(2.0);
    game.tapOn("MS_Play.png");
    game.advance(0.5);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
}

TEST_F(TitleTest, CarriesTheParticleOverlayAtZ100) {
    Particle* overlay = nullptr;
    for (eng::Node* n : game.nodes())
        if (auto* p = dynamic_cast<Particle*>(n)) overlay = p;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->localZOrder(), 100);
    // Comparing the whole list also shows that the name was reported just once.
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"MainScreen"}));
    EXPECT_TRUE(game.missingAssets().empty());
}

} // namespace
