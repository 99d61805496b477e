// The particle simulation: trajectories in both emitter modes against hand-computed values, emission
// against the duration, the one-shot burst of a zero lifespan, and replay from the seeded generator.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/particles/particle_emitter.h"

namespace {

using eng::EmitterMode;
using eng::ParticleConfig;
using eng::ParticleEmitter;

// A config without any variance, so every particle follows the same path.
ParticleConfig still() {
    ParticleConfig c;
    c.maxParticles = 10;
    c.life = 1;
    c.startSize = 8;
    return c;
}

std::shared_ptr<const ParticleConfig> share(const ParticleConfig& c) {
    return std::make_shared<ParticleConfig>(c);
}

// One particle: 10 per second over a 0.1 s emission, so exactly one comes out of the first frame.
ParticleEmitter single(ParticleConfig c) {
    c.maxParticles = static_cast<int>(std::lround(10 * c.life));
    ParticleEmitter e(share(c));
    e.setDuration(0.1f);
    e.update(0.1f);
    return e;
}

class ParticleEmitterTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::random().reseed(1234); }
};

TEST_F(ParticleEmitterTest, GravityModeFollowsSpeedAngleAndGravity) {
    ParticleConfig c = still();
    c.speed = 100;
    c.angle = 90; // straight up: y is up in design space
    c.gravity = {0, -50};
    ParticleEmitter e = single(c);
    ASSERT_EQ(e.liveCount(), 1u);
    EXPECT_FLOAT_EQ(e.view().y[0], 0.0f); // a new particle starts at the source
    for (int i = 0; i < 10; ++i)
        e.update(0.05f);
    // Velocity first, then position, per step: y_n = n*dt*v0 + g*dt^2*n(n+1)/2 = 50 - 6.875.
    auto v = e.view();
    EXPECT_NEAR(v.y[0], 43.125f, 1e-3f);
    EXPECT_NEAR(v.x[0], 0.0f, 1e-4f);
}

TEST_F(ParticleEmitterTest, RadialAccelerationPushesAwayFromTheSource) {
    ParticleConfig c = still();
    c.speed = 10;
    c.radialAccel = 20;
    ParticleEmitter e = single(c);
    // Step 1 at the source: no direction, no push: x 1. Step 2: v 12, x 2.2. Step 3: v 14, x 3.6.
    const float expected[] = {1.0f, 2.2f, 3.6f};
    for (float x : expected) {
        e.update(0.1f);
        EXPECT_NEAR(e.view().x[0], x, 1e-4f);
        EXPECT_NEAR(e.view().y[0], 0.0f, 1e-5f);
    }
}

TEST_F(ParticleEmitterTest, TangentialAccelerationTurnsCounterClockwise) {
    ParticleConfig c = still();
    c.speed = 10;
    c.tangentialAccel = 30;
    ParticleEmitter e = single(c);
    e.update(0.1f); // (1, 0)
    e.update(0.1f); // pushed along (0, 1): v (10, 3), at (2, 0.3)
    EXPECT_NEAR(e.view().x[0], 2.0f, 1e-4f);
    EXPECT_NEAR(e.view().y[0], 0.3f, 1e-4f);
    e.update(0.1f); // pushed along (-0.14834, 0.98894) * 30
    EXPECT_NEAR(e.view().x[0], 2.955498f, 1e-4f);
    EXPECT_NEAR(e.view().y[0], 0.896681f, 1e-4f);
}

