// The unicorn piano, played through a headless session: keys, the tap sound rule, the repair button.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"
#include "game/overlays/particle.h"
#include "game/overlays/setting_penal.h"
#include "game/play/Unicorn_Piano.h"
#include "game/testing/game_session.h"

using namespace tunaloo;

namespace {

// Taps keys and the repair button of the piano scene, steps the clock and checks the resulting
// audio calls, particles, scales and scene name. The fixture opens the scene, fetches the piano
// and reaches its keys by number. Keys move while they ripple in, so cases that tap them call
// settle() first, which waits that out and empties the logs. Sounds are then judged by the order
// of stop and play operations, pulses by the scale of the key. The repair flags, the scene
// registry and the design resolution live outside the piano and can outlast a reopen.
constexpr const char* kTarget = "Instrument1CleanRepair";

// The repair level is built by another room; until it lands a stand-in takes its name here.
class RepairStandIn : public GameLayer {
    TUNALOO_LAYER(RepairStandIn)
};
void registerStandInTarget() {
    // The check makes this callable more than once and leaves a level already registered under
    // that name in place.
    if (!isSceneRegistered(kTarget)) registerScene(kTarget, [] { return RepairStandIn::createScene(); });
}

struct UnicornTest : ::testing::Test {
    GameSession game;
    Unicorn_Piano* piano = nullptr;

    void SetUp() override { reopen(); }
    // The director is reached globally, so the larger window of the last case would otherwise
    // carry over into later tests. TearDown also runs when an ASSERT ends a test early.
    void TearDown() override { eng::director().setDesignResolution({1024, 768}); }

    // The records of the opening are kept here, because the set-up case reads the screen name
    // stored during it. Cases that need an empty log clear it themselves.
    void reopen() {
        ASSERT_TRUE(game.open("Unicorn_Piano"));
        ASSERT_EQ(game.scene()->childCount(), 1u);
        piano = dynamic_cast<Unicorn_Piano*>(game.scene()->children().front());
        ASSERT_NE(piano, nullptr);
    }
    // Keys count from 1 to 7. Passing 0 would turn into a huge index through the cast.
    eng::Sprite* key(int n) const { return piano->keys()[static_cast<size_t>(n - 1)]; }
    eng::Vec2 keyCentre(int n) const { return GameSession::centre(key(n)); }
    // After the keys have rippled in.
    void settle() {
        // The last key peaks at 0.3 + 0.7 + 0.2 = 1.2 s and is back at 1 by 1.3 s, so 1.5 s leaves
        // the whole row at rest.
        game.advance(1.5);
        game.clearRecords();
        game.audio().clear();
    }
    // Keeps just the kind of each call, so the order of stops and plays can be compared without
    // ids or file names.
    std::vector<eng::AudioCall::Op> ops() {
        std::vector<eng::AudioCall::Op> out;
        for (const eng::AudioCall& c : game.audioCalls())
            out.push_back(c.op);
        return out;
    }
    // Highest vertical scale each key reaches over the next `seconds`.
    std::vector<float> peakKeyScales(double seconds) {
        std::vector<float> peak(Unicorn_Piano::kKeys, 0.0f);
        // Steps the session itself, 30 frames for 0.5 s, so the clock has moved on when it
        // returns. A key that stays at rest reports 1, not the starting 0.
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            game.frames(1);
            for (int n = 1; n <= Unicorn_Piano::kKeys; ++n)
                peak[static_cast<size_t>(n - 1)] =
                    std::max(peak[static_cast<size_t>(n - 1)], key(n)->scaleY());
        }
        return peak;
    }
};

TEST_F(UnicornTest, SetUpBuildsTheSceneWithEveryAsset) {
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"UnicornPiano"}));
    EXPECT_TRUE(game.missingAssets().empty()) << game.missingAssets().front();
    ASSERT_NE(piano->panel(), nullptr);
    ASSERT_NE(piano->particles(), nullptr);
    EXPECT_EQ(piano->panel()->localZOrder(), 100);
    EXPECT_EQ(piano->particles()->localZOrder(), 100);
    ASSERT_NE(game.find("Common_playareaBg.png"), nullptr);
    EXPECT_FALSE(piano->light()->isVisible());
    ASSERT_EQ(piano->keys().size(), 7u);
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(key(n)->image(), eng::format("UCP_Character_Key%d_1.png", n));
    // Below the panel and the particle layer, which both sit at 100.
    EXPECT_EQ(piano->repairButton()->localZOrder(), 2);
    EXPECT_TRUE(eng::director().events().isEnabled());
}

