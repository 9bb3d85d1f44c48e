// The ways into the menu, the theme chooser and the meta-game's popups.

#include "app/links.h"
#include "engine/director.h"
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

namespace {
engine::Ref<GraphicsBase> exchangePopup(int tab) {
    auto popup = GemsBuyLayer::create();
    popup->getBuyScreenLayer(tab);
    return popup;
}

engine::Ref<GraphicsBase> keyShop(int mode) {
    auto popup = KeyBuyLayer::create();
    popup->KeyBuyScreenLayer(mode);
    return popup;
}
}  // namespace

engine::Ref<GraphicsBase> friendsHelpPopup() {
    auto help = HelpScene::create();
    if (!help) return nullptr;
    help->getBackGroundLayer2();
    help->bRestoreAds = true;  // its opener hid the banner for it
    return help;
}

void linkMeta() {
    appLinks().themeScene = &ThemeScene::scene;
    ThemeScene::links().menuScene = &BingoMenu::scene;
    WaitScene::links().menuScene = &BingoMenu::scene;
    RewardScene::links().menuScene = &BingoMenu::scene;
    RewardScene::links().keyShop = [] { return keyShop(1); };

    MenuLinks& menu = BingoMenu::links();
    menu.exchangePopup = &exchangePopup;
    menu.keyExchangePopup = [] { return keyShop(0); };
    menu.moreGamesScene = [] {
        GamesLayer::bExitAd = false;
        return GamesLayer::scene();
    };
    ThemeScene::links().pushExitOffer = [] {
        GamesLayer::bExitAd = true;
        if (auto offer = GamesLayer::scene()) engine::Director::shared().pushScene(offer);
    };
    menu.settingsPopup = []() -> engine::Ref<GraphicsBase> {
        auto popup = SettingsScene::create();
        if (popup) popup->getBackGroundLayer();
        return popup;
    };
    menu.helpPopup = []() -> engine::Ref<GraphicsBase> {
        auto help = HelpScene::create();
        if (help) help->getBackGroundLayer();
        return help;
    };

    DialogLinks& dialogs = ExitLayer::links();
    dialogs.menuScene = &BingoMenu::scene;
    dialogs.themeScene = &ThemeScene::scene;
    dialogs.ticketExchangePopup = [] { return exchangePopup(GemsBuyLayer::kTicketsTab); };
    dialogs.hideReferralBadge = callOn(&BingoMenu::hideReferralBadge);
    dialogs.resetAchievements = &AchievementLayer::reset;
    dialogs.resetCollections = &CollectionLayer::reset;
    dialogs.friendsHelpPopup = &friendsHelpPopup;
}

}  // namespace launch
