#pragma once
// Named notifications carrying a string object or nothing, delivered synchronously to the
// observers in the order they registered. Observers are not retained: a screen removes its
// observers before it leaves. Posting is safe while an observer adds or removes observers or its
// screen goes away: an observer removed during a post is not called afterwards, and one added
// during a post first hears the next post.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

// A string held as an engine object: the payload of notifications and a member of arrays.
class String : public Object {
public:
    static Ref<String> create(std::string s) { return engine::create<String>(std::move(s)); }
    bool init(std::string s) { value = std::move(s); return true; }
    const char* c_str() const { return value.c_str(); }
    int intValue() const;
    std::string value;
};

class NotificationCenter {
public:
    static NotificationCenter& shared();

    using Handler = std::function<void(Object*)>;
    void addObserver(Object* target, Handler handler, const std::string& name);
    template <class T>
    void addObserver(T* target, void (T::*fn)(Object*), const std::string& name) {
        addObserver(target, [target, fn](Object* o) { (target->*fn)(o); }, name);
    }
    void removeObserver(Object* target, const std::string& name);
    void removeAllObservers(Object* target);
    bool isObserving(Object* target, const std::string& name) const;
    size_t observerCount(const std::string& name) const;

    void postNotification(const std::string& name, Ref<Object> payload = nullptr);
    void postNotification(const std::string& name, std::nullptr_t) { postNotification(name, Ref<Object>()); }
    void postNotification(const std::string& name, const std::string& payload);
    // The same, but the event log keeps only the length of the text: for payloads that carry
    // account fields or what a player typed.
    void postPrivateNotification(const std::string& name, const std::string& payload);

    void reset();

private:
    struct Entry {
        Object* target;
        Weak<Object> alive;
        std::string name;
        // Shared so that a post holds it without copying the function.
        std::shared_ptr<const Handler> handler;
        bool removed = false;
    };
    void compact();
    void deliver(const std::string& name, const Ref<Object>& payload);
    std::vector<Entry> entries_;
    int posting_ = 0;
    // Counts reset()s: a post that an observer's reset() cut short calls no one after it.
    uint64_t generation_ = 0;
};

}  // namespace engine