TEST_F(UnicornTest, KeysRippleInFromTheFirstToTheLast) {
    // Key n peaks at 0.3 + 0.1·n + 0.2 s, at (1, 1.05), then is back at 1 in 0.1 s.
    std::vector<double> peakAt(7, -1);
    std::vector<float> peak(7, 0);
    // Ninety frames are 1.5 s, enough for the last key to settle. The strict comparison keeps the
    // first frame at which the highest scale is seen, which is the time of the peak.
    for (int f = 1; f <= 90; ++f) {
        game.frames(1);
        for (int n = 1; n <= 7; ++n)
            if (key(n)->scaleY() > peak[static_cast<size_t>(n - 1)]) {
                peak[static_cast<size_t>(n - 1)] = key(n)->scaleY();
                peakAt[static_cast<size_t>(n - 1)] = f / 60.0;
            }
    }
    for (int n = 1; n <= 7; ++n) {
        EXPECT_NEAR(peak[static_cast<size_t>(n - 1)], 1.05f, 1e-3) << "key " << n;
        // Expected at 0.6 s for key 1 and 1.2 s for key 7. The margin is one and a half frames,
        // because the scale is seen only at frame steps.
        EXPECT_NEAR(peakAt[static_cast<size_t>(n - 1)], 0.5 + 0.1 * n, 1.5 / 60) << "key " << n;
        EXPECT_FLOAT_EQ(key(n)->scaleY(), 1.0f);
        EXPECT_FLOAT_EQ(key(n)->scaleX(), 1.0f);
    }
}

TEST_F(UnicornTest, EveryKeyPlaysItsOwnNoteWithParticlesPulseAndLight) {
    settle();
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        game.clearRecords();
        game.audio().clear();
        // The offset also tells the touch point from the key's centre: the particle must appear
        // where the finger was.
        eng::Vec2 p = keyCentre(n) + eng::Vec2{3, -20}; // off centre, still on the key
        game.tap(p);
        // Exactly two calls, with the stop before the play. The other way round, the stop would
        // silence the new note as well.
        ASSERT_EQ(game.audioCalls().size(), 2u);
        EXPECT_EQ(game.audioCalls()[0].op, eng::AudioCall::Op::EffectStopAll);
        EXPECT_EQ(game.audioCalls()[1].file, eng::format("Unicorn_Piano_Sound_%d.mp3", n));
        EXPECT_FALSE(game.audioCalls()[1].loop);
        ASSERT_EQ(game.particles().size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this means
        // "begins with notes_".
        EXPECT_EQ(game.particles()[0].file.rfind("notes_", 0), 0u);
        EXPECT_NEAR(game.particles()[0].world.x, p.x, 1e-3);
        EXPECT_NEAR(game.particles()[0].world.y, p.y, 1e-3);
        // Follows one pulse: light on at 0.1 s, key tallest at 0.2 s, light off and key at rest by
        // 0.4 s. The next round therefore starts with nothing left over from this one.
        game.advance(0.1);
        EXPECT_TRUE(piano->light()->isVisible());
        game.advance(0.1);
        EXPECT_NEAR(key(n)->scaleY(), 1.05f, 0.01f);
        game.advance(0.2);
        EXPECT_FALSE(piano->light()->isVisible());
        EXPECT_FLOAT_EQ(key(n)->scaleY(), 1.0f);
    }
}

TEST_F(UnicornTest, TapsBesideTheKeysDoNothing) {
    settle();
    // The gaps are taken halfway between neighbouring keys, at x 342.5 and 484.5. Key 1 ends at y
    // 225, so the last point, at 228, misses it by 3.
    const eng::Vec2 misses[] = {
        {(307 + 378) / 2.0f, 200}, // between keys 1 and 2
        {(451 + 518) / 2.0f, 200}, // between keys 3 and 4, the closest pair
        {100, 100},                // background
        {307, 106 + 119 + 3},      // just above key 1's top edge
    };
    for (eng::Vec2 p : misses) {
        game.tap(p);
        game.advance(0.5);
    }
    EXPECT_TRUE(game.audioCalls().empty());
    EXPECT_TRUE(game.particles().empty());
    EXPECT_FALSE(isRepairLevel);
}

