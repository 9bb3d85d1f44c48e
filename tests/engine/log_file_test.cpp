// The debug log's file: lines with their priority and tag, and a cap that keeps it bounded.

#include "engine/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::LogFile;
using engine::LogLine;
using engine::LogPriority;
using Lines = std::vector<std::string>;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::uniqueTempDir("nuvora-log-"); }
    void TearDown() override { fs::remove_all(dir); }

    static Lines linesOf(const fs::path& file) {
        std::ifstream in(file);
        Lines out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    fs::path dir;
};

TEST_F(LogFileTest, LinesKeepTheirPriorityAndTag) {
    LogFile log((dir / "sub" / "nuvora.log").string());
    std::string error;
    ASSERT_TRUE(log.open(error)) << error;  // the missing folder is made
    log.write({LogPriority::Debug, "", "ballDrawTapDiff: 3.00"});
    log.write({LogPriority::Warn, "JavaInvoke", "Java exception in showAd: boom"});
    log.write({LogPriority::Error, "Net", "lost"});
    EXPECT_EQ(linesOf(dir / "sub" / "nuvora.log"),
              (Lines{"D: ballDrawTapDiff: 3.00", "W/JavaInvoke: Java exception in showAd: boom",
                     "E/Net: lost"}));
}

TEST_F(LogFileTest, PastItsCapTheFileMovesAsideAndStartsAgain) {
    const std::string path = (dir / "nuvora.log").string();
    const std::string line(28, 'x');  // 32 bytes a line with "D: " and the new line
    std::string error;
    {
        LogFile log(path, 100);
        ASSERT_TRUE(log.open(error)) << error;
        for (int i = 0; i < 3; ++i) log.write({LogPriority::Debug, "", line});
        EXPECT_FALSE(fs::exists(log.rotatedPath())) << "96 bytes fit";
        log.write({LogPriority::Debug, "", "fourth"});
        EXPECT_EQ(linesOf(path), Lines{"D: fourth"});
        EXPECT_EQ(linesOf(log.rotatedPath()).size(), 3u);
    }
    // A later run appends and counts what is there; a second move drops the oldest lines.
    LogFile again(path, 100);
    ASSERT_TRUE(again.open(error)) << error;
    for (int i = 0; i < 3; ++i) again.write({LogPriority::Debug, "", line});
    EXPECT_EQ(linesOf(again.rotatedPath()).front(), "D: fourth");
    EXPECT_EQ(linesOf(path).size(), 1u);
    for (const fs::path& f : {fs::path(path), fs::path(again.rotatedPath())})
        EXPECT_LE(fs::file_size(f), 100u) << f;
    EXPECT_FALSE(fs::exists(path + ".2"));
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedSaysSoAndDropsLines) {
    fs::create_directories(dir / "taken.log");  // a folder where the file would go
    LogFile log((dir / "taken.log").string());
    std::string error;
    EXPECT_FALSE(log.open(error));
    EXPECT_NE(error.find("taken.log"), std::string::npos) << error;
    log.write({LogPriority::Debug, "", "lost"});  // and does not crash
    EXPECT_FALSE(log.isOpen());
}

}  // namespace
