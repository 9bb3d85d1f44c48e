/*
 * Checks that the event log keeps events only between a start and a stop, stamps them with the
 * frame last set, and holds up when other threads record while it is being restarted.
 */
#include "engine/event_log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
using engine::EventLog;

TEST(EventLog, KeepsNothingUntilAReaderAsksAndDropsItWhenDone) {
    EventLog log;
    log.record("java", {{"method", "getFileDir"}});
    EXPECT_FALSE(log.isRecording());
    EXPECT_EQ(log.size(), 0u);

    log.startRecording();
    log.setFrame(7);
    log.record("java", {{"method", "getFileDir"}});
    log.record("sound");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.events()[0].frame, 7u);
    // The fields of an event sit next to frame and kind in one flat object.
    EXPECT_EQ(EventLog::toJson(log.events()[0]), R"({"frame":7,"kind":"java","method":"getFileDir"})");

    log.stopRecording();
    EXPECT_EQ(log.size(), 0u);
    log.record("sound");
    EXPECT_EQ(log.size(), 0u);

    log.startRecording();
    log.record("sound");
    EXPECT_EQ(log.size(), 1u) << "a new start begins empty";
    // Starting while already recording also empties the log.
    log.startRecording();
    EXPECT_EQ(log.size(), 0u);
}

// Java threads record while the engine thread stops and starts the log.
TEST(EventLog, RecordingAndStoppingFromSeveralThreadsIsSafe) {
    EventLog log;
    log.startRecording();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) log.record("java-side", {{"n", std::to_string(i)}});
        });
    for (int i = 0; i < 50; ++i) {
        log.stopRecording();
        log.startRecording();
    }
    for (auto& t : threads) t.join();
    // 4 threads of 2000 records give at most 8000; restarts drop an unpredictable share, so only
    // the upper bound can be checked.
    EXPECT_LE(log.size(), 8000u);
    log.stopRecording();
    EXPECT_EQ(log.size(), 0u);
}

}  // namespace
