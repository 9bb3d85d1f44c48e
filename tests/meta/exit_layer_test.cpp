#include "meta/exit_layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "game/ticket_records.h"
#include "support/engine_fixture.h"
#include "support/png_header.h"
#include "support/temp_store.h"
#include "support/notification_recorder.h"

namespace {

using namespace engine;
using engine::testing::Match;

// A screen whose button, as the screens' handlers do, ignores taps while a popup is open.
struct Opener : GraphicsBase {
    int taps = 0;
    bool init() override {
        if (!initBase()) return false;
        // The button's centre lies at (1150, 50), outside the area of the dialogs it is tested
        // with. A tap therefore reaches it even while one is open, and the flag alone decides
        // whether it counts.
        addButton(1100, 700, "play.png", "", "", [this](Object*) {
            if (!bDialogOpen) ++taps;
        });
        return true;
    }
    void observe(std::initializer_list<const char*> names) {
        // The handlers do nothing; the names are registered just so that observes() can tell
        // whether leaving removed them.
        for (const char* n : names) NotificationCenter::shared().addObserver(this, [](Object*) {}, n);
    }
    bool observes(const char* name) { return NotificationCenter::shared().isObserving(this, name); }
};

// A popup that other modules open from a dialog (help, exchange).
struct Sheet : GraphicsBase {
    // With this size a sheet centred on the 1280 x 800 opener stands at (340, 200), a value the
    // tests rely on.
    bool init() override { return initBase(600, 400); }
};

using testing_support::writePngHeader;

class ExitLayerTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    Ref<Scene> scene;
    Ref<Opener> opener;
    Ref<testing_support::NotificationRecorder> recorder;
    std::vector<std::string> calls;  // links followed, in order
    std::vector<Ref<Scene>> made;    // scenes the links made, by name in `calls`
    // The latest popup made by the help or exchange link, held here so that a test can inspect and
    // close it.
    Ref<Sheet> lastSheet;

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(tempStore.open("nuvora-dialogs-"));
        // The asset root is the temporary directory, which holds no pictures at first. Pictures
        // then appear as 100 x 100 placeholders, the size the position checks count on, unless a
        // test writes a PNG header under gfx.
        FileUtils::shared().setAssetRoot(tempStore.dir().string());
        FileUtils::shared().setSearchPaths({"gfx"});
        // The links are shared by the dialogs and their functions capture this fixture, so they
        // are installed anew for every test.
        linkAll();
        recorder = engine::create<testing_support::NotificationRecorder>(
            std::vector<std::string>{"gamecommand", "enableShowel", "updateinventory"});
        scene = startScene();
        opener = engine::create<Opener>();
        scene->addChild(opener);
    }
    // Gives up the fixture's references before the engine goes down: the recorder, the sheet and
    // the made scenes first, then the opener, then the scene that contains it.
    void TearDown() override {
        recorder.reset();
        lastSheet.reset();
        made.clear();
        opener.reset();
        scene.reset();
        EngineTest::TearDown();
    }

    void linkAll() {
        DialogLinks& l = ExitLayer::links();
        auto sceneNamed = [this](std::string name) {
            // The inner function copies the name, because the parameter of sceneNamed is gone by
            // the time a dialog calls the link. The scene is kept in made, so a test can compare
            // it with the running one.
            return [this, name] {
                calls.push_back(name);
                made.push_back(Scene::create());
                return made.back();
            };
        };
        l.menuScene = sceneNamed("menu");
        l.themeScene = sceneNamed("themes");
        l.liveSettingsScene = [this](int launch) {
            calls.push_back("settings " + std::to_string(launch));
            made.push_back(Scene::create());
            return made.back();
        };
        auto sheet = [this](std::string name) {
            return [this, name]() -> Ref<GraphicsBase> {
                calls.push_back(name);
                lastSheet = engine::create<Sheet>();
                return lastSheet;
            };
        };
        l.friendsHelpPopup = sheet("help");
        l.ticketExchangePopup = sheet("exchange");
        auto plain = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        l.resetAchievements = plain("reset achievements");
        l.resetCollections = plain("reset collections");
        l.disconnectChat = plain("chat disconnect");
        l.dropChatObserver = plain("chat observer");
        auto onOpener = [this](std::string name) {
            return [this, name](GraphicsBase* o) {
                // An entry gets a suffix when the dialog passes a layer other than the opener, so
                // comparing the plain name also checks the argument.
                calls.push_back(name + (o == opener.get() ? "" : " on a stranger"));
            };
        };
        // The entry depends on the moment of the call: if the opener has already dropped
        // "gamecommand", it reads "close socket too late" and the comparison in the live game test
        // fails.
        l.closeGameSocket = [this](GraphicsBase* o) {
            // The connection closes while the screen still listens.
            calls.push_back(std::string("close socket") +
                            (opener->observes("gamecommand") ? "" : " too late"));
            (void)o;
        };
        l.startNewGame = onOpener("new game");
        l.boostersPurchased = onOpener("boosters");
        l.hideReferralBadge = onOpener("hide badge");
        l.resetBets = onOpener("reset bets");
    }

    static gameData& data() { return *gameData::getData(); }

    // Builds a dialog with `build` and opens it over the opener as a popup.
    Ref<ExitLayer> open(const std::function<void(ExitLayer&)>& build) {
        // The builder runs before openPopup, so the dialog has its size when it is centred. The
        // returned reference keeps the dialog alive; tests about release turn it into a Weak in
        // the same statement, which leaves the opener's as the last strong one.
        auto dialog = ExitLayer::create();
        build(*dialog);
        opener->openPopup(dialog);
        return dialog;
    }

    // The one shown, enabled node showing `picture`.
    static Node* shown(const std::string& picture) {
        // More than one match is a failure too, since a tap on the first of several could hit a
        // button of another dialog.
        auto found = engine::testing::findShown(Match::Picture, picture, true);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " shown " << picture;
            return nullptr;
        }
        return found[0];
    }
    static bool isShown(const std::string& picture) {
        return !engine::testing::findShown(Match::Picture, picture, false).empty();
    }
    // A player's tap on the button showing `picture`.
    void tap(const std::string& picture) {
        // No frame runs after the tap. What a test checks right after it has happened inside the
        // button's handler; scene changes need frames() or run().
        if (Node* n = shown(picture)) director().tap(engine::testing::hitPoint(n));
    }
    void tapOpenerButton() { tap("play.png"); }

    static std::vector<std::string> javaCalls() {
        std::vector<std::string> out;
        for (const auto& e : EventLog::shared().events()) {
            if (e.kind != "java") continue;
            std::string line;
            // Joins the field values with spaces and leaves the names out, which gives lines such
            // as "shareGameID 7391 1".
            for (const auto& [k, v] : e.fields) line += (line.empty() ? "" : " ") + v;
            out.push_back(line);
        }
        return out;
    }
    static std::vector<std::string> effects() {
        std::vector<std::string> out;
        for (const auto& c : AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
        return out;
    }
    // The texts of a layer's bitmap-font labels, in drawing order.
    static std::vector<std::string> texts(Node* layer) {
        std::vector<std::string> out;
        // Text set in plain Label nodes is not listed; the referral offer uses those and is read
        // separately in its own test.
        for (Node* n : layer->sortedChildren())
            if (auto* l = dynamic_cast<BitmapLabel*>(n)) out.push_back(l->getString());
        return out;
    }
};

