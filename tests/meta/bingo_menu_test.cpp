// The main menu, driven as a player would: its counters and bars, taps on its buttons, the back
// key, the notifications it hears, and the roads into an offline game and back.

#include "meta/bingo_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_callbacks.h"
#include "app/network_error_layer.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "game/bingo_main.h"
#include "game/countdown_scene.h"
#include "game/game_screen_common.h"
#include "game/ticket_records.h"
#include "game/ticket_selection_layer.h"
#include "meta/achievement_layer.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "meta/reward_scene.h"
#include "meta/theme_scene.h"
#include "support/java_calls.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;
using Lines = std::vector<std::string>;

// The five names a set-up menu listens to. Tests read a count of 5 as a menu still in charge and 0
// as one that has left, so a name missing here would hide a forgotten observer.
constexpr const char* kMenuObservers[] = {"networkconnection", "updateinventory", "assigninappads",
                                          "referralAvailable", "updatemessage"};

// A popup or screen standing in for one that later work provides.
struct Stand : GraphicsBase {
    // The fixed 600 x 400 size is what lets a test check centring by number: a centred stand sits
    // at (340, 200) on the 1280 x 800 screen.
    bool init() override { return initBase(600, 400); }
};
using testing_support::namedScreenScene;

// Every way out of the menu is a link, and the fixture fills each with a recorder that writes a
// line to calls and returns a stand. A test opens a menu, clears what set-up recorded, taps by
// picture name, then compares the lines in order. Static state such as isFirst, Count and nTickets
// outlives a menu, so tests that depend on it set it themselves.
class MenuTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    // Set-up itself adds "chat reset" and, when the chat is not connected, "chat connect". Tests
    // that check a button clear this after opening the menu.
    Lines calls;  // links followed, in order
    // Answer of the unreadMessages link, read at the moment of the call, so a test can change it
    // while a menu is open and then post "updatemessage".
    int unread = 0;

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        // A fatal failure here keeps the test body from running, so no test works on a store that
        // did not open.
        ASSERT_TRUE(tempStore.open("nuvora-menu-"));
        // A fixed seed makes the chance-driven referral dialog fall on the same entries in each
        // run.
        Random::shared().seed(7);
        linkLaterScreens();
        // The dialog has its own links apart from the menu's. Its chat line reads "dialog chat
        // disconnect", so a test can tell whether the dialog or the menu cut the chat.
        ExitLayer::links().themeScene = [this] {
            calls.push_back("themes");
            return namedScreenScene("ThemeScene");
        };
        ExitLayer::links().disconnectChat = [this] { calls.push_back("dialog chat disconnect"); };
    }

    // Fills the menu's links from three small makers: popup returns a fresh stand, scene returns a
    // named scene, plain only records. Each writes its line before returning, so the order in
    // calls is the order in which the menu followed the links.
    void linkLaterScreens() {
        MenuLinks& l = BingoMenu::links();
        auto popup = [this](std::string name) {
            // The name is captured by value because the link is called long after this function
            // and its arguments are gone.
            return [this, name]() -> Ref<GraphicsBase> {
                calls.push_back(name);
                return engine::create<Stand>();
            };
        };
        auto scene = [this](std::string name) {
            return [this, name] {
                calls.push_back(name);
                return namedScreenScene(name);
            };
        };
        auto plain = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        // The tab goes into the recorded text, so opening the wrong tab fails the comparison just
        // as a missing call does.
        l.exchangePopup = [this](int tab) -> Ref<GraphicsBase> {
            calls.push_back("exchange " + std::to_string(tab));
            return engine::create<Stand>();
        };
        l.keyExchangePopup = [this]() -> Ref<GraphicsBase> {
            calls.push_back("keys");
            auto sheet = engine::create<Stand>();
            // A place away from the centred (340, 200), so a menu that moved this popup would be
            // noticed.
            sheet->setPosition(100, 50);
            return sheet;
        };
        l.settingsPopup = popup("settings");
        l.helpPopup = popup("help");
        l.chatPopup = popup("chat");
        l.resetPublicChat = plain("chat reset");
        l.unreadMessages = [this] { return unread; };
        l.connectChat = plain("chat connect");
        l.disconnectChat = plain("chat disconnect");
        l.setLiveGamePG = [this](int pg) { calls.push_back("liveGamePG " + std::to_string(pg)); };
        l.liveGameScene = scene("BingoMain1");
        l.moreGamesScene = scene("GamesLayer");
        l.supportScene = scene("SupportScene");
    }

    static gameData& data() { return *gameData::getData(); }
    // Null when the running screen is of another type, which tests use to see that the menu is
    // gone.
    static BingoMenu* menu() { return runningScreen<BingoMenu>(); }
    // As the run's first entry, unless said otherwise: later entries may offer the referral
    // dialog by chance, in the way of taps.
    static BingoMenu* openMenu(bool first = true) {
        // Must be set before the scene is built and again for each menu: the flag is static, and
        // entering a menu clears it.
        BingoMenu::isFirst = first;
        director().runWithScene(BingoMenu::scene());
        return menu();
    }
    static Node* shown(Match what, const std::string& value) {
        // Null means not exactly one match: nothing shown, or two or more. With two dialogs open
        // their No buttons match twice, and the caller has to use findShown itself.
        auto found = findShown(what, value, true);
        return found.size() == 1 ? found[0] : nullptr;
    }
    static void tap(const std::string& picture) {
        Node* n = shown(Match::Picture, picture);
        // A fatal check in a helper leaves only the helper. The test goes on without the tap, and
        // its later expectations fail too.
        ASSERT_NE(n, nullptr) << picture << " is not shown once";
        // The tap goes through the director at a screen point instead of calling the button, so a
        // popup lying over the button can take it, as it would for a player.
        director().tap(hitPoint(n));
    }
    // The popups open over the menu, of a type.
    template <class T>
    static std::vector<T*> popups(BingoMenu* m) {
        std::vector<T*> out;
        // Looks at direct children only and keeps their order, so with two dialogs open index 0 is
        // the one added first. The pointers are not owned and last only while the popup stays in
        // the menu.
        for (const auto& child : m->getChildren())
            if (auto* p = dynamic_cast<T*>(child.get())) out.push_back(p);
        return out;
    }
    static std::vector<Lines> javaCalls(const std::string& method) {
        return testing_support::javaCalls(method);
    }
    static Lines javaMethods() {
        // The first field of a java event holds the method name. Names come out in call order, so
        // a comparison checks the sequence as well as the set.
        Lines out;
        for (const Event& e : EventLog::shared().events())
            if (e.kind == "java") out.push_back(e.fields.at(0).second);
        return out;
    }
    static Lines sounds() {
        // Keeps only sound effects being played; music and other operations in the audio log are
        // dropped.
        Lines out;
        for (const auto& c : AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
        return out;
    }
    // Built from the same prefix and lookup the game uses, so the expected file follows the
    // current sound setting instead of a fixed path.
    static std::string clickSound() { return gameSound::pref + gameSound::fileForEffect("click"); }
    static std::string bubble(GraphicsBase* layer) {
        // An empty result stands both for no bubble and for a bubble without text.
        BitmapLabel* b = layer->messageBubble.get();
        return b ? b->getString() : "";
    }
    // Counts how many of the five names the target is registered for, from 0 to 5. A value between
    // would mean a half-done registration or removal.
    static int observing(Object* target) {
        int n = 0;
        for (const char* name : kMenuObservers)
            n += NotificationCenter::shared().isObserving(target, name) ? 1 : 0;
        return n;
    }
    // Counts observers of whatever object, the player state's own included, so it is useful only
    // as a difference between two moments.
    static size_t observersOfMenuNames() {
        size_t n = 0;
        for (const char* name : kMenuObservers) n += NotificationCenter::shared().observerCount(name);
        return n;
    }
};

