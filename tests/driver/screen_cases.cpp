#include "driver/screen_cases.h"

#include "app/cross_ads.h"
#include "app/network_error_layer.h"
#include "bonus/roulette_scene.h"
#include "engine/table_view.h"
#include "game/countdown_scene.h"
#include "live/user_info.h"
#include "meta/collection_layer.h"
#include "meta/games_layer.h"
#include "meta/reward_scene.h"
#include "meta/theme_scene.h"

namespace layout_testing {

const std::vector<ScreenCase>& screenCases() {
    static const std::vector<ScreenCase> cases = {
        {"CrossPromotion", [] { Layout::show(CrossAds::scene()); }, "CrossAds"},
        {"ThemeChooser", [] { Layout::show(ThemeScene::scene()); }, "ThemeScene"},
        {"Menu", [] { Layout::show(BingoMenu::scene()); }, "BingoMenu"},
        {"MenuWithReferral", [] {
             gameData* data = gameData::getData();
             data->strReferralKey = "0123456789abcdef";
             data->strReferralUid = "u";
             data->nReferralBonus = 5;  // the badge shows
             Layout::show(BingoMenu::scene());
         }, "BingoMenu"},
        {"MenuWithTheRouletteIcon", [] {
             gameData::getData()->wheelShowTime = 1'800'000'000 - 600;
             Layout::show(BingoMenu::scene());
         }, "BingoMenu"},
        {"MenuWithTheWheelIcon", [] {
             gameData::getData()->wheelShowTime = 1'800'000'000 - 100;
             gameData::getData()->nDailyWheelBonus = 0;
             Layout::show(BingoMenu::scene());
         }, "BingoMenu"},
        {"Achievements", [] { Layout::show(BingoMenu::scene()); Layout::tapImage("collective.png"); }, "BingoMenu"},
        {"Collections", [] { Layout::show(BingoMenu::scene()); Layout::tapImage("collectionicon.png"); }, "BingoMenu"},
        {"Settings", [] { Layout::show(BingoMenu::scene()); Layout::tapImage("setting_icon.png"); }, "BingoMenu"},
        {"SettingsReset", [] {
             Layout::show(BingoMenu::scene());
             Layout::tapImage("setting_icon.png");
             Layout::tapImage("resetgame1.png");
         }, "BingoMenu"},
        {"MoreGames", [] {
             Layout::show(BingoMenu::scene());
             Layout::tapImage("logomoregame.png");
         }, "GamesLayer"},
        {"ExitOffer", [] {
             Layout::show(ThemeScene::scene());
             engine::Director::shared().keyReleased(engine::keys::kBack);
             Layout::settle();
         }, "GamesLayer"},
        {"MoreGamesLastPage", [] {
             Layout::show(BingoMenu::scene());
             Layout::tapImage("logomoregame.png");
             if (auto* games = Layout::screen<GamesLayer>())
                 if (auto* table = games->tableView.get()) table->setContentOffset(table->minContentOffset());
             Layout::settle();
         }, "GamesLayer"},
        {"TicketChooser", [] { Layout::show(BingoMenu::scene()); Layout::tapImage("play.png"); }, "BingoMenu"},
        {"Countdown", [] { Layout::show(WaitScene::scene()); }, "WaitScene", 0},
        {"OfflineGame1Ticket", [] { Layout::playPages(1, 1); }, "BingoMain"},
        {"OfflineGame2TicketsOneAScreen", [] { Layout::playPages(2, 1); }, "BingoMain"},
        {"OfflineGame3TicketsOneAScreen", [] { Layout::playPages(3, 1); }, "BingoMain"},
        {"OfflineGame4TicketsOneAScreen", [] { Layout::playPages(4, 1); }, "BingoMain"},
        {"OfflineGame1TicketTwoAScreen", [] { Layout::playPages(1, 2); }, "BingoMain"},
        {"OfflineGame2TicketsTwoAScreen", [] { Layout::playPages(2, 2); }, "BingoMain"},
        {"OfflineGame3TicketsTwoAScreen", [] { Layout::playPages(3, 2); }, "BingoMain"},
        {"OfflineGame4TicketsTwoAScreen", [] { Layout::playPages(4, 2); }, "BingoMain"},
        {"LeaveGameDialog", [] { Layout::playPages(1, 1); Layout::tapImage("home.png"); }, "BingoMain"},
        {"BoosterPurchase", [] { Layout::playPages(1, 1); Layout::tapImage("powerbg.png"); }, "BingoMain"},
        {"NetworkError", [] {
             Layout::show(BingoMenu::scene());
             if (auto* menu = Layout::screen<BingoMenu>()) NetworkErrorLayer::open(menu);
             Layout::settle();
         }, "BingoMenu"},
        {"Dialogs", [] {
             Layout::openDialogs({
                 [](ExitLayer& d, GraphicsBase* o) { d.getExitScreenLayer(o, ExitLayer::kLeaveMenu); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getLowTicketsLayer(o, 4); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getPowerBuyLayer(o, 2); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getResetScreenLayer(o, 1); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getResetConfirmScreenLayer(o, 1); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getReferralScreenLayer(o, ExitLayer::kReferralOffer); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getReferralScreenLayer(o, ExitLayer::kReferralCredit); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getHiddenUnlockScreenLayer(o, 11); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getSettingsScreenLayer(o, 1); },
                 [](ExitLayer& d, GraphicsBase* o) { d.getNewGameLayer(o, 1); },
             });
         }, "BingoMenu"},
        {"CelebrationOverlay", [] {
             Layout::openDialogs({[](ExitLayer& d, GraphicsBase* o) { d.UnlockedScreenLayer(o, ExitLayer::kLevelUp); }}, true);
         }, "BingoMenu"},
        {"Chat", [] {
             Layout::show(BingoMenu::scene());
             for (int i = 0; i < 12; ++i)  // rows to compare, short and tall
                 gameData::getData()->messageRecieved(std::string(static_cast<size_t>(30 + i), 'x'));
             Layout::tapImage("support.png");
         }, "BingoMenu", 6},
        {"OfflineGameChat", [] {
             gameData::getData()->messageRecieved("Ann: hi");
             Layout::playPages(1, 1);
             Layout::tapImage("chat.png");
         }, "BingoMain", 4},
        {"HowToPlay", [] { Layout::show(BingoMenu::scene()); Layout::tapImage("help.png"); }, "BingoMenu"},
        {"PlayWithFriendsHelp", [] {
             Layout::openDialogs({[](ExitLayer& d, GraphicsBase* o) { d.getSettingsScreenLayer(o, 1); }});
             Layout::tapImage("helplive.png");
         }, "BingoMenu"},
        {"Roulette", [] { Layout::show(NewGamescene::scene()); }, "NewGamescene"},
        {"RouletteChipTray", [] {
             Layout::show(NewGamescene::scene());
             Layout::tapImage("roulette/bet.png");
         }, "NewGamescene"},
        {"RoulettePayTable", [] {
             Layout::show(NewGamescene::scene());
             Layout::tapImage("roulette/n_about.png");
         }, "NewGamescene"},
        {"RouletteResetBets", [] {
             Layout::show(NewGamescene::scene());
             Layout::tapImage("roulette/refresh.png");
         }, "NewGamescene"},
        {"RewardWithABonusGame", [] {
             // A sixth box, its game's icon a button.
             Layout::show(RewardScene::scene({.nTrunks = 0, .nGames = 1}));
         }, "RewardScene"},
        {"ExchangeCoinsTab", [] { Layout::show(BingoMenu::scene()); Layout::tapImage("coin.png"); }, "BingoMenu"},
        {"ExchangeTicketsTab", [] {
             Layout::show(BingoMenu::scene());
             Layout::tapImage("ticket.png");
         }, "BingoMenu"},
        {"KeyShop", [] { Layout::show(BingoMenu::scene()); Layout::tapImage("key.png"); }, "BingoMenu"},
        {"KeyShopAtItsEnd", [] {
             Layout::show(BingoMenu::scene());
             Layout::tapImage("key.png");
             for (int i = 0; i < 3; ++i) Layout::tapImage("right.png");
         }, "BingoMenu"},
        {"FortuneWheel", [] {
             Layout::show(RewardScene::scene({.nTrunks = 0, .nGames = 1, .nBonusGame = 3}));
             Layout::tapImage("bonus/wheelicon.png");
         }, "RewardScene"},
        {"WheelPurchaseDialog", [] {
             Layout::show(RewardScene::scene({.nTrunks = 0, .nGames = 1, .nBonusGame = 3}));
             Layout::tapImage("bonus/wheelicon.png");
             gameData::getData()->nWheelSpin = 0;
             Layout::tapImage("bonus/wheel/new-spin-nor.png");
         }, "RewardScene"},
        {"ScratchCard", [] {
             Layout::show(RewardScene::scene({.nTrunks = 0, .nGames = 1, .nBonusGame = 5}));
             Layout::tapImage("bonus/scratchcardicon1.png");
             Layout::tapImage("buttonyellow.png");  // NEW
         }, "RewardScene"},
        {"ScratchCardPurchaseDialog", [] {
             Layout::show(RewardScene::scene({.nTrunks = 0, .nGames = 1, .nBonusGame = 5}));
             Layout::tapImage("bonus/scratchcardicon1.png");
             gameData::getData()->nScratchCard = 0;
             Layout::tapImage("buttonyellow.png");  // BUY
         }, "RewardScene"},
        // The live game's settings screen in its four modes, with the pass-code controls.
        {"LiveSettingsFirst", [] {
             UserInfo::nLaunch = UserInfo::kFirst;
             UserInfo::bPrivate = true;
             Layout::show(UserInfo::scene());
         }, "UserInfo"},
        {"LiveSettingsName", [] {
             UserInfo::nLaunch = UserInfo::kName;
             Layout::show(UserInfo::scene());
         }, "UserInfo"},
        {"LiveSettingsJoin", [] {
             UserInfo::nLaunch = UserInfo::kJoin;
             Layout::show(UserInfo::scene());
         }, "UserInfo"},
        {"LiveSettingsPrizes", [] {
             UserInfo::nLaunch = UserInfo::kPrizes;
             Layout::show(UserInfo::scene());
         }, "UserInfo"},
        {"RewardChests", [] {
             Layout::show(RewardScene::scene({.nTrunks = 2, .nGames = 0}));
             Layout::tapImage("contnunormal.png");  // on to the chests
         }, "RewardScene"},
        {"SupportFeedback", [] { Layout::support(SupportScene::kFeedbackTab); }, "SupportScene"},
        {"SupportForum", [] { Layout::support(SupportScene::kForumTab); }, "SupportScene"},
        {"ForumPostPopup", [] {
             gameData::getData()->strPid = "P-1";
             if (auto* s = Layout::support(SupportScene::kForumTab)) s->postMessageCallback(nullptr);
             Layout::settle();
         }, "SupportScene"},
        {"LoginDialog", [] { Layout::accountDialog([](LoginDialog& d) { d.getLoginLayer(false); }); }, "SupportScene"},
        {"SignupDialog", [] { Layout::accountDialog([](LoginDialog& d) { d.getSignupLayer(); }); }, "SupportScene"},
        {"ForgotPasswordDialog", [] { Layout::accountDialog([](LoginDialog& d) { d.getForgotPasswordLayer(); }); }, "SupportScene"},
        {"EditProfileDialog", [] { Layout::accountDialog([](LoginDialog& d) { d.getEditProfileLayer("P-1"); }); }, "SupportScene"},
    };
    return cases;
}

}  // namespace layout_testing
