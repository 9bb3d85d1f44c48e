#include "support/shared_state.h"

#include "account/support_scene.h"
#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "app/settings.h"
#include "bonus/bonus_statics.h"
#include "engine/testing/reset.h"
#include "game/game_statics.h"
#include "launch/launch.h"
#include "live/bingo_main1.h"
#include "live/live_statics.h"
#include "live/user_info.h"
#include "meta/meta_statics.h"

namespace testing_support {

namespace {

void resetApp() {
    gameData::resetInstance();
    gameData::levelTarget = 1500;
    gameData::inAppMarket = 1;
    gameData::DownloadMarket = 1;
    gameData::bAdSupported = true;
    gameData::serverUrl.clear();
    gameData::supportID.clear();
    gameData::packageID.clear();
    gameData::modulus.clear();
    gameData::delement.clear();
    AppSettings::shared() = AppSettings();
    gameSound::bSound = gameSound::bEffect = gameSound::bMusic = true;
    javaInvoke::watcher = nullptr;
    javaCallbacks::chatIsPrivate = nullptr;
}

void resetMeta() { resetMetaStatics(); }

void resetGame() { resetGameStatics(); }

void resetBonus() { resetBonusStatics(); }

void resetAccount() { SupportScene::ScreenView = 0; }

void resetLinks() {
    appLinks() = {};
    BingoMain1::links() = {};
    UserInfo::links() = {};
    launch::linkScreens();
}

}  // namespace

void resetSharedState() {
    // The scenes leave first, while the state they read is still there.
    engine::testing::resetEngine();
    resetApp();
    resetMeta();
    resetGame();
    resetLiveStatics();
    resetBonus();
    resetAccount();
    resetLinks();
}

}  // namespace testing_support
