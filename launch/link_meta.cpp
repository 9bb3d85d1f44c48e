// The ways into the menu, the theme chooser and the meta-game's popups.

#include "app/links.h"
#include "game/countdown_scene.h"
#include "launch/subsystem_links.h"
#include "meta/achievement_layer.h"
#include "meta/bingo_menu.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "meta/games_layer.h"
#include "meta/gems_buy_layer.h"
#include "meta/help_scene.h"
#include "meta/key_buy_layer.h"
#include "meta/reward_scene.h"
#include "meta/settings_scene.h"
#include "meta/theme_scene.h"

namespace launch {

void linkMeta() {
    appLinks().themeScene = &ThemeScene::scene;
    ThemeScene::links().menuScene = &BingoMenu::scene;
    ThemeScene::links().pushExitOffer = &GamesLayer::pushExitOffer;
    WaitScene::links().menuScene = &BingoMenu::scene;
    RewardScene::links().menuScene = &BingoMenu::scene;
    RewardScene::links().keyShop = [] { return KeyBuyLayer::popup(1); };

    MenuLinks& menu = BingoMenu::links();
    menu.exchangePopup = &GemsBuyLayer::popup;
    menu.keyExchangePopup = [] { return KeyBuyLayer::popup(0); };
    menu.moreGamesScene = [] { return GamesLayer::scene(false); };
    menu.settingsPopup = &SettingsScene::popup;
    menu.helpPopup = &HelpScene::howToPlayPopup;

    DialogLinks& dialogs = ExitLayer::links();
    dialogs.menuScene = &BingoMenu::scene;
    dialogs.themeScene = &ThemeScene::scene;
    dialogs.ticketExchangePopup = [] { return GemsBuyLayer::popup(GemsBuyLayer::kTicketsTab); };
    dialogs.hideReferralBadge = callOn(&BingoMenu::hideReferralBadge);
    dialogs.resetAchievements = &AchievementLayer::reset;
    dialogs.resetCollections = &CollectionLayer::reset;
    dialogs.friendsHelpPopup = &HelpScene::friendsHelpPopup;
}

}  // namespace launch
