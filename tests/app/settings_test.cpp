/*
 * Checks how the launch settings are put together: built-in defaults first, then the file shipped
 * in the assets, then the deployment file in the writable folder, each replacing only the members
 * it holds validly. The fixture points the engine's file paths at a fresh temporary directory, and
 * a test writes its files there before calling loadAtLaunch. A last test reads the real default
 * file from the source tree.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>

#include "engine/files.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir_ = testing_support::uniqueTempDir("nuvora_settings_");
        fs::create_directories(dir_ / "assets" / "config");
        fs::create_directories(dir_ / "data");
        engine::FileUtils::shared().setAssetRoot((dir_ / "assets").string());
        engine::FileUtils::shared().setWritablePath((dir_ / "data").string());
    }
    void TearDown() override {
        // The directory is deleted only after the engine fixture, whose paths point into it, has
        // been taken down.
        EngineTest::TearDown();
        fs::remove_all(dir_);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // settings are loaded.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    fs::path dir_;
};

TEST_F(SettingsTest, BuiltInDefaultsPointAtThisMachineAndHoldNoKeys) {
    const AppSettings& s = AppSettings::loadAtLaunch();
    EXPECT_EQ(s.gameServerHost, "127.0.0.1");
    EXPECT_EQ(s.serverUrl(), "wss://127.0.0.1:9005");
    EXPECT_EQ(s.chatHost, "127.0.0.1");
    EXPECT_EQ(s.uploadServer, "https://127.0.0.1:9006");
    EXPECT_EQ(s.referralHost, "localhost");
    EXPECT_EQ(s.supportId.size(), 6u);
    EXPECT_TRUE(s.gameServerAccessKey.empty());
    EXPECT_TRUE(s.keyModulus.empty());
    EXPECT_TRUE(s.keyExponent.empty());
}

TEST_F(SettingsTest, DeploymentFileOverridesShippedFileMemberByMember) {
    write(dir_ / "assets" / AppSettings::kDefaultFile,
          R"({"gameServerHost":"10.0.0.1","gameServerAccessKey":"k3y-v4lue","chatHost":"chat.local"})");
    write(dir_ / "data" / AppSettings::kDeploymentFile,
          R"({"gameServerHost":"game.example","supportId":123456,"referralHost":"ref.example"})");
    // Capturing has to start before the load, since the warning is written while the files are
    // applied.
    engine::LogCapture log;
    const AppSettings& s = AppSettings::loadAtLaunch();
    EXPECT_EQ(s.gameServerHost, "game.example");
    EXPECT_EQ(s.serverUrl(), "wss://game.example:9005");
    // Only the shipped file names this member, so its value survives the deployment file.
    EXPECT_EQ(s.gameServerAccessKey, "k3y-v4lue");
    EXPECT_EQ(s.chatHost, "chat.local");
    EXPECT_EQ(s.referralHost, "ref.example");
    EXPECT_EQ(s.supportId, "000000");  // not a string: the layer below stays
    EXPECT_TRUE(log.contains("supportId is not a string"));
    EXPECT_FALSE(log.contains("k3y-v4lue"));  // key values never reach the log
}

TEST_F(SettingsTest, BrokenFilesLeaveTheValuesAlone) {
    // A syntax error, an array, a bare string and an empty file: none of them is an object, so no
    // member changes.
    for (const char* text : {"{not json", "[1,2]", "\"host\"", ""}) {
        write(dir_ / "data" / AppSettings::kDeploymentFile, text);
        const AppSettings& s = AppSettings::loadAtLaunch();
        EXPECT_EQ(s.gameServerHost, "127.0.0.1") << text;
    }
    AppSettings s;
    EXPECT_FALSE(s.applyFile((dir_ / "missing.json").string()));
    // An empty object is accepted although it sets nothing; a file that does not exist is reported
    // as false.
    EXPECT_TRUE(s.applyJson("{}"));
}

TEST_F(SettingsTest, LaunchStartsOverFromTheDefaults) {
    // Changes the shared settings directly, as an earlier run in the same process might leave
    // them.
    AppSettings::shared().gameServerHost = "left.over";
    EXPECT_EQ(AppSettings::loadAtLaunch().gameServerHost, "127.0.0.1");
}

// Secrets (the access key, the key pair) never ship: they come from the data folder's file.
TEST(SettingsShipped, DefaultFileIsLocalAndHoldsNoSecret) {
    AppSettings s;
    // Asserted, because the built-in defaults satisfy the same checks and would hide a file that
    // could not be read.
    ASSERT_TRUE(s.applyFile(std::string(NUVORA_SOURCE_DIR) + "/" + AppSettings::kDefaultFile));
    EXPECT_EQ(s.gameServerHost, "127.0.0.1");
    EXPECT_EQ(s.chatHost, "127.0.0.1");
    EXPECT_TRUE(s.keyModulus.empty());
    EXPECT_TRUE(s.keyExponent.empty());
    EXPECT_TRUE(s.gameServerAccessKey.empty());
    EXPECT_EQ(s.supportId.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(s.supportId.size(), 6u);
}

}  // namespace