TEST_F(ParticleEmitterTest, RadiusModeCirclesFromMaxToMinRadius) {
    ParticleConfig c = still();
    c.mode = EmitterMode::Radius;
    c.life = 2;
    c.maxRadius = 100;
    c.minRadius = 0;
    c.rotatePerSecond = 90;
    ParticleEmitter e = single(c);
    // Angle 0 sits on the far side of the source.
    EXPECT_NEAR(e.view().x[0], -100.0f, 1e-3f);
    EXPECT_NEAR(e.view().y[0], 0.0f, 1e-3f);
    for (int i = 0; i < 10; ++i)
        e.update(0.1f);
    // After 1 s: turned 90 degrees, radius 100 - 50 = 50.
    EXPECT_NEAR(e.view().x[0], 0.0f, 1e-3f);
    EXPECT_NEAR(e.view().y[0], -50.0f, 1e-3f);
    for (int i = 0; i < 5; ++i)
        e.update(0.1f);
    // After 1.5 s: 135 degrees, radius 25.
    EXPECT_NEAR(e.view().x[0], 17.6777f, 1e-3f);
    EXPECT_NEAR(e.view().y[0], -17.6777f, 1e-3f);
}

TEST_F(ParticleEmitterTest, RadiusModeKeepsTheRadiusWhenMinRadiusIsSameAsStart) {
    ParticleConfig c = still();
    c.mode = EmitterMode::Radius;
    c.life = 2;
    c.maxRadius = 40;
    c.minRadius = eng::kSameAsStart;
    c.rotatePerSecond = 180;
    ParticleEmitter e = single(c);
    for (int i = 0; i < 10; ++i)
        e.update(0.1f);
    EXPECT_NEAR(e.view().x[0], 40.0f, 1e-3f); // half a turn from (-40, 0)
    EXPECT_NEAR(e.view().y[0], 0.0f, 1e-3f);
}

TEST_F(ParticleEmitterTest, SizeColourAndRotationRunFromStartToFinish) {
    ParticleConfig c = still();
    c.life = 2;
    c.startSize = 10;
    c.finishSize = 30;
    c.startColor = {1, 0, 0, 1};
    c.finishColor = {0, 0, 1, 0};
    c.rotationStart = 0;
    c.rotationEnd = 90;
    ParticleEmitter e = single(c);
    for (int i = 0; i < 10; ++i)
        e.update(0.1f);
    auto v = e.view();
    EXPECT_NEAR(v.size[0], 20.0f, 1e-3f);
    EXPECT_NEAR(v.rotation[0], 45.0f, 1e-3f);
    EXPECT_NEAR(v.r[0], 0.5f, 1e-4f);
    EXPECT_NEAR(v.g[0], 0.0f, 1e-4f);
    EXPECT_NEAR(v.b[0], 0.5f, 1e-4f);
    EXPECT_NEAR(v.a[0], 0.5f, 1e-4f);
}

TEST_F(ParticleEmitterTest, FinishSizeSameAsStartKeepsTheSize) {
    ParticleConfig c = still();
    c.startSize = 12;
    c.finishSize = eng::kSameAsStart;
    c.finishSizeVar = 5; // ignored: the size holds
    ParticleEmitter e = single(c);
    for (int i = 0; i < 5; ++i)
        e.update(0.1f);
    EXPECT_FLOAT_EQ(e.view().size[0], 12.0f);
}

TEST_F(ParticleEmitterTest, ColoursStayWithinZeroToOne) {
    ParticleConfig c = still();
    c.maxParticles = 200;
    c.life = 0.5f;
    c.startColor = {0.9f, 0.1f, 0.5f, 1};
    c.startColorVar = {0.5f, 0.5f, 2, 0.5f};
    c.finishColor = {0.9f, 0.1f, 0.5f, 1};
    c.finishColorVar = {0.5f, 0.5f, 2, 0.5f};
    ParticleEmitter e(share(c));
    for (int f = 0; f < 40; ++f) {
        e.update(1.0f / 60);
        auto v = e.view();
        for (size_t i = 0; i < v.count; ++i)
            for (const float* ch : {v.r, v.g, v.b, v.a}) {
                ASSERT_GE(ch[i], -1e-4f);
                ASSERT_LE(ch[i], 1.0f + 1e-4f);
            }
    }
}

