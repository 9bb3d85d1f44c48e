// The chat popup as a player meets it: over a plain screen, then opened by the chat buttons of
// the real menu and offline game through the links of the launch.

#include "live/chat_popup.h"

#include <algorithm>
#include <string>

#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/notification.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "game/offline_game_fixture.h"
#include "live/bingo_main1.h"
#include "meta/bingo_menu.h"
#include "support/notification_recorder.h"
#include "support/screen_fixture.h"
#include "chat/chat_fixture.h"

namespace {

using chat_testing::Lines;
using engine::Ref;
using engine::Size;
using engine::Vec2;

// A null node fails the test but ends only this helper, since a fatal assertion returns just from
// the function it stands in; the caller carries on with its next line. The tap is handed to the
// director as a point on the node, so the node is reached as by a finger, not by calling its
// handler.
void tapNode(const engine::Node* node) {
    ASSERT_NE(node, nullptr);
    engine::Director::shared().tap(engine::testing::hitPoint(node));
}

// Types into a box as the keyboard does: a tap starts editing, the text replaces what the box
// showed, return confirms.
void typeInto(engine::EditBox* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    tapNode(box);
    // Stops here when the tap did not start editing: the loop below has no bound of its own and
    // ends only once the box is empty.
    ASSERT_TRUE(box->isEditing());
    while (!box->getText().empty()) box->deleteBackward();
    // With an empty text nothing is put back, so return confirms an empty box; the name test and
    // the "empty" case use this.
    box->insertText(text);
    box->pressReturn();
}

// Keeps the files of the played sounds in the order of the calls and drops the rest of the audio
// log. Tests compare the whole list, so a sound too many fails as well as a missing one.
Lines sounds() {
    Lines out;
    for (const auto& c : engine::AudioEngine::shared().calls())
        if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
    return out;
}

// Asked apart from bOpen and MorvaChat::self because the three can differ: after removeObserver()
// a popup is still self but no longer hears new lines.
bool observingLines(engine::Object* o) {
    return engine::NotificationCenter::shared().isObserving(o, "updatemessage");
}

// --- Over a plain screen -------------------------------------------------------------------------

class ChatPopup : public chat_testing::ChatTest {
protected:
    // Puts up the screen but no popup, so that a test can let lines come in before it calls
    // open().
    void SetUp() override {
        ChatTest::SetUp();
        scene = startScene();
        screen = engine::create<testing_support::PlainScreen>();
        scene->addChild(screen);
    }
    // Lets go of the popup, then its screen, then the scene, and only then runs the base teardown,
    // so this fixture holds no nodes by that time.
    void TearDown() override {
        popup.reset();
        screen.reset();
        scene.reset();
        ChatTest::TearDown();
    }
    // What the menu's chat button does once the connection is asked for.
    void open() {
        // The assignment drops the reference to a popup from an earlier open(), which matters
        // where one test opens a popup for each case.
        popup = MorvaChat::create();
        ASSERT_TRUE(popup);
        popup->getBackGroundLayer();
        screen->openPopup(popup);
        frames(1);
    }
    // Hands the line to gameData rather than to the popup, so it works the same before opening,
    // while open and after closing.
    static void receive(const std::string& line) { gameData::getData()->messageRecieved(line); }
    // The rows the table shows, by index.
    std::vector<engine::Label*> shownRows() const {
        // Covers only the cells the table has on view, so the result can be shorter than
        // arrayText. The pointers are borrowed from the cells; use them before the table changes.
        std::vector<engine::Label*> out;
        for (engine::TableViewCell* cell : popup->chatTable->visibleCells())
            for (const auto& child : cell->getChildren())
                if (auto* l = dynamic_cast<engine::Label*>(child.get())) out.push_back(l);
        return out;
    }