// --- Layout ---------------------------------------------------------------------------------

struct Text {
    const char* text;
    // Measured from the dialog's top edge downwards, so the engine's y is 500 minus this one.
    float x, y;  // layout
    // The label's scale is size * 1.9 / 64: 44 points give 1.30625.
    int size;    // font size in points
};
struct Button {
    const char* picture;
    const char* pressed;
    // The Yes button at (75, 380) has its centre at (125, 70) in the engine: 75 + 50 and 500 -
    // 430.
    float x, y;  // layout, top-left
};

TEST_F(ExitLayerTest, EachBuilderLaysOutItsQuestionAndButtons) {
    // These values end up in the texts below: 2 tickets in the low tickets question, and bonus
    // type 4 with amount 3 as "3 Keys" in the referral notice.
    data().nTicket = 2;
    data().nReferralBonus = 3;
    data().nBonusType = 4;
    const Button yes{"yesnormal.png", "yespress.png", 75, 380};
    const Button no{"nonormal.png", "nopress.png", 469, 380};
    const Button ok{"oknormal.png", "okpress.png", 272, 380};
    // Each row pairs a builder with what it must produce. The number passed to the builder is the
    // dialog type, which the loop reads back as nDialogType.
    const struct Case {
        const char* name;
        std::function<void(ExitLayer&, GraphicsBase*)> build;
        int type;
        std::vector<Text> texts;
        std::vector<Button> buttons;
    } cases[] = {
        {"leave", [](ExitLayer& d, GraphicsBase* o) { d.getExitScreenLayer(o, 1); }, 1,
         {{"Do you Want to Exit", 393, 140, 44}, {"Game Screen ?", 393, 260, 44}},
         {yes, no}},
        {"new game", [](ExitLayer& d, GraphicsBase* o) { d.getNewGameLayer(o, 1); }, 1,
         {{"Old game ended", 393, 140, 44}, {"New ticket will be issued", 393, 260, 44}},
         {ok}},
        {"boosters", [](ExitLayer& d, GraphicsBase* o) { d.getPowerBuyLayer(o, 2); }, 2,
         {{"Buy 20 Booster for 30 Gems", 393, 90, 41},
          {"Booster is used to mark a ", 393, 170, 38},
          {"ticket cell wild (*)", 393, 240, 38},
          {"Do you Want to Buy Booster ?", 393, 315, 38}},
         {yes, no}},
        {"hidden item", [](ExitLayer& d, GraphicsBase* o) { d.getHiddenUnlockScreenLayer(o, 11); },
         11,
         {{"1 hidden item unlock cost 5 Gems,", 393, 110, 38},
          {"Do you want to unlock ?", 393, 170, 38},
          {"after closing this dialog tap on", 393, 275, 32},
          {"the item which you want to unlock", 393, 325, 32}},
         {yes, no}},
        {"low tickets", [](ExitLayer& d, GraphicsBase* o) { d.getLowTicketsLayer(o, 4); }, 4,
         {{"You have 2 tickets left", 393, 90, 41},
          {"Buy to continue game play", 393, 170, 38},
          {"Do you Want to Buy Ticket ?", 393, 315, 38}},
         {yes, no}},
        {"reset", [](ExitLayer& d, GraphicsBase* o) { d.getResetScreenLayer(o, 1); }, 1,
         {{"Reset Game", 393, 90, 44},
          {"This operation resets game progress,", 393, 170, 32},
          {"achievements, collectibles, theme unlocked,", 393, 220, 32},
          {"ticket unlocked to default", 393, 270, 32},
          {"Do you Want to Reset Game ?", 393, 325, 35}},
         {yes, no}},
        {"reset done", [](ExitLayer& d, GraphicsBase* o) { d.getResetConfirmScreenLayer(o, 1); }, 1,
         {{"Reset Done Successfully", 393, 150, 44}, {"Select theme to play", 393, 285, 41}},
         {ok}},
        {"referral credit", [](ExitLayer& d, GraphicsBase* o) { d.getReferralScreenLayer(o, 2); },
         2, {{"You have got Referral Bonus 3 Keys !", 393, 140, 32}}, {ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = open([&](ExitLayer& x) { c.build(x, opener); });
        EXPECT_EQ(d->nWidth, 787);
        EXPECT_EQ(d->nHeight, 500);
        EXPECT_EQ(d->nDialogType, c.type);
        EXPECT_EQ(d->ownerLayer.get(), opener.get());
        // The expected x follows from halves cut to whole numbers: 640 - 787 / 2 = 640 - 393 =
        // 247. For y it is 400 - 250 = 150.
        EXPECT_EQ(d->getPosition(), Vec2(247, 150)) << "centred on the opener";
        const auto kids = d->sortedChildren();
        ASSERT_EQ(kids.size(), 1 + c.texts.size() + c.buttons.size());
        EXPECT_EQ(kids[0]->pictureName(), "quitbg.png");
        // Texts and buttons, in whichever order the dialog adds them.
        size_t t = 0, b = 0;
        // Texts and buttons have separate counters: the two kinds may be mixed, but within a kind
        // the order of the table holds. The fatal range checks come before the increments, so a
        // surplus node cannot read past the table.
        for (size_t i = 1; i < kids.size(); ++i) {
            if (auto* label = dynamic_cast<BitmapLabel*>(kids[i])) {
                ASSERT_LT(t, c.texts.size());
                const Text& want = c.texts[t++];
                EXPECT_EQ(label->getString(), want.text);
                EXPECT_EQ(label->getPosition(), Vec2(want.x, 500 - want.y)) << want.text;
                EXPECT_FLOAT_EQ(label->getScale(), static_cast<float>(want.size * 1.9 / 64))
                    << want.text;
                continue;
            }
            ASSERT_LT(b, c.buttons.size());
            const Button& want = c.buttons[b++];
            // The dialog's child is a node that wraps the button, so the item itself is that
            // node's first child.
            auto* item = dynamic_cast<MenuItemImage*>(kids[i]->getChildren().at(0).get());
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->getNormalImage()->pictureName(), want.picture);
            EXPECT_EQ(item->getSelectedImage()->pictureName(), want.pressed);
            EXPECT_EQ(item->getDisabledImage()->pictureName(), want.pressed);
            // Placeholders are 100 x 100: top-left at the layout point.
            EXPECT_EQ(item->getPosition(), Vec2(want.x + 50, 500 - (want.y + 50))) << want.picture;
        }
        EXPECT_EQ(t, c.texts.size());
        EXPECT_EQ(b, c.buttons.size());
        d->removeFromParent();
    }
}

TEST_F(ExitLayerTest, NoClosesTheQuestionAndChangesNothing) {
    // Enough gems for the boosters, so a No that bought them would show in the balance.
    data().nGems = 100;
    data().strReferralKey = "k";
    const struct {
        const char* name;
        std::function<void(ExitLayer&, GraphicsBase*)> build;
        const char* no;
    } cases[] = {
        {"leave game", [](ExitLayer& d, GraphicsBase* o) { d.getExitScreenLayer(o, 1); }, "nonormal.png"},
        {"leave menu", [](ExitLayer& d, GraphicsBase* o) { d.getExitScreenLayer(o, 2); }, "nonormal.png"},
        {"boosters", [](ExitLayer& d, GraphicsBase* o) { d.getPowerBuyLayer(o, 2); }, "nonormal.png"},
        {"low tickets", [](ExitLayer& d, GraphicsBase* o) { d.getLowTicketsLayer(o, 4); }, "nonormal.png"},
        {"reset", [](ExitLayer& d, GraphicsBase* o) { d.getResetScreenLayer(o, 1); }, "nonormal.png"},
        {"referral offer", [](ExitLayer& d, GraphicsBase* o) { d.getReferralScreenLayer(o, 1); },
         "nonormal.png"},
        {"live options", [](ExitLayer& d, GraphicsBase* o) { d.getSettingsScreenLayer(o, 1); },
         "closebutton.png"},
        {"reset bets",
         [](ExitLayer& d, GraphicsBase* o) {
             // This builder takes no owner, so the case sets it by hand before the dialog opens.
             d.getExitScreenLayer1(2);
             d.ownerLayer.reset(o);
         },
         "roulette/no_normal.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The strong reference from open() dies at the end of this statement, so the weak one
        // turns null as soon as the opener lets the dialog go.
        Weak<ExitLayer> dialog(open([&](ExitLayer& d) { c.build(d, opener); }).get());
        ASSERT_TRUE(opener->bDialogOpen);
        tapOpenerButton();
        EXPECT_EQ(opener->taps, 0) << "the opener waits while the dialog is open";

        tap(c.no);
        EXPECT_EQ(dialog.get(), nullptr) << "removed and released";
        EXPECT_FALSE(opener->bDialogOpen);
        tapOpenerButton();
        EXPECT_EQ(opener->taps, 1);
        opener->taps = 0;
    }
    frames(2);
    // googletest evaluates the streamed part on failure only, so front() is not called on an empty
    // list.
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_TRUE(javaCalls().empty());
    EXPECT_TRUE(recorder->lines().empty());
    EXPECT_EQ(data().nGems, 100);
    EXPECT_EQ(director().getRunningScene(), scene.get());
}

// --- Leaving --------------------------------------------------------------------------------------

TEST_F(ExitLayerTest, LeavingAnOfflineGameDropsItsObserversAndSlidesToTheMenu) {
    opener->observe({"networkconnection", "updatemessage", "connstatus"});
    // Watches the screen without owning it, to show at the end that nothing kept it alive.
    Weak<Opener> game(opener.get());
    open([&](ExitLayer& d) { d.getExitScreenLayer(opener, 1); });
    tap("yesnormal.png");

    for (const char* name : {"networkconnection", "updatemessage", "connstatus"})
        EXPECT_FALSE(game.get()->observes(name)) << name;
    EXPECT_EQ(calls, std::vector<std::string>{"menu"}) << "no socket, no chat for an offline game";
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"showAds 0"});

    // From here the old scene alone owns the screen. The fixture's reference to that scene is
    // dropped after the slide, and then both must go.
    opener.reset();
    frames(1);
    EXPECT_TRUE(director().isInTransition());
    EXPECT_EQ(director().transitionKind(), TransitionKind::SlideInRight);
    run(0.5);
    EXPECT_EQ(director().getRunningScene(), made.at(0).get());
    scene.reset();
    frames(1);
    EXPECT_EQ(game.get(), nullptr) << "the game screen went with its scene";
}

