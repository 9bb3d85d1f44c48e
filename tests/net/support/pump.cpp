/*
 * Drains the engine's main queue on the calling thread, sleeping briefly between batches.
 */
#include "net/support/pump.h"

#include <thread>

#include "engine/main_queue.h"

namespace nuvora::testing {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        engine::MainQueue::shared().runPending();
        // Tested before the clock, so a condition met by the last batch still counts, even with a
        // zero timeout.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(1ms);
    }
}

void pumpFor(std::chrono::milliseconds duration) {
    pumpUntil([] { return false; }, duration);
}

}  // namespace nuvora::testing
