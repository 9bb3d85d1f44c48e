/*
 * Checks when node timers fire, by stepping whole frames of 1/60 s and counting handler calls. A
 * timer advances only while its node is in the running scene, so tests start a scene, add a node,
 * schedule a handler and then run frames. Ticker also records the frame number and the time passed
 * to it, which shows when a tick came and not just that it came.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scheduler.h"
#include "support/engine_fixture.h"

namespace {

using engine::Node;
using engine::Ref;

struct Ticker : Node {
    std::vector<uint64_t> fireFrames;
    std::vector<float> elapsed;
    int ticks = 0;
    void tick(float dt) {
        ++ticks;
        fireFrames.push_back(engine::Director::shared().frameCount());
        elapsed.push_back(dt);
    }
    void once(float) { ++ticks; }
};

class Scheduler : public testing_support::EngineTest {};

TEST_F(Scheduler, NineQuarterSecondTicksEndAtExactlyTwoPointTwoFiveSeconds) {
    auto scene = startScene();
    auto t = engine::create<Ticker>();
    scene->addChild(t);
    t->schedule(&Ticker::tick, 0.25f);
    // 0.25 s is 15 frames, so the ticks fall on frames 15, 30 and so on up to 9 * 15 = 135. A
    // timer that drifted by one frame would miss the last one.
    frames(135);  // 2.25 s
    ASSERT_EQ(t->ticks, 9);
    EXPECT_EQ(t->fireFrames.front(), 15u);
    EXPECT_EQ(t->fireFrames.back(), 135u);
    for (float dt : t->elapsed) EXPECT_FLOAT_EQ(dt, 0.25f);
}

TEST_F(Scheduler, IntervalsRepeatsAndDelays) {
    struct Case {
        float interval;
        unsigned repeat;
        float delay;
        int frames;
        int expectedTicks;
        const char* why;
    };
    // With a delay, the first tick comes when the delay ends, not one interval later: 0.1 s is
    // frame 6, the next tick is 60 frames on, hence 2 ticks by frame 66. Repeat counts the extra
    // ticks: 2 gives ticks at 0.5, 1.0 and 1.5 s.
    const Case cases[] = {
        {0.5f, engine::kRepeatForever, 0, 29, 0, "not before the interval"},
        {0.5f, engine::kRepeatForever, 0, 30, 1, "on the frame it has passed"},
        {2.5f, engine::kRepeatForever, 0, 600, 4, "booster charge: 10 s"},
        {0.5f, 2, 0, 600, 3, "repeat 2 fires three times"},
        {0, 0, 3.0f, 180, 1, "once after a delay"},
        {0, 0, 3.0f, 179, 0, "not before the delay"},
        {1.0f, engine::kRepeatForever, 0.1f, 66, 2, "first after the delay, then each interval"},
        {0, engine::kRepeatForever, 0, 10, 10, "zero interval: every frame"},
        {0.001f, engine::kRepeatForever, 0, 10, 10, "shorter than a frame: once a frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Gives each row a fresh engine, so no timer or scene from the row before takes part.
        resetEngine();
        auto scene = startScene();
        auto t = engine::create<Ticker>();
        scene->addChild(t);
        t->schedule(&Ticker::tick, c.interval, c.repeat, c.delay);
        frames(c.frames);
        EXPECT_EQ(t->ticks, c.expectedTicks);
    }
}

TEST_F(Scheduler, ShortIntervalPassesTheFrameTimeAndDoesNotCatchUp) {
    auto scene = startScene();
    auto t = engine::create<Ticker>();
    scene->addChild(t);
    t->schedule(&Ticker::tick, 0.001f);
    frames(3);
    ASSERT_EQ(t->ticks, 3);
    // A frame spans more than sixteen intervals of 0.001 s, yet gives one tick, and that tick
    // receives the frame's 1/60 s.
    EXPECT_NEAR(t->elapsed[1], 1.0 / 60, 1e-6);
}

TEST_F(Scheduler, UnscheduleInsideTheHandlerAndRescheduleWithANewPeriod) {
    struct Self : Node {
        int ticks = 0;
        void tick(float) {
            // Scheduling a handler that is already scheduled replaces its timer. The new second
            // starts at frame 60, so the third tick is due at frame 120 and not at 119.
            if (++ticks == 2) schedule(&Self::tick, 1.0f);  // new period from now
        }
    };
    auto scene = startScene();
    auto s = engine::create<Self>();
    scene->addChild(s);
    s->schedule(&Self::tick, 0.5f);
    frames(60);  // ticks at 30, 60 -> rescheduled at 60
    EXPECT_EQ(s->ticks, 2);
    frames(59);
    EXPECT_EQ(s->ticks, 2);
    frames(1);
    EXPECT_EQ(s->ticks, 3);
    s->unschedule(&Self::tick);
    frames(120);
    EXPECT_EQ(s->ticks, 3);
    EXPECT_FALSE(s->isScheduled(&Self::tick));
}

TEST_F(Scheduler, TimersWaitUntilTheNodeRunsAndStopAtCleanup) {
    auto scene = startScene();
    auto t = engine::create<Ticker>();
    t->schedule(&Ticker::tick, 0.5f);
    frames(60);
    EXPECT_EQ(t->ticks, 0) << "not in a running scene yet";
    scene->addChild(t);
    // The 60 frames before addChild count for nothing: the full 30 frames are needed from here.
    frames(30);
    EXPECT_EQ(t->ticks, 1);
    t->removeFromParent();
    frames(60);
    EXPECT_EQ(t->ticks, 1);
    // The test still holds t, so the timer went because the node left the scene, not because it
    // was destroyed.
    EXPECT_EQ(engine::Scheduler::shared().timerCount(), 0u);
}

TEST_F(Scheduler, NodeDestroyedByItsOwnTimerIsSafe) {
    struct Doomed : Node {
        void tick(float) { removeFromParent(); }
    };
    auto scene = startScene();
    {
        auto d = engine::create<Doomed>();
        scene->addChild(d);
        // The local handle ends with this block, leaving the scene as owner; the removal inside
        // tick then drops that reference while the timer is calling the node.
        d->schedule(&Doomed::tick, 0.1f);
    }
    frames(12);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Frames after the removal show that no timer still calls the destroyed node.
    frames(12);
}

TEST_F(Scheduler, PushedUnderSceneKeepsItsTimersPausedUntilPopped) {
    auto below = startScene();
    auto t = engine::create<Ticker>();
    below->addChild(t);
    t->schedule(&Ticker::tick, 0.5f);
    frames(30);
    ASSERT_EQ(t->ticks, 1);
    director().pushScene(engine::Scene::create());
    frames(120);
    EXPECT_EQ(t->ticks, 1);
    EXPECT_TRUE(t->isRunning()) << "stays alive under the pushed scene";
    director().popScene();
    // The timer last fired at frame 30, just before the push, so it needs a whole 30 frames after
    // the pop.
    frames(29);
    EXPECT_EQ(t->ticks, 1) << "the paused time does not count";
    frames(1);
    EXPECT_EQ(t->ticks, 2);
}

}  // namespace
