#pragma once
// The simulation of one particle effect: particles emitted from a parsed config and moved on the frame
// loop, in the emitter's own space. The particles live in flat arrays (one block of floats per field,
// sized to maxParticles once), so a frame allocates nothing; a dead particle's slot takes the last one.
//
// Each update first moves the living particles and retires those whose life ran out, then emits the
// new ones, which start at their spawn state. Variance draws come from the engine's shared generator,
// in this order per particle: life; spawn x, y; start colour r, g, b, a; finish colour r, g, b, a;
// start size; finish size; start rotation; end rotation; angle; then gravity mode: speed, radial and
// tangential acceleration, or radius mode: start radius, end radius, turn rate.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/particles/particle_config.h"

namespace eng {

// The live particles, read-only, for the renderer. Entry i of every array is particle i; the pointers
// stay valid until the next update, stop or reset.
struct ParticleView {
    size_t count = 0;
    const float* x = nullptr; // centre, in the emitter node's local space (design units, y up)
    const float* y = nullptr;
    const float* size = nullptr;     // diameter of the particle's square
    const float* rotation = nullptr; // degrees, clockwise on screen like Node::rotation
    const float* r = nullptr;        // colour 0..1, straight alpha
    const float* g = nullptr;
    const float* b = nullptr;
    const float* a = nullptr;
};

class ParticleEmitter {
  public:
    ParticleEmitter() = default; // an empty emitter: nothing to emit, finished from the start
    explicit ParticleEmitter(std::shared_ptr<const ParticleConfig> config);

    // Seconds of emission counted from the first update; -1 emits until stop(). Starts as the file's.
    void setDuration(float seconds) { m_duration = seconds < 0 ? -1.0f : seconds; }
    float duration() const { return m_duration; }

    void update(float dt);
    // Stops emitting; the particles out there live out their life.
    void stop() { m_active = false; }
    // Clears every particle and starts emitting again as if new.
    void reset();
    // Gives back the arrays of a finished emitter (reset() takes them again).
    void releaseStorage();

    bool isActive() const { return m_active; } // still emitting
    size_t liveCount() const { return m_count; }
    bool isFinished() const { return !m_active && m_count == 0; }
    double elapsed() const { return m_elapsed; }
    size_t capacity() const { return m_capacity; }
    ParticleView view() const;
    const ParticleConfig* config() const { return m_config.get(); }

  private:
    // One block of m_capacity floats per field. The last four mean different things per mode.
    enum Field {
        X,
        Y,
        Size,
        Rotation,
        R,
        G,
        B,
        A,
        Life,
        DeltaSize,
        DeltaRotation,
        DeltaR,
        DeltaG,
        DeltaB,
        DeltaA,
        DirX,
        DirY,
        Radial,
        Tangential, // gravity mode
        FieldCount
    };
    static constexpr Field Angle = DirX, TurnRate = DirY, Radius = Radial,
                           DeltaRadius = Tangential; // radius mode

    float* field(Field f) { return m_storage.data() + size_t(f) * m_stride; }
    const float* field(Field f) const { return m_storage.data() + size_t(f) * m_stride; }
    void ensureStorage();
    void emit(size_t n);
    void spawn(size_t i);
    void moveLast(size_t i); // the last particle takes slot i
    void advance(float dt);

    std::shared_ptr<const ParticleConfig> m_config;
    std::vector<float> m_storage;
    size_t m_capacity = 0; // maxParticles
    size_t m_stride = 0;   // floats per field: the capacity rounded up to whole blocks
    size_t m_count = 0;
    float m_duration = -1;
    double m_elapsed = 0;
    double m_emitCounter = 0; // seconds of emission not yet turned into particles
    bool m_active = false;
    bool m_burstDone = false;
};

} // namespace eng