// --- Set-up -------------------------------------------------------------------------------------

TEST_F(MenuTest, ShowsBalancesLevelAndBothBars) {
    // The values all differ, so two labels bound to each other's field would fail. The experience
    // is half of the 1500 target, which gives the 50 percent checked at the end.
    data().nCoin = 1234;
    data().nTicket = 56;
    data().nGems = 7;
    data().nPlayerLevel = 12;
    data().nLevelXp = 750;
    data().nTheme = 3;
    BingoMenu* m = openMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(runningName(), "BingoMenu");
    EXPECT_EQ(BingoMenu::data, gameData::getData());

    EXPECT_EQ(m->coinsLabel->getString(), "1234");
    EXPECT_EQ(m->ticketsLabel->getString(), "56");
    EXPECT_EQ(m->gemsLabel->getString(), "7");
    EXPECT_EQ(m->coinsLabel->getPosition(), Vec2(755, 738));
    EXPECT_EQ(m->ticketsLabel->getPosition(), Vec2(1036, 731));
    EXPECT_EQ(m->gemsLabel->getPosition(), Vec2(485, 738));
    EXPECT_EQ(m->bonusCountdownLabel->getString(), "");
    EXPECT_NE(shown(Match::Text, "LEVEL:  12"), nullptr);
    EXPECT_NE(shown(Match::Text, "750/ 1500"), nullptr);
    // The theme number goes straight into the picture name: theme 3 shows tilehaven3.png.
    EXPECT_NE(shown(Match::Picture, "tilehaven3.png"), nullptr);

    // Bottom bar: 1280 x 215 from the menu's origin, above the background and the top bar.
    EXPECT_EQ(m->bottomBar->getPosition(), Vec2(0, 0));
    EXPECT_EQ(m->bottomBar->getContentSize(), Size(1280, 215));
    EXPECT_GT(m->bottomBar->getLocalZOrder(), m->topBar->getLocalZOrder());
    // Placeholder pictures are 100 x 100, placed by their top-left corner in the bar.
    EXPECT_EQ(hitPoint(shown(Match::Picture, "play.png")), Vec2(526, 60));
    EXPECT_EQ(hitPoint(shown(Match::Picture, "playlive.png")), Vec2(547, 320));
    EXPECT_EQ(hitPoint(shown(Match::Picture, "playfriends.png")), Vec2(547, 240));
    EXPECT_EQ(hitPoint(shown(Match::Picture, "logomoregame.png")), Vec2(1134, 750));

    // The bar starts empty and fills over time, so it reads 0 right after opening and its real
    // value only once 1.1 seconds have been run.
    EXPECT_FLOAT_EQ(m->levelBar->getPercentage(), 0);
    EXPECT_EQ(m->levelBar->getPosition(), Vec2(640, 190));
    run(1.1);
    EXPECT_FLOAT_EQ(m->levelBar->getPercentage(), 50);
}

// The percentage is cut down to a whole number and capped at 100: 14 of 1500 is 0.93 and gives 0,
// 15 gives exactly 1, 1499 is 99.93 and gives 99, and 4000 stays at 100.
TEST_F(MenuTest, LevelBarFillsToTheWholePercentOfTheLevelTarget) {
    struct Case {
        int xp;
        float percent;
    };
    for (const Case c : {Case{0, 0}, Case{14, 0}, Case{15, 1}, Case{1499, 99}, Case{1500, 100},
                         Case{4000, 100}}) {
        SCOPED_TRACE(c.xp);
        // Drops the menu of the previous case, so lookups by picture or text find one menu only.
        director().reset();
        data().nLevelXp = c.xp;
        BingoMenu* m = openMenu();
        run(1.1);
        EXPECT_FLOAT_EQ(m->levelBar->getPercentage(), c.percent);
    }
}

TEST_F(MenuTest, SetUpAsksTheJavaSideAndStoresTheVideoRewardSettings) {
    // A leftover of 99 shows that set-up overwrites the stored value. Reading back with a default
    // of -1 then tells a stored 0 from a missing key.
    KeyValueStore::shared().setInt("RewardCoins", 99);
    openMenu();
    // Without a Java side every answer is 0.
    EXPECT_EQ(javaMethods(), (Lines{"getRewardType", "getRewardCoins", "getRewardSpins",
                                    "getOpenAds", "getNetworkStatus", "scheduledNotification1",
                                    "isVideoAd", "showAds"}));
    EXPECT_EQ(javaCalls("showAds"), (std::vector<Lines>{{"0"}}));
    EXPECT_EQ(KeyValueStore::shared().getInt("RewardCoins", -1), 0);
    // The public chat is reset before it is connected; the exact comparison fixes that order.
    EXPECT_EQ(calls, (Lines{"chat reset", "chat connect"}));
}

TEST_F(MenuTest, ChatIsConnectedOnlyWhenItIsNot) {
    // Only the connecting depends on this flag; the reset is expected either way.
    data().nChatConnected = 1;
    openMenu();
    EXPECT_EQ(calls, (Lines{"chat reset"}));
    EXPECT_FALSE(BingoMenu::isFirst) << "the entering is over";
}