    // These are strong references: each keeps its node alive even after the node has left its
    // parent. A test about destruction must reset all three itself.
    Ref<engine::Scene> scene;
    Ref<testing_support::PlainScreen> screen;
    Ref<MorvaChat> popup;
};

TEST_F(ChatPopup, TheBoxesAndTheListAreWhereTheyBelong) {
    open();
    EXPECT_EQ(popup->getName(), "MorvaChat");
    EXPECT_EQ(popup->getContentSize(), Size(1133, 720));
    EXPECT_EQ(MorvaChat::self.get(), popup.get());
    // The counter holds -1 for as long as the popup is open. Closing sets it to 0, and counting
    // starts from there.
    EXPECT_EQ(MorvaChat::nMessages, -1);
    EXPECT_TRUE(popup->bOpen);
    EXPECT_TRUE(observingLines(popup.get()));
    EXPECT_TRUE(screen->bDialogOpen);

    // Only what differs between the two boxes is listed; the loop checks what they share. The
    // message box's centre is x = 1133 / 2.0f + 260 = 826.5, where an integer division would give
    // 826.
    const struct {
        engine::EditBox* box;
        Vec2 centre;
        // The limit is on typing, not on what the popup itself shows: the name box allows 10
        // characters yet starts with a text of 26.
        int maxChars;
        std::string text, placeholder;
    } boxes[] = {
        {popup->nameBox.get(), {320, 620}, 10, "Name: User (Tap to change)",
         "Name: User (Tap to change)"},
        {popup->messageBox.get(), {1133 / 2.0f + 260, 620}, 64, "", "Tap to enter message"},
    };
    for (const auto& b : boxes) {
        ASSERT_NE(b.box, nullptr);
        SCOPED_TRACE(b.placeholder);
        EXPECT_EQ(b.box->getParent(), popup.get());
        EXPECT_EQ(b.box->getPosition(), b.centre);
        EXPECT_EQ(b.box->getContentSize(), Size(493, 55));
        EXPECT_EQ(b.box->getScaleX(), 0.95f);
        EXPECT_EQ(b.box->getMaxLength(), b.maxChars);
        EXPECT_EQ(b.box->getText(), b.text);
        EXPECT_EQ(b.box->getPlaceholder(), b.placeholder);
        EXPECT_EQ(b.box->getFontName(), "Arial Bold");
        EXPECT_EQ(b.box->getFontSize(), 32);
        EXPECT_EQ(b.box->getPlaceholderFontSize(), 24);
        EXPECT_EQ(b.box->getFontColor(), engine::Color3B::black());
        EXPECT_EQ(b.box->getPlaceholderFontColor(), engine::Color3B::black());
        EXPECT_EQ(b.box->getInputMode(), engine::EditBox::InputMode::SingleLine);
        EXPECT_EQ(b.box->getInputFlag(), engine::EditBox::InputFlag::SentenceCaps);
        EXPECT_EQ(b.box->getReturnType(), engine::EditBox::ReturnKey::Done);
        ASSERT_NE(b.box->background(), nullptr);
        EXPECT_EQ(b.box->background()->pictureName(), "leaderboard/chateditbase.png");
    }
    EXPECT_EQ(popup->chatTable->getViewSize(), Size(1050, 492));
    EXPECT_EQ(popup->chatTable->getPosition(), Vec2(85, 60));
}

TEST_F(ChatPopup, RowsShowTheLinesInTheirColourNewestInView) {
    // Set before the lines come in, since a line equal to strMessage is shown white and other
    // lines green.
    MorvaChat::strMessage = "mine";
    for (int i = 0; i < 20; ++i) receive("Ann: line " + std::to_string(i));
    receive("mine");
    receive(std::string(45, 'w'));
    open();
    const auto rows = shownRows();
    ASSERT_FALSE(rows.empty());
    // The rows cannot all fit: with the short ones at 80, 21 * 80 + 170 = 1850 against a view 492
    // high. A list standing at its end therefore has no cell for row 0.
    EXPECT_EQ(popup->chatTable->cellAtIndex(0), nullptr) << "scrolled to the end";
    // The 22 lines received make this 21, so "mine" is row 20 and the long line row 21.
    const size_t last = MorvaChat::arrayText.size() - 1;
    ASSERT_NE(popup->chatTable->cellAtIndex(last), nullptr);
    ASSERT_NE(popup->chatTable->cellAtIndex(last - 1), nullptr);

    // Expects the label to be the cell's first child. Any other kind of node gives null, which the
    // assertion after the two calls catches.
    auto rowOf = [](engine::TableViewCell* cell) {
        return dynamic_cast<engine::Label*>(cell->getChildren().at(0).get());
    };
    engine::Label* mine = rowOf(popup->chatTable->cellAtIndex(last - 1));
    engine::Label* tall = rowOf(popup->chatTable->cellAtIndex(last));
    ASSERT_TRUE(mine && tall);
    EXPECT_EQ(mine->getString(), "mine");
    EXPECT_EQ(mine->getColor(), engine::Color3B::white());
    EXPECT_EQ(mine->getDimensions(), Size(1050, 80));
    EXPECT_EQ(mine->getHorizontalAlignment(), engine::TextHAlign::Left);
    EXPECT_EQ(mine->getVerticalAlignment(), engine::TextVAlign::Bottom);
    EXPECT_EQ(mine->getFontSize(), 38);
    // The middle of the 1050 by 80 row: 1050 / 2 = 525 and 80 / 2 = 40.
    EXPECT_EQ(mine->getPosition(), Vec2(525, 40));
    EXPECT_EQ(tall->getColor(), engine::Color3B::green());
    // The 45 characters need the taller row, 170 where "mine" has 80.
    EXPECT_EQ(tall->getDimensions(), Size(1050, 170));
    // The table must reserve the same height as the label takes; with 80 here the long text would
    // run over its neighbour.
    EXPECT_EQ(popup->chatTable->cellRect(last).size, Size(1050, 170));
}

TEST_F(ChatPopup, ALineArrivingWhileOpenShowsAtTheEndUncounted) {
    for (int i = 0; i < 10; ++i) receive("line " + std::to_string(i));
    open();
    receive("Bob: new");
    EXPECT_EQ(MorvaChat::nMessages, -1);
    // The ten earlier lines are rows 0 to 9, so the new one is row 10. It has a cell only if the
    // list scrolled on to it.
    engine::TableViewCell* newest = popup->chatTable->cellAtIndex(10);
    ASSERT_NE(newest, nullptr) << "the list follows the newest line";
    EXPECT_EQ(newest->getChildren().at(0)->displayText(), "Bob: new");
}

TEST_F(ChatPopup, ClosingReleasesTheScreenAndZeroesTheCount) {
    open();
    receive("while open");
    // Keeps the closed popup alive, so its flags and parent can still be read after it has left
    // the screen.
    Ref<MorvaChat> kept = popup;
    tapNode(engine::testing::findShown(engine::testing::Match::Picture, "closebutton.png", true)
                .at(0));
    EXPECT_FALSE(kept->bOpen);
    EXPECT_FALSE(observingLines(kept.get()));
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_EQ(MorvaChat::self.get(), nullptr);
    EXPECT_EQ(MorvaChat::nMessages, 0) << "whatever came while it was open";
    EXPECT_EQ(sounds(), Lines{gameSound::pref + gameSound::fileForEffect("click1")});
    // Counting resumes from the 0 that closing left: the line received while open is not added, so
    // this one makes 1 and not 2.
    receive("after");
    EXPECT_EQ(MorvaChat::nMessages, 1);
}

TEST_F(ChatPopup, ItsScreenGoingTakesItAlong) {
    open();
    // The weak reference watches the popup without keeping it alive. Once the fixture's own
    // reference is dropped, the popup lives only through its screen.
    engine::Weak<MorvaChat> weak(popup.get());
    popup.reset();
    MorvaChat::removeObserver();
    EXPECT_FALSE(weak.get()->bOpen);
    EXPECT_FALSE(observingLines(weak.get()));
    EXPECT_EQ(MorvaChat::self.get(), weak.get()) << "still open, only deaf";
    // Taken after removeObserver(), so that the line received next can be shown to add no row.
    const size_t rows = weak.get()->chatTable->numberOfCells();
    receive("not shown");
    EXPECT_EQ(weak.get()->chatTable->numberOfCells(), rows);

    // Everything that still holds the popup's screen has to go before the check: the director's
    // running scene first, then the fixture's two references. One left over would keep the popup
    // alive and the weak reference set.
    engine::Director::shared().replaceScene(startScene());
    screen.reset();
    scene.reset();
    frames(2);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(MorvaChat::self.get(), nullptr);
    EXPECT_EQ(engine::NotificationCenter::shared().observerCount("updatemessage"), 0u);
    MorvaChat::removeObserver();  // nothing open: nothing to do
}

TEST_F(ChatPopup, TheNameIsEditedBareAndStored) {
    open();
    // Gives the tap something to clear; otherwise the empty strMessage below would prove nothing.
    MorvaChat::strMessage = "earlier";
    tapNode(popup->nameBox.get());
    EXPECT_EQ(MorvaChat::strMessage, "") << "editing forgets the last text";
    EXPECT_EQ(popup->nameBox->getText(), "User");
    // "User" becomes "Use", which leaves 7 of the 10 characters free, so only "_and mo" of the
    // inserted text fits.
    popup->nameBox->deleteBackward();
    popup->nameBox->insertText("_and more than ten");
    EXPECT_EQ(popup->nameBox->getText(), "Use_and mo");
    popup->nameBox->pressReturn();
    EXPECT_EQ(player().strName, "Use_and mo");
    EXPECT_EQ(engine::KeyValueStore::shared().getString("name"), "Use_and mo");
    EXPECT_EQ(popup->nameBox->getText(), "Name: Use_and mo (Tap to change)");
    // A confirmed name lands in strMessage just as a chat line does.
    EXPECT_EQ(MorvaChat::strMessage, "Use_and mo");

    typeInto(popup->nameBox.get(), "");
    EXPECT_EQ(player().strName, "");
    EXPECT_TRUE(engine::KeyValueStore::shared().has("name"));
    // An empty name is stored as a value, not removed: a missing key would give back the fallback
    // "x".
    EXPECT_EQ(engine::KeyValueStore::shared().getString("name", "x"), "");
    EXPECT_EQ(javaCalls(), Lines{}) << "a name goes nowhere";
}

// Where a confirmed line goes: to the Java side outside a live game, to the live game's table
// channel inside one, and never straight into the list.
TEST_F(ChatPopup, AConfirmedLineGoesToItsChannelOnly) {
    struct Case {
        const char* what;
        int privateMsg;
        bool chatOn;
        std::string typed;
        Lines java;
        Lines table;
    };
    const Case cases[] = {
        {"public", 0, true, "hi there", {"sendChatMsg Bob hi there"}, {}},
        {"empty", 0, true, "", {}, {}},
        {"the table", 1, true, "hi table", {}, {"hi table"}},
        {"the table, chat off", 1, false, "hi", {}, {"hi"}},
        {"public, chat off", 0, false, "hi", {}, {}},
    };
    player().strName = "Bob";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MorvaChat::bPrivateMsg = c.privateMsg;
        player().bShowChat = c.chatOn;
        Lines table;
        MorvaChat::tableChannel = [&](const std::string& text) { table.push_back(text); };
        open();
        auto heard = engine::create<testing_support::NotificationRecorder>(Lines{"gamecommand"});
        forgetJavaCalls();
        typeInto(popup->messageBox.get(), c.typed);
        EXPECT_EQ(javaCalls(), c.java);
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(heard->lines(), Lines{}) << "no string command";
        EXPECT_EQ(popup->messageBox->getText(), "");
        EXPECT_EQ(MorvaChat::strMessage, c.typed);
        EXPECT_TRUE(MorvaChat::arrayText.empty()) << "a sent line waits for its echo";
        popup->menuCloseCallback(nullptr);
    }
}

