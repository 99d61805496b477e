// The particle node in the tree: made from a file of the pack, burst for 0.5 s the way the game uses
// it, reported to the director's observer on entering, idle and off the frame loop once finished, and
// harmless when its file is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "engine/director/director.h"
#include "engine/particles/particle_system.h"
#include "tests/engine/scratch_dir.h"

namespace {

using eng::ParticleSystem;
using eng::Vec2;

std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
           "</dict>\n</plist>\n";
}

// 40 particles living 1 +- 0.25 s: 40 per second.
const std::string kBurst = plist(R"(
	<key>maxParticles</key><real>40</real>
	<key>particleLifespan</key><real>1</real>
	<key>particleLifespanVariance</key><real>0.25</real>
	<key>speed</key><real>100</real>
	<key>angleVariance</key><real>180</real>
	<key>sourcePositionx</key><real>160</real>
	<key>sourcePositiony</key><real>240</real>
	<key>blendFuncSource</key><integer>1</integer>
	<key>blendFuncDestination</key><integer>1</integer>
	<key>textureFileName</key><string>star.png</string>
)");

// Counts the frames the scheduler gives it.
class CountingSystem : public ParticleSystem {
  public:
    using ParticleSystem::ParticleSystem;
    void update(float dt) override {
        ++frames;
        ParticleSystem::update(dt);
    }
    int frames = 0;
};

class ParticleSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::director().reset();
        eng::random().reseed(5);
        m_oldRoot = eng::assets().root();
        eng::assets().setRoot(m_dir.path());
        eng::assets().clearMissing();
        eng::clearParticleConfigCache();
        m_dir.write("fruit.plist", kBurst);
        m_dir.write("star.png", "not drawn in these tests");
        eng::director().runWithScene(eng::Scene::create());
        m_scene = eng::director().runningScene();
    }
    void TearDown() override {
        eng::director().reset();
        eng::clearParticleConfigCache();
        eng::assets().clearMissing();
        eng::assets().setRoot(m_oldRoot);
    }
    // Runs frames of 1/60 s until `seconds` of simulated time have passed.
    void run(double seconds) {
        for (int f = 0, n = static_cast<int>(seconds * 60 + 0.5); f < n; ++f)
            eng::director().tick(1.0 / 60);
    }

    enginetest::ScratchDir m_dir;
    std::filesystem::path m_oldRoot;
    eng::Scene* m_scene = nullptr;
};

TEST_F(ParticleSystemTest, MadeFromAFileOfThePack) {
    auto sys = ParticleSystem::create("fruit.plist");
    ASSERT_TRUE(sys);
    EXPECT_STREQ(sys->typeName(), "ParticleSystem");
    EXPECT_EQ(sys->file(), "fruit.plist");
    ASSERT_NE(sys->config(), nullptr);
    EXPECT_EQ(sys->position(), Vec2(160, 240)); // the file's source position, until the caller moves it
    EXPECT_EQ(sys->blendFunc(), (eng::BlendFunc{eng::blend::kOne, eng::blend::kOne}));
    EXPECT_EQ(sys->texturePath(), m_dir / "star.png");
    EXPECT_EQ(sys->textureImage(), nullptr);
    EXPECT_TRUE(sys->isActive());
    EXPECT_EQ(sys->liveCount(), 0u);
}

// As the game bursts: create, place, 0.5 s of emission, add to the overlay; left there afterwards.
TEST_F(ParticleSystemTest, AHalfSecondBurstEmitsThenDiesOutAndStaysAsAChild) {
    auto* overlay = m_scene->addChild(eng::Layer::create(), 100);
    auto burst = ParticleSystem::create("fruit.plist");
    burst->setPosition(512, 384);
    burst->setDuration(0.5f);
    ParticleSystem* sys = overlay->addChild(std::move(burst), 15);

    run(0.25);
    EXPECT_TRUE(sys->isActive());
    EXPECT_EQ(sys->liveCount(), 10u); // 40 per second
    run(0.25);
    EXPECT_EQ(sys->liveCount(), 20u);
    EXPECT_FALSE(sys->isActive());
    run(0.2); // nobody dies before 0.75 s of life
    EXPECT_EQ(sys->liveCount(), 20u);
    EXPECT_EQ(sys->particles().count, 20u);
    run(1.1); // the last one, born at 0.5 s, has at most 1.25 s
    EXPECT_EQ(sys->liveCount(), 0u);
    EXPECT_TRUE(sys->isFinished());
    ASSERT_EQ(overlay->childCount(), 1u);
    EXPECT_EQ(overlay->children()[0], sys);
    EXPECT_EQ(sys->position(), Vec2(512, 384));
}

