// The screens built so far, on the programmer art the build makes, in the running game: no two
// things a player can tap, and that the layout keeps apart, cover each other. A tap aimed at one
// would reach the other (a daub sending a claim).
//
// Each case of kScreens builds a screen, opens what it opens and shows what its buttons show;
// the check then takes every shown, enabled button and table cell and compares the boxes of each
// screen and each popup among themselves. A new screen gets a row in kScreens.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "account/login_dialog.h"
#include "account/support_scene.h"
#include "app/cross_ads.h"
#include "app/game_app.h"
#include "app/game_data.h"
#include "app/graphics_base.h"
#include "app/java_callbacks.h"
#include "app/network_error_layer.h"
#include "bonus/roulette_scene.h"
#include "engine/edit_box.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/store.h"
#include "engine/table_view.h"
#include "engine/testing/harness.h"
#include "engine/testing/scene_query.h"
#include "game/bingo_main.h"
#include "game/countdown_scene.h"
#include "game/ticket_selection_layer.h"
#include "launch/launch.h"
#include "live/user_info.h"
#include "meta/bingo_menu.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "meta/games_layer.h"
#include "meta/reward_scene.h"
#include "meta/theme_scene.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::Node;
using engine::Rect;
using engine::Ref;
using engine::testing::Harness;

// Pairs the layout itself lays one over the other, by the pictures they show, and why.
struct Allowed {
    const char* a;
    const char* b;
};
constexpr Allowed kMeantToOverlap[] = {
    {"crossadmain1.png", "adclose1.png"},   // the close button sits on the main tile; both close
    {"unlockrays.png", "unlockbase.png"},   // the overlay's turning rays behind its base; both close
};

// Something a player can tap, with its box in layout space (cut to its table and the screen).
struct Target {
    std::string what;
    std::string picture;
    Rect box;
    const Node* group = nullptr;  // the screen or the popup it belongs to
    const Node* table = nullptr;  // a cell's table
    const Node* node = nullptr;
};

Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
    const float y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The popup a node is on (a layer opened over an owner), else the scene.
const Node* groupOf(const Node* n) {
    for (const Node* p = n; p; p = p->getParent())
        if (auto* layer = dynamic_cast<const GraphicsBase*>(p); layer && layer->ownerLayer.get())
            return layer;
    return n->getScene();
}

std::string ownerName(const Node* n) {
    for (const Node* p = n; p; p = p->getParent())
        if (dynamic_cast<const GraphicsBase*>(p) && !p->getName().empty()) return p->getName();
    return "the scene";
}

std::vector<Target> touchTargets() {
    std::vector<Target> out;
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (!scene) return out;
    const Rect screen{0, 0, 1280, 800};
    for (Node* n : engine::Director::nodesInDrawOrder(scene, true)) {
        auto* item = dynamic_cast<engine::MenuItem*>(n);
        auto* cell = dynamic_cast<engine::TableViewCell*>(n);
        auto* textBox = dynamic_cast<engine::EditBox*>(n);
        if ((!item && !cell && !textBox) || !engine::testing::isShown(n) ||
            !engine::testing::isEnabledInTree(n))
            continue;
        Rect box = n->getWorldBoundingBox();
        const Node* table = nullptr;
        for (const Node* p = n->getParent(); p; p = p->getParent())
            if (auto* view = dynamic_cast<const engine::ScrollView*>(p)) {
                box = intersection(box, view->clipRect());
                if (!table) table = view;
            }
        if (cell && !(table && static_cast<const engine::ScrollView*>(table)->isTouchEnabled())) continue;
        box = intersection(Harness::engineToLayout(box), screen);
        if (box.size.width <= 0 || box.size.height <= 0) continue;
        std::ostringstream what;
        what << (item    ? "button " + n->pictureName()
                 : cell ? "cell " + std::to_string(cell->getIndex())
                        : "text box")
             << " of " << ownerName(n) << " at (" << box.minX() << ", " << box.minY() << ", "
             << box.size.width << " x " << box.size.height << ")";
        out.push_back({what.str(), item ? n->pictureName() : "", box, groupOf(n), cell ? table : nullptr, n});
    }
    return out;
}

bool inside(const Node* n, const Node* container) {
    for (const Node* p = n ? n->getParent() : nullptr; p; p = p->getParent())
        if (p == container) return true;
    return false;
}

bool meantToOverlap(const Target& a, const Target& b) {
    // A button on a cell (a page of icons) takes the taps on it before its table does: touches
    // go to the topmost target first, so the two never act on one tap.
    if ((a.table && inside(b.node, a.node)) || (b.table && inside(a.node, b.node))) return true;
    for (const Allowed& p : kMeantToOverlap)
        if ((a.picture == p.a && b.picture == p.b) || (a.picture == p.b && b.picture == p.a)) return true;
    // Two tables' frames are placed by the layout itself: the game's called numbers reach into
    // the prizes' table; neither draws there.
    return a.table && b.table && a.table != b.table;
}