TEST_F(UnicornTest, TheSecondKeyCutsTheFirstKeysSoundAndBothPulse) {
    settle();
    game.tap(keyCentre(2));
    // Three frames are 0.05 s, well before the first pulse peaks at 0.2 s, so the two pulses
    // overlap.
    game.frames(3);
    game.tap(keyCentre(5));
    using Op = eng::AudioCall::Op;
    EXPECT_EQ(ops(), (std::vector<Op>{Op::EffectStopAll, Op::EffectPlay, Op::EffectStopAll, Op::EffectPlay}));
    EXPECT_EQ(game.effectsPlayed(),
              (std::vector<std::string>{"Unicorn_Piano_Sound_2.mp3", "Unicorn_Piano_Sound_5.mp3"}));
    // Only the second note is still sounding.
    ASSERT_EQ(game.audio().activeEffects().size(), 1u);
    // Index 3 is the second play in the sequence stop, play, stop, play.
    EXPECT_EQ(*game.audio().activeEffects().begin(), game.audioCalls()[3].id);
    // Half a second covers both peaks: key 2 has about 0.15 s to go and key 5 about 0.2 s. Key 1
    // was not tapped and must stay at exactly 1.
    std::vector<float> peak = peakKeyScales(0.5);
    EXPECT_NEAR(peak[1], 1.05f, 0.01f);
    EXPECT_NEAR(peak[4], 1.05f, 0.01f);
    EXPECT_FLOAT_EQ(peak[0], 1.0f);
}

TEST_F(UnicornTest, ExitPopupSwallowsEveryTap) {
    settle();
    isExitShow = true;
    game.tap(keyCentre(3));
    game.tap(GameSession::centre(piano->repairButton()));
    // A repair press changes the scene after about one second, so 1.5 s would reveal one that had
    // slipped through.
    game.advance(1.5);
    EXPECT_TRUE(game.audioCalls().empty());
    EXPECT_TRUE(game.particles().empty());
    EXPECT_FLOAT_EQ(peakKeyScales(0.3)[2], 1.0f);
    EXPECT_FALSE(isRepairLevel);
    EXPECT_EQ(WhichToyRepair, 0);
    EXPECT_EQ(game.sceneName(), "Unicorn_Piano");
}

TEST_F(UnicornTest, RepairButtonAnimatesItsTwoFrames) {
    std::set<std::string> seen;
    // Half a second is enough to see both images. Comparing the whole set also rules out a third
    // one.
    for (int f = 0; f < 30; ++f) {
        game.frames(1);
        seen.insert(piano->repairButton()->image());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"BtnRepairIsntrument1.png", "BtnRepairIsntrument2.png"}));
}

TEST_F(UnicornTest, RepairPressSetsTheFlagsAndLeavesAfterItsAnimation) {
    settle();
    eng::Sprite* button = piano->repairButton();
    game.tap(GameSession::centre(button));
    EXPECT_TRUE(isRepairLevel);
    EXPECT_EQ(WhichToyRepair, 2);
    // The click does not stop other effects.
    ASSERT_EQ(game.audioCalls().size(), 1u);
    EXPECT_EQ(game.audioCalls()[0].op, eng::AudioCall::Op::EffectPlay);
    EXPECT_EQ(game.audioCalls()[0].file, "button_tap.mp3");
    game.advance(0.5);
    EXPECT_NEAR(button->scaleX(), 1.1f, 0.01f);

    // The flags are set again just before the scene change.
    isRepairLevel = false;
    WhichToyRepair = 0;
    const bool built = isSceneRegistered(kTarget);
    game.advance(0.55);
    EXPECT_TRUE(isRepairLevel);
    EXPECT_EQ(WhichToyRepair, 2);
    if (!built) {
        EXPECT_EQ(game.sceneName(), "Unicorn_Piano") << "an unbuilt repair level opens nothing";
    }

    registerStandInTarget();
    // Needed in both cases: a built level has already replaced the piano by now, and otherwise the
    // first press has been used up. The old button pointer belongs to the previous visit, so the
    // button is fetched again below.
    reopen();
    game.clearRecords();
    game.tap(GameSession::centre(piano->repairButton()));
    // The piano must still be there 0.9 s after the tap and gone by 1.1 s.
    game.advance(0.9);
    EXPECT_EQ(game.sceneName(), "Unicorn_Piano");
    game.advance(0.2);
    EXPECT_EQ(game.sceneName(), kTarget);
    ASSERT_FALSE(game.sceneChanges().empty());
    EXPECT_EQ(game.sceneChanges().back().fade, 0.0f);
}

TEST_F(UnicornTest, RepairButtonThatIsNotFullyOpaqueIgnoresTaps) {
    // One step below the full 255, so the slightest transparency is enough to switch the button
    // off.
    piano->repairButton()->setOpacity(254);
    game.tap(GameSession::centre(piano->repairButton()));
    game.advance(1.5);
    EXPECT_FALSE(isRepairLevel);
    EXPECT_TRUE(game.effectsPlayed().empty());
}

