#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actions.h"
#include "engine/director.h"
#include "support/engine_fixture.h"

namespace {
using namespace engine;

// Durations arrive as floats; 0.2f is a hair over 0.2 s and must still take 12 frames, or the
// widgets' animations (scrolls, progress fills) end a frame late.
using WidgetsTiming = testing_support::EngineTest;

TEST_F(WidgetsTiming, FloatDurationsEndOnTheFrameTheyName) {
    auto scene = Scene::create();
    Director::shared().runWithScene(scene);
    auto node = Node::create();
    scene->addChild(node);
    for (float d : {0.1f, 0.2f, 0.3f, 0.4f, 0.7f, 1.1f}) {
        const int want = static_cast<int>(std::lround(d * 60));
        node->runAction(MoveBy::create(d, {10, 0}));
        int frames = 0;
        while (node->getNumberOfRunningActions() > 0 && frames < 200) {
            Director::shared().stepFrame();
            ++frames;
        }
        EXPECT_EQ(frames, want) << "action of " << d;

        bool fired = false;
        frames = 0;
        node->scheduleOnce([&](float) { fired = true; }, d, "once");
        while (!fired && frames < 200) {
            Director::shared().stepFrame();
            ++frames;
        }
        EXPECT_EQ(frames, want) << "timer of " << d;
    }
    // A repeating 0.1 s timer fires every 6th frame, not every 7th.
    std::vector<uint64_t> at;
    node->schedule([&](float) { at.push_back(Director::shared().frameCount()); }, 0.1f, 2, 0, "tick");
    uint64_t start = Director::shared().frameCount();
    Director::shared().advance(1);
    EXPECT_EQ(at, (std::vector<uint64_t>{start + 6, start + 12, start + 18}));
}

}  // namespace