TEST_F(ExitLayerTest, LeavingALiveGameClosesItsConnectionFirstAndStopsEveryObserver) {
    // Makes this a live game, which adds closing the socket and dropping the chat observer to the
    // leave.
    ExitLayer::links().offlineGame = [] { return false; };
    int commands = 0;
    // Registered with a real handler, unlike the names in observe(), so that the last check can
    // count commands that still arrive. The closing link also looks for this name to judge the
    // order.
    NotificationCenter::shared().addObserver(opener.get(), [&](Object*) { ++commands; }, "gamecommand");
    opener->observe({"networkconnection", "updatemessage", "connstatus", "reconnectserer"});
    open([&](ExitLayer& d) { d.getExitScreenLayer(opener, 1); });
    tap("yesnormal.png");

    EXPECT_EQ(calls, (std::vector<std::string>{"close socket", "chat observer", "menu"}));
    for (const char* name :
         {"networkconnection", "updatemessage", "connstatus", "reconnectserer", "gamecommand"})
        EXPECT_FALSE(opener->observes(name)) << name;
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"showAds 0"});

    // Once the screen has gone, a command reaches nothing.
    opener.reset();
    // Lets the transition finish before the old scene is released, so the screen is gone when the
    // command is posted.
    run(0.6);
    scene.reset();
    frames(1);
    NotificationCenter::shared().postNotification("gamecommand", std::string("start"));
    EXPECT_EQ(commands, 0);
}

