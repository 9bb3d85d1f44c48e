#pragma once
// In tests the engine thread is the test's own thread: these run what the network threads have
// handed to engine::MainQueue until a condition holds or the time is up.

#include <chrono>
#include <functional>

namespace nuvora::testing {

using namespace std::chrono_literals;

// Runs the engine's pending functions until `done` is true (checked after each batch) or
// `timeout` has passed; returns the last value of `done`.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20000ms);
// Keeps running them for the whole duration.
void pumpFor(std::chrono::milliseconds duration);

}  // namespace nuvora::testing
