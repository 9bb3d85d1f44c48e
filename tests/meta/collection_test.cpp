/*
 * Exercises the collection of hidden items against a real key-value store: nine-column, three-row
 * records per theme are loaded, edited, damaged and reset, and the results are read back from the
 * store, the achievements and the layer. A load fills the static cell table that collecting then
 * works on, so a test has to populate a layer before it collects. The later fixture opens the same
 * layer as a popup on a screen and drives it with taps at computed points. There the shovel's path
 * runs from the gem check through a confirm dialog to an armed flag, which the next tap on a
 * hidden item spends.
 */
#include <gtest/gtest.h>


#include "app/game_data.h"
#include "engine/log.h"
#include "engine/store.h"
#include "meta/achievement_layer.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "support/screen_fixture.h"
#include "support/notification_recorder.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using States = CollectionLayer::States;

// The record a theme starts with: 0 is a hidden item, 1 a collected one, 2 a blank cell. The five
// blanks sit at column 4 of rows 0 and 2 and at columns 3 to 5 of row 1, which leaves 27 - 5 = 22
// items.
constexpr const char* kInitial =
    R"({"0":[0,0,0,0,2,0,0,0,0],"1":[0,0,0,2,2,2,0,0,0],"2":[0,0,0,0,2,0,0,0,0]})";

// The player state on a store in a fresh file, and a plain screen in a running scene.
class CollectionTest : public testing_support::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A fatal failure during set-up makes the framework skip the test body, so no test runs on
        // a store that did not open.
        ASSERT_TRUE(tempStore.open("nuvora_coll_"));
    }
    static KeyValueStore& store() { return KeyValueStore::shared(); }
    static gameData& data() { return *gameData::getData(); }
    static std::string record(int theme) {
        return store().getString("levelachv" + std::to_string(theme));
    }

    // A record of a theme whose first `items` item cells, in reading order, are collected.
    static States collected(int items) {
        // Starts from the initial states so that the blanks keep their 2 and use up none of the
        // count. collected(10) fills the eight items of row 0 and the first two of row 1; a count
        // above 22 just fills every item.
        States s = CollectionLayer::initialStates();
        for (auto& row : s)
            for (int& v : row)
                if (v == 0 && items > 0) {
                    v = 1;
                    --items;
                }
        return s;
    }
    static void storeStates(int theme, const States& s) {
        CollectionLayer::setLevelAchievement(CollectionLayer::encodeRecord(s), theme);
    }
    // Reads an achievement's score straight from the store. The default text gives the decoder a
    // score of 0 to read for an achievement that was never raised.
    static int progress(int id) {
        return AchievementLayer::decodeTarget(
                   store().getString("target" + std::to_string(id), "{\"scr\":0}"))
            ->nScore;
    }
    // Looks at direct children only, so an overlay on the popup is not counted for the screen, and
    // the other way round.
    static int overlaysOn(Node* layer) {
        int n = 0;
        for (const auto& child : layer->getChildren())
            n += dynamic_cast<ExitLayer*>(child.get()) != nullptr;
        return n;
    }

    testing_support::TempStore tempStore;
};

