// The real program: the game launches headless and the demo walks through every screen, on the
// programmer art the build makes.
#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

TEST(GameProgram, LaunchesHeadlessAndRunsTheDemo) {
    fs::path dir = fs::temp_directory_path() / ("nuvora-game-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto r = driver_test::runProgram({NUVORA_GAME_PROGRAM, "--headless", "--data", (dir / "data").string(),
                                      "--seed", "1", "--time", "1800000000", "--assets", NUVORA_ART_DIR, "--script",
                                      NUVORA_SOURCE_DIR "/scripts/demo.script"},
                                     "", dir.string());
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* f : {"dump.json", "store.json", "log.jsonl"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    EXPECT_TRUE(fs::exists(dir / "data" / "store.sqlite3"));
    fs::remove_all(dir);
}

}  // namespace