TEST_F(MenuTest, RatingIsAskedOnTheRunsSecondEntryOnlyAndOnlyWithAds) {
    for (bool ads : {true, false}) {
        SCOPED_TRACE(ads);
        gameData::bAdSupported = ads;
        // The counter is static and survives the director's reset, so each half starts it again at
        // 1 and the four entries take it to 5.
        BingoMenu::Count = 1;
        // Cleared once for the whole run of entries, not for each one, because the rating call
        // must appear once across all four.
        EventLog::shared().clear();
        for (int entry = 1; entry <= 4; ++entry) {
            director().reset();
            openMenu();
            EXPECT_EQ(BingoMenu::Count, entry + 1);
        }
        const auto rating = javaCalls("showAppRating");
        if (!ads) {
            EXPECT_TRUE(rating.empty());
            continue;
        }
        ASSERT_EQ(rating.size(), 1u);
        EXPECT_EQ(rating[0], (Lines{"Nuvora Rivez", gameData::packageID, "1"}));
    }
}

// Two is the last count that opens the dialog and three the first that does not. Dialog type 4 is
// the low-tickets one.
TEST_F(MenuTest, LowTicketsDialogOpensAtSetUpWithTwoTicketsOrFewer) {
    for (int tickets : {0, 1, 2, 3, 100}) {
        SCOPED_TRACE(tickets);
        director().reset();
        data().nTicket = tickets;
        BingoMenu* m = openMenu();
        const auto dialogs = popups<ExitLayer>(m);
        if (tickets > 2) {
            EXPECT_TRUE(dialogs.empty());
            EXPECT_FALSE(m->bDialogOpen);
            continue;
        }
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]->nDialogType, 4);
        // The owner link matters because closing the dialog has to give the menu its buttons back.
        EXPECT_EQ(dialogs[0]->ownerLayer.get(), m);
        EXPECT_TRUE(m->bDialogOpen);
        EXPECT_NE(shown(Match::Text, "You have " + std::to_string(tickets) + " tickets left"),
                  nullptr);
    }
}

TEST_F(MenuTest, ShareButtonOnlyWithAds) {
    for (bool ads : {true, false}) {
        SCOPED_TRACE(ads);
        director().reset();
        gameData::bAdSupported = ads;
        openMenu();
        EXPECT_EQ(shown(Match::Picture, "share.png") != nullptr, ads);
    }
}

// --- Buttons ------------------------------------------------------------------------------------

TEST_F(MenuTest, PlayOpensTheTicketChooserOverTheMenu) {
    // Both counters start at values other than the expected 1, so the checks below show that
    // opening the chooser really sets them.
    ticketDetails::localTicket = 0;
    TicketSelectionLayer::nTickets = 3;
    BingoMenu* m = openMenu();
    calls.clear();
    tap("play.png");
    const auto choosers = popups<TicketSelectionLayer>(m);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0]->ownerLayer.get(), m);
    EXPECT_TRUE(m->bDialogOpen);
    EXPECT_EQ(TicketSelectionLayer::nTickets, 1);
    EXPECT_EQ(ticketDetails::localTicket, 1);
    // The chooser is opened for an offline game, and the mode is set to 0 already at the tap,
    // before a card is chosen.
    EXPECT_EQ(calls, (Lines{"liveGamePG 0"}));
    // Buttons under the chooser do nothing.
    tap("collective.png");
    EXPECT_EQ(calls, (Lines{"liveGamePG 0"}));
}

TEST_F(MenuTest, PlayWithoutNetworkOpensTheNetworkPopup) {
    BingoMenu* m = openMenu();
    // Taken down only after the menu has opened, so set-up runs with the network up and the tap
    // alone meets the loss.
    data().bNetworkUp = false;
    AudioEngine::shared().clearCalls();
    tap("play.png");
    EXPECT_TRUE(popups<TicketSelectionLayer>(m).empty());
    ASSERT_EQ(popups<NetworkErrorLayer>(m).size(), 1u);
    // The value is changed although no chooser opens: this step comes before the network check has
    // stopped the tap.
    EXPECT_EQ(data().nTicketScreen, 2) << "two tickets a screen, not yet saved";
    EXPECT_EQ(sounds(), (Lines{"sfx/noconnection.mp3"}));
}

TEST_F(MenuTest, WithoutTicketsLiveButtonsBubbleWhileTheOfflineButtonStillOpensTheChooser) {
    data().nTicket = 0;
    BingoMenu* m = openMenu();
    // With 0 tickets the low-tickets dialog opens at set-up, and while it is open the buttons
    // would be ignored instead of showing a bubble.
    tap("nonormal.png");  // the low-tickets dialog's No
    ASSERT_FALSE(m->bDialogOpen);
    calls.clear();
    for (const char* button : {"playlive.png", "playfriends.png"}) {
        SCOPED_TRACE(button);
        tap(button);
        EXPECT_EQ(bubble(m), "Tickets are not sufficient!");
        // Leaving the menu removes its observers, so all five still in place, and the same menu
        // after two frames, show that the tap was refused and not merely delayed.
        EXPECT_EQ(observing(m), 5);
        frames(2);
        EXPECT_EQ(menu(), m);
    }
    EXPECT_TRUE(calls.empty());
    // The offline button has no ticket check of its own at this point: even with 0 tickets it
    // opens the chooser.
    tap("play.png");
    EXPECT_EQ(popups<TicketSelectionLayer>(m).size(), 1u);
}

TEST_F(MenuTest, LiveButtonsLeaveForTheLiveGame) {
    struct Case {
        const char* button;
        const char* mode;
    };
    for (const Case c : {Case{"playlive.png", "liveGamePG 1"}, Case{"playfriends.png", "liveGamePG 0"}}) {
        SCOPED_TRACE(c.button);
        director().reset();
        BingoMenu* m = openMenu();
        // Keeps the menu alive past the scene switch, so the later checks can still use m.
        Ref<BingoMenu> keep(m);
        // These are set to the opposite of what leaving must produce: chat connected, ads flag off
        // in memory and in the store, four tickets chosen.
        data().nChatConnected = 1;
        data().bShowAds = false;
        KeyValueStore::shared().setBool("bshowads", false);
        TicketSelectionLayer::nTickets = 4;
        calls.clear();
        tap(c.button);
        tap(c.button);  // a second tap before the switch leaves no second time
        // The whole sequence appears once and in this order: the chat is cut, the mode is set,
        // then the scene is built. The two buttons differ only in the mode, 1 for playlive.png and
        // 0 for playfriends.png.
        EXPECT_EQ(calls, (Lines{"chat disconnect", c.mode, "BingoMain1"}));
        EXPECT_EQ(observing(m), 0);
        EXPECT_EQ(data().nChatConnected, 0);
        EXPECT_EQ(ticketDetails::localTicket, 0);
        EXPECT_TRUE(KeyValueStore::shared().getBool("bshowads")) << "written at once";
        EXPECT_EQ(TicketSelectionLayer::nTickets, 1);
        EXPECT_EQ(data().nTicketScreen, 1);
        frames(1);
        // The switch is not made inside the tap; one frame has to pass before the transition can
        // be seen, and 0.6 seconds more bring it to its end.
        EXPECT_EQ(director().transitionKind(), TransitionKind::FadeTopRight);
        run(0.6);
        EXPECT_EQ(runningName(), "BingoMain1");
    }
}

