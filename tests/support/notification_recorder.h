#pragma once
// Hears notifications of the given names and keeps each one with its text and the thread it was
// heard on. Its members are plain on purpose: an observer called off the engine thread is a data
// race that ThreadSanitizer reports, besides the thread check of the tests.

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/main_queue.h"
#include "engine/notification.h"

namespace testing_support {

class NotificationRecorder : public engine::Object {
public:
    struct Heard {
        std::string name;
        std::optional<std::string> text;  // nullopt: posted with no object
        std::thread::id thread;
        bool operator==(const Heard&) const = default;
    };

    bool init(const std::vector<std::string>& names) {
        for (const auto& n : names)
            engine::NotificationCenter::shared().addObserver(
                this, [this, n](engine::Object* o) { hear(n, o); }, n);
        return true;
    }
    ~NotificationRecorder() override {
        engine::NotificationCenter::shared().removeAllObservers(this);
    }

    const std::vector<Heard>& heard() const { return heard_; }
    // "name=text", or "name" alone for no object.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& h : heard_) out.push_back(h.text ? h.name + "=" + *h.text : h.name);
        return out;
    }
    // Heard on a thread other than the engine's.
    size_t offEngineThread() const { return offEngine_; }
    void clear() { heard_.clear(); }

private:
    void hear(const std::string& name, engine::Object* o) {
        std::optional<std::string> text;
        if (auto* s = dynamic_cast<engine::String*>(o)) text = s->value;
        if (!engine::MainQueue::shared().onEngineThread()) ++offEngine_;
        heard_.push_back({name, std::move(text), std::this_thread::get_id()});
    }

    std::vector<Heard> heard_;
    size_t offEngine_ = 0;
};

}  // namespace testing_support
