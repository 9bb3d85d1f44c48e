#include "engine/store_watch.h"

#include <functional>

namespace engine {

StoreWatch::StoreWatch(std::span<const char* const> keys) {
    slots_.reserve(keys.size());
    for (const char* key : keys) slots_.push_back(slotOf(key));
}

size_t StoreWatch::slotOf(std::string_view key) { return std::hash<std::string_view>{}(key) % kSlots; }

void StoreWatch::mark(std::string_view key) {
    const size_t slot = slotOf(key);
    marked_[slot / kWordBits].fetch_or(uint64_t{1} << (slot % kWordBits), std::memory_order_release);
}

void StoreWatch::markAll() { all_.store(true, std::memory_order_release); }

StoreWatch::Changes StoreWatch::take() {
    Changes changes;
    // Cleared before the caller looks, so that a mark made while it writes stays for next time.
    changes.all_ = all_.exchange(false, std::memory_order_acq_rel);
    std::array<uint64_t, kSlots / kWordBits> marked{};
    for (size_t i = 0; i < marked.size(); ++i) marked[i] = marked_[i].exchange(0, std::memory_order_acq_rel);
    if (changes.all_) return changes;
    changes.bits_.reserve(slots_.size());
    for (size_t slot : slots_) changes.bits_.push_back((marked[slot / kWordBits] >> (slot % kWordBits)) & 1);
    return changes;
}

}  // namespace engine
