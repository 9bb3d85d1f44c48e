#pragma once
// Which of a few keys of the key-value store may have changed since the watch last looked.
//
// A writer that saves many values at once (the player state) keeps what it wrote last and asks
// the watch before it writes again: a key it wrote whose value nobody changed since is skipped
// without touching the store. The store marks a watch on every change it keeps (a set to another
// value, a removal) and marks every key on open() and reset(). The answer errs one way only: a key
// may read as changed when another key shares its slot, never unchanged when it changed.
//
// Register with KeyValueStore::addWatch and remove before the watch goes away. Marks may come from
// any thread; take() belongs to the watch's owner.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

class StoreWatch {
public:
    // What take() answers, for the keys in the watch's order.
    class Changes {
    public:
        bool has(size_t keyIndex) const { return all_ || bits_[keyIndex]; }

    private:
        friend class StoreWatch;
        bool all_ = true;
        std::vector<bool> bits_;
    };

    // Watches these keys; until the first take() every one of them reads as changed.
    explicit StoreWatch(std::span<const char* const> keys);

    // The store's side.
    void mark(std::string_view key);
    void markAll();

    // What changed since the last take() (everything, the first time), and starts over.
    Changes take();

private:
    static constexpr size_t kSlots = 1024;
    static constexpr size_t kWordBits = 64;
    static size_t slotOf(std::string_view key);

    std::vector<size_t> slots_;  // the slot of each watched key
    std::array<std::atomic<uint64_t>, kSlots / kWordBits> marked_{};
    std::atomic<bool> all_{true};
};

}  // namespace engine
