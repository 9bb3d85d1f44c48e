#include "app/app_statics.h"

#include <gtest/gtest.h>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "app/settings.h"
#include "support/engine_fixture.h"

namespace {

using AppStaticsTest = testing_support::EngineTest;

// Every static is a value of its own (none is another's alias), and the reset brings back how a
// run starts, whatever a test left.
TEST_F(AppStaticsTest, EachStaticIsItsOwnAndTheResetPutsItBack) {
    gameData::getData();
    gameData::levelTarget = 3000;
    gameData::inAppMarket = 4;
    gameData::DownloadMarket = 7;
    gameData::bAdSupported = false;
    gameData::serverUrl = "wss://a";
    gameData::supportID = "b";
    gameData::packageID = "c";
    gameData::modulus = "d";
    gameData::delement = "e";
    gameSound::bSound = false;
    gameSound::bEffect = true;
    gameSound::bMusic = false;
    AppSettings::shared().chatHost = "chat.test";
    javaInvoke::watcher = [](const std::string&, const std::vector<std::string>&) {};
    javaCallbacks::chatIsPrivate = [] { return true; };

    EXPECT_EQ(gameData::levelTarget, 3000);
    EXPECT_EQ(gameData::inAppMarket, 4);
    EXPECT_EQ(gameData::DownloadMarket, 7);
    EXPECT_FALSE(gameData::bAdSupported);
    EXPECT_EQ(gameData::serverUrl + gameData::supportID + gameData::packageID + gameData::modulus +
                  gameData::delement,
              "wss://abcde");
    EXPECT_TRUE(!gameSound::bSound && gameSound::bEffect && !gameSound::bMusic);

    resetAppStatics();
    EXPECT_EQ(gameData::mydata, nullptr);
    EXPECT_EQ(gameData::levelTarget, 1500);
    EXPECT_EQ(gameData::inAppMarket, 1);
    EXPECT_EQ(gameData::DownloadMarket, 1);
    EXPECT_TRUE(gameData::bAdSupported);
    EXPECT_EQ(gameData::serverUrl + gameData::supportID + gameData::packageID + gameData::modulus +
                  gameData::delement,
              "");
    EXPECT_TRUE(gameSound::bSound && gameSound::bEffect && gameSound::bMusic);
    EXPECT_EQ(AppSettings::shared().chatHost, AppSettings().chatHost);
    EXPECT_FALSE(javaInvoke::watcher);
    EXPECT_FALSE(javaCallbacks::chatIsPrivate);
}

}  // namespace
