#include "engine/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"

namespace eng {

namespace {

// A particle drawn with a life of zero or less still lives this long, so it is seen for a frame.
constexpr float kMinLife = 0.001f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The moves run over whole blocks of kLanes particles: a fixed inner count lets the compiler turn each
// block into vector instructions. The arrays are padded to whole blocks; the slots past the live count
// are moved too, harmlessly, and nobody reads them.
constexpr size_t kLanes = 8;

} // namespace

ParticleEmitter::ParticleEmitter(std::shared_ptr<const ParticleConfig> config) : m_config(std::move(config)) {
    if (!m_config) return;
    m_duration = m_config->duration;
    reset();
}

void ParticleEmitter::ensureStorage() {
    if (!m_config || !m_storage.empty()) return;
    m_capacity = static_cast<size_t>(std::clamp(m_config->maxParticles, 0, kMaxParticles));
    m_stride = (m_capacity + kLanes - 1) / kLanes * kLanes;
    m_storage.assign(m_stride * FieldCount, 0.0f);
}

void ParticleEmitter::reset() {
    ensureStorage();
    m_count = 0;
    m_elapsed = 0;
    m_emitCounter = 0;
    m_burstDone = false;
    m_active = m_capacity > 0;
}

void ParticleEmitter::releaseStorage() {
    m_active = false;
    m_count = 0;
    m_capacity = 0;
    m_stride = 0;
    std::vector<float>().swap(m_storage);
}

ParticleView ParticleEmitter::view() const {
    ParticleView v;
    if (m_storage.empty()) return v;
    v.count = m_count;
    v.x = field(X);
    v.y = field(Y);
    v.size = field(Size);
    v.rotation = field(Rotation);
    v.r = field(R);
    v.g = field(G);
    v.b = field(B);
    v.a = field(A);
    return v;
}

void ParticleEmitter::update(float dt) {
    if (!m_config || !(dt >= 0)) return; // also refuses NaN
    if (m_count > 0) advance(dt);
    if (!m_active) return;

    const ParticleConfig& c = *m_config;
    // Only the part of this frame inside the emission duration emits.
    double emitTime = dt;
    if (m_duration >= 0) emitTime = std::clamp(double(m_duration) - m_elapsed, 0.0, double(dt));
    m_elapsed += dt;
    const size_t room = m_capacity - m_count;
    if (c.isBurst()) {
        // maxParticles / 0 particles per second: the whole budget at once, and no more.
        if (!m_burstDone) emit(room);
        m_burstDone = true;
        m_active = false;
        return;
    }
    const double rate = c.emissionRate();
    if (rate > 0 && room > 0) {
        // A full system does not save up time, so it does not burst when particles free up.
        m_emitCounter += emitTime;
        const double due = std::floor(m_emitCounter * rate + 1e-6);
        const size_t n = due < double(room) ? static_cast<size_t>(due) : room;
        emit(n);
        m_emitCounter -= double(n) / rate;
    }
    if (m_duration >= 0 && m_elapsed >= m_duration) m_active = false;
}

void ParticleEmitter::emit(size_t n) {
    n = std::min(n, m_capacity - m_count);
    for (size_t k = 0; k < n; ++k)
        spawn(m_count++);
}

void ParticleEmitter::spawn(size_t i) {
    const ParticleConfig& c = *m_config;
    Random& rng = random();
    auto vary = [&rng](float base, float spread) { return base + spread * rng.minus1To1(); };

    const float life = std::max(kMinLife, vary(c.life, c.lifeVar));
    float x = vary(0, c.sourcePositionVar.x);
    float y = vary(0, c.sourcePositionVar.y);
    const float r0 = clamp01(vary(c.startColor.r, c.startColorVar.r));
    const float g0 = clamp01(vary(c.startColor.g, c.startColorVar.g));
    const float b0 = clamp01(vary(c.startColor.b, c.startColorVar.b));
    const float a0 = clamp01(vary(c.startColor.a, c.startColorVar.a));
    const float r1 = clamp01(vary(c.finishColor.r, c.finishColorVar.r));
    const float g1 = clamp01(vary(c.finishColor.g, c.finishColorVar.g));
    const float b1 = clamp01(vary(c.finishColor.b, c.finishColorVar.b));
    const float a1 = clamp01(vary(c.finishColor.a, c.finishColorVar.a));
    const float size0 = std::max(0.0f, vary(c.startSize, c.startSizeVar));
    float size1 = std::max(0.0f, vary(c.finishSize, c.finishSizeVar));
    if (c.finishSize == kSameAsStart) size1 = size0;
    const float rot0 = vary(c.rotationStart, c.rotationStartVar);
    const float rot1 = vary(c.rotationEnd, c.rotationEndVar);
    const float angle = degToRad(vary(c.angle, c.angleVar));

    float m0, m1, m2, m3; // the mode's four fields
    if (c.mode == EmitterMode::Gravity) {
        const float speed = vary(c.speed, c.speedVar);
        m0 = std::cos(angle) * speed;
        m1 = std::sin(angle) * speed;
        m2 = vary(c.radialAccel, c.radialAccelVar);
        m3 = vary(c.tangentialAccel, c.tangentialAccelVar);
    } else {
        const float radius0 = vary(c.maxRadius, c.maxRadiusVar);
        const float radius1 = vary(c.minRadius, c.minRadiusVar);
        m0 = angle;
        m1 = degToRad(vary(c.rotatePerSecond, c.rotatePerSecondVar));
        m2 = radius0;
        m3 = c.minRadius == kSameAsStart ? 0.0f : (radius1 - radius0) / life;
        // The format puts a particle at angle a on the far side: source - (cos a, sin a) * radius.
        x = -std::cos(angle) * radius0;
        y = -std::sin(angle) * radius0;
    }

    field(X)[i] = x;
    field(Y)[i] = y;
    field(Size)[i] = size0;
    field(Rotation)[i] = rot0;
    field(R)[i] = r0;
    field(G)[i] = g0;
    field(B)[i] = b0;
    field(A)[i] = a0;
    field(Life)[i] = life;
    field(DeltaSize)[i] = (size1 - size0) / life;
    field(DeltaRotation)[i] = (rot1 - rot0) / life;
    field(DeltaR)[i] = (r1 - r0) / life;
    field(DeltaG)[i] = (g1 - g0) / life;
    field(DeltaB)[i] = (b1 - b0) / life;
    field(DeltaA)[i] = (a1 - a0) / life;
    field(DirX)[i] = m0;
    field(DirY)[i] = m1;
    field(Radial)[i] = m2;
    field(Tangential)[i] = m3;
}

void ParticleEmitter::moveLast(size_t i) {
    --m_count;
    if (i == m_count) return;
    for (int f = 0; f < FieldCount; ++f) {
        float* column = field(Field(f));
        column[i] = column[m_count];
    }
}

namespace {

void moveGravity(size_t blocks, float dt, Vec2 gravity, float* __restrict x, float* __restrict y,
                 float* __restrict vx, float* __restrict vy, const float* __restrict radial,
                 const float* __restrict tangential) {
    for (size_t b = 0; b < blocks * kLanes; b += kLanes) {
        for (size_t k = 0; k < kLanes; ++k) {
            const size_t i = b + k;
            // Radial acceleration pushes away from the source, tangential turns around it.
            const float len2 = x[i] * x[i] + y[i] * y[i];
            const float inv = len2 > 0 ? 1.0f / std::sqrt(len2) : 0.0f;
            const float nx = x[i] * inv, ny = y[i] * inv;
            vx[i] += (nx * radial[i] - ny * tangential[i] + gravity.x) * dt;
            vy[i] += (ny * radial[i] + nx * tangential[i] + gravity.y) * dt;
            x[i] += vx[i] * dt;
            y[i] += vy[i] * dt;
        }
    }
}

void step(size_t blocks, float dt, float* __restrict value, const float* __restrict delta) {
    for (size_t b = 0; b < blocks * kLanes; b += kLanes)
        for (size_t k = 0; k < kLanes; ++k)
            value[b + k] += delta[b + k] * dt;
}

void stepSize(size_t blocks, float dt, float* __restrict size, const float* __restrict delta) {
    for (size_t b = 0; b < blocks * kLanes; b += kLanes)
        for (size_t k = 0; k < kLanes; ++k)
            size[b + k] = std::max(0.0f, size[b + k] + delta[b + k] * dt);
}

} // namespace

void ParticleEmitter::advance(float dt) {
    // Retire the particles whose life ran out first, so the moves below run without a branch.
    float* life = field(Life);
    for (size_t i = 0; i < m_count;) {
        life[i] -= dt;
        if (life[i] <= 0)
            moveLast(i); // slot i now holds another particle, still to be checked
        else
            ++i;
    }
    const size_t blocks = (m_count + kLanes - 1) / kLanes;
    if (m_config->mode == EmitterMode::Gravity) {
        moveGravity(blocks, dt, m_config->gravity, field(X), field(Y), field(DirX), field(DirY),
                    field(Radial), field(Tangential));
    } else {
        float* x = field(X);
        float* y = field(Y);
        float* angle = field(Angle);
        const float* turn = field(TurnRate);
        float* radius = field(Radius);
        const float* dRadius = field(DeltaRadius);
        for (size_t i = 0; i < m_count; ++i) {
            angle[i] += turn[i] * dt;
            radius[i] += dRadius[i] * dt;
            x[i] = -std::cos(angle[i]) * radius[i];
            y[i] = -std::sin(angle[i]) * radius[i];
        }
    }
    stepSize(blocks, dt, field(Size), field(DeltaSize));
    step(blocks, dt, field(Rotation), field(DeltaRotation));
    step(blocks, dt, field(R), field(DeltaR));
    step(blocks, dt, field(G), field(DeltaG));
    step(blocks, dt, field(B), field(DeltaB));
    step(blocks, dt, field(A), field(DeltaA));
}

} // namespace eng
