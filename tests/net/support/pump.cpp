#include "net/support/pump.h"

#include <thread>

#include "engine/main_queue.h"
#include "support/deadline.h"

namespace nuvora::testing {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return pumpUntilTime(done, std::chrono::steady_clock::now() + testing_support::scaled(timeout));
}

bool pumpUntilTime(const std::function<bool()>& done, std::chrono::steady_clock::time_point until) {
    for (;;) {
        engine::MainQueue::shared().runPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(1ms);
    }
}

void pumpFor(std::chrono::milliseconds duration) {
    pumpUntilTime([] { return false; }, std::chrono::steady_clock::now() + duration);
}

}  // namespace nuvora::testing
