#pragma once
// How long a test may wait for something that takes real time (a server, a child program, a
// network thread). Every such wait goes through here: the nominal time times the factor that
// ./test sets for the build and the machine's load (NUVORA_TEST_TIME_SCALE, 1 when unset), so a
// sanitizer build or a loaded machine makes a test slower, never red. A wait ends as soon as its
// condition holds, so a long deadline costs nothing when things go well.

#include <chrono>
#include <cstdlib>

namespace testing_support {

inline double timeScale() {
    static const double scale = [] {
        const char* text = std::getenv("NUVORA_TEST_TIME_SCALE");
        const double v = text ? std::atof(text) : 1.0;
        return v >= 1.0 && v <= 100.0 ? v : 1.0;
    }();
    return scale;
}

// The nominal time as this run's deadline.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds nominal) {
    return std::chrono::milliseconds(static_cast<long long>(nominal.count() * timeScale()));
}

// The factor for the timings a test gives a server of its own (a pace, a break, an idle or ping
// period): 1 in a plain run or under ./test on a quiet machine (whose normal-tree factor is 2),
// more on a sanitizer build or a loaded machine, so that the programs keep up with the server.
inline double serverTimeScale() { return timeScale() / 2 > 1.0 ? timeScale() / 2 : 1.0; }

// Whole seconds likewise, for waits counted in seconds.
inline int scaledSeconds(int nominal) {
    return static_cast<int>(nominal * timeScale() + 0.999);
}

}  // namespace testing_support
