#pragma once
// A particle effect in the node tree: made from a particle plist of the asset pack, placed, scaled and
// added like any node. It emits for its duration (the file's, or what setDuration sets) and stops; the
// particles already out live out their life. A finished system stays where it is as an idle child,
// off the frame loop, until its parent lets it go.
//
// Drawing: each particle is a square of `size` units centred on (x, y) in this node's local space
// (so the node's transform, scale included, applies), turned by `rotation`, tinted by its colour,
// textured with texturePath() or textureImage(), blended with blendFunc().

#include <filesystem>
#include <memory>
#include <string>

#include "engine/nodes/node.h"
#include "engine/particles/particle_config.h"
#include "engine/particles/particle_emitter.h"

namespace eng {

class ParticleSystem : public Node {
  public:
    // An effect from a plist of the asset pack. A file that is missing or unusable gives an empty
    // effect (reported and logged; it shows nothing), never null. The node starts at the file's
    // source position, as the common readers place it; callers normally set their own.
    static std::unique_ptr<ParticleSystem> create(const std::string& plistFile);
    // From a config already parsed; `file` is only the name it goes by.
    static std::unique_ptr<ParticleSystem> create(std::shared_ptr<const ParticleConfig> config,
                                                  std::string file = {});

    ParticleSystem(std::shared_ptr<const ParticleConfig> config, std::string file);

    const char* typeName() const override { return "ParticleSystem"; }
    const std::string& file() const { return m_file; }

    // Seconds of emission from the first frame; -1 for ever.
    void setDuration(float seconds) { m_emitter.setDuration(seconds); }
    float duration() const { return m_emitter.duration(); }

    bool isActive() const { return m_emitter.isActive(); } // still emitting
    size_t liveCount() const { return m_emitter.liveCount(); }
    bool isFinished() const { return m_emitter.isFinished(); }
    // Stops emitting; the live particles play out.
    void stopSystem() { m_emitter.stop(); }
    // Starts over: no particles, emitting again for the duration.
    void resetSystem();

    // --- for the renderer ------------------------------------------------------------------------
    ParticleView particles() const { return m_emitter.view(); }
    BlendFunc blendFunc() const { return m_config ? m_config->blend : BlendFunc{}; }
    // The texture file of the pack; empty when the texture is the embedded one or there is none.
    const std::filesystem::path& texturePath() const;
    // The decoded embedded texture; null when texturePath() is set or there is none.
    std::shared_ptr<const TextureImage> textureImage() const;
    // The parsed emitter; null for an empty effect.
    const ParticleConfig* config() const { return m_config.get(); }

    void onEnter() override;
    void update(float dt) override;

  private:
    std::shared_ptr<const ParticleConfig> m_config;
    std::string m_file;
    ParticleEmitter m_emitter;
};

} // namespace eng
