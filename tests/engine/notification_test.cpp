#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event_log.h"
#include "engine/notification.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

struct Watcher : Object {
    std::vector<std::string>* log = nullptr;
    std::string id;
    std::function<void()> onHeard;
    bool init(std::vector<std::string>* l, std::string i) { log = l; id = std::move(i); return true; }
    void heard(Object* o) {
        auto* s = dynamic_cast<String*>(o);
        log->push_back(id + "=" + (s ? s->value : std::string("null")));
        if (onHeard) onHeard();
    }
    // The center keeps no reference to its observers, so a watcher must take itself out before its
    // memory goes; otherwise a later post would call a destroyed object.
    ~Watcher() override { NotificationCenter::shared().removeAllObservers(this); }
};

class Notifications : public testing_support::EngineTest {
protected:
    std::vector<std::string> log;
    NotificationCenter& nc = NotificationCenter::shared();
    // Listens to "news" alone, which is why a post named "other" leaves the log unchanged.
    Ref<Watcher> watcher(const std::string& id) {
        auto w = engine::create<Watcher>(&log, id);
        nc.addObserver(w.get(), &Watcher::heard, "news");
        return w;
    }
};

TEST_F(Notifications, DeliveredSynchronouslyInRegistrationOrderWithStringOrNothing) {
    auto a = watcher("a");
    auto b = watcher("b");
    nc.postNotification("news", "1");
    nc.postNotification("news");
    nc.postNotification("other", "x");
    EXPECT_EQ(log, (std::vector<std::string>{"a=1", "b=1", "a=null", "b=null"}));
}

// Observers hear a private text whole; the event log keeps its length, a plain post its text.
TEST_F(Notifications, APrivatePayloadReachesObserversButOnlyItsLengthIsLogged) {
    auto a = watcher("a");
    EventLog::shared().clear();
    nc.postPrivateNotification("news", "secret");
    nc.postNotification("news", "open");
    EXPECT_EQ(log, (std::vector<std::string>{"a=secret", "a=open"}));
    std::vector<std::string> logged;
    for (const Event& e : EventLog::shared().events())
        for (const auto& [k, v] : e.fields) logged.push_back(k + "=" + v);
    EXPECT_EQ(logged, (std::vector<std::string>{"name=news", "length=6", "name=news", "object=open"}));
}

TEST_F(Notifications, RemovingAndAddingDuringAPostIsSafe) {
    auto a = watcher("a");
    auto b = watcher("b");
    Ref<Watcher> late;
    // Runs again on the second post, where the test on late keeps another watcher from being made.
    a->onHeard = [&] {
        nc.removeObserver(b.get(), "news");  // b is not called afterwards
        if (!late) late = watcher("late");   // first hears the next post
    };
    nc.postNotification("news", "1");
    EXPECT_EQ(log, (std::vector<std::string>{"a=1"}));
    nc.postNotification("news", "2");
    EXPECT_EQ(log, (std::vector<std::string>{"a=1", "a=2", "late=2"}));
}

// A reset inside a post ends it: neither the observers after the one that reset nor those added
// after the reset are called by that post.
TEST_F(Notifications, AResetDuringAPostCallsNoOneAfterIt) {
    auto a = watcher("a");
    auto b = watcher("b");
    Ref<Watcher> fresh;
    a->onHeard = [&] {
        nc.reset();
        if (!fresh) fresh = watcher("fresh");
    };
    nc.postNotification("news", "1");
    EXPECT_EQ(log, (std::vector<std::string>{"a=1"}));
    nc.postNotification("news", "2");
    EXPECT_EQ(log, (std::vector<std::string>{"a=1", "fresh=2"}));
}

TEST_F(Notifications, AnObserverWhoseScreenIsDestroyedDuringAPostIsNotCalled) {
    auto a = watcher("a");
    auto b = watcher("b");
    // Drops the only handle to b while the center is still delivering to a.
    a->onHeard = [&] { b.reset(); };  // b's destructor removes its observers
    nc.postNotification("news", "1");
    EXPECT_EQ(log, (std::vector<std::string>{"a=1"}));
    EXPECT_EQ(nc.observerCount("news"), 1u);
}

TEST_F(Notifications, ObserversAreNotRetained) {
    auto a = watcher("a");
    EXPECT_EQ(a->referenceCount(), 1);
    Weak<Watcher> weak(a.get());
    // The last reference goes here, so the destructor unregisters the watcher before the post
    // below.
    a.reset();
    EXPECT_EQ(weak.get(), nullptr);
    nc.postNotification("news", "1");
    EXPECT_TRUE(log.empty());
}

}  // namespace
