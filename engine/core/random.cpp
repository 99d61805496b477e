#include "engine/core/random.h"

#include <cmath>
#include <utility>

namespace eng {

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

void Random::reseed(uint64_t seed) {
    // splitmix64 is a bijection of its counter, so four outputs are never all zero.
    for (auto& s : m_state)
        s = splitmix64(seed);
}

// xoshiro256**: integer-only, so a seed replays the same sequence on every platform.
uint64_t Random::next() {
    const uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

int Random::uniformInt(int a, int b) {
    if (a > b) std::swap(a, b);
    // Span of up to 2^32 values; computed in 64 bits so [INT_MIN, INT_MAX] does not overflow.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a)) + 1;
    // Reject the lowest (2^64 mod span) draws so every value is equally likely.
    const uint64_t threshold = (0 - span) % span;
    uint64_t r;
    do {
        r = next();
    } while (r < threshold);
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(r % span));
}

float Random::uniformReal(float a, float b) {
    // 53 random bits as a double in [0, 1); the fused multiply-add is exactly rounded everywhere,
    // so the result does not depend on the compiler contracting the expression or not.
    const double u = static_cast<double>(next() >> 11) * 0x1.0p-53;
    const double wide = std::fma(static_cast<double>(b) - static_cast<double>(a), u, static_cast<double>(a));
    float r = static_cast<float>(wide);
    // Rounding to float can land on b itself; the range is half-open.
    if (a < b && r >= b) r = std::nextafter(b, a);
    if (a > b && r <= b) r = std::nextafter(b, a);
    return r;
}

Random& random() {
    static Random shared;
    return shared;
}

} // namespace eng