// Counting a theme must not create its record; only populateItems writes one. The key is therefore
// checked between the counts and the load.
TEST_F(CollectionTest, ThemeNeverOpenedHasNoRecordUntilItsFirstLoad) {
    EXPECT_EQ(CollectionLayer::getCollectionCount(3), 0);
    EXPECT_EQ(CollectionLayer::getCollectedItemCount(3), 0);
    EXPECT_FALSE(store().has("levelachv3"));

    auto layer = CollectionLayer::create();
    layer->populateItems(3);
    EXPECT_EQ(record(3), kInitial);
    EXPECT_EQ(CollectionLayer::nLevel, 3);
    EXPECT_EQ(layer->nCollected, 0);
    // The cell table is static and indexed directly below, so its sizes are asserted first; a
    // wrong size ends the test instead of reading out of range.
    ASSERT_EQ(CollectionLayer::listItems.size(), 3u);
    int items = 0;
    for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(CollectionLayer::listItems[r].size(), 9u);
        for (int c = 0; c < 9; ++c) {
            const int state = CollectionLayer::listItems[r][c]->nState;
            EXPECT_EQ(state, CollectionLayer::isItemCell(r, c) ? 0 : 2) << r << "," << c;
            items += CollectionLayer::isItemCell(r, c);
        }
    }
    // Guards the grid's shape itself: the loop above would also pass if isItemCell and the states
    // agreed on a wrong set of blanks.
    EXPECT_EQ(items, 22);
    // Items are numbered in reading order over the item cells.
    struct Case {
        int row, column;
        const char* image;
    };
    // The file name is the theme followed by the item's number. Row 0 holds items 1 to 8, so (1,
    // 2) is 11 and, past three blanks, (1, 6) is 12: "l3" and "12" give l312.
    for (const Case& c : {Case{0, 0, "theme3/l31.png"}, Case{0, 5, "theme3/l35.png"},
                          Case{1, 2, "theme3/l311.png"}, Case{1, 6, "theme3/l312.png"},
                          Case{2, 0, "theme3/l315.png"}, Case{2, 8, "theme3/l322.png"}})
        EXPECT_EQ(CollectionLayer::listItems[c.row][c.column]->strImage, c.image);

    // A later load reads the record and leaves it as it is.
    const std::string spaced =
        R"({ "0": [1,1,1,1,2,0,0,0,0], "1": [0,0,0,2,2,2,0,0,0], "2": [0,0,0,0,2,0,0,0,0] })";
    // The extra spaces are not part of the written form seen in kInitial, so finding them after
    // the load proves that the record was read and not encoded again.
    store().setString("levelachv3", spaced);
    layer->populateItems(3);
    EXPECT_EQ(layer->nCollected, 4);
    EXPECT_EQ(CollectionLayer::getCollectionCount(3), 4);
    EXPECT_EQ(record(3), spaced);
    EXPECT_EQ(CollectionLayer::listItems[0][3]->nState, 1);
    EXPECT_EQ(CollectionLayer::listItems[0][5]->nState, 0);
}

// Follows one layer through repeated, invalid and unloaded calls. Scores add up over the whole
// test, which is why the general item count stands at 2 once a second theme has given an item.
TEST_F(CollectionTest, CollectingAHiddenItemRaisesBothAchievementsOnce) {
    auto layer = CollectionLayer::create();
    layer->populateItems(2);
    layer->updateCollectedItem(0, 0);
    EXPECT_EQ(CollectionLayer::listItems[0][0]->nState, 1);
    EXPECT_EQ(record(2), CollectionLayer::encodeRecord(collected(1)));
    EXPECT_EQ(progress(AchievementLayer::COLLECT_ITEMS), 1);
    EXPECT_EQ(progress(17), 1) << "theme 2's collection";

    // Again: no raise, but the loaded cells are stored again (here over a damaged record).
    store().setString("levelachv2", "");
    // The cell is already 1 in memory, so neither score moves. The write still takes place and
    // comes from the loaded cells, which repairs the emptied record.
    layer->updateCollectedItem(0, 0);
    EXPECT_EQ(record(2), CollectionLayer::encodeRecord(collected(1)));
    EXPECT_EQ(progress(AchievementLayer::COLLECT_ITEMS), 1);
    EXPECT_EQ(progress(17), 1);

    // Blank cells and cells off the grid collect nothing.
    for (auto [r, c] : {std::pair{0, 4}, {1, 4}, {3, 0}, {-1, 0}, {0, 9}, {0, -1}}) {
        layer->updateCollectedItem(r, c);
        EXPECT_EQ(progress(AchievementLayer::COLLECT_ITEMS), 1) << r << "," << c;
    }
    EXPECT_EQ(CollectionLayer::listItems[0][4]->nState, 2);

    // A theme without a collection achievement raises only achievement 7.
    layer->populateItems(15);
    // Loading theme 15 replaced theme 2's cells in the shared table, so this item goes to theme
    // 15's record.
    layer->updateCollectedItem(2, 8);
    EXPECT_EQ(progress(AchievementLayer::COLLECT_ITEMS), 2);
    EXPECT_EQ(CollectionLayer::getCollectionCount(15), 1);

    // A new layer empties the loaded cells: nothing to collect or store until a load.
    auto other = CollectionLayer::create();
    // Comparing the whole store, not one record, also catches a write under some other theme's key
    // or an achievement raised by mistake.
    const std::string before = store().dumpJson();
    other->updateCollectedItem(0, 0);
    EXPECT_EQ(store().dumpJson(), before);
}