TEST_F(UnicornTest, ATapOnTheRepairButtonAndAKeyTriggersBoth) {
    settle();
    // Stand the button over key 4 (on a tall enough window the two can meet).
    piano->repairButton()->setPosition(keyCentre(4));
    game.tap(keyCentre(4));
    EXPECT_TRUE(isRepairLevel);
    EXPECT_EQ(WhichToyRepair, 2);
    // The order shows that the button is handled before the key. The key's stop-all comes after
    // the click, yet both plays stay in the list.
    EXPECT_EQ(game.effectsPlayed(),
              (std::vector<std::string>{"button_tap.mp3", "Unicorn_Piano_Sound_4.mp3"}));
    EXPECT_EQ(game.particles().size(), 1u);
    game.advance(0.2);
    EXPECT_NEAR(key(4)->scaleY(), 1.05f, 0.01f);
    EXPECT_GT(piano->repairButton()->scaleX(), 1.0f);
}

// The bounce starts whenever the scale leaves 1; the pause between bounces is fixed for a visit.
TEST_F(UnicornTest, RepairBounceDelayIsDrawnOncePerVisit) {
    std::set<int> delays;
    for (int visit = 0; visit < 12; ++visit) {
        SCOPED_TRACE(visit);
        // The first visit uses the piano opened by SetUp; later ones reopen to draw a new pause.
        if (visit > 0) reopen();
        const int d = piano->repairBounceDelay();
        EXPECT_GE(d, 3);
        EXPECT_LE(d, 5);
        delays.insert(d);
        std::vector<double> starts;
        bool resting = true;
        // Twenty seconds are needed for three starts at the longest pause: with 5 s they come at
        // 5, 11 and 17 s.
        for (int f = 1; f <= 20 * 60; ++f) {
            game.frames(1);
            bool nowResting = piano->repairButton()->scaleX() == 1.0f;
            // Counts the step from exactly 1 to something else, so one bounce gives one start
            // however many frames it lasts.
            if (resting && !nowResting) starts.push_back(f / 60.0);
            resting = nowResting;
        }
        ASSERT_GE(starts.size(), 3u);
        EXPECT_NEAR(starts[0], d, 2.0 / 60);
        // From one start to the next there is a bounce of 1 s and then the pause d, so a pause of
        // 3 s gives starts at 3, 7, 11 s and so on.
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i] - starts[i - 1], d + 1.0, 2.0 / 60);
    }
    // Twelve visits make a chance repeat very unlikely: with three equally likely pauses, all
    // twelve agree about once in 177,000 runs.
    EXPECT_GT(delays.size(), 1u) << "every visit drew the same pause";
}

TEST_F(UnicornTest, DecorationsLoop) {
    eng::Node* eye = game.find("UCP_Eye.png");
    eng::Node* bow = game.find("UCP_Character_Bow.png");
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(bow, nullptr);
    // Eye: shown 0.3 s, hidden 1 s. Bow: to -10 and +10 degrees in 0.5 s each.
    struct Sample {
        double t;
        bool eyeShown;
        float bowTurn;
    };
    // The last row lies in the second round of both loops. The eye's cycle is 1.3 s, so 1.45 s is
    // 0.15 s into its shown part; the bow has done 0.45 of 0.5 s from +10 to -10, which gives 10 -
    // 18 = -8.
    const Sample samples[] = {{0.25, true, -5}, {0.5, false, -10}, {1.0, false, 10}, {1.45, true, -8}};
    double now = 0;
    for (const Sample& s : samples) {
        game.advance(s.t - now);
        now = s.t;
        EXPECT_EQ(eye->isVisible(), s.eyeShown) << s.t;
        // The full swing turns 40 degrees a second, or about 0.67 per frame, so the margin is a
        // little under one frame.
        EXPECT_NEAR(bow->rotation(), s.bowTurn, 0.6f) << s.t;
    }
}

// On a larger design window the instrument scales while the repair button keeps its place and
// size, and the key row keeps its unscaled base.
TEST_F(UnicornTest, RepairButtonAndKeyBaseIgnoreTheScaleFactors) {
    // Twice 1024 by 768, so both scale factors are 2. The piano from SetUp was laid out for the
    // old size, hence the reopen.
    eng::director().setDesignResolution({2048, 1536});
    reopen();
    EXPECT_EQ(piano->repairButton()->position(), (eng::Vec2{195, 599}));
    EXPECT_FLOAT_EQ(piano->repairButton()->scaleX(), 1.0f);
    // Only the part above the base of 106 is doubled: y is 106 + 238 = 344, not 450.
    EXPECT_EQ(key(1)->position(), (eng::Vec2{307 * 2, 106 + 119 * 2}));
    EXPECT_EQ(key(7)->position(), (eng::Vec2{731 * 2, 106 + 121 * 2}));
    EXPECT_FLOAT_EQ(key(1)->scaleX(), 2.0f);
    EXPECT_EQ(game.find("UCP_Character_1.png")->position(), (eng::Vec2{504 * 2, 338 * 2}));
}

} // namespace