// Every pair of one screen or popup whose boxes share more than a sliver.
std::vector<std::string> overlaps() {
    std::vector<std::string> out;
    const auto targets = touchTargets();
    for (size_t i = 0; i < targets.size(); ++i)
        for (size_t j = i + 1; j < targets.size(); ++j) {
            const Target& a = targets[i];
            const Target& b = targets[j];
            if (a.group != b.group || meantToOverlap(a, b)) continue;
            const Rect common = intersection(a.box, b.box);
            if (common.size.width > 0.5f && common.size.height > 0.5f)
                out.push_back(a.what + " and " + b.what);
        }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

// The game launched headless on the programmer art, with a player who can play every count of
// tickets: level 5, tickets to spare, no boosters (the add button shows), the network up.
class Layout : public testing_support::EngineTest {
public:
    void SetUp() override {
        if (!fs::exists(fs::path(NUVORA_ART_DIR) / ".manifest"))
            GTEST_SKIP() << "this build makes no programmer art";
        EngineTest::SetUp();
        engine::setLogToStderr(false);
        dir = testing_support::uniqueTempDir("nuvora-layout-");
        engine::testing::HarnessOptions options;
        options.dataDir = (dir / "data").string();
        options.assetsDir = NUVORA_ART_DIR;
        options.seed = 3;
        options.epoch = 1'800'000'000;
        ASSERT_TRUE(harness.prepare(options)) << harness.error();
        auto& store = engine::KeyValueStore::shared();
        store.setInt("level", 5);
        store.setInt("ticket", 50);
        store.setInt("thunder", 0);
        ASSERT_TRUE(harness.launch(*app)) << harness.error();
        gameData::getData()->bNetworkUp = true;
        launched = true;
    }
    void TearDown() override {
        if (!launched) return;
        harness.finish();
        EngineTest::TearDown();
        fs::remove_all(dir);
    }

    static void settle(double seconds = 1) { run(seconds); }
    static void show(const Ref<engine::Scene>& scene) {
        ASSERT_TRUE(scene);
        director().replaceScene(scene.get());
        settle(0.1);
    }
    // Taps the first shown, enabled button or sprite of the picture, as a script would.
    static void tapImage(const std::string& picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        ASSERT_FALSE(found.empty()) << "nothing shows " << picture;
        director().tap(engine::testing::hitPoint(found.front()));
        settle();
    }
    template <class T>
    static T* screen() {
        T* s = runningScreen<T>();
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Dialogs of the family over the menu, one popup each, by their builders.
    using Builder = std::function<void(ExitLayer&, GraphicsBase*)>;
    static void openDialogs(const std::vector<Builder>& builders, bool zoomed = false) {
        show(BingoMenu::scene());
        auto* menu = screen<BingoMenu>();
        if (!menu) return;
        for (const Builder& build : builders) {
            auto dialog = ExitLayer::create();
            build(*dialog, menu);
            if (zoomed) menu->openPopupZoomed(dialog);
            else menu->openPopup(dialog);
        }
        settle();
    }
    // The offline game of `tickets` tickets, `perScreen` a screen, with every claim button
    // shown, page after page.
    static void playPages(int tickets, int perScreen) {
        gameData::getData()->nTicketScreen = perScreen;
        TicketSelectionLayer::nTickets = tickets;
        show(BingoMain::scene());
        auto* game = screen<BingoMain>();
        if (!game) return;
        for (int page = 0;; ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            for (const auto& t : game->tickets)
                if (Node* layer = t->ticketLayer.get();
                    layer && layer->isVisible() && t->bButtonsHidden && !t->buttons.empty())
                    director().tap(engine::testing::hitPoint(t->buttons.front().get()));
            EXPECT_EQ(overlaps(), std::vector<std::string>{}) << joined(overlaps());
            if (!game->downButton || !game->downButton->isVisible()) break;
            director().tap(engine::testing::hitPoint(game->downButton.get()));
        }
    }

    // The support screen on a tab, its forum showing a whole page of messages.
    static SupportScene* support(int tab) {
        show(SupportScene::scene());
        auto* s = screen<SupportScene>();
        if (!s) return nullptr;
        s->showScreen(tab);
        std::string items;
        for (int i = 0; i < SupportScene::kPageSize; ++i)
            items += std::string(i ? "," : "") + R"({"name":"Zoe","msg":"Daub fast","pid":"1","thid":1,"id":1})";
        engine::NotificationCenter::shared().postNotification(
            "httpresponse", javaCallbacks::httpResponsePayload(
                                "messages", R"({"status":"success","itemlist":[)" + items + "]}"));
        settle();
        return s;
    }
    // An account dialog over the support screen, built by `build`.
    static void accountDialog(const std::function<void(LoginDialog&)>& build) {
        SupportScene* s = support(SupportScene::kFeedbackTab);
        if (!s) return;
        auto dialog = LoginDialog::create();
        build(*dialog);
        s->openPopup(dialog);
        settle();
    }

protected:
    fs::path dir;
    std::unique_ptr<GameApp> app = launch::makeApp();
    Harness harness{engine::testing::engineHooks()};
    bool launched = false;
};

struct ScreenCase {
    const char* name;
    std::function<void()> build;
    const char* screenClass;  // the running screen's class, as dumps name it
    size_t targets = 2;       // at least this many to compare: the check is not idle
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class Screens : public Layout, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Screens, KeepWhatAPlayerTapsApart) {
    const ScreenCase& c = GetParam();
    c.build();
    if (HasFatalFailure()) return;
    EXPECT_EQ(runningName(), c.screenClass);
    EXPECT_GE(touchTargets().size(), c.targets);
    EXPECT_EQ(overlaps(), std::vector<std::string>{}) << joined(overlaps());
}

const ScreenCase kScreens[] = {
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

INSTANTIATE_TEST_SUITE_P(Built, Screens, ::testing::ValuesIn(kScreens),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