// Brings both achievements to one short of their targets, 39 of 40 items and 21 of 22 pieces, so
// that a single item completes the two together.
TEST_F(CollectionTest, TwentySecondItemCompletesTheCollectionOnce) {
    storeStates(1, collected(21));
    for (int i = 0; i < 39; ++i)
        AchievementLayer::updateAchievement(AchievementLayer::COLLECT_ITEMS, screen);
    AchievementLayer::updateAchievement(16, 21, screen);
    // Read after the seeding, so anything the earlier raises paid is already in these figures and
    // the differences below belong to the last item alone.
    const int gems = data().nGems;
    const int keys = data().nKey;

    auto layer = CollectionLayer::create();
    layer->populateItems(1);
    EXPECT_EQ(layer->nCollected, 21);
    layer->updateCollectedItem(2, 8);  // the last hidden item
    EXPECT_EQ(CollectionLayer::getCollectionCount(1), 22);
    EXPECT_EQ(data().nGems, gems + 2) << "theme 1's collection pays 2 gems";
    EXPECT_EQ(data().nKey, keys + 5) << "40 items collected pay 5 keys";
    EXPECT_EQ(overlaysOn(layer), 2) << "two completions, two overlays, over the collection";
    EXPECT_TRUE(AchievementLayer::isCollectionComplete(AchievementLayer::getTargets(), 1));

    // The cell is collected by now, so a repeat must neither pay again nor stack a third overlay.
    layer->updateCollectedItem(2, 8);
    EXPECT_EQ(data().nGems, gems + 2);
    EXPECT_EQ(overlaysOn(layer), 2);
}

TEST_F(CollectionTest, OverlayOpenedBeforeThePopupStaysAboveIt) {
    // A piece from a chest completes the collection while the layer is not yet shown.
    storeStates(2, collected(21));
    // Only theme 2's achievement is brought close to its target. The general item count starts
    // from nothing, which is why one overlay is expected here and not two.
    AchievementLayer::updateAchievement(17, 21, screen);
    auto layer = CollectionLayer::create();
    layer->populateItems(2);
    layer->updateCollectedItem(2, 8);
    ASSERT_EQ(overlaysOn(layer), 1);
    EXPECT_TRUE(layer->bDialogOpen);

    // Building the popup's contents adds children to a layer that already carries the overlay. The
    // overlay has to stay last in the drawing order and the dialog flag has to survive.
    layer->getPopupScreenLayer(2);
    screen->openPopup(layer);
    EXPECT_TRUE(layer->bDialogOpen) << "the popup's controls wait for the overlay";
    const auto order = layer->sortedChildren();
    ASSERT_NE(dynamic_cast<ExitLayer*>(order.back()), nullptr) << "drawn above the collection";
    // Half the popup's 1133 x 720 (566, 360) less half of a 1280 x 800 screen gives (-74, -40).
    // That cancels the popup's own position of (74, 40), so the overlay lines up with the screen.
    EXPECT_EQ(order.back()->getPosition(), Vec2(566 - 640, 360 - 400)) << "centred on the popup";
}

