#include "driver/screen_cases.h"

#include "app/cross_ads.h"
#include "app/network_error_layer.h"
#include "app/settings.h"
#include "app/splash_scene.h"
#include "bonus/roulette_scene.h"
#include "engine/clock.h"
#include "engine/table_view.h"
#include "game/countdown_scene.h"
#include "live/bingo_main1.h"
#include "live/user_info.h"
#include "meta/collection_layer.h"
#include "meta/games_layer.h"
#include "meta/reward_scene.h"
#include "meta/theme_scene.h"
#include "net/support/ws_helpers.h"

#include <deque>

#include <rapidjson/document.h>

namespace layout_testing {

class LiveStage {
public:
    LiveStage() {
        if (!server.start()) {
            ADD_FAILURE() << "the scripted game server did not start";
            return;
        }
        gameData::serverUrl = server.url();
        AppSettings::shared().tlsCaFile = nuvora::testing::netFile("server.crt");
        AppSettings::shared().gameServerAccessKey = "k7q2zx";
        gameData& p = *gameData::getData();
        p.bNetworkUp = true;
        p.strPlName = "Asha";
        p.strUuid = "me-1";
    }
    ~LiveStage() { server.process.stop(); }

    // The live screen at public tables (1) or with friends (0), connected; the first request's "cmd".
    std::string open(int publicTables) {
        BingoMain1::liveGamePG = publicTables;
        Layout::show(BingoMain1::scene());
        auto line = server.waitFor("open");
        if (!line) {
            ADD_FAILURE() << "the live screen did not connect";
            return "";
        }
        conn = line->id;
        return nextCmd();
    }
    std::string nextCmd() {
        if (!requests.empty()) {
            const std::string cmd = requests.front();
            requests.pop_front();
            return cmd;
        }
        auto line = server.waitFor("text");
        return line ? cmdOf(line->payload) : "";
    }
    // Sends a frame and waits until the game has handled it: it answers a ping after it.
    void deliver(const std::string& json) {
        server.sendText(conn, json);
        server.sendText(conn, R"({"cmd":"ping"})");
        for (int i = 0; i < 100; ++i) {
            auto line = server.next(std::chrono::seconds(10));
            if (!line || line->verb == "closed") break;
            if (line->verb != "text") continue;
            const std::string cmd = cmdOf(line->payload);
            if (cmd == "pong") return;
            requests.push_back(cmd);  // a request that came meanwhile, for nextCmd
        }
        ADD_FAILURE() << "the game did not answer after " << json;
    }
    // The table list of three tables, one playing with 22 balls called.
    void tableList() {
        const long long now = engine::Clock::shared().nowSeconds();
        deliver(R"({"cmd":"pg","list":[{"gm_id":"table1","name":"Ruby","s":true,"count":4,"time":)" +
                std::to_string(now - 60) + R"(,"balls":22},{"gm_id":"table2","name":"Opal","s":false,)"
                R"("count":12,"time":)" + std::to_string(now + 40) + R"(,"balls":0},{"gm_id":"table3",)"
                R"("name":"Amber","s":true,"count":30,"time":)" + std::to_string(now - 200) +
                R"(,"balls":87}]})");
    }
    // Seated at "table1" with a ticket and every prize, and 22 numbers called.
    void seated() {
        if (open(1) != "pg") ADD_FAILURE() << "no table list asked for";
        gameData::getData()->strPublicGameId = "table1";
        engine::NotificationCenter::shared().postNotification("gamecommand", std::string("joinpg"));
        nextCmd();  // init_game
        deliver(R"({"cmd":"init_game","pl_id":"me-1","code":"482913","ping":31})");
        nextCmd();  // join
        deliver(R"({"cmd":"join","status":"ok","msg":"","game_id":"table1","pl_id":"me-1",)"
                R"("host_pl_id":"","state":true,"pls":[{"pl_name":"Asha","pl_id":"me-1"},)"
                R"({"pl_name":"Bo","pl_id":"p2"}],"nums":[],"ticket":[],"bingo":[],"bingogot":[]})");
        nextCmd();  // newticket
        std::string nums = "[";
        for (int n = 1; n <= 22; ++n) nums += (n > 1 ? "," : "") + std::string("\"") + std::to_string(n * 4 % 90 + 1) + "\"";
        deliver(R"({"cmd":"newticket","game_id":"table1","state":true,"ticket_id":"t-1","nums":)" + nums +
                R"(],"ticket":[{"r1":["3","","21","0","45","","67","","88"]},)"
                R"({"r2":["","12","","34","49","","61","","80"]},{"r3":["7","","29","","","55","70","","90"]}],)"
                R"("bingo":)" + prizes() + R"(,"bingogot":[]})");
    }
    static std::string prizes() {
        std::string out = "[";
        for (const char* code : {"line1", "line2", "line3", "house", "early5", "corner", "early7", "centercol",
                                 "early10", "safetytri"})
            out += std::string(out.size() > 1 ? "," : "") + R"({"name":")" + code + R"(","id":")" + code +
                   R"(","count":"2","amount":"75"})";
        return out + "]";
    }

    nuvora::testing::ScriptedServer server;
    uint64_t conn = 0;

