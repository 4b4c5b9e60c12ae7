// The seeded random generator: replayable sequences and the ranges the game draws from.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "host/random.h"

namespace {

// Two generators on seed 1234 must agree for 100 raw draws, while seed 1235 must part from them
// somewhere. InitialSeed is read after the draws, so it has to report the starting seed and not
// the advanced state.
TEST(HostRandom, TheSameSeedReplaysTheSameSequence) {
    Random a(1234), b(1234), other(1235);
    std::vector<uint32_t> first, second, third;
    for (int i = 0; i < 100; ++i) {
        first.push_back(a.Next());
        second.push_back(b.Next());
        third.push_back(other.Next());
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    EXPECT_EQ(a.InitialSeed(), 1234u);

    // Reseeding starts the sequence over, whatever was drawn before, for every kind of draw.
    a.Seed(1234);
    Random fresh(1234);
    // The three kinds of draw are interleaved, so if one of them took a different number of raw
    // values after reseeding, the later comparisons would drift apart as well.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(a.Range(0, 1000), fresh.Range(0, 1000));
        ASSERT_EQ(a.Range(-1.0f, 1.0f), fresh.Range(-1.0f, 1.0f));
        Vec3 p = a.InsideUnitSphere(), q = fresh.InsideUnitSphere();
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
    }
}

TEST(HostRandom, IntRangeStaysInsideMinToJustBelowMax) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 2},
                          {0, 7},
                          {-5, 5},
                          {-3, -1},
                          {100, 101},
                          {INT_MIN, INT_MAX},
                          {INT_MIN, INT_MIN + 3},
                          {INT_MAX - 3, INT_MAX}};
    Random rng(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        // Widened before subtracting: INT_MAX - INT_MIN is 4294967295, which overflows int.
        const long long span = static_cast<long long>(c.max) - c.min;
        bool sawMin = false, sawTop = false;
        for (int i = 0; i < 2000; ++i) {
            int v = rng.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            sawMin |= v == c.min;
            sawTop |= v == c.max - 1;
        }
        // Both ends are demanded only of narrow ranges. With 7 values and 2000 draws a miss is
        // practically impossible, but the full int range could not show its ends.
        if (span <= 8) {
            EXPECT_TRUE(sawMin);
            EXPECT_TRUE(sawTop) << "the value just below max comes up too";
        }
    }
    // An empty or reversed range gives min and draws nothing.
    Random probe(5), twin(5);
    // twin makes no Range call, so the two Next results match only if both degenerate ranges left
    // the state of probe alone.
    EXPECT_EQ(probe.Range(4, 4), 4);
    EXPECT_EQ(probe.Range(9, 3), 9);
    EXPECT_EQ(probe.Next(), twin.Next());
}

TEST(HostRandom, IntRangeIsRoughlyUniform) {
    // A chi-square test over the buckets of small ranges; a skewed or shifted draw fails it by far.
    for (int buckets : {2, 3, 10, 37}) {
        SCOPED_TRACE(buckets);
        Random rng(2024 + buckets);
        // Each bucket expects 2000 hits whatever the bucket count, so 2 buckets take 4000 draws
        // and 37 take 74000.
        const int draws = 2000 * buckets;
        std::vector<int> counts(buckets, 0);
        for (int i = 0; i < draws; ++i) ++counts[rng.Range(0, buckets)];
        const double expected = static_cast<double>(draws) / buckets;
        double chi2 = 0;
        for (int n : counts) chi2 += (n - expected) * (n - expected) / expected;
        // Far above the 0.1% point for these degrees of freedom (at most ~70 for 36); one empty bucket gives
        // ~2000.
        EXPECT_LT(chi2, 3.0 * buckets + 30) << "chi-square " << chi2;
    }
}

TEST(HostRandom, FloatRangeAndSphereStayInside) {
    Random rng(7);
    struct Case {
        float min, max;
    };
    for (Case c : {Case{0, 1}, Case{-2.5f, 2.5f}, Case{10, 10.5f}, Case{3, 3}}) {
        double sum = 0;
        // The extremes start at the opposite ends so that draws can pull them outwards. For {3, 3}
        // both stay at 3 and the width is 0.
        float lo = c.max, hi = c.min;
        for (int i = 0; i < 5000; ++i) {
            float v = rng.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const float width = c.max - c.min;
        // The tolerance scales with the range: for {10, 10.5} the mean must lie within about 0.025
        // of 10.25. The added 1e-6 keeps it above zero for the empty range.
        EXPECT_NEAR(sum / 5000, (c.min + c.max) / 2.0, 0.05 * width + 1e-6);
        EXPECT_LE(lo - c.min, 0.01f * width) << "the draws reach both ends";
        EXPECT_LE(c.max - hi, 0.01f * width);
    }

    Vec3 sum{};
    float farthest = 0;
    for (int i = 0; i < 5000; ++i) {
        Vec3 p = rng.InsideUnitSphere();
        ASSERT_LE(p.Magnitude(), 1.0f + 1e-6f);
        farthest = std::max(farthest, p.Magnitude());
        sum += p;
    }
    // In an evenly filled ball about 5.9% of the points (1 - 0.98 cubed) lie beyond 0.98, some 294
    // of 5000.
    EXPECT_GT(farthest, 0.98f) << "the whole ball, not a smaller one";
    EXPECT_LT((sum / 5000).Magnitude(), 0.05f) << "centred on the origin";
}

}  // namespace
