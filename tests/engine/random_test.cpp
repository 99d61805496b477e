/*
 * Checks the engine's random generator at two levels: the raw 64-bit sequence, and the integer and
 * real draws derived from it. The tests build local generators from fixed seeds, so even the
 * statistical checks give the same result on every run, and their tolerances absorb only the
 * ordinary scatter of one known sequence. The last test instead reseeds the generator shared by
 * the whole process and compares it with a local twin, which leaves the shared one in a changed
 * state.
 */
#include "engine/core/random.h"

#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using eng::Random;

TEST(Random, MatchesTheReferenceSequence) {
    // xoshiro256** seeded through splitmix64, computed by an independent implementation: the same
    // numbers must come out on every platform and compiler.
    struct Row {
        uint64_t seed;
        std::vector<uint64_t> first;
    };
    // The seeds include both ends of the 64-bit range. Zero matters because a xoshiro state of all
    // zeros would produce zeros forever, so the seeding step has to spread it into a nonzero
    // state.
    const std::vector<Row> rows = {
        {0, {0x99ec5f36cb75f2b4, 0xbf6e1f784956452a, 0x1a5f849d4933e6e0, 0x6aa594f1262d2d2c}},
        {1, {0xb3f2af6d0fc710c5, 0x853b559647364cea, 0x92f89756082a4514, 0x642e1c7bc266a3a7}},
        {42, {0x15780b2e0c2ec716, 0x6104d9866d113a7e, 0xae17533239e499a1, 0xecb8ad4703b360a1}},
        {UINT64_MAX, {0x8f5520d52a7ead08, 0xc476a018caa1802d, 0x81de31c0d260469e, 0xbf658d7e065f3c2f}},
    };
    for (const auto& row : rows) {
        Random r(row.seed);
        for (size_t i = 0; i < row.first.size(); ++i)
            EXPECT_EQ(r.next(), row.first[i]) << row.seed << " #" << i;
    }
}

TEST(Random, SameSeedReplaysAndReseedRestarts) {
    Random a(1234), b(1234), c(1235);
    std::vector<uint64_t> first;
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t v = a.next();
        first.push_back(v);
        EXPECT_EQ(v, b.next());
        // A single equal value from two seeds would be legitimate, so one difference anywhere in
        // the 1000 draws is enough.
        differs |= (v != c.next());
    }
    EXPECT_TRUE(differs);
    a.reseed(1234);
    for (uint64_t v : first)
        ASSERT_EQ(a.next(), v);
    // The derived draws replay too.
    Random d(99), e(99);
    // Integer and real draws alternate, so a draw that consumed raw values inconsistently would
    // also throw off the ones after it.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(d.uniformInt(-3, 1000), e.uniformInt(-3, 1000));
        ASSERT_EQ(d.uniformReal(-2.0f, 5.0f), e.uniformReal(-2.0f, 5.0f));
    }
}

TEST(Random, UniformIntStaysInRangeAndReachesBothEnds) {
    struct Case {
        int a, b;
    };
    const std::vector<Case> cases = {{0, 0},
                                     {1, 3},
                                     {3, 1},
                                     {-5, 5},
                                     {-1, 0},
                                     {7, 7},
                                     {1, 2},
                                     {0, 9},
                                     {INT_MAX - 1, INT_MAX},
                                     {INT_MIN, INT_MIN + 2}};
    Random r(5);
    for (const auto& c : cases) {
        // Bounds may come reversed: {3, 1} must cover the same values as {1, 3}.
        const int lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        std::map<int, int> seen;
        // The widest case, -5..5, has 11 values, so 2000 draws give each about 180 hits and a
        // missing value means a real gap.
        for (int i = 0; i < 2000; ++i) {
            const int v = r.uniformInt(c.a, c.b);
            ASSERT_GE(v, lo) << c.a << ".." << c.b;
            ASSERT_LE(v, hi) << c.a << ".." << c.b;
            ++seen[v];
        }
        // Small spans: every value, both ends included, turns up.
        EXPECT_EQ(static_cast<long long>(seen.size()), static_cast<long long>(hi) - lo + 1)
            << c.a << ".." << c.b;
        EXPECT_TRUE(seen.count(lo) && seen.count(hi)) << c.a << ".." << c.b;
    }
}

