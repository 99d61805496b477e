/*
 * Plays short particle effects over a scene. The celebrations go through a one-shot timer and read
 * the position stored by showParticle() when it fires, while note bursts start at once with the
 * position they are given. Every path ends in burst(), which creates a new system for each call.
 */
#include "game/overlays/particle.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/particles/particle_system.h"

namespace tunaloo {

bool Particle::init() {
    computeScaleFactors();
    TouchOn();
    return true;
}

void Particle::showParticle(eng::Vec2 pos, bool levelComplete, float delay) {
    m_burstPos = pos;
    if (levelComplete) {
        // Dropping the pending timer before arming it makes the new delay count from this call.
        unschedule(&Particle::levelCompleteParticle);
        scheduleOnce(&Particle::levelCompleteParticle, delay);
    } else {
        unschedule(&Particle::eventCompleteParticle);
        scheduleOnce(&Particle::eventCompleteParticle, delay);
    }
}

void Particle::levelCompleteParticle(float) {
    burst("success (7).plist", m_burstPos, 0);
}

void Particle::eventCompleteParticle(float) {
    burst("fruit.plist", m_burstPos, 0);
}

void Particle::playnotesparticale(eng::Vec2 pos) {
    // The number picks the file, for example 2 gives "notes_2.plist"; each tap draws afresh.
    int n = eng::randomInt(1, 3);
    eng::log("%d", n);
    burst(eng::format("notes_%d.plist", n), pos, 15);
}

void Particle::burst(const std::string& file, eng::Vec2 pos, int z) {
    auto system = eng::ParticleSystem::create(file);
    system->setPosition(pos);
    // Sets the emitting time to 0.5 s for every effect file, so the bursts all stop emitting after
    // the same time.
    system->setDuration(kBurstSeconds);
    addChild(std::move(system), z);
}

} // namespace tunaloo
