#include "engine/event_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {
using engine::EventLog;
namespace fs = std::filesystem;

std::vector<std::string> linesOf(const EventLog& log) {
    std::ostringstream out;
    log.writeJsonLines(out);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string nth(int i) { return R"({"frame":0,"kind":"n","i":")" + std::to_string(i) + R"("})"; }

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

// A long run: memory keeps the newest events, the older ones go to the file in order, and the
// whole run is the file then the tail. Without a file the older ones are dropped.
TEST(EventLog, KeepsANewestTailAndWritesTheRestToItsFile) {
    const fs::path dir = testing_support::uniqueTempDir("nuvora-events-");
    ASSERT_FALSE(dir.empty());
    const fs::path file = dir / "events.jsonl";
    EventLog log;
    log.setTailSize(3);
    ASSERT_TRUE(log.startRecording(file.string()));
    for (int i = 0; i < 8; ++i) log.record("n", {{"i", std::to_string(i)}});
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log.spilledCount(), 5u);
    EXPECT_EQ(log.droppedCount(), 0u);
    EXPECT_EQ(log.events().front().fields[0].second, "5");
    std::vector<std::string> whole;
    for (int i = 0; i < 8; ++i) whole.push_back(nth(i));
    EXPECT_EQ(linesOf(log), whole);
    EXPECT_EQ(linesOf(log), whole) << "reading it leaves it as it was";

    log.clear();
    EXPECT_TRUE(linesOf(log).empty());
    log.record("n", {{"i", "0"}});
    EXPECT_EQ(linesOf(log), std::vector<std::string>{nth(0)});
    EXPECT_EQ(fs::file_size(file), 0u) << "the file starts again empty";

    // A new start empties the file; without a file the old events go.
    for (int i = 1; i < 6; ++i) log.record("n", {{"i", std::to_string(i)}});
    ASSERT_EQ(log.spilledCount(), 3u);
    ASSERT_TRUE(log.startRecording(file.string()));
    EXPECT_EQ(fs::file_size(file), 0u);
    ASSERT_TRUE(log.startRecording());
    for (int i = 0; i < 5; ++i) log.record("n", {{"i", std::to_string(i)}});
    EXPECT_EQ(log.droppedCount(), 2u);
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{nth(2), nth(3), nth(4)}));
    EXPECT_FALSE(log.startRecording((dir / "missing" / "events.jsonl").string()));
    EXPECT_TRUE(log.isRecording()) << "records without a file";
    log.stopRecording();
    fs::remove_all(dir);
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
