#pragma once
// In tests the engine thread is the test's own thread: these run what the network threads have
// handed to engine::MainQueue until a condition holds or the time is up.

#include <chrono>
#include <functional>

namespace nuvora::testing {

using namespace std::chrono_literals;

// Runs the engine's pending functions until `done` is true (checked after each batch) or
// `timeout` (scaled by the run's time factor, support/deadline.h) has passed; returns the last
// value of `done`.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20000ms);
// The same up to a point in time, as it is.
bool pumpUntilTime(const std::function<bool()>& done, std::chrono::steady_clock::time_point until);
// Keeps running them for the whole duration, as it is.
void pumpFor(std::chrono::milliseconds duration);

}  // namespace nuvora::testing