// Two kinds of damage: text that yields no record falls back to the initial one as a whole, while
// a readable record with bad values is mended cell by cell. Both are logged under the record's
// key.
TEST_F(CollectionTest, DamagedRecordReadsAsTheInitialOneAndSparesTheOthers) {
    storeStates(5, collected(7));
    for (const char* text : {"", "nonsense", "[0,1]", "{\"0\":[1,1", "17"}) {
        SCOPED_TRACE(text);
        // Each round overwrites the record that the previous round's load has written again, so
        // every text is met as fresh damage.
        store().setString("levelachv4", text);
        LogCapture log;
        EXPECT_EQ(CollectionLayer::getCollectionCount(4), 0);
        EXPECT_TRUE(log.contains("levelachv4"));
        auto layer = CollectionLayer::create();
        layer->populateItems(4);
        EXPECT_EQ(layer->nCollected, 0);
        EXPECT_EQ(record(4), kInitial) << "written again as a first load";
        EXPECT_EQ(CollectionLayer::getCollectionCount(5), 7);
    }
    // A number stored under the key, where text is expected, counts as an empty collection too.
    store().setInt("levelachv4", 3);
    EXPECT_EQ(CollectionLayer::getCollectionCount(4), 0);

    // Values out of place can neither fill a blank cell nor lock an item away; missing and
    // mistyped values keep the initial state.
    store().setString("levelachv6",
                      R"({"0":[1,1,1,1,1,1,1,1,1],"1":[7,-1,0,1,0,1,0,0,2],"2":[1,"1",null]})");
    LogCapture log;
    auto layer = CollectionLayer::create();
    layer->populateItems(6);
    EXPECT_TRUE(log.contains("levelachv6"));
    // Row 0 gives eight, as its fifth 1 falls on a blank. Row 1 gives none: 7, -1 and the 2 at
    // column 8 become hidden and its 1s lie on blanks. Row 2 gives only its first cell. 8 + 0 + 1
    // = 9.
    EXPECT_EQ(layer->nCollected, 9);
    EXPECT_EQ(CollectionLayer::getCollectionCount(6), 9);
    EXPECT_EQ(CollectionLayer::listItems[0][4]->nState, 2);
    EXPECT_EQ(CollectionLayer::listItems[1][0]->nState, 0);
    EXPECT_EQ(CollectionLayer::listItems[1][1]->nState, 0);
    EXPECT_EQ(CollectionLayer::listItems[1][3]->nState, 2);
    EXPECT_EQ(CollectionLayer::listItems[1][8]->nState, 0);
    EXPECT_EQ(CollectionLayer::listItems[2][1]->nState, 0);
    EXPECT_EQ(CollectionLayer::listItems[2][8]->nState, 0);
    // The stored 2 would have marked this item as blank for good; read as hidden, it can still be
    // collected and takes the count to 10.
    layer->updateCollectedItem(1, 8);
    EXPECT_EQ(CollectionLayer::getCollectionCount(6), 10);
}

// Seeds both sides of the upper bound. Themes in the range that were never opened get an initial
// record as well, whereas theme 13, outside it, must not gain one.
TEST_F(CollectionTest, ResetEmptiesThemesOneToElevenOnly) {
    for (int theme : {1, 7, 11, 12, 21}) storeStates(theme, collected(10));
    CollectionLayer::reset();
    for (int theme = 1; theme <= 11; ++theme) {
        EXPECT_EQ(record(theme), kInitial) << theme;
        EXPECT_EQ(CollectionLayer::getCollectionCount(theme), 0);
    }
    EXPECT_EQ(CollectionLayer::getCollectionCount(12), 10);
    EXPECT_EQ(CollectionLayer::getCollectionCount(21), 10);
    EXPECT_FALSE(store().has("levelachv13"));
}

// --- The popup ---------------------------------------------------------------------------------