// Emission runs for the duration whatever the frame length, then stops; the count falls to zero once
// the longest life has passed.
TEST_F(ParticleEmitterTest, EmissionStopsAtTheDurationAndTheLastParticleDies) {
    for (float dt : {1.0f / 60, 1.0f / 30, 0.07f, 0.25f}) {
        SCOPED_TRACE(dt);
        ParticleConfig c = still();
        c.maxParticles = 100;
        c.life = 1;
        c.lifeVar = 0.25f; // lives 0.75 .. 1.25 s
        ParticleEmitter e(share(c));
        e.setDuration(0.5f);
        double t = 0;
        size_t peak = 0, lastCount = 0;
        bool aliveNearEnd = false;
        while (t < 3) {
            const double frameStart = t;
            e.update(dt);
            t += dt;
            if (t >= 0.5) {
                EXPECT_FALSE(e.isActive());
            }
            if (frameStart >= 0.5) {
                EXPECT_LE(e.liveCount(), lastCount); // nothing new after the duration
            }
            if (t < 0.5 + 0.75 - 0.05 && t > 0.5) aliveNearEnd = aliveNearEnd || e.liveCount() > 0;
            if (frameStart >= 0.5 + 1.25) {
                EXPECT_EQ(e.liveCount(), 0u);
            }
            peak = std::max(peak, e.liveCount());
            lastCount = e.liveCount();
        }
        // 100 particles / 1 s life = 100 per second, for 0.5 s; nobody dies before 0.75 s.
        EXPECT_EQ(peak, 50u);
        EXPECT_TRUE(aliveNearEnd || dt > 0.5f);
        EXPECT_TRUE(e.isFinished());
    }
}

TEST_F(ParticleEmitterTest, RateIsMaxParticlesOverLifespan) {
    ParticleConfig c = still();
    c.maxParticles = 60;
    c.life = 3; // 20 per second
    ParticleEmitter e(share(c));
    for (int f = 0; f < 60; ++f)
        e.update(1.0f / 60);
    EXPECT_EQ(e.liveCount(), 20u);
    for (int f = 0; f < 120; ++f)
        e.update(1.0f / 60);
    EXPECT_EQ(e.liveCount(), 60u);
    EXPECT_TRUE(e.isActive()); // -1: for ever
}

TEST_F(ParticleEmitterTest, NeverMoreThanMaxParticlesAndNoBurstAfterAStall) {
    ParticleConfig c = still();
    c.maxParticles = 30;
    c.life = 0.5f; // 60 per second: fills up as the first ones die
    ParticleEmitter e(share(c));
    for (int f = 0; f < 120; ++f) {
        e.update(1.0f / 60);
        ASSERT_LE(e.liveCount(), 30u);
    }
    // A long frame kills everything; only that frame's share is emitted, capped by the budget.
    e.update(10.0f);
    EXPECT_EQ(e.liveCount(), 30u);
}

TEST_F(ParticleEmitterTest, ZeroLifespanEmitsTheWholeBudgetOnce) {
    ParticleConfig c = still();
    c.maxParticles = 40;
    c.life = 0;
    c.lifeVar = 0.5f; // lives 0 .. 0.5 s
    ParticleEmitter e(share(c));
    EXPECT_TRUE(e.isActive());
    e.update(1.0f / 60);
    EXPECT_EQ(e.liveCount(), 40u);
    EXPECT_FALSE(e.isActive()); // one shot: nothing follows, whatever the duration
    size_t last = e.liveCount();
    for (int f = 0; f < 40; ++f) {
        e.update(1.0f / 60);
        EXPECT_LE(e.liveCount(), last);
        last = e.liveCount();
    }
    EXPECT_EQ(e.liveCount(), 0u);
    EXPECT_TRUE(e.isFinished());
}

TEST_F(ParticleEmitterTest, ResetStartsEmittingAgain) {
    ParticleConfig c = still();
    ParticleEmitter e(share(c));
    e.setDuration(0.2f);
    for (int f = 0; f < 120; ++f)
        e.update(1.0f / 60);
    ASSERT_TRUE(e.isFinished());
    e.releaseStorage();
    EXPECT_EQ(e.view().count, 0u);
    e.reset();
    EXPECT_TRUE(e.isActive());
    e.update(0.2f);
    EXPECT_EQ(e.liveCount(), 2u);
}