TEST_F(ExitLayerTest, LeavingTheMenuDisconnectsTheChatAndGoesToTheThemes) {
    opener->observe({"updateinventory", "referralAvailable", "updatemessage", "networkconnection",
                     "gotoMenuScreen"});
    // Type 2 leaves the menu, where type 1 leaves a game: the next scene is the themes, the chat
    // is disconnected and no "showAds" is sent.
    open([&](ExitLayer& d) { d.getExitScreenLayer(opener, 2); });
    tap("yesnormal.png");
    EXPECT_EQ(calls, (std::vector<std::string>{"chat disconnect", "themes"}));
    for (const char* name : {"updateinventory", "referralAvailable", "updatemessage",
                             "networkconnection", "gotoMenuScreen"})
        EXPECT_FALSE(opener->observes(name)) << name;
    EXPECT_TRUE(javaCalls().empty());
    run(0.6);
    EXPECT_EQ(director().getRunningScene(), made.at(0).get());
}

TEST_F(ExitLayerTest, WithoutTheNextScreenLinkedTheLeaveIsLoggedAndStaysPut) {
    // Empties every link that SetUp installed, so the dialog has no menu scene to go to.
    ExitLayer::links() = {};
    LogCapture log;
    open([&](ExitLayer& d) { d.getExitScreenLayer(opener, 1); });
    tap("yesnormal.png");
    frames(2);
    EXPECT_TRUE(log.contains("ExitLayer: no menu linked"));
    EXPECT_EQ(director().getRunningScene(), scene.get());
}

// --- Reset ----------------------------------------------------------------------------------------

TEST_F(ExitLayerTest, ResetClearsProgressKeepsBalancesAndLeadsToTheThemes) {
    gameData& d = data();
    // Progress gets values other than those after a reset, and the balances distinct ones, so a
    // field that is missed or mixed up shows in the store.
    d.nTrunkTotal = 4, d.nTheme = 7, d.nBingoTotal = 12, d.nPlayerLevel = 33, d.nCollect = 5;
    d.nXpTotal = 9000, d.nLevelXp = 700, d.nDaubTotal = 480;
    d.nCoin = 1234, d.nGems = 56, d.nTicket = 78, d.nKey = 9, d.nThunder = 21;
    d.nWheelSpin = 3, d.nScratchCard = 2;
    opener->observe({"updateinventory", "networkconnection"});

    Weak<ExitLayer> question(open([&](ExitLayer& x) { x.getResetScreenLayer(opener, 1); }).get());
    tap("yesnormal.png");
    EXPECT_EQ(question.get(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"reset achievements", "reset collections"}));

    auto& store = KeyValueStore::shared();
    // The default of -1 tells a missing key from a saved 0. The theme and the level go back to 1,
    // the rest of the progress goes to 0, and the values from "coin" on must be those set above.
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, int>>{{"truncks", 0}, {"theme", 1}, {"bingo1", 0},
                                                  {"level", 1}, {"collect1", 0}, {"xp", 0},
                                                  {"levelxp", 0}, {"daubs", 0}, {"coin", 1234},
                                                  {"gems", 56}, {"ticket", 78}, {"key", 9},
                                                  {"thunder", 21}, {"wheelspin", 3},
                                                  {"scratchcard", 2}})
        EXPECT_EQ(store.getInt(key, -1), value) << key << " as saved";

    // The confirmation stands over the same opener, which stays blocked.
    EXPECT_TRUE(opener->bDialogOpen);
    // The opener's own button and the confirmation: the question has been removed. The newest
    // child is at the back.
    ASSERT_EQ(opener->getChildrenCount(), 2u);
    auto* done = dynamic_cast<ExitLayer*>(opener->getChildren().back().get());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->ownerLayer.get(), opener.get());
    EXPECT_EQ(texts(done), (std::vector<std::string>{"Reset Done Successfully",
                                                      "Select theme to play"}));
    tapOpenerButton();
    EXPECT_EQ(opener->taps, 0);

    tap("oknormal.png");
    EXPECT_EQ(done->nDialogType, ExitLayer::kLeaveAfterReset);
    EXPECT_EQ(calls.back(), "themes");
    // The reset entries are still at the front of calls, so the last two are looked at: the chat
    // is disconnected before the themes are made.
    EXPECT_EQ(calls.at(calls.size() - 2), "chat disconnect");
    EXPECT_FALSE(opener->observes("updateinventory"));
    EXPECT_FALSE(opener->observes("networkconnection"));
    run(0.6);
    EXPECT_EQ(director().getRunningScene(), made.at(0).get());
}

