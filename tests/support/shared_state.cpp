#include "support/shared_state.h"

#include "account/account_statics.h"
#include "app/app_statics.h"
#include "app/links.h"
#include "bonus/fortune_wheel_scene.h"
#include "bonus/roulette_scene.h"
#include "engine/testing/reset.h"
#include "game/bingo_main.h"
#include "game/countdown_scene.h"
#include "game/game_screen_common.h"
#include "game/ticket_records.h"
#include "game/ticket_selection_layer.h"
#include "launch/launch.h"
#include "live/bingo_main1.h"
#include "live/live_statics.h"
#include "live/user_info.h"
#include "meta/bingo_menu.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "meta/games_layer.h"
#include "meta/help_scene.h"
#include "meta/reward_scene.h"
#include "meta/theme_scene.h"

namespace testing_support {

namespace {

void resetMeta() {
    ThemeScene::data = nullptr;
    ThemeScene::isFirst = true;
    BingoMenu::data = nullptr;
    BingoMenu::isFirst = true;
    BingoMenu::Count = 1;
    BingoMenu::bAddSpins = false;
    BingoMenu::bAddSpinClaimed = false;
    CollectionLayer::listItems.clear();
    CollectionLayer::nLevel = 0;
    ExitLayer::bUnlockHidden = false;
    GamesLayer::bExitAd = false;
}

void resetGame() {
    ticketDetails::localTicket = 1;
    ticketDetails::hiddenBonusGame = 3;
    TicketSelectionLayer::nTickets = 1;
    BingoMain::onlinePlayers = 50;
}

void resetBonus() {
    FortuneWheelScene::buyDialogShown = false;
    NewGamescene::bPopupShown = false;
}

void resetLinks() {
    appLinks() = {};
    ThemeScene::links() = {};
    BingoMenu::links() = {};
    ExitLayer::links() = {};
    HelpScene::links() = {};
    RewardScene::links() = {};
    WaitScene::links() = {};
    gameLinks() = {};
    BingoMain1::links() = {};
    UserInfo::links() = {};
    launch::linkScreens();
}

}  // namespace

void resetSharedState() {
    // The scenes leave first, while the state they read is still there.
    engine::testing::resetEngine();
    resetAppStatics();
    resetMeta();
    resetGame();
    resetLiveStatics();
    resetBonus();
    resetAccountStatics();
    resetLinks();
}

}  // namespace testing_support
