#pragma once
// Functions handed to the engine thread from any thread. They run at the start of the next frame,
// in arrival order. This is the only structure shared between threads.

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

    // The thread that runs the frames; set when the engine starts.
    void setEngineThread(std::thread::id id) { engineThread_ = id; }
    bool onEngineThread() const { return std::this_thread::get_id() == engineThread_; }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::thread::id engineThread_ = std::this_thread::get_id();
};

}  // namespace engine