// --- Boosters ---------------------------------------------------------------------------------------

TEST_F(ExitLayerTest, BoostersCostThirtyGemsAndTooFewGemsChargeNothing) {
    const struct {
        int gems;
        bool bought;
    } cases[] = {{29, false}, {0, false}, {30, true}, {75, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gems " + std::to_string(c.gems));
        data().nGems = c.gems;
        data().nThunder = 4;
        // Saved first, so the store does not hold values from the case before; the purchase is
        // judged by what it writes there.
        data().save();
        calls.clear();
        EventLog::shared().clear();
        Weak<ExitLayer> dialog(open([&](ExitLayer& d) { d.getPowerBuyLayer(opener, 2); }).get());
        tap("yesnormal.png");
        EXPECT_EQ(opener->bDialogOpen, !c.bought) << "raised while the dialog shows";
        if (!c.bought) {
            ASSERT_NE(dialog.get(), nullptr) << "stays open";
            auto* bubble = dialog.get()->messageBubble.get();
            ASSERT_NE(bubble, nullptr);
            EXPECT_EQ(bubble->getString(), "Gems are not sufficient!");
            EXPECT_EQ(bubble->getPosition(), Vec2(393, 250));
            EXPECT_EQ(data().nGems, c.gems);
            EXPECT_EQ(data().nThunder, 4);
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(javaCalls().empty());
            // The dialog is still open after a refusal and must be closed by No, or the next case
            // would find two sets of buttons.
            tap("nonormal.png");
            EXPECT_EQ(dialog.get(), nullptr);
            EXPECT_FALSE(opener->bDialogOpen);
            continue;
        }
        EXPECT_EQ(dialog.get(), nullptr);
        // 30 gems leave 0 and 75 leave 45; 4 boosters become 24.
        EXPECT_EQ(KeyValueStore::shared().getInt("gems"), c.gems - 30);
        EXPECT_EQ(KeyValueStore::shared().getInt("thunder"), 24);
        EXPECT_EQ(calls, std::vector<std::string>{"boosters"});
        auto* bubble = opener->messageBubble.get();
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->getString(), "Booster purchased successfully");
        EXPECT_EQ(bubble->getPosition(), Vec2(640, 400)) << "at the opener's centre";
        EXPECT_EQ(javaCalls(), std::vector<std::string>{"showAds 1"});
    }
}

// --- Hidden items -------------------------------------------------------------------------------

TEST_F(ExitLayerTest, HiddenItemDialogArmsTheUnlockOnlyOnYes) {
    for (const char* answer : {"yesnormal.png", "nonormal.png"}) {
        SCOPED_TRACE(answer);
        ExitLayer::bUnlockHidden = true;  // left over from an earlier dialog
        recorder->clear();
        // The dialog opens over the collection popup's owner, beside the popup.
        auto collection = engine::create<Sheet>();
        // Two popups now stand on one opener. Closing the dialog must not clear the opener's flag
        // while the collection is open, which the checks after the answer cover.
        opener->openPopup(collection);
        Weak<ExitLayer> dialog(
            open([&](ExitLayer& d) { d.getHiddenUnlockScreenLayer(opener, 11); }).get());
        EXPECT_FALSE(ExitLayer::bUnlockHidden) << "the builder disarms";
        tap(answer);
        EXPECT_EQ(dialog.get(), nullptr);
        EXPECT_EQ(ExitLayer::bUnlockHidden, std::string(answer) == "yesnormal.png");
        // Posted for Yes and No alike, so a listener has to tell the answers apart by
        // bUnlockHidden.
        EXPECT_EQ(recorder->lines(), std::vector<std::string>{"enableShowel=1"});
        EXPECT_TRUE(opener->bDialogOpen) << "the collection popup is still open on the opener";
        tapOpenerButton();
        EXPECT_EQ(opener->taps, 0);
        collection->closePopup();
        EXPECT_FALSE(opener->bDialogOpen);
    }
}

// --- Celebration overlay ------------------------------------------------------------------------