TEST(Random, UniformIntCoversTheWholeIntRange) {
    Random r(11);
    int negative = 0, positive = 0, aboveHalf = 0;
    for (int i = 0; i < 4000; ++i) {
        const int v = r.uniformInt(INT_MIN, INT_MAX);
        negative += v < 0;
        positive += v > 0;
        aboveHalf += v > INT_MAX / 2;
    }
    // A quarter of the range lies above INT_MAX / 2; anything far off means a broken span.
    EXPECT_GT(negative, 1700);
    EXPECT_GT(positive, 1700);
    // With 4000 draws the expected count is 1000 and the standard deviation about 27, so 150
    // leaves ample room for scatter.
    EXPECT_NEAR(aboveHalf, 1000, 150);
}

TEST(Random, UniformIntIsEven) {
    Random r(3);
    // Gives 10000 expected hits per face, with a tolerance of 10000 / 20 = 500.
    const int n = 60000;
    std::vector<int> counts(6);
    for (int i = 0; i < n; ++i)
        ++counts[r.uniformInt(1, 6) - 1];
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(counts[k], n / 6, n / 6 / 20) << "face " << k + 1; // within 5%
}

TEST(Random, UniformRealIsHalfOpen) {
    struct Case {
        float a, b;
    };
    // The last two cases strain float arithmetic: 3.4e38 - (-3.4e38) overflows a float, and
    // 100.00001f is the very next float after 100, so only 100 itself may be returned.
    const std::vector<Case> cases = {{0.0f, 1.0f},    {-1.0f, 1.0f},       {5.0f, 5.5f},
                                     {-1e30f, 1e30f}, {-3.4e38f, 3.4e38f}, {100.0f, 100.00001f}};
    Random r(8);
    for (const auto& c : cases) {
        for (int i = 0; i < 5000; ++i) {
            const float v = r.uniformReal(c.a, c.b);
            ASSERT_GE(v, c.a) << c.a << ".." << c.b;
            ASSERT_LT(v, c.b) << c.a << ".." << c.b;
        }
    }
}

TEST(Random, UniformRealNeverRoundsUpToTheTop) {
    // Between 1 and the next float there is nothing but 1: a draw that rounds up would return b.
    const float a = 1.0f, b = std::nextafter(1.0f, 2.0f);
    Random r(21);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(r.uniformReal(a, b), a);
}

TEST(Random, UniformRealEdgeOrders) {
    Random r(4);
    // Equal bounds would make a half-open range empty; the draw returns the bound itself.
    EXPECT_EQ(r.uniformReal(2.5f, 2.5f), 2.5f);
    // Reversed bounds: the first bound is reachable, the second is not.
    for (int i = 0; i < 5000; ++i) {
        const float v = r.uniformReal(1.0f, -1.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_GT(v, -1.0f);
    }
    double sum = 0;
    for (int i = 0; i < 20000; ++i)
        sum += r.minus1To1();
    // The mean of 20000 draws has a standard error of about 0.004, so 0.02 is nearly five times
    // that.
    EXPECT_NEAR(sum / 20000, 0.0, 0.02);
}

TEST(Random, SharedGeneratorIsSeedable) {
    eng::random().reseed(77);
    Random local(77);
    EXPECT_EQ(eng::randomInt(1, 100), local.uniformInt(1, 100));
    EXPECT_EQ(eng::randomReal(0.0f, 10.0f), local.uniformReal(0.0f, 10.0f));
    // Equal raw values here show that the free functions consumed exactly as much of the sequence
    // as the member calls, so both sides must make the same draws in the same order.
    EXPECT_EQ(eng::random().next(), local.next());
}

} // namespace
