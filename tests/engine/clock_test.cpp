/*
 * Checks that the shared clock can follow the system time or run on virtual time that moves
 * through advance(). setVirtual() gives the starting second and zeroes the monotonic reading;
 * valid advances then move both readings together. nowSeconds() reports whole seconds rounded
 * down, while monotonicSeconds() keeps the fraction. The virtual-time checks mostly use exact
 * equality, so accumulated rounding would fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "engine/clock.h"
#include "support/engine_fixture.h"

namespace {

using engine::Clock;

class ClockTest : public testing_support::EngineTest {
protected:
    Clock& clock = Clock::shared();
};

TEST_F(ClockTest, RealModeFollowsTheSystemClock) {
    EXPECT_FALSE(clock.isVirtual());
    // Both sides are whole seconds read at slightly different moments, so some slack is needed.
    EXPECT_NEAR(static_cast<double>(clock.nowSeconds()), static_cast<double>(std::time(nullptr)), 2.0);
    clock.advance(100);  // no effect on real time
    EXPECT_NEAR(static_cast<double>(clock.nowSeconds()), static_cast<double>(std::time(nullptr)), 2.0);
    double a = clock.monotonicSeconds();
    EXPECT_LE(a, clock.monotonicSeconds());
}

TEST_F(ClockTest, SixtyFramesMakeExactlyOneSecond) {
    clock.setVirtual(1718000000);
    EXPECT_TRUE(clock.isVirtual());
    EXPECT_EQ(clock.nowSeconds(), 1718000000);
    EXPECT_EQ(clock.monotonicSeconds(), 0.0);
    for (int i = 0; i < 59; ++i) clock.advance(1.0 / 60);
    EXPECT_EQ(clock.nowSeconds(), 1718000000);
    clock.advance(1.0 / 60);
    EXPECT_EQ(clock.nowSeconds(), 1718000001);
    EXPECT_EQ(clock.monotonicSeconds(), 1.0);
}

TEST_F(ClockTest, TenHoursOfFramesDoNotDrift) {
    clock.setVirtual(0);
    // That is 60 * 3600 * 10 = 2,160,000 steps. Adding 1.0 / 60 to a double this often would build
    // up an error that the exact checks below catch.
    const int64_t frames = 60LL * 3600 * 10;
    for (int64_t i = 0; i < frames; ++i) clock.advance(1.0 / 60);
    EXPECT_EQ(clock.nowSeconds(), 36000);
    EXPECT_EQ(clock.monotonicSeconds(), 36000.0);
    clock.advance(1.0 / 60);
    EXPECT_EQ(clock.nowSeconds(), 36000);
    EXPECT_NEAR(clock.monotonicSeconds(), 36000.0 + 1.0 / 60, 1e-9);
}

TEST_F(ClockTest, AdvancesOfAnySizeAccumulate) {
    clock.setVirtual(1000);
    clock.advance(0.5);
    clock.advance(0.25);
    EXPECT_EQ(clock.nowSeconds(), 1000);
    clock.advance(0.25);
    EXPECT_EQ(clock.nowSeconds(), 1001);
    // 1.0 s has built up so far; 2.75 more gives 1003.75, which reads as 1003 in whole seconds and
    // 3.75 on the monotonic side.
    clock.advance(2.75);
    EXPECT_EQ(clock.nowSeconds(), 1003);
    EXPECT_EQ(clock.monotonicSeconds(), 3.75);
    for (int i = 0; i < 10; ++i) clock.advance(0.1);  // 0.1 is not exact in binary, but is in ticks
    EXPECT_EQ(clock.nowSeconds(), 1004);
    clock.advance(86400.0 * 365);
    EXPECT_EQ(clock.nowSeconds(), 1004 + 86400LL * 365);

    // Time does not run backwards, and nonsense is ignored.
    int64_t before = clock.nowSeconds();
    double beforeMono = clock.monotonicSeconds();
    // Rejected values must leave both readings untouched. A NaN compares false with zero, so a
    // plain less-than-zero test would let it through, and 1e300 is finite but far beyond a 64-bit
    // count.
    for (double bad : {-1.0, -1e-9, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) clock.advance(bad);
    EXPECT_EQ(clock.nowSeconds(), before);
    EXPECT_EQ(clock.monotonicSeconds(), beforeMono);
}

TEST_F(ClockTest, SetVirtualRestartsAndSetRealReturnsToTheSystemClock) {
    clock.setVirtual(500);
    clock.advance(10.5);
    clock.setVirtual(2000);
    EXPECT_EQ(clock.nowSeconds(), 2000);
    EXPECT_EQ(clock.monotonicSeconds(), 0.0);
    clock.setReal();
    EXPECT_FALSE(clock.isVirtual());
    EXPECT_NEAR(static_cast<double>(clock.nowSeconds()), static_cast<double>(std::time(nullptr)), 2.0);
}

}  // namespace