TEST_F(MenuTest, ExchangeButtonsOpenTheirTabsOnce) {
    BingoMenu* m = openMenu();
    calls.clear();
    tap("coin.png");
    // The tab is chosen by the button: the coin button asks for tab 2, the ticket button for tab
    // 3.
    EXPECT_EQ(calls, (Lines{"exchange 2"}));
    EXPECT_EQ(sounds(), (Lines{clickSound()}));
    ASSERT_EQ(popups<Stand>(m).size(), 1u);
    // From the stand's size: (1280 - 600) / 2 = 340 and (800 - 400) / 2 = 200.
    EXPECT_EQ(popups<Stand>(m)[0]->getPosition(), Vec2(340, 200)) << "centred";
    tap("ticket.png");
    EXPECT_EQ(calls.size(), 1u) << "ignored while a popup is open";

    // A stand has no close button, so the test does by hand what closing a real popup does.
    // Removing the child alone is not enough: the buttons answer to bDialogOpen.
    m->removeChild(popups<Stand>(m)[0]);
    m->bDialogOpen = false;
    tap("ticket.png");
    EXPECT_EQ(calls, (Lines{"exchange 2", "exchange 3"}));
}

TEST_F(MenuTest, KeyExchangePopupKeepsItsOwnPlace) {
    BingoMenu* m = openMenu();
    calls.clear();
    tap("key.png");
    EXPECT_EQ(calls, (Lines{"keys"}));
    const auto sheets = popups<Stand>(m);
    ASSERT_EQ(sheets.size(), 1u);
    // Unlike the other stands this one keeps the place its own factory gave it; centring would
    // have moved it to (340, 200).
    EXPECT_EQ(sheets[0]->getPosition(), Vec2(100, 50));
    EXPECT_EQ(sheets[0]->ownerLayer.get(), m);
    EXPECT_TRUE(m->bDialogOpen);
}

TEST_F(MenuTest, PopupButtonsOfBothBars) {
    struct Case {
        const char* picture;
        Lines called;
        // Whether the button plays the click: settings does, help opens without a sound.
        bool click;
    };
    data().nTheme = 5;
    for (const Case& c : {Case{"setting_icon.png", {"settings"}, true},
                          Case{"help.png", {"help"}, false}}) {
        SCOPED_TRACE(c.picture);
        director().reset();
        BingoMenu* m = openMenu();
        calls.clear();
        AudioEngine::shared().clearCalls();
        tap(c.picture);
        EXPECT_EQ(calls, c.called);
        EXPECT_EQ(sounds(), c.click ? Lines{clickSound()} : Lines{});
        ASSERT_EQ(popups<Stand>(m).size(), 1u);
        EXPECT_EQ(popups<Stand>(m)[0]->ownerLayer.get(), m);
        EXPECT_TRUE(m->bDialogOpen);
    }
}

TEST_F(MenuTest, AchievementsAndCollectionPopupsOpenOverTheMenuAndClose) {
    // The collection is opened for the current theme, so 4 here returns as nLevel 4 and as the 4
    // in the text picture's name.
    data().nTheme = 4;
    BingoMenu* m = openMenu();
    tap("collective.png");
    const auto achievements = popups<AchievementLayer>(m);
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_EQ(achievements[0]->ownerLayer.get(), m);
    EXPECT_TRUE(m->bDialogOpen);
    EXPECT_EQ(achievements[0]->records.size(), static_cast<size_t>(AchievementLayer::kTargetCount));
    // The achievements set bDialogOpen, so the second button must do nothing until the close
    // button has cleared it.
    tap("collectionicon.png");
    EXPECT_TRUE(popups<CollectionLayer>(m).empty()) << "ignored under the achievements";
    tap("closebutton.png");
    EXPECT_TRUE(popups<AchievementLayer>(m).empty());
    EXPECT_FALSE(m->bDialogOpen);

    tap("collectionicon.png");
    ASSERT_EQ(popups<CollectionLayer>(m).size(), 1u);
    EXPECT_EQ(CollectionLayer::nLevel, 4) << "the chosen theme's collection";
    EXPECT_NE(shown(Match::Picture, "tilehavencollection-text4.png"), nullptr);
    EXPECT_TRUE(m->bDialogOpen);
    tap("closebutton.png");
    EXPECT_TRUE(popups<CollectionLayer>(m).empty());
    EXPECT_FALSE(m->bDialogOpen);
}

TEST_F(MenuTest, JavaSideButtons) {
    openMenu();
    // Set-up makes Java calls of its own; without clearing them the exact list below would not
    // match.
    EventLog::shared().clear();
    tap("facebook.png");
    tap("share.png");
    EXPECT_EQ(javaMethods(), (Lines{"showFB", "showAppSharing"}));
    EXPECT_EQ(javaCalls("showAppSharing")[0], (Lines{"Tavelo", gameData::packageID, "1"}));
}

TEST_F(MenuTest, MoreGamesArePushedOnlyWithAds) {
    for (bool ads : {false, true}) {
        SCOPED_TRACE(ads);
        director().reset();
        gameData::bAdSupported = ads;
        openMenu();
        calls.clear();
        tap("logomoregame.png");
        frames(1);
        EXPECT_EQ(calls, ads ? Lines{"GamesLayer"} : Lines{});
        // A depth of 2 means the menu stays beneath the new screen. The live buttons and the back
        // key replace it instead.
        EXPECT_EQ(director().sceneStackDepth(), ads ? 2u : 1u) << "pushed over the menu";
    }
}

TEST_F(MenuTest, ButtonsOfScreensNotYetLinkedDoNothing) {
    // Empties every link before the menu is built, so set-up has to cope with missing chat links
    // as well. The offline button is not in the list below because its chooser needs no link.
    BingoMenu::links() = {};
    BingoMenu* m = openMenu();
    for (const char* picture : {"coin.png", "ticket.png", "key.png", "setting_icon.png", "help.png",
                                "support.png", "logomoregame.png", "playlive.png"}) {
        SCOPED_TRACE(picture);
        tap(picture);
        frames(1);
        EXPECT_FALSE(m->bDialogOpen);
        EXPECT_EQ(menu(), m);
        // The observers must stay too: a live button that dropped them before finding its link
        // empty would leave a menu deaf to notifications.
        EXPECT_EQ(observing(m), 5);
    }
}

// --- Chat badge ---------------------------------------------------------------------------------

