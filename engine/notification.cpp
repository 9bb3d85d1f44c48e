#include "engine/notification.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/event_log.h"
#include "engine/main_queue.h"

namespace engine {

// Reads a leading number only: "12ab" gives 12, and text with no number in front gives 0.
int String::intValue() const { return std::atoi(value.c_str()); }

// Never destroyed, like the scheduler: nodes freed at exit still remove their observers.
NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter* c = new NotificationCenter;
    return *c;
}

void NotificationCenter::addObserver(Object* target, Handler handler, const std::string& name) {
    if (!target || !handler) return;
    if (isObserving(target, name)) return;  // one registration per target and name
    entries_.push_back({target, Weak<Object>(target), name,
                        std::make_shared<const Handler>(std::move(handler))});
}

void NotificationCenter::removeObserver(Object* target, const std::string& name) {
    for (auto& e : entries_)
        if (e.target == target && e.name == name) e.removed = true;
    compact();
}

void NotificationCenter::removeAllObservers(Object* target) {
    for (auto& e : entries_)
        if (e.target == target) e.removed = true;
    compact();
}

bool NotificationCenter::isObserving(Object* target, const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.removed && e.target == target && e.name == name;
    });
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.removed && e.name == name;
    }));
}

void NotificationCenter::compact() {
    // posting_ counts nested deliveries, so an inner post leaves marked entries for the outermost
    // one to erase.
    if (posting_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

void NotificationCenter::postNotification(const std::string& name, Ref<Object> payload) {
    if (EventLog::shared().isRecording()) {
        std::vector<std::pair<std::string, std::string>> fields;
        fields.reserve(2);
        fields.emplace_back("name", name);
        if (auto* s = dynamic_cast<String*>(payload.get())) fields.emplace_back("object", s->value);
        EventLog::shared().record("notification", std::move(fields));
    }
    deliver(name, payload);
}

void NotificationCenter::postPrivateNotification(const std::string& name,
                                                 const std::string& payload) {
    EventLog::shared().record("notification",
                              {{"name", name}, {"length", std::to_string(payload.size())}});
    deliver(name, String::create(payload));
}

void NotificationCenter::deliver(const std::string& name, const Ref<Object>& payload) {
    expectEngineThread("a notification posted");
    // Entries keep their places while a post runs (compact() waits for its end) and new ones go
    // after them, so the observers of this post are those below its count at the start.
    const size_t count = entries_.size();
    const uint64_t generation = generation_;
    ++posting_;
    for (size_t i = 0; i < count && generation == generation_; ++i) {
        Entry& e = entries_[i];
        if (e.removed || e.name != name) continue;
        // A target destroyed without removing its observer is skipped, not called.
        Ref<Object> target = e.alive.lock();
        if (!target) {
            e.removed = true;
            continue;
        }
        const std::shared_ptr<const Handler> h = e.handler;  // the entry may move while it runs
        (*h)(payload);
    }
    --posting_;
    compact();
}

void NotificationCenter::postNotification(const std::string& name, const std::string& payload) {
    postNotification(name, String::create(payload));
}

void NotificationCenter::reset() {
    entries_.clear();
    ++generation_;
}

}  // namespace engine
