#include "engine/random.h"

#include <stdlib.h>

namespace engine {
namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random& Random::shared() {
    static Random random;
    return random;
}

void Random::seed(uint64_t seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    // splitmix64 never yields four zero words in a row, the one state xoshiro cannot leave.
    for (auto& word : state_) word = splitmix64(seed);
    seeded_ = true;
}

void Random::unseed() {
    std::lock_guard<std::mutex> lock(mutex_);
    seeded_ = false;
}

bool Random::isSeeded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seeded_;
}

uint32_t Random::next() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The C library's generator is fed by getrandom() and reseeds itself after fork.
    if (!seeded_) return ::arc4random();
    uint64_t* s = state_;
    uint64_t result = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return static_cast<uint32_t>(result >> 32);  // the upper bits are the strongest
}

uint32_t arc4random() { return Random::shared().next(); }

}  // namespace engine