TEST_F(ParticleSystemTest, AFinishedSystemLeavesTheFrameLoop) {
    auto config = eng::loadParticleConfig("fruit.plist");
    auto* sys = m_scene->addChild(std::make_unique<CountingSystem>(config, "fruit.plist"));
    sys->setDuration(0.1f);
    run(0.1);
    EXPECT_EQ(sys->frames, 6);
    run(2);
    ASSERT_TRUE(sys->isFinished());
    const int framesWhenDone = sys->frames;
    run(1);
    EXPECT_EQ(sys->frames, framesWhenDone);
    EXPECT_EQ(sys->particles().count, 0u);

    // Started again, it comes back on the loop.
    sys->resetSystem();
    run(0.1);
    EXPECT_GT(sys->frames, framesWhenDone);
    EXPECT_EQ(sys->liveCount(), 4u);
}

TEST_F(ParticleSystemTest, EnteringTheRunningSceneIsReportedWithTheWorldPosition) {
    struct Added {
        std::string file;
        Vec2 world;
    };
    std::vector<Added> added;
    eng::director().observer().particlesAdded = [&](const std::string& f, Vec2 w) {
        added.push_back({f, w});
    };

    auto layer = eng::Node::create(); // pivot at its origin: world = (100, 50) + 2 * local
    layer->setPosition(100, 50);
    layer->setScale(2);
    auto burst = ParticleSystem::create("fruit.plist");
    burst->setPosition(10, 20);
    layer->addChild(std::move(burst));
    EXPECT_TRUE(added.empty()); // not in the running scene yet
    m_scene->addChild(std::move(layer));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].file, "fruit.plist");
    EXPECT_FLOAT_EQ(added[0].world.x, 120);
    EXPECT_FLOAT_EQ(added[0].world.y, 90);

    eng::director().observer().particlesAdded = nullptr;
    m_scene->addChild(ParticleSystem::create("fruit.plist")); // nobody listening: fine
    EXPECT_EQ(added.size(), 1u);
}

TEST_F(ParticleSystemTest, AMissingFileGivesAnEmptyEffect) {
    auto sys = ParticleSystem::create("success (7).plist");
    ASSERT_TRUE(sys);
    EXPECT_EQ(sys->file(), "success (7).plist");
    EXPECT_EQ(sys->config(), nullptr);
    EXPECT_TRUE(sys->isFinished());
    EXPECT_TRUE(sys->texturePath().empty());
    EXPECT_EQ(eng::assets().missing().count("success (7).plist"), 1u);
    ParticleSystem* raw = m_scene->addChild(std::move(sys));
    raw->setDuration(0.5f);
    run(1);
    EXPECT_EQ(raw->liveCount(), 0u);
    EXPECT_EQ(raw->particles().count, 0u);
    EXPECT_EQ(m_scene->childCount(), 1u);
}

TEST_F(ParticleSystemTest, ABrokenFileGivesAnEmptyEffect) {
    m_dir.write("notes_2.plist", "<plist><dict><key>maxParticles</key><string>many</string></dict></plist>");
    enginetest::LogCapture log;
    auto sys = ParticleSystem::create("notes_2.plist");
    EXPECT_EQ(sys->config(), nullptr);
    EXPECT_TRUE(sys->isFinished());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines()[0].find("notes_2.plist"), std::string::npos) << log.lines()[0];
}

TEST_F(ParticleSystemTest, ManyBurstsOfOneFileShareOneParse) {
    auto first = ParticleSystem::create("fruit.plist");
    for (int i = 0; i < 100; ++i) {
        auto again = ParticleSystem::create("fruit.plist");
        ASSERT_EQ(again->config(), first->config());
    }
}

} // namespace