TEST_F(ExitLayerTest, OverlayShowsItsTitleTurnsItsRaysAndIgnoresTapsForASecond) {
    // The overlay's two large pictures get real sizes, since the base's place depends on them: 442
    // + 396 / 2 = 640 and 800 - (187 + 426 / 2) = 400, the middle of the screen. The title remains
    // a 100 x 100 placeholder.
    writePngHeader(tempStore.dir() / "gfx" / "unlockrays.png", 1024, 1024);
    writePngHeader(tempStore.dir() / "gfx" / "unlockbase.png", 396, 426);
    const struct {
        int type;
        const char* title;
        float x, y, scale;
    } cases[] = {{1, "txtachievementunlock.png", 508, 362, 1.2f},
                 {2, "txtlevelup.png", 553, 382, 1.65f},
                 {3, "txtthemeunlock.png", 541, 362, 1.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto overlay = ExitLayer::create();
        overlay->UnlockedScreenLayer(opener, c.type);
        opener->openPopupZoomed(overlay);
        EXPECT_EQ(overlay->getPosition(), Vec2(0, 0));
        EXPECT_EQ(overlay->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_EQ(overlay->nDialogType, c.type);
        EXPECT_EQ(overlay->ownerLayer.get(), opener.get());
        const auto kids = overlay->sortedChildren();
        // In drawing order: rays, base, title. The first two are wrapped in a parent node, hence
        // the further step to their first child.
        ASSERT_EQ(kids.size(), 3u);
        EXPECT_EQ(kids[2]->pictureName(), c.title);
        EXPECT_FLOAT_EQ(kids[2]->getScale(), c.scale);
        EXPECT_EQ(kids[2]->getPosition(), Vec2(c.x + 50, 800 - (c.y + 50)));
        auto* base = kids[1]->getChildren().at(0).get();
        EXPECT_EQ(base->getPosition(), Vec2(442 + 198, 800 - (187 + 213)));
        EXPECT_FLOAT_EQ(base->getScale(), 1.2f);

        Weak<ExitLayer> alive(overlay.get());
        // Leaves the opener as the owner. The raw pointers in kids stay valid while the overlay is
        // attached to it.
        overlay.reset();
        run(0.5);
        tap("unlockbase.png");
        ASSERT_NE(alive.get(), nullptr) << "taps within the first second do nothing";
        EXPECT_TRUE(opener->bDialogOpen);

        // After this 1.1 seconds have passed, so taps count. A full turn takes 40 seconds, which
        // makes 360 * 1.1 / 40 = 9.9 degrees. The angle is read before the tap, as closing frees
        // the overlay and its rays.
        run(0.6);
        Node* rays = kids[0]->getChildren().at(0).get();
        EXPECT_NEAR(rays->getRotation(), 360 * 1.1 / 40, 0.5);
        // A tap on the rays away from the base closes it as well as one on the base.
        director().tap({150, 400});
        // The tapped point has x 150, while the base, 396 wide at a scale of 1.2, covers about 402
        // to 878.
        EXPECT_EQ(alive.get(), nullptr);
        EXPECT_FALSE(opener->bDialogOpen);
    }
}

TEST_F(ExitLayerTest, OverlayRaysTurnBackAfterFortySeconds) {
    auto overlay = ExitLayer::create();
    overlay->UnlockedScreenLayer(opener, 2);
    opener->openPopup(overlay);
    Node* rays = overlay->sortedChildren()[0]->getChildren().at(0).get();
    run(20);
    EXPECT_NEAR(rays->getRotation(), 180, 1);
    // 60 seconds in all: 40 for the turn to 360 degrees and 20 on the way back.
    run(40);
    EXPECT_NEAR(rays->getRotation(), 180, 1) << "half-way back";
    run(20);
    EXPECT_NEAR(rays->getRotation(), 0, 1);
}

// --- Low tickets --------------------------------------------------------------------------------

TEST_F(ExitLayerTest, LowTicketsYesOpensTheTicketExchangeOverTheOpener) {
    Weak<ExitLayer> dialog(open([&](ExitLayer& d) { d.getLowTicketsLayer(opener, 4); }).get());
    tap("yesnormal.png");
    EXPECT_EQ(effects(), std::vector<std::string>{gameSound::pref + gameSound::fileForEffect("click")});
    EXPECT_EQ(calls, std::vector<std::string>{"exchange"});
    EXPECT_EQ(dialog.get(), nullptr);
    ASSERT_NE(lastSheet, nullptr);
    EXPECT_EQ(lastSheet->getParent(), opener.get());
    EXPECT_EQ(lastSheet->ownerLayer.get(), opener.get());
    EXPECT_EQ(lastSheet->getPosition(), Vec2(340, 200)) << "centred";
    EXPECT_TRUE(opener->bDialogOpen) << "kept for the exchange popup";

    // A dialog that lost its opener does nothing on Yes.
    auto loose = ExitLayer::create();
    // The callback is called directly, because the point is how it treats a missing owner. The
    // sounds are cleared first: the click of the earlier tap would otherwise still be listed.
    loose->getLowTicketsLayer(nullptr, 4);
    scene->addChild(loose);
    AudioEngine::shared().clearCalls();
    loose->buyTicketCallback(nullptr);
    EXPECT_EQ(loose->getParent(), scene.get());
    EXPECT_TRUE(effects().empty());
}

// --- Live game ------------------------------------------------------------------------------------

TEST_F(ExitLayerTest, NewGameNoticeAsksTheLiveGameForANewTicket) {
    Weak<ExitLayer> dialog(open([&](ExitLayer& d) { d.getNewGameLayer(opener, 1); }).get());
    tap("oknormal.png");
    EXPECT_EQ(calls, std::vector<std::string>{"new game"});
    EXPECT_EQ(dialog.get(), nullptr);
    EXPECT_FALSE(opener->bDialogOpen);
}

TEST_F(ExitLayerTest, OptionsPanelShowsThePreviousGameOnlyWithAGameToRejoin) {
    for (const std::string id : {"", "G42"}) {
        SCOPED_TRACE("joingameid '" + id + "'");
        // The button for the previous game depends on strJoinGameId at the time the panel is
        // built, so the id is set first.
        data().strJoinGameId = id;
        auto panel = open([&](ExitLayer& d) { d.getSettingsScreenLayer(opener, 1); });
        EXPECT_EQ(isShown("prevgame.png"), !id.empty());
        for (const char* b : {"joingame.png", "newgame.png", "sharecode.png", "helplive.png"})
            EXPECT_TRUE(isShown(b)) << b;
        // The close button sticks out above the panel's top edge.
        Node* close = shown("closebutton.png");
        ASSERT_NE(close, nullptr);
        // 650 is the panel's top edge: it stands at y 150 and is 500 high.
        EXPECT_GT(close->getWorldBoundingBox().maxY(), 650);
        panel->removeFromParent();
    }
}

TEST_F(ExitLayerTest, OptionsPanelButtonsPostCommandsOrOpenTheSettingsScreen) {
    const struct {
        const char* name;
        std::string joinId;
        // Clears the id after the panel was built, so its button is there but the game is not. The
        // tap then has to take the way of joining by pass code.
        bool clearIdAfterBuild;
        const char* button;
        std::vector<std::string> posted;
        std::vector<std::string> linked;
    } cases[] = {
        {"join by pass code", "", false, "joingame.png", {}, {"settings 3"}},
        {"rejoin", "G42", false, "prevgame.png", {"gamecommand=join"}, {}},
        {"rejoin a game gone meanwhile", "G42", true, "prevgame.png", {}, {"settings 3"}},
        {"host", "", false, "newgame.png", {"gamecommand=restart"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data().strJoinGameId = c.joinId;
        recorder->clear();
        calls.clear();
        Weak<ExitLayer> panel(open([&](ExitLayer& d) { d.getSettingsScreenLayer(opener, 1); }).get());
        if (c.clearIdAfterBuild) data().strJoinGameId.clear();
        tap(c.button);
        EXPECT_EQ(recorder->lines(), c.posted);
        EXPECT_EQ(calls, c.linked);
        EXPECT_EQ(panel.get(), nullptr) << "closed";
        EXPECT_FALSE(opener->bDialogOpen);
    }
    frames(1);
    // Pushed, not replaced: the starting scene lies under the two, which come from the first and
    // the third case.
    EXPECT_EQ(director().sceneStackDepth(), 3u) << "two settings screens pushed";
}

TEST_F(ExitLayerTest, SharingNeedsAPassCodeAndKeepsThePanelOpen) {
    data().strCode = "7391";
    Weak<ExitLayer> panel(open([&](ExitLayer& d) { d.getSettingsScreenLayer(opener, 1); }).get());
    tap("sharecode.png");
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"shareGameID 7391 1"});
    EXPECT_TRUE(calls.empty());
    ASSERT_NE(panel.get(), nullptr);

    data().strCode.clear();
    EventLog::shared().clear();
    tap("sharecode.png");
    EXPECT_TRUE(javaCalls().empty());
    auto* bubble = panel.get()->messageBubble.get();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getString(), "Invalid pass code, Tap settings button to generate new pass code!");
    EXPECT_EQ(bubble->getColor(), Color3B::red());
    EXPECT_EQ(bubble->getPosition(), Vec2(393, 250));
    EXPECT_EQ(calls, std::vector<std::string>{"settings 1"});
    EXPECT_NE(panel.get(), nullptr) << "still open";
    EXPECT_TRUE(opener->bDialogOpen);
}

TEST_F(ExitLayerTest, HelpOpensOverThePanelWhichWaitsForIt) {
    Weak<ExitLayer> panel(open([&](ExitLayer& d) { d.getSettingsScreenLayer(opener, 1); }).get());
    tap("helplive.png");
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"showAds 0"});
    ASSERT_NE(lastSheet, nullptr);
    // Help belongs to the panel, not to the opener, so it blocks the panel, while the open panel
    // in turn keeps the opener blocked.
    EXPECT_EQ(lastSheet->getParent(), panel.get());
    EXPECT_EQ(lastSheet->ownerLayer.get(), panel.get());
    // 393 - 300 = 93 across and 250 - 200 = 50 up, less 50.
    EXPECT_EQ(lastSheet->getPosition(), Vec2(93, 50 - 50)) << "centred on the panel, 50 down";
    EXPECT_TRUE(panel.get()->bDialogOpen);

    // While help is open the panel's own buttons wait.
    for (const char* b : {"helplive.png", "newgame.png", "closebutton.png"}) tap(b);
    EXPECT_EQ(calls, std::vector<std::string>{"help"});
    EXPECT_TRUE(recorder->lines().empty());
    ASSERT_NE(panel.get(), nullptr);

    // Popups are released from the top down: the panel first, and the opener only once the panel
    // itself has closed.
    lastSheet->closePopup();  // help closed
    EXPECT_FALSE(panel.get()->bDialogOpen);
    EXPECT_TRUE(opener->bDialogOpen) << "the panel is still open";
    tap("closebutton.png");
    EXPECT_EQ(panel.get(), nullptr);
    EXPECT_FALSE(opener->bDialogOpen);
}

