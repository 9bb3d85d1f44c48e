#pragma once
// A lock for a few instructions of work that is hardly ever contended (the clock's fields):
// taking and giving it back is one atomic exchange and one store, where a mutex costs two calls.

#include <atomic>
#include <thread>

namespace engine {

class SpinLock {
public:
    void lock() noexcept {
        while (locked_.exchange(true, std::memory_order_acquire))
            while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_ = false;
};

}  // namespace engine
