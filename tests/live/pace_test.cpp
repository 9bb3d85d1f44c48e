// The driver's frames keep the wall clock's pace while a game-server connection is under way, so
// that a script's waits see the server's real seconds.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/clock.h"
#include "engine/net/websocket.h"
#include "engine/testing/harness.h"
#include "net/support/loopback.h"
#include "net/support/pump.h"
#include "support/engine_fixture.h"

namespace {

using namespace std::chrono_literals;
using engine::net::WebSocket;

class PaceTest : public testing_support::EngineTest {};

TEST_F(PaceTest, RealTimeIsKeptWhileAClientIsUnderWay) {
    const auto hooks = engine::testing::engineHooks();
    ASSERT_TRUE(hooks.keepRealTime);
    EXPECT_FALSE(hooks.keepRealTime());
    {
        struct Quiet : WebSocket::Delegate {
            bool ended = false;
            void onOpen(WebSocket&) override {}
            void onMessage(WebSocket&, const WebSocket::Message&) override {}
            void onClose(WebSocket&) override { ended = true; }
            void onError(WebSocket&, WebSocket::ErrorCode) override { ended = true; }
        } delegate;
        // A port nobody listens on: under way until its error is reported.
        WebSocket failing;
        failing.init(&delegate,
                     "wss://127.0.0.1:" + std::to_string(nuvora::testing::closedLoopbackPort()));
        EXPECT_TRUE(hooks.keepRealTime());
        ASSERT_TRUE(nuvora::testing::pumpUntil([&] { return delegate.ended; }, 10s));
        EXPECT_FALSE(hooks.keepRealTime());

        WebSocket silent;
        nuvora::testing::SilentListener listener;
        silent.init(&delegate, "wss://127.0.0.1:" + std::to_string(listener.port()));
        EXPECT_TRUE(hooks.keepRealTime());
        silent.close();
        EXPECT_FALSE(hooks.keepRealTime()) << "closed";

        auto gone = std::make_unique<WebSocket>();
        gone->init(&delegate, "wss://127.0.0.1:" + std::to_string(listener.port()));
        EXPECT_TRUE(hooks.keepRealTime());
        gone.reset();
        EXPECT_FALSE(hooks.keepRealTime()) << "deleted";
    }
}

TEST_F(PaceTest, PacedFramesTakeTheirIntervalOfRealTime) {
    bool paced = true;
    engine::testing::HarnessHooks hooks;
    hooks.keepRealTime = [&] { return paced; };
    engine::testing::Harness harness(hooks);
    startScene();
    engine::Clock::shared().setVirtual(1'700'000'000);
    const double virtualStart = engine::Clock::shared().monotonicSeconds();
    const auto start = std::chrono::steady_clock::now();
    harness.advance(0.5);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 480ms);
    EXPECT_NEAR(engine::Clock::shared().monotonicSeconds() - virtualStart, 0.5, 1e-9);
    // Unpaced, a minute of frames goes by at once; paced again, the pace starts anew.
    paced = false;
    harness.advance(60);
    EXPECT_NEAR(engine::Clock::shared().monotonicSeconds() - virtualStart, 60.5, 1e-9);
}

// A machine too slow for the frames' pace (here each frame a tenth of a second late): the clock
// is brought back to the wall clock's, not left further behind the server's times each frame.
TEST_F(PaceTest, PacedFramesThatFallBehindBringTheClockBackToTheWallClock) {
    auto hooks = engine::testing::engineHooks();
    hooks.keepRealTime = [] { return true; };
    engine::testing::Harness harness(hooks);
    startScene();
    engine::Clock::shared().setVirtual(1'700'000'000);
    const double virtualStart = engine::Clock::shared().monotonicSeconds();
    const auto start = std::chrono::steady_clock::now();
    constexpr int kFrames = 20;
    for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_for(100ms);
        harness.stepFrame();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double moved = engine::Clock::shared().monotonicSeconds() - virtualStart;
    EXPECT_GE(moved, 0.1 * kFrames - 0.25 - 1.0 / 60) << "at most a quarter of a second behind";
    EXPECT_LE(moved, wall + 1.0 / 60) << "never ahead of the wall clock";
}

}  // namespace