TEST_F(ParticleEmitterTest, StopLetsTheLiveParticlesPlayOut) {
    ParticleConfig c = still();
    ParticleEmitter e(share(c));
    e.update(0.5f);
    ASSERT_EQ(e.liveCount(), 5u);
    e.stop();
    e.update(0.5f);
    EXPECT_EQ(e.liveCount(), 5u);
    e.update(0.6f);
    EXPECT_EQ(e.liveCount(), 0u);
    EXPECT_TRUE(e.isFinished());
}

TEST_F(ParticleEmitterTest, EmptyAndDegenerateEmittersAreHarmless) {
    ParticleEmitter none;
    none.update(1.0f / 60);
    EXPECT_TRUE(none.isFinished());
    EXPECT_EQ(none.view().count, 0u);

    ParticleConfig c = still();
    c.maxParticles = 0;
    ParticleEmitter zero(share(c));
    zero.update(1.0f);
    EXPECT_TRUE(zero.isFinished());

    ParticleEmitter e(share(still()));
    e.update(-1.0f);
    e.update(std::nanf(""));
    EXPECT_EQ(e.liveCount(), 0u);
    EXPECT_EQ(e.elapsed(), 0.0);
}

// The variance draws come from the engine's generator in the documented order, so a seeded run can be
// computed by hand from the same seed.
TEST_F(ParticleEmitterTest, VarianceDrawsReplayTheSeededGenerator) {
    ParticleConfig c = still();
    c.life = 2;
    c.lifeVar = 0.5f;
    c.sourcePositionVar = {10, 20};
    c.startSize = 16;
    c.startSizeVar = 4;
    c.angle = 45;
    c.angleVar = 30;
    c.speed = 50;
    c.speedVar = 10;

    eng::random().reseed(77);
    ParticleEmitter e = single(c);

    eng::Random rng(77);
    auto draw = [&] { return rng.minus1To1(); };
    const float life = 2 + 0.5f * draw();
    const float x = 0 + 10 * draw();
    const float y = 0 + 20 * draw();
    for (int i = 0; i < 8; ++i)
        draw(); // start and finish colours, no variance
    const float size = 16 + 4 * draw();
    draw();         // finish size (same as start)
    draw(), draw(); // rotations
    const float angle = eng::degToRad(45 + 30 * draw());
    const float speed = 50 + 10 * draw();
    (void)life;

    auto v = e.view();
    ASSERT_EQ(v.count, 1u);
    EXPECT_FLOAT_EQ(v.x[0], x);
    EXPECT_FLOAT_EQ(v.y[0], y);
    EXPECT_FLOAT_EQ(v.size[0], size);
    e.update(0.1f);
    EXPECT_NEAR(e.view().x[0], x + std::cos(angle) * speed * 0.1f, 1e-4f);
    EXPECT_NEAR(e.view().y[0], y + std::sin(angle) * speed * 0.1f, 1e-4f);
}

TEST_F(ParticleEmitterTest, SameSeedSameParticles) {
    ParticleConfig c = still();
    c.maxParticles = 50;
    c.lifeVar = 0.3f;
    c.angleVar = 180;
    c.speed = 80;
    c.speedVar = 40;
    c.gravity = {0, -100};
    c.startSizeVar = 3;
    auto run = [&] {
        eng::random().reseed(99);
        ParticleEmitter e(share(c));
        for (int f = 0; f < 45; ++f)
            e.update(1.0f / 60);
        auto v = e.view();
        return std::vector<float>(v.x, v.x + v.count);
    };
    const auto first = run();
    ASSERT_GT(first.size(), 10u);
    EXPECT_EQ(first, run());
}

} // namespace
