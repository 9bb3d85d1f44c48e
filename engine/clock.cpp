#include "engine/clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace engine {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

Clock& Clock::shared() {
    static Clock clock;
    return clock;
}

Clock::Fields Clock::read() const {
    for (;;) {
        const uint64_t before = sequence_.load(std::memory_order_acquire);
        if (before & 1) {
            std::this_thread::yield();
            continue;
        }
        const Fields f{virtual_.load(kRelaxed), epoch_.load(kRelaxed), seconds_.load(kRelaxed),
                       ticks_.load(kRelaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(kRelaxed) == before) return f;
    }
}

void Clock::beginWrite() {
    sequence_.store(sequence_.load(kRelaxed) + 1, kRelaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

void Clock::endWrite() { sequence_.store(sequence_.load(kRelaxed) + 1, std::memory_order_release); }

int64_t Clock::nowSeconds() const {
    if (const Fields f = read(); f.isVirtual) return f.epoch + f.seconds;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double Clock::monotonicSeconds() const {
    if (const Fields f = read(); f.isVirtual)
        return static_cast<double>(f.seconds) + static_cast<double>(f.ticks) / kTicksPerSecond;
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

void Clock::setVirtual(int64_t epochSeconds) {
    beginWrite();
    virtual_.store(true, kRelaxed);
    epoch_.store(epochSeconds, kRelaxed);
    seconds_.store(0, kRelaxed);
    ticks_.store(0, kRelaxed);
    endWrite();
}

void Clock::advance(double seconds) {
    // Beyond a century in one step is a caller's mistake, and would overflow the ticks.
    if (!(seconds > 0) || seconds > 3.2e9) return;
    if (!virtual_.load(kRelaxed)) return;  // the writer's own thread: no torn read
    // The director steps by the same amount every frame: split it into seconds and ticks once.
    if (seconds != step_.seconds) {
        const double whole = std::floor(seconds);
        // Rounding to the nearest tick makes the double nearest 1/60 exactly one frame.
        step_ = {seconds, static_cast<int64_t>(whole), std::llround((seconds - whole) * kTicksPerSecond)};
    }
    int64_t wholeSeconds = seconds_.load(kRelaxed) + step_.whole;
    int64_t ticks = ticks_.load(kRelaxed) + step_.ticks;
    if (ticks >= kTicksPerSecond) {
        wholeSeconds += ticks / kTicksPerSecond;
        ticks %= kTicksPerSecond;
    }
    beginWrite();
    seconds_.store(wholeSeconds, kRelaxed);
    ticks_.store(ticks, kRelaxed);
    endWrite();
}

bool Clock::isVirtual() const { return virtual_.load(std::memory_order_acquire); }

void Clock::setReal() {
    beginWrite();
    virtual_.store(false, kRelaxed);
    endWrite();
}

}  // namespace engine