// --- Referral -------------------------------------------------------------------------------------

TEST_F(ExitLayerTest, ReferralCreditAddsTheBonusToItsBalance) {
    const struct {
        int type;
        const char* word;
        int gameData::*balance;
        const char* key;
    } cases[] = {{2, "Tickets", &gameData::nTicket, "ticket"}, {3, "Gems", &gameData::nGems, "gems"},
                 {4, "Keys", &gameData::nKey, "key"},          {5, "Power ups", &gameData::nThunder, "thunder"},
                 {1, "Coins", &gameData::nCoin, "coin"},       {0, "Coins", &gameData::nCoin, "coin"},
                 {9, "Coins", &gameData::nCoin, "coin"}};
    // Types 2 to 5 have a balance of their own; 0, 1 and 9 credit coins, so a bonus of an unknown
    // type is not lost.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word + std::string(" ") + std::to_string(c.type));
        data().nBonusType = c.type;
        data().nReferralBonus = 3;
        // Taken anew in each round: three cases credit coins, so a fixed total would fit the first
        // of them alone.
        const int before = data().*c.balance;
        recorder->clear();
        calls.clear();
        Weak<ExitLayer> dialog(open([&](ExitLayer& d) { d.getReferralScreenLayer(opener, 2); }).get());
        EXPECT_EQ(texts(dialog.get()), std::vector<std::string>{"You have got Referral Bonus 3 " +
                                                                 std::string(c.word) + " !"});
        tap("oknormal.png");
        EXPECT_EQ(data().*c.balance, before + 3);
        EXPECT_EQ(KeyValueStore::shared().getInt(c.key), before + 3);
        EXPECT_EQ(KeyValueStore::shared().getInt("referralbonus", -1), 0);
        EXPECT_EQ(recorder->lines(), std::vector<std::string>{"updateinventory="});
        EXPECT_EQ(calls, std::vector<std::string>{"hide badge"});
        EXPECT_EQ(dialog.get(), nullptr);
        EXPECT_FALSE(opener->bDialogOpen);
    }
}