TEST_F(MenuTest, ChatBadgeFollowsTheUnreadCount) {
    unread = 0;
    BingoMenu* m = openMenu();
    EXPECT_FALSE(m->chatBadge->isVisible());
    EXPECT_FALSE(m->chatCountLabel->isVisible());
    // The order matters: 3 shows the badge, 0 hides it again, -1 counts as nothing unread, and 12
    // shows that a hidden badge can return.
    for (int count : {3, 0, -1, 12}) {
        SCOPED_TRACE(count);
        unread = count;
        // The text sent along is of no use to the badge; the number comes from the unreadMessages
        // link.
        NotificationCenter::shared().postNotification("updatemessage", "x");
        EXPECT_EQ(m->chatBadge->isVisible(), count >= 1);
        EXPECT_EQ(m->chatCountLabel->isVisible(), count >= 1);
        if (count >= 1) {
            EXPECT_EQ(m->chatCountLabel->getString(), std::to_string(count));
        }
    }

    // A new menu with messages already waiting must show the badge from set-up, with no
    // notification posted.
    director().reset();
    unread = 2;
    m = openMenu();
    EXPECT_TRUE(m->chatBadge->isVisible());
    EXPECT_EQ(m->chatCountLabel->getString(), "2");
}

TEST_F(MenuTest, ChatButtonConnectsHidesTheBadgeAndOpensTheChat) {
    unread = 4;
    // Connected at the start, so set-up makes no connection, and cut off here, so the "chat
    // connect" line can only come from the tap.
    data().nChatConnected = 1;
    BingoMenu* m = openMenu();
    data().nChatConnected = 0;
    calls.clear();
    tap("support.png");
    EXPECT_EQ(calls, (Lines{"chat connect", "chat"}));
    // The unread count is still 4, so the badge is hidden by opening the chat and not by a fresh
    // count.
    EXPECT_FALSE(m->chatBadge->isVisible());
    EXPECT_FALSE(m->chatCountLabel->isVisible());
    EXPECT_TRUE(m->bDialogOpen);
}

// --- Notifications ------------------------------------------------------------------------------

TEST_F(MenuTest, NetworkLossOnTheFirstEntryChangesNothing) {
    BingoMenu::isFirst = true;
    // Building the scene runs set-up and registers the observers, but the menu has not entered
    // yet, so isFirst is still true when the loss arrives.
    Ref<Scene> s = BingoMenu::scene();
    auto* m = dynamic_cast<BingoMenu*>(s->getChildren().front().get());
    NotificationCenter::shared().postNotification("networkconnection", "0");
    EXPECT_TRUE(popups<NetworkErrorLayer>(m).empty());
    EXPECT_FALSE(m->bDialogOpen);

    director().runWithScene(s);  // the entering ends: later losses count
    EXPECT_FALSE(BingoMenu::isFirst);
    AudioEngine::shared().clearCalls();
    NotificationCenter::shared().postNotification("networkconnection", "0");
    EXPECT_EQ(popups<NetworkErrorLayer>(m).size(), 1u);
    // The loss is now recorded in the player state as well as shown.
    EXPECT_FALSE(data().bNetworkUp);
    EXPECT_EQ(sounds(), (Lines{"sfx/noconnection.mp3"}));
}

TEST_F(MenuTest, NetworkLossShowsOnePopupWhileNoneIsOpen) {
    BingoMenu* m = openMenu();
    // Neither a missing text nor a positive number counts as a loss.
    NotificationCenter::shared().postNotification("networkconnection", nullptr);
    NotificationCenter::shared().postNotification("networkconnection", "1");
    EXPECT_TRUE(popups<NetworkErrorLayer>(m).empty());
    EXPECT_TRUE(data().bNetworkUp);

    NotificationCenter::shared().postNotification("networkconnection", "0");
    // Zero and negative numbers both mean the network is down. The second loss adds no popup
    // because the first is still open.
    NotificationCenter::shared().postNotification("networkconnection", "-2");
    EXPECT_EQ(popups<NetworkErrorLayer>(m).size(), 1u);
    // Any positive number restores the flag, here 3, while the popup stays until the player closes
    // it.
    NotificationCenter::shared().postNotification("networkconnection", "3");
    EXPECT_TRUE(data().bNetworkUp);

    // Closing it gives the menu its buttons back and the next loss its popup.
    tap("closebutton.png");
    EXPECT_FALSE(m->bDialogOpen);
    NotificationCenter::shared().postNotification("networkconnection", "0");
    EXPECT_EQ(popups<NetworkErrorLayer>(m).size(), 1u);
    tap("closebutton.png");
    tap("collective.png");
    EXPECT_EQ(popups<AchievementLayer>(m).size(), 1u);
}

TEST_F(MenuTest, InventoryNotificationRefreshesTheCounters) {
    BingoMenu* m = openMenu();
    data().nCoin = 5;
    data().nTicket = 6;
    // The labels do not follow the player state by themselves; changed values show only after
    // "updateinventory" is posted.
    data().nGems = 8;
    NotificationCenter::shared().postNotification("updateinventory", "");
    EXPECT_EQ(m->coinsLabel->getString(), "5");
    EXPECT_EQ(m->ticketsLabel->getString(), "6");
    EXPECT_EQ(m->gemsLabel->getString(), "8");
}

TEST_F(MenuTest, ReferralBadgeShowsAPostedBonusAndGoesWithTheCredit) {
    BingoMenu* m = openMenu();
    NotificationCenter::shared().postNotification("referralAvailable", "");  // no badge: nothing

    // The badge as the referral button makes it, hidden while nothing is pending.
    m->referralBadge = m->addGraphics(87, 285, "chatnoti.png");
    m->referralCountLabel = m->addBMLabel(100, 295, "0", 32);
    m->hideReferralBadge();
    // The bonus is 3 of type 4, and type 4 is paid in keys, as the dialog's text and the change in
    // nKey below show.
    data().nReferralBonus = 3;
    data().nBonusType = 4;
    NotificationCenter::shared().postNotification("referralAvailable", "");
    EXPECT_TRUE(m->referralBadge->isVisible());
    EXPECT_EQ(m->referralCountLabel->getString(), "3");

    const int keys = data().nKey;
    // Called directly because this menu has no referral button to tap: no referral key or uid was
    // stored. With a bonus pending it opens the credit dialog instead of the offer.
    m->referralCallback(nullptr);
    EXPECT_NE(shown(Match::Text, "You have got Referral Bonus 3 Keys !"), nullptr);
    tap("oknormal.png");
    // Compared with the count taken before, so the starting number of keys does not matter. The
    // bonus is paid on OK, not when the dialog opens.
    EXPECT_EQ(data().nKey, keys + 3);
    EXPECT_FALSE(m->referralBadge->isVisible());
    EXPECT_FALSE(m->referralCountLabel->isVisible());
    EXPECT_FALSE(m->bDialogOpen);
}