class CollectionPopupTest : public CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        States s = CollectionLayer::initialStates();
        // Three collected items, at the first two cells and the last, leave 19 hidden; the counts
        // in the tests below rest on this. The record has to be stored before the popup is built,
        // since building it loads the theme.
        s[0][0] = s[0][1] = s[2][8] = 1;
        storeStates(3, s);
        popup = CollectionLayer::create();
        popup->getPopupScreenLayer(3);
        screen->openPopup(popup);
    }
    void TearDown() override {
        // Drops the fixture's own reference first, so that it does not keep the layer alive beyond
        // the base teardown.
        popup.reset();
        CollectionTest::TearDown();
    }
    // Screen layout (y down) to the engine point.
    static Vec2 at(float x, float y) { return {x, 800 - y}; }
    // The centre of a 100 x 100 picture placed at popup layout (x, y); the popup's top-left is
    // at screen layout (74, 40).
    static Vec2 onPopup(float x, float y) { return at(74 + x + 50, 40 + y + 50); }
    // Cells are 100 apart in both directions. Item (1, 6) lies at popup (707, 401), its centre at
    // screen layout (831, 491), which is the engine point (831, 309).
    static Vec2 item(int r, int c) { return onPopup(107 + 100.0f * c, 301 + 100.0f * r); }
    void tapShovel() { director().tap(onPopup(120, 65)); }
    // The unlock dialog over the screen: its Yes at (W/4 - 121, H - 120) of 787 x 500, the
    // dialog's top-left at screen (247, 150).
    void tapYes() {
        run(0.4);
        // With whole-number division 787 / 4 - 121 is 75, and 500 - 120 is 380. Adding the
        // dialog's corner and half a button gives layout (372, 580).
        director().tap(at(247 + 75 + 50, 150 + 380 + 50));
    }
    int countShown(const std::string& picture) const {
        int n = 0;
        // A button's face counts as part of the button.
        for (Node* node : Director::nodesInDrawOrder(popup, true))
            n += node->pictureName() == picture && node->getParent()->pictureName() != picture;
        return n;
    }
    // A missing bubble and an empty one both read as "", so the tests can check for no message
    // without touching a null pointer.
    std::string bubble() const {
        auto* b = popup->messageBubble.get();
        return b ? b->getString() : "";
    }
    Ref<CollectionLayer> popup;
};

TEST_F(CollectionPopupTest, ShowsTheThemeWithCoversOverHiddenItems) {
    EXPECT_EQ(popup->nWidth, 1133);
    EXPECT_EQ(popup->nHeight, 720);
    EXPECT_EQ(popup->getPosition(), Vec2(74, 40));
    EXPECT_TRUE(screen->bDialogOpen);
    EXPECT_EQ(popup->nCollected, 3);
    bool label = false, rewards = false;
    for (Node* node : Director::nodesInDrawOrder(popup, true)) {
        label |= node->displayText() == "3/22";
        rewards |= node->displayText() ==
                   "By Completing collection get more Bonus Tickets and Collectible";
    }
    EXPECT_TRUE(label);
    EXPECT_TRUE(rewards);
    EXPECT_EQ(countShown("tilehavencollection-text3.png"), 1);
    // A picture counts once per place: 27 + 38 = 65. The covers share the background's picture, so
    // a cover left on a collected item would show up in this sum.
    EXPECT_EQ(countShown("tile2.png"), 27 + 2 * 19) << "27 backgrounds, two covers per hidden item";
    EXPECT_EQ(countShown("theme3/l312.png"), 1);
    EXPECT_TRUE(CollectionLayer::listItems[1][6]->coverSprite.get());
    EXPECT_FALSE(CollectionLayer::listItems[0][0]->coverSprite.get());
    EXPECT_EQ(engine::NotificationCenter::shared().observerCount("enableShowel"), 1u);
}

