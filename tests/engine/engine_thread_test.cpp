/*
 * Checks that game state belongs to one thread: work posted to the main queue from elsewhere waits
 * for a frame and runs on the engine thread, while touching that state directly from another
 * thread kills a debug build.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/actions.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "support/engine_fixture.h"

namespace {
using namespace engine;

class EngineThread : public testing_support::EngineTest {};

TEST_F(EngineThread, WorkHandedOverFromAnotherThreadRunsOnTheEngineThread) {
    auto node = Node::create();
    // A plain int is enough: the posting thread is joined before ran is read, and the increment
    // happens inside frames().
    int ran = 0;
    std::thread([&] {
        MainQueue::shared().post([&] {
            EXPECT_TRUE(MainQueue::shared().onEngineThread());
            node->runAction(DelayTime::create(1));
            NotificationCenter::shared().postNotification("handed-over");
            ++ran;
        });
    }).join();
    EXPECT_EQ(ran, 0) << "nothing runs before the next frame";
    frames(1);
    EXPECT_EQ(ran, 1);
}

#ifndef NDEBUG
TEST_F(EngineThread, DebugBuildsStopAtGameStateTouchedOffIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto node = Node::create();
    const struct {
        const char* touch;
        std::function<void()> fn;
    } cases[] = {
        {"a notification posted", [] { NotificationCenter::shared().postNotification("x"); }},
        {"a notification posted",
         [] { NotificationCenter::shared().postPrivateNotification("x", "secret"); }},
        {"a timer scheduled", [&] { node->scheduleOnce([](float) {}, 1, "t"); }},
        {"an action run", [&] { node->runAction(DelayTime::create(1)); }},
    };
    // The statement runs in a child process whose error output must contain the expected text.
    // Joining matters: destroying a joinable std::thread would end the child for a different
    // reason.
    for (const auto& c : cases)
        EXPECT_DEATH(std::thread(c.fn).join(), std::string(c.touch) + " off the engine thread");
}
#endif

}  // namespace
