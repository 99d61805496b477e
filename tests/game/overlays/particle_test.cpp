// The particle overlay on a small level: scheduled celebration bursts and note bursts.
#include "tests/game/overlays/overlay_fixture.h"

#include <set>

#include "engine/particles/particle_system.h"

using namespace tunaloo;
using namespace tunaloo::testing;

namespace {

// Adds access to the particle overlay and to the particle systems among its children. The tests
// compare two views of a burst: what the session recorded when it began, and the child node that
// stays on the overlay.
struct ParticleTest : OverlayTest {
    Particle* particle() const { return level->particle; }
    std::vector<eng::ParticleSystem*> systems() const {
        std::vector<eng::ParticleSystem*> out;
        for (eng::Node* n : particle()->children())
            if (auto* p = dynamic_cast<eng::ParticleSystem*>(n)) out.push_back(p);
        return out;
    }
};

TEST_F(ParticleTest, BurstWithNoDelayComesOnTheNextTickNotAtOnce) {
    // Even a delay of 0 goes through the scheduler, so neither a record nor a child exists until a
    // frame has run.
    particle()->showParticle({300, 400}, true, 0);
    EXPECT_TRUE(game.particles().empty());
    EXPECT_EQ(particle()->childCount(), 0u);
    game.frames(1);
    ASSERT_EQ(game.particles().size(), 1u);
    EXPECT_EQ(game.particles()[0].file, "success (7).plist");
    EXPECT_EQ(game.particles()[0].world, (eng::Vec2{300, 400}));
    ASSERT_EQ(systems().size(), 1u);
    EXPECT_EQ(systems()[0]->localZOrder(), 0);
    EXPECT_EQ(systems()[0]->duration(), 0.5f);
}

TEST_F(ParticleTest, TwoKindsArmedTogetherBothFireAtTheLastPosition) {
    particle()->showParticle({100, 100}, true, 1);
    // Each kind keeps its own pending timer, but both share one burst position. This call
    // overwrites (100, 100), so the success burst also appears at (700, 500).
    particle()->showParticle({700, 500}, false, 1);
    EXPECT_EQ(particle()->burstPosition(), (eng::Vec2{700, 500}));
    // One second is 60 frames: nothing after 59, both bursts on the next.
    game.frames(59);
    EXPECT_TRUE(game.particles().empty());
    game.frames(1);
    ASSERT_EQ(game.particles().size(), 2u);
    std::vector<std::string> files{game.particles()[0].file, game.particles()[1].file};
    // Sorting keeps the check independent of which of the two timers fires first.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"fruit.plist", "success (7).plist"}));
    for (auto& b : game.particles())
        EXPECT_EQ(b.world, (eng::Vec2{700, 500}));
}

TEST_F(ParticleTest, SameKindCalledAgainIsReArmedWithItsNewDelay) {
    particle()->showParticle({100, 100}, false, 1);
    game.advance(0.5);
    particle()->showParticle({200, 300}, false, 1);
    // 30 frames before the second call and 59 after it make 89. The first timer would have fired
    // on the 60th, so the second call must have replaced it.
    game.frames(59); // 1.48 s after the first call
    EXPECT_TRUE(game.particles().empty());
    game.frames(1);
    ASSERT_EQ(game.particles().size(), 1u);
    EXPECT_EQ(game.particles()[0].file, "fruit.plist");
    EXPECT_EQ(game.particles()[0].world, (eng::Vec2{200, 300}));
    // Two more seconds without a burst show that the earlier call was not merely postponed.
    game.advance(2.0);
    EXPECT_EQ(game.particles().size(), 1u);
}

TEST_F(ParticleTest, NoteBurstsAreImmediateRandomAndStayAsIdleChildren) {
    // With even picks, the chance that 60 draws miss one of the three files is below one in a
    // billion, so the set comparison below is stable.
    for (int i = 0; i < 60; ++i)
        particle()->playnotesparticale({512, 200});
    game.frames(1);
    ASSERT_EQ(game.particles().size(), 60u);
    std::set<std::string> files;
    for (auto& b : game.particles()) {
        files.insert(b.file);
        EXPECT_EQ(b.world, (eng::Vec2{512, 200}));
    }
    EXPECT_EQ(files, (std::set<std::string>{"notes_1.plist", "notes_2.plist", "notes_3.plist"}));
    // Each pick is written to the debug log as the bare number.
    std::vector<std::string> picks;
    for (auto& l : log)
        if (l == "1" || l == "2" || l == "3") picks.push_back(l);
    ASSERT_EQ(picks.size(), 60u);
    // The log and the burst records are in the same order, so each logged number can be matched
    // with the file started by the same call.
    for (size_t i = 0; i < 60; ++i)
        EXPECT_EQ("notes_" + picks[i] + ".plist", game.particles()[i].file);
    for (auto* s : systems())
        EXPECT_EQ(s->localZOrder(), 15);
    // Long after the bursts have ended, all 60 systems are still children, only inactive. The
    // overlay therefore grows by one node with each note burst.
    game.advance(10.0);
    ASSERT_EQ(systems().size(), 60u);
    for (auto* s : systems())
        EXPECT_FALSE(s->isActive());
}

TEST_F(ParticleTest, OverlayTakesNoInputAndEnablesTheDispatcher) {
    size_t listeners = eng::director().events().listenerCount();
    // Input is turned off so that the enabled state checked below has to come from the new
    // overlay.
    GameLayer::TouchOff();
    level->addChild(Particle::create(), 100);
    EXPECT_EQ(eng::director().events().listenerCount(), listeners);
    EXPECT_TRUE(eng::director().events().isEnabled());
}

} // namespace