// Walks the shovel through its states: refused for lack of gems, waiting for the dialog, armed,
// and spent. Gems are taken at the last step only, so each earlier step checks that the balance
// has not moved.
TEST_F(CollectionPopupTest, ShovelNeedsFiveGemsAndUnlocksOneHiddenItem) {
    data().nGems = 4;
    tapShovel();
    EXPECT_EQ(bubble(), "Gems are not sufficient!");
    EXPECT_EQ(overlaysOn(screen), 0);

    // Created after the refused tap, so the recorded lines start with the accepted one. A line is
    // the notification's name, "=" and its payload.
    auto heard = engine::create<testing_support::NotificationRecorder>(
        std::vector<std::string>{"enableShowel", "updateinventory"});
    data().nGems = 5;
    tapShovel();
    EXPECT_EQ(heard->lines(), std::vector<std::string>{"enableShowel=0"});
    ASSERT_EQ(overlaysOn(screen), 1) << "the unlock dialog opens over the popup's owner";
    EXPECT_FALSE(popup->shovelButton->isEnabled());
    EXPECT_FALSE(popup->closeButton->isEnabled());
    // A hidden item is tapped while the dialog is up; it must be neither unlocked nor charged for.
    director().tap(item(1, 6));
    EXPECT_EQ(data().nGems, 5) << "not armed before Yes";

    tapYes();
    EXPECT_TRUE(ExitLayer::bUnlockHidden);
    EXPECT_EQ(overlaysOn(screen), 0);
    EXPECT_TRUE(popup->shovelButton->isEnabled());
    EXPECT_TRUE(popup->closeButton->isEnabled());
    EXPECT_TRUE(screen->bDialogOpen) << "the collection popup is still open";

    // Tapping an item that is already collected must not use up the shovel, or the player would
    // pay for nothing.
    director().tap(item(0, 0));  // collected already
    EXPECT_TRUE(ExitLayer::bUnlockHidden) << "the shovel stays armed";
    EXPECT_EQ(data().nGems, 5);

    heard->clear();
    director().tap(item(1, 6));
    EXPECT_FALSE(ExitLayer::bUnlockHidden);
    EXPECT_EQ(data().nGems, 0);
    EXPECT_EQ(store().getInt("gems"), 0) << "saved";
    EXPECT_EQ(heard->lines(), std::vector<std::string>{"updateinventory="});
    EXPECT_EQ(CollectionLayer::getCollectionCount(3), 4);
    ASSERT_TRUE(CollectionLayer::listItems[1][6]->coverSprite.get());
    // The covers are made invisible but stay attached to the cell, so the sprites are expected to
    // exist still.
    EXPECT_FALSE(CollectionLayer::listItems[1][6]->coverSprite.get()->isVisible());
    EXPECT_FALSE(CollectionLayer::listItems[1][6]->coverSprite2.get()->isVisible());
    EXPECT_EQ(bubble(), "Item unlocked successfully!");
    EXPECT_EQ(progress(AchievementLayer::COLLECT_ITEMS), 1);
    EXPECT_EQ(progress(29), 1) << "theme 3's collection";
    bool stillThree = false;
    for (Node* node : Director::nodesInDrawOrder(popup, true))
        stillThree |= node->displayText() == "3/22";
    EXPECT_TRUE(stillThree) << "the count is the one found at the opening";

    // This item is hidden, so the tap would have unlocked it had the shovel stayed armed.
    director().tap(item(1, 7));  // disarmed
    EXPECT_EQ(CollectionLayer::getCollectionCount(3), 4);
}

TEST_F(CollectionPopupTest, ShovelIsIgnoredWhileThePopupHasAPopup) {
    // Far more gems than the price, so the open dialog is the one thing that can stop the tap.
    data().nGems = 50;
    popup->bDialogOpen = true;
    tapShovel();
    EXPECT_EQ(overlaysOn(screen), 0);
    EXPECT_EQ(bubble(), "");
}

TEST_F(CollectionPopupTest, EnableShowelTakesOnlyExactlyOne) {
    // "1 " shows that the text is compared whole and not parsed as a number. The closing "1"
    // enables the buttons again, which gives the post without a payload below something to switch
    // off.
    for (auto [payload, on] :
         {std::pair{"0", false}, {"1", true}, {"1 ", false}, {"", false}, {"1", true}}) {
        NotificationCenter::shared().postNotification("enableShowel", std::string(payload));
        EXPECT_EQ(popup->shovelButton->isEnabled(), on) << '"' << payload << '"';
        EXPECT_EQ(popup->closeButton->isEnabled(), on);
    }
    NotificationCenter::shared().postNotification("enableShowel");
    EXPECT_FALSE(popup->shovelButton->isEnabled());
}

TEST_F(CollectionPopupTest, CloseStopsObservingAndGivesTheScreenBack) {
    // The close button overlaps the popup's top right corner, hence the negative y. Its centre is
    // at screen layout (1210, 70).
    director().tap(onPopup(1086, -20));
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_EQ(NotificationCenter::shared().observerCount("enableShowel"), 0u);
}

// The popup can also end without its close button, when the owning screen goes. Both references
// are dropped so that the layer is really destroyed.
TEST_F(CollectionPopupTest, PopupGoneWithItsOwnerStopsObserving) {
    screen->removeFromParentAndCleanup(true);
    screen.reset();
    popup.reset();
    EXPECT_EQ(NotificationCenter::shared().observerCount("enableShowel"), 0u);
    // Posts once more after the destruction; an observer left registered would be called on a
    // layer that no longer exists.
    NotificationCenter::shared().postNotification("enableShowel", std::string("1"));
}

}  // namespace
