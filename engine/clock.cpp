#include "engine/clock.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace engine {

Clock& Clock::shared() {
    static Clock clock;
    return clock;
}

int64_t Clock::nowSeconds() const {
    {
        std::lock_guard<SpinLock> lock(lock_);
        if (virtual_) return epoch_ + seconds_;
    }
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double Clock::monotonicSeconds() const {
    {
        std::lock_guard<SpinLock> lock(lock_);
        if (virtual_) return static_cast<double>(seconds_) + static_cast<double>(ticks_) / kTicksPerSecond;
    }
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

void Clock::setVirtual(int64_t epochSeconds) {
    std::lock_guard<SpinLock> lock(lock_);
    virtual_ = true;
    epoch_ = epochSeconds;
    seconds_ = 0;
    ticks_ = 0;
}

void Clock::advance(double seconds) {
    // Beyond a century in one step is a caller's mistake, and would overflow the ticks.
    if (!(seconds > 0) || seconds > 3.2e9) return;
    std::lock_guard<SpinLock> lock(lock_);
    if (!virtual_) return;
    // The director steps by the same amount every frame: split it into seconds and ticks once.
    if (seconds != step_.seconds) {
        const double whole = std::floor(seconds);
        // Rounding to the nearest tick makes the double nearest 1/60 exactly one frame.
        step_ = {seconds, static_cast<int64_t>(whole), std::llround((seconds - whole) * kTicksPerSecond)};
    }
    seconds_ += step_.whole;
    ticks_ += step_.ticks;
    if (ticks_ >= kTicksPerSecond) {
        seconds_ += ticks_ / kTicksPerSecond;
        ticks_ %= kTicksPerSecond;
    }
}

bool Clock::isVirtual() const {
    std::lock_guard<SpinLock> lock(lock_);
    return virtual_;
}

void Clock::setReal() {
    std::lock_guard<SpinLock> lock(lock_);
    virtual_ = false;
}

}  // namespace engine