TEST_F(ChatPopup, TheEchoOfASentLineIsWhite) {
    open();
    // Six characters more than the box takes, so the line sent, and the echo to compare with it,
    // is the cut one of 64.
    typeInto(popup->messageBox.get(), std::string(70, 'z'));
    const std::string sent(64, 'z');
    EXPECT_EQ(MorvaChat::strMessage, sent) << "at most 64 characters";
    receive(sent);
    // The whole line is compared, so the same text with a name in front counts as somebody else's
    // and is green.
    receive("Ann: " + sent);
    ASSERT_EQ(MorvaChat::arrayText.size(), 2u);
    EXPECT_EQ(MorvaChat::arrayText[0]->colour, engine::Color3B::white());
    EXPECT_EQ(MorvaChat::arrayText[1]->colour, engine::Color3B::green());
}

// --- Over the menu, through the launch's links ---------------------------------------------------

class MenuChat : public chat_testing::ChatTest {
protected:
    // Sets the player and the menu's flag before the scene is built. The result belongs to the
    // running scene and can be null, so callers assert on it.
    BingoMenu* openMenu() {
        player().nTicket = 10;  // no low-tickets dialog in the way
        BingoMenu::isFirst = true;
        director().runWithScene(BingoMenu::scene());
        frames(1);
        return runningScreen<BingoMenu>();
    }
    // Looks at the screen's direct children only and returns null when no chat is open over it.
    static MorvaChat* chatOver(engine::Node* screen) {
        for (const auto& child : screen->getChildren())
            if (auto* c = dynamic_cast<MorvaChat*>(child.get())) return c;
        return nullptr;
    }
    static void tapPicture(const std::string& picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        // Exactly one match is required, so a second node with the same picture fails the test
        // instead of leaving it open which one was tapped.
        ASSERT_EQ(found.size(), 1u) << picture;
        tapNode(found[0]);
    }
    Lines connects() const {
        Lines out;
        // rfind with position 0 can match only at the start, so this keeps the calls that begin
        // with connectServer, arguments included.
        for (const auto& c : javaCalls())
            if (c.rfind("connectServer", 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(MenuChat, TheMenuStartsThePublicChatAndConnects) {
    MorvaChat::bPrivateMsg = 1;
    // Fills the list and raises the counter, so the empty list and the 0 below can come only from
    // the menu's start.
    gameData::getData()->messageRecieved("left from the live game");
    BingoMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MorvaChat::bPrivateMsg, 0);
    EXPECT_TRUE(MorvaChat::arrayText.empty());
    EXPECT_EQ(MorvaChat::nMessages, 0);
    EXPECT_EQ(connects(), Lines{"connectServer 127.0.0.1 8890"});
}

TEST_F(MenuChat, TheChatButtonOpensTheChatCentredAndTheBadgeCountsWhileItIsClosed) {
    BingoMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    gameData::getData()->messageRecieved("Ann: hi");
    gameData::getData()->messageRecieved("Ann: anyone?");
    EXPECT_TRUE(menu->chatBadge->isVisible());
    EXPECT_EQ(menu->chatCountLabel->getString(), "2");

    // Drops the connect call the menu made on its way in; what connects() finds next is the
    // button's doing.
    forgetJavaCalls();
    tapPicture("support.png");
    EXPECT_EQ(connects(), Lines{"connectServer 127.0.0.1 8890"}) << "not connected yet";
    MorvaChat* chat = chatOver(menu);
    ASSERT_NE(chat, nullptr);
    // Half of 1133 by 720, with the fraction dropped, is taken from the centre (640, 400), which
    // gives (74, 40).
    EXPECT_EQ(chat->getPosition(), Vec2(640 - 566, 400 - 360));
    EXPECT_EQ(chat->getScaleX(), 1.0f);
    EXPECT_TRUE(menu->bDialogOpen);
    EXPECT_FALSE(menu->chatBadge->isVisible());

    gameData::getData()->messageRecieved("Ann: while open");
    EXPECT_FALSE(menu->chatBadge->isVisible());
    chat->menuCloseCallback(nullptr);
    EXPECT_FALSE(menu->bDialogOpen);
    EXPECT_FALSE(menu->chatBadge->isVisible());
    gameData::getData()->messageRecieved("Ann: after");
    EXPECT_TRUE(menu->chatBadge->isVisible());
    // The count begins again after closing: "1", although four lines have come in since the menu
    // opened.
    EXPECT_EQ(menu->chatCountLabel->getString(), "1");

    // Connected: the button only opens the chat.
    gameData::getData()->nChatConnected = 1;
    // Forgets the connect call of the first tap, so an empty list shows that this tap made none.
    forgetJavaCalls();
    tapPicture("support.png");
    EXPECT_EQ(connects(), Lines{});
    EXPECT_NE(chatOver(menu), nullptr);
}

TEST_F(MenuChat, TheLiveGameTakesTheChatToItsTableAndTheMenuBringsItBack) {
    // A public line from before the live game, there to show that entering the game empties the
    // list.
    player().messageRecieved("public");
    director().runWithScene(BingoMain1::scene());
    frames(1);
    ASSERT_NE(runningScreen<BingoMain1>(), nullptr);
    EXPECT_EQ(MorvaChat::bPrivateMsg, 1);
    EXPECT_TRUE(MorvaChat::arrayText.empty());
    EXPECT_EQ(MorvaChat::nMessages, 0);
    // The same check the other way round: a line of the table that the menu must not keep.
    player().messageRecieved("Ann: at the table");

    openMenu();
    EXPECT_EQ(MorvaChat::bPrivateMsg, 0);
    EXPECT_TRUE(MorvaChat::arrayText.empty());
}

// --- Over the offline game ----------------------------------------------------------------------

class OfflineChat : public offline_testing::OfflineGameTest {};

TEST_F(OfflineChat, TheGamesChatIsSqueezedAndRaisedAndShowsTheSameCount) {
    // The lines come in before the game exists, so its badge can show 3 only by reading the shared
    // counter when it starts.
    for (const char* line : {"a", "b", "c"}) player().messageRecieved(line);
    start(1);
    EXPECT_TRUE(game->chatBadge->isVisible());
    EXPECT_EQ(text(game->chatCountLabel), "3") << "the count the menu showed";
    tap(game->chatButton);
    MorvaChat* chat = MorvaChat::self.get();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->getParent(), game.get());
    EXPECT_EQ(chat->getScaleX(), 0.85f);
    // Raised from the centre only as far as keeps the close button on the screen: 120 would
    // put it above the top edge, and the game would stay behind a chat nobody can close.
    EXPECT_EQ(chat->getPosition(), Vec2(640 - 566, 400 - 360 + 17));
    EXPECT_EQ(MorvaChat::showAds, 0);
    EXPECT_FALSE(game->chatBadge->isVisible());
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_EQ(MorvaChat::nMessages, -1);

    auto close = engine::testing::findShown(engine::testing::Match::Picture, "closebutton.png", true);
    ASSERT_EQ(close.size(), 1u);
    // Measured in world coordinates, so the popup's scale and raised position both count against
    // the top edge at 800.
    EXPECT_LE(close[0]->getWorldBoundingBox().maxY(), 800);
    // Closes through the button itself, which shows that it can be reached where it stands and
    // that the game is released.
    tap(close[0]);
    EXPECT_EQ(MorvaChat::self.get(), nullptr);
    EXPECT_FALSE(game->bDialogOpen);
}

}  // namespace
