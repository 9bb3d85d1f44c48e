/*
 * Tests achievements along their whole path: the built-in table, the text record kept per id, the
 * list that merges the two, the raises that pay rewards, and the popup that shows the rows. Tests
 * write state either through updateAchievement, which applies the reward and opens an overlay, or
 * straight into the store, which does neither. They then read it back in two ways that can differ
 * on purpose: stored() gives the saved record, listed() the merged row. All of them share the
 * process-wide store and player data, so the fixture must open its fresh file before a test
 * touches either.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>


#include "app/game_data.h"
#include "engine/log.h"
#include "engine/progress.h"
#include "engine/store.h"
#include "meta/achievement_layer.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "support/screen_fixture.h"
#include "support/notification_recorder.h"
#include "support/temp_store.h"

namespace {

using namespace engine;

// A plain screen in a running scene, the player state on a store in a fresh file, and a count
// of "updateinventory" posts.
class AchievementTest : public testing_support::ScreenTest {
protected:
    // The base runs first, then the store is opened, and only then does the recorder start
    // listening. A failed open ends SetUp at the ASSERT, which leaves inventory null.
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(tempStore.open("nuvora_achv_"));
        inventory = engine::create<testing_support::NotificationRecorder>(
            std::vector<std::string>{"updateinventory"});
    }
    // Releases in the reverse order of SetUp: the recorder goes before the base takes its own
    // fixture down.
    void TearDown() override {
        inventory.reset();
        ScreenTest::TearDown();
    }
    static KeyValueStore& store() { return KeyValueStore::shared(); }
    static gameData& data() { return *gameData::getData(); }

    // The stored record of an id, read back from the store's text.
    static Ref<target> stored(int id) {
        bool valid = false;
        // Decodes the raw record without the merge that getTargets does, so goal, reward and flag
        // appear exactly as saved. A record that does not decode marks the test as failed but
        // still returns defaults, so callers can dereference the result.
        auto t = AchievementLayer::decodeTarget(store().getString("target" + std::to_string(id)),
                                                &valid);
        EXPECT_TRUE(valid) << "target" << id;
        return t;
    }
    // Writes a record directly, so it credits no balance, posts nothing and opens no overlay. This
    // allows states that a raise would not leave behind, such as reached at 9 of 10.
    static void storeRecord(int id, int goal, int score, bool achieved, int kind = target::COINS,
                            int bonus = 10) {
        auto t = target::create();
        t->nId = id;
        t->nTarget = goal;
        t->nScore = score;
        t->bAchieved = achieved;
        t->nBonusType = kind;
        t->nBonus = bonus;
        AchievementLayer::setTargetString(AchievementLayer::encodeTarget(*t), id);
    }
    static Ref<target> listed(int id) {
        for (const auto& t : AchievementLayer::getTargets())
            if (t->nId == id) return t;
        // A missing id is a non-fatal failure, and the fresh record returned keeps the caller from
        // dereferencing null.
        ADD_FAILURE() << "no row " << id;
        return target::create();
    }
    // Overlays shown over a layer.
    static int overlaysOn(Node* layer) {
        int n = 0;
        for (const auto& child : layer->getChildren())
            n += dynamic_cast<ExitLayer*>(child.get()) != nullptr;
        return n;
    }

    testing_support::TempStore tempStore;
    Ref<testing_support::NotificationRecorder> inventory;
    // Counts posts since SetUp, so a test with several completions has to expect the running
    // total.
    size_t inventoryPosts() const { return inventory->heard().size(); }
};

// Pins ids, order and contents of the table. Other tests index into this order: position 3 is id 5
// and position 6 is id 8.
TEST_F(AchievementTest, DefaultTableInListOrder) {
    const auto rows = AchievementLayer::getDefaultTargets();
    std::vector<int> ids;
    for (const auto& t : rows) {
        ids.push_back(t->nId);
        EXPECT_EQ(t->nScore, 0);
        EXPECT_FALSE(t->bAchieved);
    }
    // The 39 ids are neither contiguous nor sorted: 2 and 30 to 39 do not exist, and 27 stands
    // between 23 and 24.
    const std::vector<int> expected = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                       15, 16, 17, 18, 19, 20, 21, 22, 23, 27, 24, 25, 26,
                                       28, 29, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
    EXPECT_EQ(ids, expected);

    struct Case {
        int id, goal, bonus, kind;
        const char* msg;
        const char* icon;
    };
    const Case cases[] = {
        {1, 250, 50, target::COINS, "Play 250 Games", "coin1.png"},
        {3, 100, 5, target::KEYS, "Open 100 Chest", "key1.png"},
        {4, 50, 5, target::GEMS, "Obtain 50 Bingos", "gems.png"},
        {8, 10000, 5, target::TICKETS, "Obtain 10000 EXP", "ticketsmall.png"},
        {9, 2, 50, target::COINS, "Reach Level 3 Reach", "coin1.png"},
        {16, 22, 2, target::GEMS, "Complete theme 1 collection", "gems.png"},
        {17, 22, 5, target::TICKETS, "Complete theme 2 collection", "ticketsmall.png"},
        {27, 25, 1, target::GEMS, "Obtain 25 Corner prize", "gems.png"},
        {28, 350, 2, target::GEMS, "350 Wheel Spins", "gems.png"},
        {29, 22, 100, target::COINS, "Complete theme 3 collection", "coin1.png"},
        {40, 22, 100, target::COINS, "Complete theme 4 collection", "coin1.png"},
        {50, 22, 100, target::COINS, "Complete theme 14 collection", "coin1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto it =
            std::find_if(rows.begin(), rows.end(), [&](const auto& t) { return t->nId == c.id; });
        // Must be fatal, because the lines below dereference the iterator.
        ASSERT_NE(it, rows.end());
        EXPECT_EQ((*it)->nTarget, c.goal);
        EXPECT_EQ((*it)->nBonus, c.bonus);
        EXPECT_EQ((*it)->nBonusType, c.kind);
        EXPECT_EQ((*it)->strMsg, c.msg);
        EXPECT_EQ((*it)->strIcon, c.icon);
    }
    // Theme numbers do not map to ids by one fixed offset: theme 1 gives 16, theme 3 gives 29 and
    // theme 14 gives 50. Themes outside 1 to 14 give 0, which is no row's id.
    EXPECT_EQ(AchievementLayer::collectionAchievementId(1), 16);
    EXPECT_EQ(AchievementLayer::collectionAchievementId(3), 29);
    EXPECT_EQ(AchievementLayer::collectionAchievementId(14), 50);
    EXPECT_EQ(AchievementLayer::collectionAchievementId(15), 0);
    EXPECT_EQ(AchievementLayer::collectionAchievementId(0), 0);
}

TEST_F(AchievementTest, RecordTextEncodesInOrderAndDecodesWithDefaults) {
    auto t = AchievementLayer::getDefaultTargets()[6];  // id 8
    t->nScore = 12;
    // Compares the whole text, so renaming, reordering or adding a member of the saved format
    // fails here.
    EXPECT_EQ(AchievementLayer::encodeTarget(*t),
              R"({"id":8,"target":10000,"scr":12,"bonustype":3,"bonus":5,"isachieved":false,)"
              R"("msg":"Obtain 10000 EXP"})");
    t->bAchieved = true;
    // Quotes inside the message would end the JSON string early unless the encoder escapes them.
    t->strMsg = "say \"hi\"";
    auto back = AchievementLayer::decodeTarget(AchievementLayer::encodeTarget(*t));
    EXPECT_EQ(back->nId, 8);
    EXPECT_EQ(back->nTarget, 10000);
    EXPECT_EQ(back->nScore, 12);
    EXPECT_EQ(back->nBonusType, 3);
    EXPECT_EQ(back->nBonus, 5);
    EXPECT_TRUE(back->bAchieved);
    EXPECT_EQ(back->strMsg, "say \"hi\"");
    EXPECT_EQ(back->strIcon, "") << "the icon is not stored";

    // Missing members and members of the wrong type take the defaults; text that is not an
    // object gives a record of defaults flagged as not valid.
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{"{}", true}, Case{R"({"id":"5","scr":2.5,"isachieved":1,"msg":7})", true},
          Case{"", false}, Case{"{", false}, Case{"[1]", false}, Case{"null", false},
          Case{"5", false}}) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected value, so a decoder that never sets the flag
        // fails the check.
        bool valid = !c.valid;
        auto d = AchievementLayer::decodeTarget(c.text, &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(d->nId, 1);
        // The decoder's defaults are not the table's row for id 1: here the goal is 200 and the
        // bonus 400, while the table has 250 and 50. In the second case 2.5 is no integer, so the
        // score falls back to 0.
        EXPECT_EQ(d->nTarget, 200);
        EXPECT_EQ(d->nScore, 0);
        EXPECT_EQ(d->nBonusType, 1);
        EXPECT_EQ(d->nBonus, 400);
        EXPECT_FALSE(d->bAchieved);
        EXPECT_EQ(d->strMsg, "");
    }
}

TEST_F(AchievementTest, IdsOutsideTheTableChangeNothing) {
    // Comparing a dump of the whole store catches a write under any key, not just under the id
    // being raised.
    const std::string before = store().dumpJson();
    // Covers both sides of the table, at 0 and below and from 51 up, and its gaps at 2 and 30 to
    // 39.
    std::vector<int> ids = {-1, 0, 2, 51, 1000};
    for (int id = 30; id <= 39; ++id) ids.push_back(id);
    for (int id : ids) AchievementLayer::updateAchievement(id, 500, screen);
    EXPECT_EQ(store().dumpJson(), before);
    EXPECT_EQ(inventoryPosts(), 0);
    EXPECT_EQ(overlaysOn(screen), 0);
    EXPECT_FALSE(screen->bDialogOpen);
}

TEST_F(AchievementTest, ProgressStopsAtTheGoalAndCompletesOnce) {
    const int tickets = data().nTicket;
    // Stops 10 short of the goal of 10000, so the raise of 50 below would reach 10040 and has to
    // be cut to 10000.
    AchievementLayer::updateAchievement(AchievementLayer::OBTAIN_XP, 9990, screen);
    EXPECT_EQ(stored(8)->nScore, 9990);
    EXPECT_FALSE(stored(8)->bAchieved);
    EXPECT_EQ(inventoryPosts(), 0);

    AchievementLayer::updateAchievement(AchievementLayer::OBTAIN_XP, 50, screen);
    EXPECT_EQ(stored(8)->nScore, 10000);
    EXPECT_TRUE(stored(8)->bAchieved);
    EXPECT_EQ(data().nTicket, tickets + 5);
    EXPECT_EQ(store().getInt("ticket"), tickets + 5) << "the player state is saved";
    EXPECT_EQ(inventory->lines(), std::vector<std::string>{"updateinventory="});
    // Fatal because the cast below takes the last child to be the overlay.
    ASSERT_EQ(overlaysOn(screen), 1);
    EXPECT_TRUE(screen->bDialogOpen);
    auto* overlay = static_cast<ExitLayer*>(screen->getChildren().back().get());
    EXPECT_EQ(overlay->ownerLayer.get(), screen.get());
    EXPECT_EQ(overlay->nDialogType, ExitLayer::kAchievementUnlocked);
    // The overlay opens at a tenth of its size and grows, so full scale is expected only after
    // time has run.
    EXPECT_FLOAT_EQ(overlay->getScale(), 0.1f);
    run(0.4);
    EXPECT_FLOAT_EQ(overlay->getScale(), 1.0f);

    // Once reached, further raises do nothing at all.
    const std::string record = store().getString("target8");
    AchievementLayer::updateAchievement(AchievementLayer::OBTAIN_XP, 1, screen);
    // The call without an amount raises by one. On a reached record neither form may pay again,
    // post or open a second overlay.
    AchievementLayer::updateAchievement(AchievementLayer::OBTAIN_XP, screen);
    EXPECT_EQ(store().getString("target8"), record);
    EXPECT_EQ(data().nTicket, tickets + 5);
    EXPECT_EQ(inventoryPosts(), 1);
    EXPECT_EQ(overlaysOn(screen), 1);
}

// Each case names its balance by a pointer to member, so one loop can check four different fields
// of the player data.
TEST_F(AchievementTest, RewardGoesToTheBalanceOfItsKind) {
    struct Case {
        int id;
        int gameData::*balance;
        int reward;
    };
    const Case cases[] = {
        {AchievementLayer::REACH_LEVEL3, &gameData::nCoin, 50},
        {AchievementLayer::OPEN_CHESTS, &gameData::nKey, 5},
        {AchievementLayer::REACH_LEVEL6, &gameData::nTicket, 5},
        {AchievementLayer::OBTAIN_BINGOS, &gameData::nGems, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int before = data().*c.balance;
        const int goal = listed(c.id)->nTarget;
        // One short of the goal must pay nothing; the single raise after it must pay exactly once.
        // For id 9 the goal is 2, so that is 1 and then 1 more.
        AchievementLayer::updateAchievement(c.id, goal - 1, screen);
        EXPECT_EQ(data().*c.balance, before);
        AchievementLayer::updateAchievement(c.id, screen);
        EXPECT_EQ(data().*c.balance, before + c.reward);
    }
    EXPECT_EQ(inventoryPosts(), 4);
    EXPECT_EQ(overlaysOn(screen), 4) << "each completion opens its own overlay";

    // A stored kind that is no balance completes without crediting anything.
    storeRecord(5, 3, 0, false, 9, 1000);
    const int coins = data().nCoin, keys = data().nKey, tickets = data().nTicket,
              gems = data().nGems;
    AchievementLayer::updateAchievement(AchievementLayer::DAUBS, 3, screen);
    EXPECT_TRUE(stored(5)->bAchieved);
    EXPECT_EQ(data().nCoin, coins);
    EXPECT_EQ(data().nKey, keys);
    EXPECT_EQ(data().nTicket, tickets);
    EXPECT_EQ(data().nGems, gems);
}

// A raise by zero still writes the record. The key is absent at first, so the text found
// afterwards must come from this call and equals the default row of id 5.
TEST_F(AchievementTest, AmountZeroStoresTheRecordUnchanged) {
    ASSERT_FALSE(store().has("target5"));
    AchievementLayer::updateAchievement(AchievementLayer::DAUBS, 0, screen);
    EXPECT_EQ(store().getString("target5"),
              AchievementLayer::encodeTarget(*AchievementLayer::getDefaultTargets()[3]));
    EXPECT_EQ(inventoryPosts(), 0);
    EXPECT_EQ(overlaysOn(screen), 0);
}

TEST_F(AchievementTest, StoredGoalRulesTheRaiseButTheTableRulesTheList) {
    // Reached under an older goal: listed as not reached with the table's goal; raises stop.
    storeRecord(18, 10, 9, true);
    auto row = listed(18);
    EXPECT_EQ(row->nTarget, 30);
    EXPECT_EQ(row->nScore, 9);
    EXPECT_FALSE(row->bAchieved);
    EXPECT_EQ(row->nBonus, 2);
    EXPECT_EQ(row->nBonusType, target::GEMS);
    // The saved flag alone stops the raise: the score stays at 9, although one more would meet the
    // saved goal of 10.
    AchievementLayer::updateAchievement(AchievementLayer::PRIZE_LINE1, screen);
    EXPECT_EQ(stored(18)->nScore, 9);

    // Not reached: the stored goal and reward decide.
    storeRecord(19, 10, 9, false, target::KEYS, 7);
    const int keys = data().nKey;
    AchievementLayer::updateAchievement(AchievementLayer::PRIZE_LINE2, screen);
    EXPECT_TRUE(stored(19)->bAchieved);
    EXPECT_EQ(stored(19)->nTarget, 10);
    EXPECT_EQ(data().nKey, keys + 7);
    row = listed(19);
    EXPECT_EQ(row->nTarget, 20);
    EXPECT_EQ(row->nScore, 10);
    EXPECT_FALSE(row->bAchieved);
}

TEST_F(AchievementTest, CollectionRowsCountTheItemsOfThemesOneToTen) {
    // Marks cells of the 3 by 9 grid as collected until the wanted number is used up. Cells that
    // do not start at 0 are skipped and do not count as items.
    auto collect = [](int theme, int items) {
        auto states = CollectionLayer::initialStates();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 9; ++c)
                if (states[r][c] == 0 && items > 0) {
                    states[r][c] = 1;
                    --items;
                }
        CollectionLayer::setLevelAchievement(CollectionLayer::encodeRecord(states), theme);
    };
    // The saved scores differ from the item counts on purpose, so each row shows which source won:
    // 22 items against a saved 4 for theme 1, but a saved 3 against 22 items for theme 12.
    collect(1, 22);
    storeRecord(16, 22, 4, false);
    collect(2, 5);
    storeRecord(17, 22, 1, false);
    collect(3, 21);
    storeRecord(29, 22, 22, true);
    collect(12, 22);
    storeRecord(48, 22, 3, false);

    const auto list = AchievementLayer::getTargets();
    auto row = [&](int id) {
        // Dereferences the search result directly, so it may be asked only for ids that the list
        // holds.
        return *std::find_if(list.begin(), list.end(), [&](const auto& t) { return t->nId == id; });
    };
    EXPECT_EQ(row(16)->nScore, 22);
    EXPECT_TRUE(row(16)->bAchieved) << "a full collection counts as reached";
    EXPECT_EQ(row(17)->nScore, 5);
    EXPECT_FALSE(row(17)->bAchieved);
    EXPECT_EQ(row(29)->nScore, 21);
    EXPECT_TRUE(row(29)->bAchieved) << "a lower count leaves the stored flag";
    EXPECT_EQ(row(48)->nScore, 3) << "theme 12 keeps its raised progress";
    EXPECT_FALSE(row(48)->bAchieved);
    EXPECT_EQ(store().getString("target17"), AchievementLayer::encodeTarget(*stored(17)));
    // The list shows 5 while the record still says 1: the count is worked out on each read and
    // changes only the returned rows.
    EXPECT_EQ(stored(17)->nScore, 1) << "nothing is written back";

    // Completion is judged by the reached flag of the rows passed in. Theme 3 is complete with 21
    // items because its flag was saved, and theme 12 is not, though its 22 items are collected. An
    // empty list gives false.
    EXPECT_TRUE(AchievementLayer::isCollectionComplete(list, 1));
    EXPECT_FALSE(AchievementLayer::isCollectionComplete(list, 2));
    EXPECT_TRUE(AchievementLayer::isCollectionComplete(list, 3));
    EXPECT_FALSE(AchievementLayer::isCollectionComplete(list, 12));
    for (int theme : {0, 15, 21, -3})
        EXPECT_FALSE(AchievementLayer::isCollectionComplete(list, theme)) << theme;
    EXPECT_FALSE(AchievementLayer::isCollectionComplete({}, 1));
}

// Sets up a reached row, a partly raised one, a saved flag and an outdated goal, so that a reset
// which misses one of these kinds is noticed.
TEST_F(AchievementTest, ResetClearsEveryRow) {
    AchievementLayer::updateAchievement(AchievementLayer::PLAY_GAMES, 250, screen);
    AchievementLayer::updateAchievement(AchievementLayer::WHEEL_SPINS, 20, screen);
    storeRecord(50, 22, 22, true);
    storeRecord(18, 10, 9, true);  // an older goal is replaced by the table's
    auto states = CollectionLayer::initialStates();
    for (auto& r : states)
        for (int& s : r)
            if (s == 0) s = 1;
    CollectionLayer::setLevelAchievement(CollectionLayer::encodeRecord(states), 1);

    AchievementLayer::reset();
    // Row 16 takes its count from theme 1's collection record, filled just above, so that record
    // is reset along with the achievements.
    CollectionLayer::reset();

    const auto list = AchievementLayer::getTargets();
    ASSERT_EQ(list.size(), 39u);
    for (const auto& t : list) {
        SCOPED_TRACE(t->nId);
        EXPECT_EQ(t->nScore, 0);
        EXPECT_FALSE(t->bAchieved);
        // stored() also expects a valid record, so this requires the reset to leave a written
        // record for every row, not merely cleared values in the list.
        auto s = stored(t->nId);
        EXPECT_EQ(s->nScore, 0);
        EXPECT_FALSE(s->bAchieved);
        EXPECT_EQ(s->nTarget, t->nTarget);
    }
    EXPECT_EQ(stored(16)->nTarget, 22);
    EXPECT_EQ(stored(18)->nTarget, 30);
    for (int theme = 1; theme <= 14; ++theme)
        EXPECT_FALSE(AchievementLayer::isCollectionComplete(list, theme)) << theme;
}

TEST_F(AchievementTest, DamagedRecordReadsAsItsDefaultAndSparesTheOthers) {
    // The last two texts are valid JSON objects, but a goal of 0 or below counts as damage too.
    // Their other members are then ignored, so the saved score of 3 is not listed.
    const char* damaged[] = {"", "garbage", "[1,2,3]", R"({"id":5,"target":0,"scr":3})",
                             R"({"id":5,"target":-3})"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // Written anew each round as a control: its score of 7 must survive both the read and the
        // raise of its damaged neighbour.
        storeRecord(1, 250, 7, false);
        AchievementLayer::setTargetString(text, 5);
        // Created before the read that should log, and once per round, so a message from an
        // earlier text cannot satisfy the check.
        LogCapture log;
        auto row = listed(5);
        EXPECT_EQ(row->nScore, 0);
        EXPECT_EQ(row->nTarget, 400);
        EXPECT_FALSE(row->bAchieved);
        EXPECT_EQ(listed(1)->nScore, 7);
        EXPECT_TRUE(log.contains("target5")) << "the damage is noted";

        AchievementLayer::updateAchievement(AchievementLayer::DAUBS, 3, screen);
        EXPECT_EQ(stored(5)->nScore, 3) << "the raise starts again from the default";
        EXPECT_EQ(stored(5)->nTarget, 400);
        EXPECT_EQ(stored(1)->nScore, 7);
    }
    // A value stored as another type reads as text that is no record.
    store().setInt("target6", 12);
    EXPECT_EQ(listed(6)->nScore, 0);
    AchievementLayer::updateAchievement(AchievementLayer::USE_POWER, screen);
    EXPECT_EQ(stored(6)->nScore, 1);
    EXPECT_EQ(inventoryPosts(), 0);
}

// Scores are brought into range on reading, first against the record's own goal and then, for the
// list, against the table's. With goal 100 and score 150 the list shows 100; with goal 300 and
// score 280 it shows 250, while the raise stores 281.
TEST_F(AchievementTest, StoredProgressReadsWithinZeroAndItsGoal) {
    // Achievement 1, "Play 250 Games", stored damaged; the list shows the table's goal of 250.
    struct Case {
        const char* text;
        int listed;      // progress the list shows
        int raised;      // stored progress after a raise by one
        bool achieved;   // by that raise
    } cases[] = {
        {R"({"id":1,"target":250,"scr":-5})", 0, 1, false},
        {R"({"id":1,"target":250,"scr":-2147483648})", 0, 1, false},
        {R"({"id":1,"target":250,"scr":900})", 250, 250, true},  // at the goal: the next raise reaches it
        {R"({"id":1,"target":250,"scr":2147483647})", 250, 250, true},
        // Another goal: listed within the table's, raised against its own.
        {R"({"id":1,"target":300,"scr":280})", 250, 281, false},
        {R"({"id":1,"target":300,"scr":299})", 250, 300, true},
        {R"({"id":1,"target":100,"scr":150})", 100, 100, true},
        {R"({"id":1,"scr":"12"})", 0, 1, false},  // no number: 0, of the default goal 200
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AchievementLayer::setTargetString(c.text, 1);
        auto row = listed(1);
        EXPECT_EQ(row->nScore, c.listed);
        EXPECT_EQ(row->nTarget, 250);
        // Full progress is not yet reached: 900 lists as 250 of 250 without the flag, and only the
        // next raise sets it. Collection rows of themes 1 to 10 differ, since a full count marks
        // them at once.
        EXPECT_FALSE(row->bAchieved);
        AchievementLayer::updateAchievement(AchievementLayer::PLAY_GAMES, screen);
        EXPECT_EQ(stored(1)->nScore, c.raised);
        EXPECT_EQ(stored(1)->bAchieved, c.achieved);
        EXPECT_LE(listed(1)->nScore, 250);
    }
}

TEST_F(AchievementTest, RaisesAddUpWithoutOverflow) {
    AchievementLayer::updateAchievement(AchievementLayer::DAUBS, 399, screen);
    // 399 plus INT_MAX does not fit an int, so the sum must be limited before or while adding.
    // Only 1 is needed to reach 400.
    AchievementLayer::updateAchievement(AchievementLayer::DAUBS, INT_MAX, screen);
    EXPECT_EQ(stored(5)->nScore, 400);
    EXPECT_TRUE(stored(5)->bAchieved);
    // Leaves room for 10 coins while the reward is 50, so a plain addition would overflow. The
    // balance must stop at INT_MAX.
    data().nCoin = INT_MAX - 10;
    AchievementLayer::updateAchievement(AchievementLayer::PLAY_GAMES, 250, screen);
    EXPECT_EQ(data().nCoin, INT_MAX) << "a full balance stays full";
}

// --- The popup ---------------------------------------------------------------------------------

class AchievementPopupTest : public AchievementTest {
protected:
    // Follows the order create, build, then hand to the screen. Tests prepare the store before
    // calling this, so that the rows show their records.
    Ref<AchievementLayer> open() {
        auto popup = AchievementLayer::create();
        popup->getPopupScreenLayer(1);
        screen->openPopup(popup);
        return popup;
    }
    // Layout point of the screen (y down) to the engine point.
    static Vec2 at(float x, float y) { return {x, 800 - y}; }
    // Keeps child order and skips children without text, so index 0 is the message and index 1 the
    // progress line.
    static std::vector<std::string> texts(Node* cell) {
        std::vector<std::string> out;
        for (const auto& n : cell->getChildren())
            if (!n->displayText().empty()) out.push_back(n->displayText());
        return out;
    }
    // Returns the first child with that picture, or null. The pointer is borrowed from the cell,
    // which keeps ownership.
    static Node* picture(Node* cell, const std::string& name) {
        for (const auto& n : cell->getChildren())
            if (n->pictureName() == name) return n.get();
        return nullptr;
    }
};

TEST_F(AchievementPopupTest, ListsEveryAchievementTopDown) {
    // Stays below the goal of 250, so no overlay opens and bDialogOpen below can only come from
    // the popup.
    AchievementLayer::updateAchievement(AchievementLayer::PLAY_GAMES, 100, screen);
    storeRecord(3, 100, 100, true, target::KEYS, 5);
    auto popup = open();
    EXPECT_EQ(popup->nWidth, 1133);
    EXPECT_EQ(popup->nHeight, 720);
    EXPECT_EQ(popup->getPosition(), Vec2(74, 40));
    EXPECT_TRUE(screen->bDialogOpen);
    ASSERT_EQ(popup->records.size(), 39u);
    auto* table = popup->tableView.get();
    EXPECT_EQ(table->getPosition(), Vec2(92, 70));
    EXPECT_EQ(table->getViewSize(), Size(958, 462));
    EXPECT_EQ(table->numberOfCells(), 39u);

    TableViewCell* first = table->cellAtIndex(0);
    TableViewCell* second = table->cellAtIndex(1);
    ASSERT_TRUE(first && second);
    // World y grows upwards, so the upper row has the larger value.
    EXPECT_GT(first->getWorldBoundingBox().midY(), second->getWorldBoundingBox().midY())
        << "the first row is at the top";
    EXPECT_EQ(texts(first),
              (std::vector<std::string>{"Play 250 Games", "100/250     [Bonus: 50 Coins]"}));
    EXPECT_EQ(texts(second),
              (std::vector<std::string>{"Open 100 Chest", "100/100     [Bonus: 5 Keys]"}));
    for (const auto& n : first->getChildren()) {
        if (n->displayText() == "100/250     [Bonus: 50 Coins]") {
            EXPECT_EQ(n->getColor(), Color3B::black());
        }
    }

    Node* icon = picture(first, "coin1.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->getPosition(), Vec2(30, 40));
    EXPECT_FLOAT_EQ(icon->getScale(), 1.4f);
    EXPECT_EQ(picture(first, "ticketchecksmall.png"), nullptr);
    ASSERT_TRUE(picture(second, "ticketchecksmall.png")) << "a reached row shows the tick";
    EXPECT_EQ(picture(second, "key1.png")->getPosition(), Vec2(20, 20));

    auto* bar = dynamic_cast<ProgressBar*>(picture(first, "achievestrip4.png"));
    // Covers two failures at once: no child with that picture, or one that is not a ProgressBar.
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->getPosition(), Vec2(175, 19));
    // The bar is read after time has run and must then show 100 of 250, which is 40 percent.
    run(0.3);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 40);

    // The last of 39 rows has index 38 and is looked up only after scrolling to it.
    table->scrollToEnd();
    TableViewCell* last = table->cellAtIndex(38);
    ASSERT_TRUE(last);
    EXPECT_EQ(texts(last)[0], "Complete theme 14 collection");
    EXPECT_EQ(texts(last)[1], "0/22     [Bonus: 100 Coins]");
}

TEST_F(AchievementPopupTest, RowTapsDoNothingAndCloseGivesTheScreenBack) {
    AchievementLayer::setTargetString("{broken", 1);  // a damaged store still opens the list
    auto popup = open();
    ASSERT_EQ(popup->records.size(), 39u);
    // Taken after the popup has opened, so the comparison covers only what the tap on the row
    // does.
    const std::string before = store().dumpJson();
    // The helper flips y, so this is engine point (640, 500).
    director().tap(at(640, 300));  // on a row
    frames(2);
    EXPECT_EQ(popup->getParent(), screen.get());
    EXPECT_EQ(store().dumpJson(), before);

    // The close button's top-left is at popup (1086, -23): centre (1136, 27) of a 100 x 100
    // picture; the popup's top-left is at screen (74, 40).
    director().tap(at(74 + 1136, 40 + 27));
    // Closing has to do both: detach the popup and clear the flag that marks the screen as having
    // a dialog open.
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_FALSE(screen->bDialogOpen);
}

}  // namespace
