#pragma once
// The engine's random numbers. Unseeded, they come from the operating system's generator. Seeded
// (tests, the headless driver), they follow xoshiro256** started through splitmix64: a seed gives
// the same sequence on every machine and compiler. Safe from any thread.

#include <cstdint>
#include <mutex>

namespace engine {

class Random {
public:
    static Random& shared();

    void seed(uint64_t seed);
    // Back to the operating system's randomness.
    void unseed();
    bool isSeeded() const;
    uint32_t next();

private:
    mutable std::mutex mutex_;
    bool seeded_ = false;
    uint64_t state_[4] = {};
};

// The game's source of random numbers: Random::shared().next(). In this namespace because the C
// library declares ::arc4random too.
uint32_t arc4random();

}  // namespace engine
