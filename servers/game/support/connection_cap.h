#pragma once
// Open connections of a server, counted by a slot that each connection holds while it lives.
// Safe to share between threads.

#include <malloc.h>

#include <atomic>
#include <memory>

namespace nuvora::server {

class ConnectionCap {
public:
    class Slot {
    public:
        explicit Slot(std::shared_ptr<std::atomic<int>> open) : open_(std::move(open)) {}
        // The last connection gone, what the connections took goes back to the system: the
        // allocator would otherwise keep a crowd's memory for good.
        ~Slot() {
            if (open_->fetch_sub(1) == 1) malloc_trim(0);
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        std::shared_ptr<std::atomic<int>> open_;
    };

    explicit ConnectionCap(int max) : max_(max) {}
    // Nothing beyond the cap: the connection is then closed at once, before its handshake costs
    // anything.
    std::shared_ptr<Slot> take() {
        if (open_->fetch_add(1) >= max_) {
            open_->fetch_sub(1);
            return nullptr;
        }
        return std::make_shared<Slot>(open_);
    }
    int open() const { return open_->load(); }

private:
    int max_;
    std::shared_ptr<std::atomic<int>> open_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace nuvora::server