// The button as the daily bonus's set-up makes it, by what is stored and whether ads are on.
TEST_F(MenuTest, ReferralButtonNeedsAdsAKeyAndAUidAndAsksOnceARunWhileNothingIsPending) {
    const struct {
        const char* name;
        bool ads;
        const char* key;
        const char* uid;
        int pending;
        int bonusType;
        bool first;
        bool button;        // made and shown
        bool badge;         // badge and count shown
        bool asks;          // the bonus request is sent
    } cases[] = {
        {"first entry, nothing pending", true, "K", "U", 0, 1, true, true, false, true},
        {"later entry", true, "K", "U", 0, 1, false, true, false, false},
        {"pending: shown, not asked", true, "K", "U", 3, 1, true, true, true, false},
        {"withdrawn", true, "K", "U", 0, 0, true, false, false, true},
        {"withdrawn but pending", true, "K", "U", 2, 0, true, true, true, false},
        {"no ads", false, "K", "U", 0, 1, true, false, false, false},
        {"no key", true, "", "U", 0, 1, true, false, false, false},
        {"no uid", true, "K", "", 0, 1, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        director().reset();
        gameData::bAdSupported = c.ads;
        data().strReferralKey = c.key;
        data().strReferralUid = c.uid;
        data().nReferralBonus = c.pending;
        data().nBonusType = c.bonusType;
        // Well above two, so the low-tickets dialog stays out of every case.
        data().nTicket = 50;
        EventLog::shared().clear();
        Random::shared().seed(3);  // no referral offer by chance in the way
        // Made anew for each case and before the menu opens, because the request is sent during
        // the opening.
        testing_support::JavaCallRecorder java;
        BingoMenu* m = openMenu(c.first);
        // The first character of an empty string is its terminating zero, so an empty key or uid
        // makes this false.
        const bool made = c.ads && *c.key && *c.uid;
        ASSERT_EQ(m->referralButton != nullptr, made);
        EXPECT_EQ(m->referralBadge != nullptr, made);
        EXPECT_EQ(shown(Match::Picture, "referralbonus.png") != nullptr, c.button);
        // The request's key field carries the uid, not the stored referral key. Using K for one
        // and U for the other makes a mix-up visible.
        const Lines request = {"/users.svc/Rest/bonus",
                               std::string(R"({"game":"bingo","key":")") + c.uid + "\"}",
                               "referralbonus"};
        EXPECT_EQ(java.calls("ExecuteRequest"),
                  c.asks ? std::vector<Lines>{request} : std::vector<Lines>{});
        // Without the button there is no badge or label either, and the checks below would follow
        // null pointers.
        if (!made) continue;
        EXPECT_EQ(m->referralButton->getPosition(), m->layoutCentre(15, 270, m->referralButton->getContentSize()));
        EXPECT_FLOAT_EQ(m->referralBadge->getScale(), 2.1f);
        EXPECT_EQ(m->referralBadge->isVisible(), c.badge);
        EXPECT_EQ(m->referralCountLabel->isVisible(), c.badge);
        EXPECT_EQ(m->referralCountLabel->getString(), c.badge ? std::to_string(c.pending) : "0");
        // A hidden button must not keep its scaling action running.
        EXPECT_EQ(m->referralButton->getNumberOfRunningActions(), c.button ? 1u : 0u)
            << "pulses while shown";
    }
}

TEST_F(MenuTest, ReferralButtonPulsesAndOpensTheOfferOrTheCredit) {
    data().strReferralKey = "K";
    data().strReferralUid = "U";
    BingoMenu* m = openMenu();
    MenuItemImage* button = m->referralButton.get();
    ASSERT_NE(button, nullptr);
    // One pulse takes four seconds: two down to 0.85 of the size and two back to full.
    run(2);
    EXPECT_NEAR(button->getScale(), 0.85f, 1e-4);
    run(2);
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4);

    tap("referralbonus.png");
    ASSERT_EQ(popups<ExitLayer>(m).size(), 1u);
    EXPECT_EQ(popups<ExitLayer>(m)[0]->nDialogType, ExitLayer::kReferralOffer);
    tap("referralbonus.png");  // the menu waits for its popup
    EXPECT_EQ(popups<ExitLayer>(m).size(), 1u);
    tap("nonormal.png");

    // The pending bonus is looked at when the button is tapped, so the same button that just
    // opened the offer now opens the credit.
    data().nReferralBonus = 2;
    tap("referralbonus.png");
    ASSERT_EQ(popups<ExitLayer>(m).size(), 1u);
    EXPECT_EQ(popups<ExitLayer>(m)[0]->nDialogType, ExitLayer::kReferralCredit);
}

// The reply to the menu's own request, through the bridge, shows on the badge; the credit takes
// it away and a withdrawn button stays hidden.
TEST_F(MenuTest, TheBonusReplyShowsOnTheBadgeUntilCredited) {
    data().strReferralKey = "K";
    data().strReferralUid = "U";
    // Type 5 is paid in power ups, counted in nThunder. It is not 0, so the button is visible from
    // the start.
    data().nBonusType = 5;
    BingoMenu* m = openMenu();
    ASSERT_NE(m->referralBadge, nullptr);
    EXPECT_FALSE(m->referralBadge->isVisible());
    javaCallbacks::httpResponse("referralbonus",
                                R"({"status":"success","bonus":10,"type":5,"perreferral":5,"count":2})");
    // The badge is checked one frame after the reply is handed over.
    frames(1);
    EXPECT_TRUE(m->referralBadge->isVisible());
    // The reply's bonus field is shown as it stands. Here it also equals 5 per referral times a
    // count of 2.
    EXPECT_EQ(m->referralCountLabel->getString(), "10");

    const int boosters = data().nThunder;
    tap("referralbonus.png");
    EXPECT_NE(shown(Match::Text, "You have got Referral Bonus 10 Power ups !"), nullptr);
    tap("oknormal.png");
    EXPECT_EQ(data().nThunder, boosters + 10);
    // Clearing the pending bonus is what stops a second payment: the next tap finds nothing to
    // credit and opens the offer, and nThunder stays the same.
    EXPECT_EQ(data().nReferralBonus, 0);
    EXPECT_FALSE(m->referralBadge->isVisible());
    tap("referralbonus.png");
    EXPECT_EQ(popups<ExitLayer>(m)[0]->nDialogType, ExitLayer::kReferralOffer) << "nothing to credit";
    tap("nonormal.png");
    EXPECT_EQ(data().nThunder, boosters + 10);

    // Withdrawn on a later menu: a bonus posted afterwards shows the badge, never the button.
    director().reset();
    data().nBonusType = 0;
    BingoMenu* later = openMenu();
    javaCallbacks::httpResponse("referralbonus", R"({"status":"success","bonus":5,"type":0})");
    // The pending bonus alone would have shown the button had it been there at set-up. Arriving
    // later, it changes only the badge.
    frames(1);
    EXPECT_TRUE(later->referralBadge->isVisible());
    EXPECT_FALSE(later->referralButton->isVisible());
}