private:
    std::deque<std::string> requests;  // the "cmd" of requests received, not yet taken

    static std::string cmdOf(const std::string& request) {
        rapidjson::Document d;
        d.Parse(request.c_str());
        if (d.HasParseError() || !d.IsObject() || !d.HasMember("cmd") || !d["cmd"].IsString()) return "";
        return d["cmd"].GetString();
    }
};

namespace {
std::unique_ptr<LiveStage>& stageSlot() {
    static std::unique_ptr<LiveStage> stage;
    return stage;
}
}  // namespace

LiveStage& liveStage() {
    if (!stageSlot()) stageSlot() = std::make_unique<LiveStage>();
    return *stageSlot();
}

void endLiveStage() { stageSlot().reset(); }

const std::vector<ScreenCase>& screenCases() {
    static const std::vector<ScreenCase> cases = {
        {"Splash", [] { Layout::show(SplashScene::scene()); }, "SplashScene", 0},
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
        // The live game against the scripted server: the table list, a round at a table, a
        // friends' round with its options panel, and the settings with a pass code.
        {"LivePublicTables", [] {
             if (liveStage().open(1) != "pg") ADD_FAILURE() << "no table list asked for";
             liveStage().tableList();
             Layout::settle(0.5);
         }, "BingoMain1"},
        {"LiveRoundAtATable", [] {
             liveStage().seated();
             Layout::settle(0.5);
         }, "BingoMain1"},
        {"LiveRoundChat", [] {
             gameData::getData()->messageRecieved("Bo: good luck, everybody at the table tonight");
             liveStage().seated();
             Layout::settle(0.5);
             Layout::tapImage("chat.png");
         }, "BingoMain1", 4},
        {"LiveFriendsRound", [] {
             liveStage().open(0);
             liveStage().deliver(R"({"cmd":"init_game","pl_id":"me-1","code":"482913","ping":31})");
             Layout::settle(0.5);
         }, "BingoMain1"},
        {"LiveSettingsWithACode", [] {
             gameData* data = gameData::getData();
             data->strCode = "482913";
             data->strJoinGameId = "907155";
             data->nGameState = 2;
             UserInfo::nLaunch = UserInfo::kFirst;
             UserInfo::bPrivate = true;
             Layout::show(UserInfo::scene());
         }, "UserInfo"},
        // Bubbles a player is shown, long ones and ones near an edge.
        {"ShareCodeBubble", [] {
             gameData::getData()->strCode = "482913";
             UserInfo::nLaunch = UserInfo::kFirst;
             UserInfo::bPrivate = true;
             Layout::show(UserInfo::scene());
             Layout::tapImage("newgame.png");
             engine::NotificationCenter::shared().postNotification("gamestarted", std::string("gamestarted"));
         }, "UserInfo"},
        {"InsufficientGemsBubble", [] {
             Layout::show(RewardScene::scene({.nTrunks = 0, .nGames = 1, .nBonusGame = 3}));
             Layout::tapImage("bonus/wheelicon.png");
             gameData::getData()->nWheelSpin = 0;
             gameData::getData()->nGems = 0;
             Layout::tapImage("bonus/wheel/new-spin-nor.png");
             Layout::tapImage("bonus/wheel/wofbuybuy-nor.png");
         }, "RewardScene"},
        {"PrizeLockBubble", [] {
             engine::KeyValueStore::shared().setInt("level", 1);
             gameData::getData()->nPlayerLevel = 1;
             Layout::playPages(1, 1);
             if (auto* game = Layout::screen<BingoMain>(); game && game->prizeLayer) {
                 auto* table = game->prizeLayer->tableView.get();
                 const Rect r = table->cellRect(9);
                 engine::Director::shared().tap(table->getContainer()->convertToWorldSpace({r.midX(), r.midY()}));
             }
         }, "BingoMain"},
        {"LockedTicketsBubble", [] {
             engine::KeyValueStore::shared().setInt("level", 1);
             gameData::getData()->nPlayerLevel = 1;
             Layout::show(BingoMenu::scene());
             Layout::tapImage("play.png");
             Layout::tapImage("ticket_3.png");
         }, "BingoMenu"},
    };
    return cases;
}

}  // namespace layout_testing
