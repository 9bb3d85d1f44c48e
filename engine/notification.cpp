/*
 * Each post is logged first and then handed to the observers whose name matches. Removing an
 * observer only marks its entry; marked entries are erased once no delivery is under way. Since
 * deliver() finds entries by id and not by position, handlers may add, remove or post again while
 * a post is running.
 */
#include "engine/notification.h"

#include <algorithm>
#include <cstdlib>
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

// A repeated registration is dropped, so the first handler stays in force. A null target or empty
// handler is ignored.
void NotificationCenter::addObserver(Object* target, Handler handler, const std::string& name) {
    if (!target || !handler) return;
    if (isObserving(target, name)) return;  // one registration per target and name
    entries_.push_back({nextId_++, target, Weak<Object>(target), name, std::move(handler)});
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
    std::vector<std::pair<std::string, std::string>> fields{{"name", name}};
    if (auto* s = dynamic_cast<String*>(payload.get())) fields.emplace_back("object", s->value);
    EventLog::shared().record("notification", std::move(fields));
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
    // Ids are collected up front because handlers can change the list. With 1, 2 and 3 collected,
    // if handler 1 removes 2 and adds 4, then 2 is skipped, 3 is called and 4 waits.
    std::vector<uint64_t> ids;
    for (const auto& e : entries_)
        if (!e.removed && e.name == name) ids.push_back(e.id);
    ++posting_;
    for (uint64_t id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end() || it->removed) continue;
        // A target destroyed without removing its observer is skipped, not called.
        Ref<Object> target = it->alive.lock();
        // The Ref keeps the target alive until its handler returns, even if the handler drops the
        // last other reference.
        if (!target) {
            it->removed = true;
            continue;
        }
        Handler h = it->handler;  // the entry may move while the handler runs
        h(payload);
    }
    --posting_;
    compact();
}

void NotificationCenter::postNotification(const std::string& name, const std::string& payload) {
    postNotification(name, String::create(payload));
}

void NotificationCenter::reset() {
    entries_.clear();
}

}  // namespace engine