// --- Entering -----------------------------------------------------------------------------------

TEST_F(MenuTest, CreditedBonusIsAnnouncedWhenTheMenuHasEntered) {
    struct Case {
        int credited;
        const char* text;
    };
    for (const Case c : {Case{0, ""}, Case{1, "+1 Bonus Ticket Credited"},
                         Case{40, "+40 Bonus Tickets Credited"}}) {
        SCOPED_TRACE(c.credited);
        director().reset();
        // This test runs the scene itself without setting isFirst, so cases after the first count
        // as later entries, where a referral dialog could appear.
        gameData::bAdSupported = false;  // no referral offer in the way
        Ref<Scene> s = BingoMenu::scene();
        auto* m = dynamic_cast<BingoMenu*>(s->getChildren().front().get());
        // Set between building and running the scene, because the bubble is made on entering. The
        // amount also chooses the wording: 1 gives "Ticket", 40 gives "Tickets".
        m->nBonusCredited = c.credited;
        director().runWithScene(s);
        EXPECT_EQ(bubble(m), c.text);
        // Cleared once announced, so the same credit is not told twice.
        EXPECT_EQ(m->nBonusCredited, 0);
    }
}

TEST_F(MenuTest, ReferralDialogIsOfferedByChanceOnLaterEntriesWithAds) {
    struct Tally {
        int offers = 0;
        int credits = 0;
    };
    // Opens the given number of menus under one setting and counts the referral dialogs by kind.
    // The low-tickets dialog, type 4, is open in each of them and is left out of the count.
    auto enter = [this](int entries, bool first, bool ads, int pending) {
        Tally t;
        gameData::bAdSupported = ads;
        data().nReferralBonus = pending;
        data().nTicket = 2;  // the chance ignores the low-tickets dialog
        for (int i = 0; i < entries; ++i) {
            director().reset();
            BingoMenu* m = openMenu(first);
            for (ExitLayer* d : popups<ExitLayer>(m)) {
                if (d->nDialogType == 4) continue;
                ++(d->nDialogType == ExitLayer::kReferralCredit ? t.credits : t.offers);
            }
        }
        return t;
    };
    // At one in nine, 90 entries give about 10 offers. The bounds of 3 to 24 leave room for chance
    // without accepting a dialog that never or nearly always comes.
    const Tally offered = enter(90, false, true, 0);
    EXPECT_GT(offered.offers, 2);
    EXPECT_LT(offered.offers, 25) << "about one entry in nine";
    EXPECT_EQ(offered.credits, 0);
    // A pending bonus turns the kind of dialog entirely: the same chance now brings credits and no
    // offers.
    const Tally credited = enter(90, false, true, 5);
    EXPECT_GT(credited.credits, 2);
    EXPECT_EQ(credited.offers, 0);
    EXPECT_EQ(enter(90, false, false, 0).offers, 0) << "never without ads";
    EXPECT_EQ(enter(90, true, true, 0).offers, 0) << "never on the run's first entry";
}

TEST_F(MenuTest, TheReferralOfferOverTheLowTicketsDialogLeavesTheMenuWaitingForBoth) {
    data().nTicket = 2;
    BingoMenu* m = nullptr;
    // The offer comes by chance, so menus are opened until one shows both dialogs. The loop ends
    // as soon as m is set, which leaves that menu running for the rest of the test.
    for (int entry = 0; entry < 90 && !m; ++entry) {
        director().reset();
        BingoMenu* entered = openMenu(false);
        if (popups<ExitLayer>(entered).size() == 2) m = entered;
    }
    ASSERT_NE(m, nullptr) << "no entry offered the referral over the low-tickets dialog";
    const auto dialogs = popups<ExitLayer>(m);
    // Child order is opening order: the low-tickets dialog from set-up lies below, the referral
    // offer from entering lies on top.
    ASSERT_EQ(dialogs[0]->nDialogType, BingoMenu::kLowTicketsDialog);
    ASSERT_EQ(dialogs[1]->nDialogType, ExitLayer::kReferralOffer);
    calls.clear();

    // The top dialog's No: the low-tickets dialog still shows, and the menu still waits.
    auto noButtons = findShown(Match::Picture, "nonormal.png", true);
    ASSERT_EQ(noButtons.size(), 2u);
    // The tap helper needs a picture shown once and would fail here. The last match belongs to the
    // upper dialog.
    director().tap(hitPoint(noButtons.back()));
    EXPECT_EQ(popups<ExitLayer>(m).size(), 1u);
    // Closing one dialog may clear the flag only when no other is left. Otherwise the menu's
    // buttons would work beneath the dialog still showing.
    EXPECT_TRUE(m->bDialogOpen);
    tap("coin.png");
    tap("collectionicon.png");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(popups<ExitLayer>(m).size(), 1u) << "no dialog opened under the other";

    tap("nonormal.png");
    EXPECT_FALSE(m->bDialogOpen);
    tap("coin.png");
    EXPECT_EQ(calls, (Lines{"exchange 2"}));
}

// --- Back key and leaving -----------------------------------------------------------------------

TEST_F(MenuTest, BackKeyAsksBeforeLeavingForTheThemeChooser) {
    BingoMenu* m = openMenu();
    // Leaving replaces the scene, and this reference keeps m usable for the observer check after
    // it.
    Ref<BingoMenu> keep(m);
    director().keyReleased(5);
    EXPECT_TRUE(popups<ExitLayer>(m).empty()) << "other keys do nothing";
    director().keyReleased(keys::kBack);
    // The second press finds a dialog open and must not stack another.
    director().keyReleased(keys::kBack);
    const auto dialogs = popups<ExitLayer>(m);
    ASSERT_EQ(dialogs.size(), 1u) << "one dialog while one is open";
    EXPECT_EQ(dialogs[0]->nDialogType, 2);
    EXPECT_NE(shown(Match::Text, "Do you Want to Exit"), nullptr);

    tap("nonormal.png");
    EXPECT_FALSE(m->bDialogOpen);
    // Saying No must leave the menu whole, so the observers are removed only on Yes.
    EXPECT_EQ(observing(m), 5);

    director().keyReleased(keys::kBack);
    calls.clear();
    tap("yesnormal.png");
    // Both lines come from the dialog's links: it cuts the chat and then builds the theme chooser
    // for the menu.
    EXPECT_EQ(calls, (Lines{"dialog chat disconnect", "themes"}));
    EXPECT_EQ(observing(m), 0);
    run(0.6);
    EXPECT_EQ(runningName(), "ThemeScene");
}

