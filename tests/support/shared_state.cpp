#include "support/shared_state.h"

#include "account/account_statics.h"
#include "app/app_statics.h"
#include "app/links.h"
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
    resetAppStatics();
    resetMetaStatics();
    resetGameStatics();
    resetLiveStatics();
    resetBonusStatics();
    resetAccountStatics();
    resetLinks();
}

}  // namespace testing_support
