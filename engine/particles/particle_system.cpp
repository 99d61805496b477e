/*
 * Ties a particle emitter to the node tree and the frame loop. Entering the scene or resetting
 * schedules the node while its emitter is unfinished; the update that finds the emitter finished
 * unschedules it and frees the arrays, which a reset takes again. A null config is passed along
 * and gives an emitter that is finished from the start.
 */
#include "engine/particles/particle_system.h"

#include "engine/director/director.h"

namespace eng {

std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    auto config = loadParticleConfig(plistFile);
    auto system = std::make_unique<ParticleSystem>(config, plistFile);
    if (config) system->setPosition(config->sourcePosition);
    return system;
}

std::unique_ptr<ParticleSystem> ParticleSystem::create(std::shared_ptr<const ParticleConfig> config,
                                                       std::string file) {
    return std::make_unique<ParticleSystem>(std::move(config), std::move(file));
}

// The emitter is built from m_config, not the moved-from parameter, so m_config must stay declared
// before m_emitter.
ParticleSystem::ParticleSystem(std::shared_ptr<const ParticleConfig> config, std::string file)
    : m_config(std::move(config)), m_file(std::move(file)), m_emitter(m_config) {}

const std::filesystem::path& ParticleSystem::texturePath() const {
    static const std::filesystem::path none;
    return m_config ? m_config->texturePath : none;
}

std::shared_ptr<const TextureImage> ParticleSystem::textureImage() const {
    return m_config ? m_config->textureImage : nullptr;
}

void ParticleSystem::resetSystem() {
    m_emitter.reset();
    // A node that is not running is left unscheduled here; onEnter schedules it later.
    if (isRunning() && !m_emitter.isFinished()) scheduleUpdate();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    auto& added = director().observer().particlesAdded;
    if (added) added(m_file, convertToWorldSpace(Vec2{0, 0}));
    if (!m_emitter.isFinished()) scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    m_emitter.update(dt);
    if (m_emitter.isFinished()) {
        // Idle from here on: off the frame loop, and its arrays given back.
        unscheduleUpdate();
        m_emitter.releaseStorage();
    }
}

} // namespace eng