TEST_F(ExitLayerTest, ReferralOfferSharesTheLinkOfTheKey) {
    data().nBonusType = 3;
    data().nPerReferralBonus = 5;
    const struct {
        const char* key;
        const char* link;
    } cases[] = {{"Ab12-x_y.z~", "http://localhost/nuvora.aspx?key=Ab12-x_y.z~"},
                 {"a b&c=d/#", "http://localhost/nuvora.aspx?key=a%20b%26c%3Dd%2F%23"},
                 {"", "http://localhost/nuvora.aspx?key="}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        data().strReferralKey = c.key;
        EventLog::shared().clear();
        Weak<ExitLayer> dialog(open([&](ExitLayer& d) { d.getReferralScreenLayer(opener, 1); }).get());
        std::vector<std::string> boxes;
        std::vector<Label*> labels;
        for (Node* n : dialog.get()->sortedChildren())
            if (auto* l = dynamic_cast<Label*>(n)) {
                boxes.push_back(l->getString());
                labels.push_back(l);
                EXPECT_FLOAT_EQ(l->getFontSize(), 32);
            }
        ASSERT_EQ(boxes.size(), 2u);
        // The note has its 650 x 400 box; the offer's box keeps its top, 200 above the middle,
        // and ends above the note's text, which the two boxes of 400 would reach.
        EXPECT_EQ(labels[1]->getDimensions(), Size(650, 400));
        EXPECT_FLOAT_EQ(labels[0]->getDimensions().width, 650);
        const float offerTop = labels[0]->getPositionY() + labels[0]->getContentSize().height / 2;
        EXPECT_FLOAT_EQ(offerTop, 500 - (250 - 200));
        const float noteTextTop = labels[1]->getPositionY() + labels[1]->textSize().height / 2;
        EXPECT_GE(labels[0]->getPositionY() - labels[0]->getContentSize().height / 2, noteTextTop);
        EXPECT_EQ(boxes[0],
                  "Recommend 'Nuvora Rivez' to your friends; share on facebook, twitter, g+ etc "
                  "and get free bonus 5 Gems per referral. Do you want to share ?");
        EXPECT_EQ(boxes[1].rfind("NOTE: Bonus will be given only if", 0), 0u);
        tap("yesnormal.png");
        EXPECT_EQ(javaCalls(), std::vector<std::string>{std::string("showAppSharing Nuvora Rivez ") +
                                                        c.link + " 10"});
        EXPECT_EQ(dialog.get(), nullptr);
        EXPECT_FALSE(opener->bDialogOpen);
    }
}

// --- Roulette ---------------------------------------------------------------------------------------

TEST_F(ExitLayerTest, ResetBetsAsksTheRouletteToClearItsTable) {
    auto dialog = ExitLayer::create();
    dialog->getExitScreenLayer1(2);
    EXPECT_EQ(dialog->ownerLayer.get(), nullptr) << "the caller sets the owner";
    EXPECT_EQ(dialog->nWidth, 1028);
    EXPECT_EQ(dialog->nHeight, 612);
    EXPECT_EQ(texts(dialog), std::vector<std::string>{"Do you Want to Reset Bets ?"});
    opener->openPopup(dialog);
    // (1280 - 1028) / 2 = 126 and (800 - 612) / 2 = 94.
    EXPECT_EQ(dialog->getPosition(), Vec2(126, 94));
    EXPECT_EQ(dialog->sortedChildren()[0]->pictureName(), "roulette/popupbg.png");
    Node* yes = shown("roulette/yesnormal.png");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->getPosition(), Vec2(257 - 121 + 50, 612 - (492 + 50)));
    Weak<ExitLayer> alive(dialog.get());
    dialog.reset();
    tap("roulette/yesnormal.png");
    // The plain entry means that the link was given the opener, although the builder had left the
    // owner empty.
    EXPECT_EQ(calls, std::vector<std::string>{"reset bets"});
    EXPECT_EQ(alive.get(), nullptr);
    EXPECT_FALSE(opener->bDialogOpen);
}

}  // namespace
