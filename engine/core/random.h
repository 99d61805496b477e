#pragma once
// One seedable random generator for the whole engine, so a seeded run replays exactly.

#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t next();                   // 64 random bits
    int uniformInt(int a, int b);      // inclusive [a, b], unbiased; a > b swaps them
    float uniformReal(float a, float b); // [a, b)
    float minus1To1() { return uniformReal(-1.0f, 1.0f); }

private:
    uint64_t m_state[4] = {};
};

Random& random(); // the shared generator
inline int randomInt(int a, int b) { return random().uniformInt(a, b); }
inline float randomReal(float a, float b) { return random().uniformReal(a, b); }

} // namespace eng
