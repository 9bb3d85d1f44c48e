#include "engine/main_queue.h"

namespace engine {

MainQueue& MainQueue::shared() {
    static MainQueue queue;
    return queue;
}

void MainQueue::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(fn));
    hasPending_.store(true, std::memory_order_release);
}

size_t MainQueue::runPending() {
    // Most frames find nothing: no lock for them.
    if (!hasPending_.load(std::memory_order_acquire)) return 0;
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(pending_);
        hasPending_.store(false, std::memory_order_relaxed);
    }
    for (auto& fn : batch) fn();
    return batch.size();
}

size_t MainQueue::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

}  // namespace engine
