#pragma once
// Functions handed to the engine thread from any thread. They run at the start of the next frame,
// in arrival order.
//
// Game state (nodes, timers, actions, notifications, the player's data) lives on the engine
// thread: Java, network and audio threads hand their results over through this queue. The few
// things they may touch directly lock for themselves: this queue, the event log, the debug log,
// the clock, the random source, the audio engine, the store, the JNI helpers' VM and class cache,
// and the network clients' own queues between the engine thread and their workers.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class MainQueue {
public:
    static MainQueue& shared();

    // Safe from any thread.
    void post(std::function<void()> fn);
    // Engine thread: runs everything posted so far (and what those post in turn waits for the
    // next frame). Returns how many ran.
    size_t runPending();
    size_t pendingCount() const;

    // The thread that runs the frames; set when the engine starts (other threads ask).
    void setEngineThread(std::thread::id id) { engineThread_.store(id); }
    bool onEngineThread() const { return std::this_thread::get_id() == engineThread_.load(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::atomic<bool> hasPending_{false};  // pending_ is not empty
    std::atomic<std::thread::id> engineThread_{std::this_thread::get_id()};
};

// Debug builds stop where game state is touched off the engine thread; `what` names the touch.
inline void expectEngineThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    if (!MainQueue::shared().onEngineThread()) {
        std::fprintf(stderr, "engine: %s off the engine thread\n", what);
        std::abort();
    }
#endif
}

}  // namespace engine
