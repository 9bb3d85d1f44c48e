#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/random.h"
#include "support/engine_fixture.h"

namespace {

using engine::Random;

class RandomTest : public testing_support::EngineTest {
protected:

    std::vector<uint32_t> draw(size_t n) {
        std::vector<uint32_t> out(n);
        for (auto& v : out) v = random.next();
        return out;
    }

    Random& random = Random::shared();
};

TEST_F(RandomTest, ASeedGivesTheReferenceSequence) {
    // xoshiro256** from splitmix64, upper 32 bits: the same numbers on every machine.
    struct Case {
        uint64_t seed;
        std::vector<uint32_t> first;
    };
    const Case cases[] = {
        {0, {2582404918u, 3211665272u, 442467485u, 1789236465u, 3148197194u, 4293886837u}},
        {12345, {3194631735u, 558541318u, 4137490142u, 207619212u, 2384492206u, 45861916u}},
        {UINT64_MAX, {2404720853u, 3296108568u, 2178822592u, 3211103614u, 2436207613u, 3142803091u}},
    };
    for (const auto& c : cases) {
        random.seed(c.seed);
        EXPECT_TRUE(random.isSeeded());
        EXPECT_EQ(draw(c.first.size()), c.first) << "seed " << c.seed;
    }
}

TEST_F(RandomTest, SameSeedSameSequenceAndDifferentSeedsDiffer) {
    random.seed(42);
    auto a = draw(1000);
    random.seed(42);
    EXPECT_EQ(draw(1000), a);
    engine::arc4random();  // the free function draws from the same generator
    random.seed(42);
    EXPECT_EQ(engine::arc4random(), a[0]);
    random.seed(43);
    auto b = draw(1000);
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
    EXPECT_LT(same, 3u);
}

TEST_F(RandomTest, UnseededDrawsFromTheSystemAndDiffersFromTheSeededSequence) {
    random.seed(1);
    auto seeded = draw(8);
    random.unseed();
    EXPECT_FALSE(random.isSeeded());
    auto first = draw(8);
    auto second = draw(8);
    EXPECT_NE(first, seeded);
    EXPECT_NE(first, second);
    EXPECT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 4u);
}

// Chi-squared of next() % n over n buckets. The seeded runs are fixed numbers; the unseeded run
// uses a bound that a fair generator exceeds far less than once in a billion runs.
double chiSquared(Random& random, uint32_t n, int draws) {
    std::vector<int> counts(n);
    for (int i = 0; i < draws; ++i) ++counts[random.next() % n];
    double expected = static_cast<double>(draws) / n, chi = 0;
    for (int c : counts) chi += (c - expected) * (c - expected) / expected;
    return chi;
}

TEST_F(RandomTest, SmallRangesAreRoughlyUniform) {
    // Chi-squared bounds for n-1 degrees of freedom at p = 1e-9.
    const std::pair<uint32_t, double> ranges[] = {{2, 38}, {3, 42}, {6, 51}, {10, 61}, {15, 72}, {90, 194}};
    for (auto [n, bound] : ranges) {
        random.seed(2024 + n);
        EXPECT_LT(chiSquared(random, n, 90000), bound) << "seeded, n = " << n;
        random.unseed();
        EXPECT_LT(chiSquared(random, n, 90000), bound) << "unseeded, n = " << n;
    }
}

}  // namespace