TEST_F(MenuTest, ResetDoneLeavesForTheThemeChooserWithoutObservers) {
    BingoMenu* m = openMenu();
    Ref<BingoMenu> keep(m);
    auto dialog = ExitLayer::create();
    // The dialog is built by hand and given the menu as its owner before it is opened, so OK knows
    // which screen has to leave.
    dialog->getResetConfirmScreenLayer(m, 1);
    m->openPopup(dialog);
    calls.clear();
    tap("oknormal.png");
    EXPECT_EQ(calls, (Lines{"dialog chat disconnect", "themes"}));
    EXPECT_EQ(observing(m), 0);
}

TEST_F(MenuTest, NoObserverOutlivesTheMenu) {
    // Touches the player state before counting, so that its observer is already in the first
    // number and is not taken for one of the menu's.
    data();  // the player state's own observer stays
    const size_t before = observersOfMenuNames();
    BingoMenu* m = openMenu();
    EXPECT_EQ(observing(m), 5);
    EXPECT_EQ(observersOfMenuNames(), before + 5);
    // No reference to the menu is held here, unlike in the other leaving tests, so the switch
    // really destroys it.
    director().replaceScene(namedScreenScene("other"));
    frames(2);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(observersOfMenuNames(), before);
    // An observer left behind would be called on a destroyed menu. The posts pass when nothing of
    // the menu answers.
    for (const char* name : kMenuObservers) NotificationCenter::shared().postNotification(name, "0");
}

// --- Roads through the menu ---------------------------------------------------------------------

class MenuRoadTest : public MenuTest {
protected:
    // Judges the screen by the type of the scene's first child. Only "menu" and "countdown" are
    // told apart by name; every other text, such as "game", asks for BingoMain.
    static bool running(const char* type) {
        Scene* s = director().getRunningScene();
        // Without a running scene, or with an empty one, there is no first child to look at and
        // the answer is false.
        if (!s || s->getChildren().empty()) return false;
        Node* top = s->getChildren().front().get();
        if (std::string(type) == "menu") return dynamic_cast<BingoMenu*>(top) != nullptr;
        if (std::string(type) == "countdown") return dynamic_cast<WaitScene*>(top) != nullptr;
        return dynamic_cast<BingoMain*>(top) != nullptr;
    }
};

TEST_F(MenuRoadTest, OfflineGameFromTheMenuAndBack) {
    BingoMenu* m = openMenu();
    Ref<BingoMenu> keep(m);
    tap("play.png");
    auto choosers = popups<TicketSelectionLayer>(m);
    ASSERT_EQ(choosers.size(), 1u);
    // Cells count from 0, so index 1 is the second card, which stands for two tickets.
    TableViewCell* card = choosers[0]->tableView->cellAtIndex(1);
    ASSERT_NE(card, nullptr);
    const Rect box = card->getWorldBoundingBox();
    // The box is in world coordinates, as the director's tap needs. A point 100 in from its lower
    // left corner lies on the card wherever the table has placed it.
    director().tap({box.minX() + 100, box.minY() + 100});
    EXPECT_EQ(TicketSelectionLayer::nTickets, 2);
    // The time is run in two parts because the observers must be gone before the countdown is up;
    // the second part finishes the switch.
    run(0.6);
    EXPECT_EQ(observing(m), 0) << "the chooser took the menu's observers with it";
    run(0.6);
    ASSERT_TRUE(running("countdown"));
    // The checks on the old menu are done, so it is let go here and the menu at the end of the
    // road is a new one.
    keep.reset();

    // Long enough for the countdown to run out and bring up the game by itself.
    run(6);
    ASSERT_TRUE(running("game"));
    director().keyReleased(keys::kBack);
    tap("yesnormal.png");
    run(0.6);
    ASSERT_TRUE(running("menu"));
    // Coming back builds a fresh menu, which must have registered all five observers again.
    EXPECT_EQ(observing(menu()), 5);
}

TEST_F(MenuRoadTest, ThemeChooserLeadsToTheMenuWhichStoresTheTheme) {
    ThemeScene::isFirst = false;  // no music
    data().nPlayerLevel = 5;
    data().nTheme = 1;
    // Stores theme 1 first, so the 2 found at the end must have been written on the way.
    data().save();
    director().runWithScene(ThemeScene::scene());
    auto* chooser = dynamic_cast<ThemeScene*>(director().getRunningScene()->getChildren().front().get());
    ASSERT_NE(chooser, nullptr);
    TableViewCell* card = chooser->tableView.get()->cellAtIndex(1);
    ASSERT_NE(card, nullptr);
    const Rect box = card->getWorldBoundingBox();
    // The second card is theme 2, since cells count from 0 and themes from 1.
    director().tap({box.minX() + 100, box.minY() + 100});
    // Covers both the chooser's reaction to the tap and the switch to the menu.
    run(1.3);
    ASSERT_TRUE(running("menu"));
    EXPECT_EQ(KeyValueStore::shared().getInt("theme"), 2) << "saved by the menu's set-up";
    EXPECT_NE(shown(Match::Picture, "tilehaven2.png"), nullptr);
}

TEST_F(MenuRoadTest, RewardScreenContinuesToTheMenu) {
    director().runWithScene(RewardScene::scene({}));
    tap("contnunormal.png");
    run(0.6);
    ASSERT_TRUE(running("menu"));
    EXPECT_EQ(observing(menu()), 5);
}

TEST_F(MenuRoadTest, OtherScreensReachTheMenuThroughTheLaunchLinks) {
    // The fixture replaces only the exit dialog's themeScene and disconnectChat, so these four
    // menuScene links are tested as the program sets them.
    for (const auto& factory : {ExitLayer::links().menuScene, ThemeScene::links().menuScene,
                                WaitScene::links().menuScene, RewardScene::links().menuScene}) {
        // Calling an empty function object would throw, so a link that was not set is reported
        // here first.
        ASSERT_TRUE(factory);
        Ref<Scene> s = factory();
        ASSERT_NE(s, nullptr);
        // The scene is built but not run: it is enough that each link yields a scene whose first
        // child is the menu.
        EXPECT_NE(dynamic_cast<BingoMenu*>(s->getChildren().front().get()), nullptr);
    }
}

}  // namespace
