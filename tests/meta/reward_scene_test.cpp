#include "meta/reward_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "meta/achievement_layer.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;

using testing_support::namedScreenScene;
// A popup of the given size, standing in for the key shop, a bonus game or the collection.
Ref<GraphicsBase> standInPopup(const std::string& name, float w, float h) {
    auto popup = engine::create<testing_support::PlainScreen>();
    popup->initBase(w, h);
    // The name is how a test finds the popup again, as with getChildByName("BonusGame").
    popup->setName(name);
    return popup;
}
// Closes a popup as its close button does.
void closePopup(GraphicsBase* popup) { popup->closePopup(); }

class RewardSceneTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    // The Refs keep each shop reachable, so that a test can check its owner and scale and close
    // it.
    std::vector<Ref<GraphicsBase>> shops;
    std::vector<int> bonusAsked;
    // Counts requests for the menu scene, not finished transitions, so leaving twice shows up even
    // while the first slide is still running.
    int menus = 0;
    GameRewards brought;  // what the game hands over

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora_reward_"));
        // Asked for only once the temporary store is open, so that anything loaded at this point
        // comes from that store.
        data();
        // A fixed seed makes shuffles and draws the same on each run.
        Random::shared().seed(3);
        auto& links = RewardScene::links();
        links.menuScene = [this] {
            ++menus;
            return namedScreenScene("BingoMenu");
        };
        links.keyShop = [this] {
            shops.push_back(standInPopup("KeyBuyLayer", 1280, 800));
            return shops.back();
        };
        links.bonusGame = [this](int game) {
            bonusAsked.push_back(game);
            return standInPopup("BonusGame", 1280, 800);
        };
        // Leaves a scene running for showRewards to replace.
        startScene();
    }
    void TearDown() override {
        // Lets go of the popups before the base class's teardown runs.
        shops.clear();
        EngineTest::TearDown();
    }

    static gameData& data() { return *gameData::getData(); }
    static int stored(const char* key) { return KeyValueStore::shared().getInt(key); }
    // Reads the score back out of the encoded target string, so a check through it also covers
    // that the new progress was written there.
    static int progress(int id) {
        return AchievementLayer::decodeTarget(AchievementLayer::getTargetString(id, "{}"))->nScore;
    }
    // A theme's record with the given items collected.
    static void collectedBefore(int theme, std::vector<std::pair<int, int>> items) {
        // Starts from the initial states and marks the given cells with 1. Call it before the
        // screen is built: the pool's pieces take their collected state from this record.
        CollectionLayer::States states = CollectionLayer::initialStates();
        for (auto [r, c] : items) states[r][c] = 1;
        CollectionLayer::setLevelAchievement(CollectionLayer::encodeRecord(states), theme);
    }
    // The state of a cell of the theme the screen's collection holds.
    static int loadedState(int row, int column) {
        return CollectionLayer::listItems.at(row).at(column)->nState;
    }
    // Null means that the collection is not being offered at the moment.
    static CollectionLayer* collectionPopup(RewardScene* s) {
        for (Node* n : s->sortedChildren())
            if (auto* c = dynamic_cast<CollectionLayer*>(n)) return c;
        return nullptr;
    }

    // The reward screen as the game's end switches to it.
    RewardScene* showRewards() {
        // One frame lets the replacement happen before the new screen is looked up. The result is
        // null if the running screen is not a RewardScene.
        director().replaceScene(RewardScene::scene(brought));
        frames(1);
        return screen();
    }
    static RewardScene* screen() { return runningScreen<RewardScene>(); }
    static void tapImage(const std::string& image) {
        // If the picture is shown more than once, the last match is tapped. As in any helper, a
        // failed ASSERT returns only from here, not from the test.
        auto found = findShown(Match::Picture, image, true);
        ASSERT_FALSE(found.empty()) << image << " is not shown";
        director().tap(hitPoint(found.back()));
    }
    static bool shownImage(const std::string& image) {
        return !findShown(Match::Picture, image, false).empty();
    }
    static bool shownText(const std::string& text) {
        return !findShown(Match::Text, text, false).empty();
    }
    // The engine point of the top-left corner of a node placed by its top-left corner.
    static Vec2 topLeft(Node* n) {
        // World y grows upwards, so the top edge is maxY.
        const Rect b = n->getWorldBoundingBox();
        return {b.minX(), b.maxY()};
    }
    static Vec2 worldPosition(Node* n) {
        return n->getParent()->convertToWorldSpace(n->getPosition());
    }
    // The overlays over the screen, lowest first, by type.
    static std::vector<int> overlays(RewardScene* s) {
        // Comparing the whole list checks the number, the types and the stacking order of the
        // overlays in one go.
        std::vector<int> out;
        for (Node* n : s->sortedChildren())
            if (auto* o = dynamic_cast<ExitLayer*>(n)) out.push_back(o->nDialogType);
        return out;
    }
    // The chest layer, after continue, with the pool replaced by `pool` when given.
    RewardScene* toChests(std::optional<Array<trunkItem>> pool = std::nullopt) {
        // The pool is swapped after the tap on continue, so a pool the screen fills on the way
        // cannot overwrite it. With a single entry each draw must give that prize.
        RewardScene* s = showRewards();
        tapImage("contnunormal.png");
        if (pool) s->trunkPool = *pool;
        return s;
    }
    static Ref<trunkItem> piece(int row, int column, int state) {
        // Builds a pool entry for a collection item: state 0 is still hidden, 1 already collected.
        // The picture depends on the current theme, so nTheme has to be set first.
        auto p = trunkItem::create(trunkItem::PIECE, 0);
        p->nRow = row;
        p->nColumn = column;
        p->nPieceState = state;
        p->strImage = CollectionLayer::itemImage(data().nTheme, row, column);
        return p;
    }
    static std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto& c : AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
        return out;
    }
    static std::vector<std::string> javaCalls() {
        std::vector<std::string> out;
        for (const Event& e : EventLog::shared().events()) {
            if (e.kind != "java") continue;
            std::string line;
            // Joins the field values with blanks and drops their keys, which gives lines such as
            // "logFirebaseEvent Level LEVEL2".
            for (const auto& [k, v] : e.fields) line += (line.empty() ? "" : " ") + v;
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(RewardSceneTest, ResultsShowTheGameAndRaiseItsAchievements) {
    // Fields not named here keep their defaults, so no bonus game is found.
    brought = {.nBingo = 3, .nDaubs = 30, .nTrunks = 2, .nKeys = 1, .nCoins = 12, .nXp = 237};
    LogCapture log;
    RewardScene* s = showRewards();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(log.contains("RewardScene1"));
    EXPECT_TRUE(log.contains("getRewardsLayer1"));
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"showPlovix 1"}) << "an interstitial";

    // Each count sits in its box, 77 right and 75 down from the box's corner; the result layer
    // stands 40 above the bottom.
    struct Box {
        float x, y;
        std::string count, icon;
    };
    const float w2 = 640;
    for (const Box& b : {Box{w2 - 470, 180, "2", "collectionicon.png"},
                         Box{w2 + 172, 180, "1", "key1.png"},
                         Box{w2 - 470, 375, "12", "coin1.png"},
                         Box{w2 - 149, 375, "30", "tile1.png"},
                         Box{w2 + 172, 375, "3", "bingo1.png"}}) {
        bool found = false;
        // Small counts such as "1" may appear in several places, so the position decides. For the
        // first box the corner is at x 170 and y 180 from the top, which puts the label at 170 +
        // 77 = 247 and 760 - 255 = 505; 760 is the 800 of the screen less the 40 mentioned above.
        for (Node* n : findShown(Match::Text, b.count, false))
            found = found || worldPosition(n) == Vec2(b.x + 77, 760 - (b.y + 75));
        EXPECT_TRUE(found) << b.count << " in the box at " << b.x << ", " << b.y;
        EXPECT_TRUE(shownImage(b.icon));
    }
    bool xp = false;
    for (Node* n : findShown(Match::Text, "237", false))
        xp = xp || worldPosition(n) == Vec2(640, 477);
    EXPECT_TRUE(xp);

    // The four scores start from nothing in the fresh store, so they equal one game plus the
    // daubs, bingos and experience handed over.
    EXPECT_EQ(progress(AchievementLayer::PLAY_GAMES), 1);
    EXPECT_EQ(progress(AchievementLayer::DAUBS), 30);
    EXPECT_EQ(progress(AchievementLayer::OBTAIN_BINGOS), 3);
    EXPECT_EQ(progress(AchievementLayer::OBTAIN_XP), 237);
    EXPECT_EQ(s->getChildrenCount(), 2u) << "background and results, no overlay";
    EXPECT_FALSE(shownText("Tap Icon to Spin")) << "no bonus game found";
    auto cont = findShown(Match::Picture, "contnunormal.png", true);
    ASSERT_EQ(cont.size(), 1u);
    // Without a bonus game the button stands near the middle, its left edge at 502; the bonus test
    // finds it further right.
    EXPECT_EQ(topLeft(cont[0]), Vec2(640 - 138, 760 - 570));
}

TEST_F(RewardSceneTest, AtMostOneLevelUpWithTheNextThemesOverlayBeneathIt) {
    struct Case {
        int levelXp, level, theme;
        int levelAfter, levelXpAfter;
        std::vector<int> overlays;  // lowest first
    };
    // A level costs 1500 at each level listed, and one screen grants one at most: 3100 leaves
    // 1600, which would pay for another but stays. The theme overlay depends on the level reached
    // and the theme played together: level 10 brings it with theme 2 but not with theme 1.
    const Case cases[] = {
        {1499, 1, 1, 1, 1499, {}},
        {1500, 1, 1, 2, 0, {ExitLayer::kLevelUp}},
        {3100, 1, 1, 2, 1600, {ExitLayer::kLevelUp}},
        {1500, 3, 1, 4, 0, {ExitLayer::kThemeUnlocked, ExitLayer::kLevelUp}},
        {1600, 9, 1, 10, 100, {ExitLayer::kLevelUp}},
        {1600, 9, 2, 10, 100, {ExitLayer::kThemeUnlocked, ExitLayer::kLevelUp}},
        {1500, 469, 21, 470, 0, {ExitLayer::kThemeUnlocked, ExitLayer::kLevelUp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("levelxp " + std::to_string(c.levelXp) + ", level " + std::to_string(c.level) +
                     ", theme " + std::to_string(c.theme));
        data().nLevelXp = c.levelXp;
        data().nPlayerLevel = c.level;
        data().nTheme = c.theme;
        AchievementLayer::reset();  // no level achievement completes on the way
        // The cases share one event log, so it is emptied to let the count of Firebase lines below
        // cover this case alone.
        EventLog::shared().clear();
        RewardScene* s = showRewards();
        EXPECT_EQ(data().nPlayerLevel, c.levelAfter);
        EXPECT_EQ(data().nLevelXp, c.levelXpAfter);
        EXPECT_EQ(overlays(s), c.overlays);
        EXPECT_EQ(s->bDialogOpen, !c.overlays.empty());
        const bool up = c.levelAfter > c.level;
        // Both targets gain one step per level-up whatever the level is, so going from 9 to 10
        // also gives 1 after the reset.
        EXPECT_EQ(progress(AchievementLayer::REACH_LEVEL3), up ? 1 : 0);
        EXPECT_EQ(progress(AchievementLayer::REACH_LEVEL6), up ? 1 : 0);
        if (up) {
            EXPECT_EQ(stored("level"), c.levelAfter) << "saved";
            EXPECT_EQ(stored("levelxp"), c.levelXpAfter);
            const auto calls = javaCalls();
            // Counted rather than compared as a whole, because other platform calls, such as the
            // interstitial, are in the same list.
            EXPECT_EQ(std::count(calls.begin(), calls.end(),
                                 "logFirebaseEvent Level LEVEL" + std::to_string(c.levelAfter)),
                      1);
        }
    }
    // The experience left over raises the level at the next screen.
    data().nLevelXp = 3100;
    data().nPlayerLevel = 1;
    data().nTheme = 1;
    AchievementLayer::reset();
    showRewards();
    // Nothing is set between the two screens: the first goes from 3100 to level 2 with 1600 left,
    // the second from 1600 to level 3 with 100 left.
    RewardScene* second = showRewards();
    EXPECT_EQ(data().nPlayerLevel, 3);
    EXPECT_EQ(data().nLevelXp, 100);
    EXPECT_EQ(overlays(second), (std::vector<int>{ExitLayer::kAchievementUnlocked,
                                                  ExitLayer::kLevelUp}))
        << "the second level-up reaches level 3's achievement";
}

TEST_F(RewardSceneTest, AnOverlayHoldsTheButtonsUntilItCloses) {
    // Just enough for a level-up, which puts one overlay over the results.
    data().nLevelXp = 1500;
    RewardScene* s = showRewards();
    ASSERT_EQ(overlays(s).size(), 1u);
    tapImage("contnunormal.png");
    // Waits a full second so that a delayed departure would be noticed as well.
    run(1);
    EXPECT_EQ(menus, 0) << "ignored under the overlay";
    run(0.3);
    tapImage("unlockbase.png");
    EXPECT_TRUE(overlays(s).empty());
    EXPECT_FALSE(s->bDialogOpen);
    tapImage("contnunormal.png");
    EXPECT_EQ(menus, 1);
}

TEST_F(RewardSceneTest, NoChestGoesStraightToTheMenu) {
    RewardScene* s = showRewards();
    // A weak reference, because the last check is that nothing keeps the old screen alive once the
    // slide is over; a raw pointer could not tell.
    Weak<RewardScene> alive(s);
    tapImage("contnunormal.png");
    EXPECT_EQ(sounds(), std::vector<std::string>{"sfx/click_btn.mp3"});
    frames(1);
    // The kind of transition is read one frame after the tap, while the slide is still under way;
    // 0.6 s later the menu must be the running scene.
    EXPECT_EQ(director().transitionKind(), TransitionKind::SlideInRight);
    run(0.6);
    EXPECT_EQ(runningName(), "BingoMenu");
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(alive.get(), nullptr);
}

TEST_F(RewardSceneTest, BonusGameIconOpensTheFoundGameOnce) {
    // A zoom of 0 marks the game that opens no popup and adds nothing; otherwise it is the scale
    // the popup ends at.
    struct Case {
        int game;
        std::string icon, caption;
        float scaleX, zoom;
        int cards, spins;  // added
    };
    const Case cases[] = {
        {5, "bonus/scratchcardicon1.png", "Tap Icon to Play", 0.75f, 1.0f, 2, 0},
        {3, "bonus/wheelicon.png", "Tap Icon to Spin", 1, 1.1f, 0, 2},
        {4, "bonus/roulleteicon.png", "Tap Icon to Spin", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("game " + std::to_string(c.game));
        brought.nBonusGame = c.game;
        brought.nGames = 2;
        bonusAsked.clear();
        // The player's cards and spins carry over from one case to the next, so the checks work
        // with the difference.
        const int cards = data().nScratchCard;
        const int spins = data().nWheelSpin;
        RewardScene* s = showRewards();
        auto icons = findShown(Match::Picture, c.icon, true);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_FLOAT_EQ(icons[0]->getScaleX(), c.scaleX);
        EXPECT_TRUE(shownText(c.caption));
        EXPECT_TRUE(shownText("2")) << "the sixth box counts the games";
        auto cont = findShown(Match::Picture, "contnunormal.png", true);
        ASSERT_EQ(cont.size(), 1u);
        // With a bonus icon on the page the continue button moves right, to a left edge of 803
        // instead of 502.
        EXPECT_EQ(cont[0]->getWorldBoundingBox().minX(), 1280 - 477);

        tapImage(c.icon);
        // The tap uses up all the games at once: both become cards for game 5 or spins for game 3,
        // and the count drops to 0. That is why the second tap below changes nothing.
        EXPECT_EQ(screen()->rewards.nGames, 0);
        EXPECT_EQ(data().nScratchCard, cards + c.cards);
        EXPECT_EQ(data().nWheelSpin, spins + c.spins);
        if (c.zoom > 0) {
            EXPECT_EQ(stored("scratchcard"), cards + c.cards) << "stored with the tap";
            EXPECT_EQ(stored("wheelspin"), spins + c.spins);
        }
        if (c.zoom > 0) {
            ASSERT_EQ(bonusAsked, std::vector<int>{c.game});
            EXPECT_TRUE(s->bDialogOpen);
            // Gives the opening zoom time to end, so the final scale is measured.
            run(0.4);
            Node* popup = s->getChildByName("BonusGame");
            ASSERT_NE(popup, nullptr);
            EXPECT_FLOAT_EQ(popup->getScale(), c.zoom);
            // Closed before the icon is tapped again; an open dialog would block the tap and hide
            // whether the used-up games stop it.
            closePopup(static_cast<GraphicsBase*>(popup));
        } else {
            EXPECT_TRUE(bonusAsked.empty());
            EXPECT_FALSE(s->bDialogOpen);
        }
        tapImage(c.icon);
        EXPECT_EQ(bonusAsked.size(), c.zoom > 0 ? 1u : 0u) << "the games were used";
        EXPECT_EQ(data().nScratchCard, cards + c.cards);
        EXPECT_EQ(data().nWheelSpin, spins + c.spins);
    }
}

TEST_F(RewardSceneTest, PoolHoldsTheThemesItemsAndFivePrizes) {
    brought.nTrunks = 1;
    data().nTheme = 4;
    collectedBefore(4, {{0, 0}, {0, 1}});
    // Several seeds are tried so that the shuffle check does not hang on a single order.
    for (uint64_t seed : {3u, 4u, 5u}) {
        Random::shared().seed(seed);
        RewardScene* s = toChests();
        // 22 pieces, three lots of coins, one key and one ticket make 27.
        ASSERT_EQ(s->trunkPool.size(), 22u + 5u);
        int pieces = 0, coins = 0, keys = 0, tickets = 0;
        for (const auto& e : s->trunkPool) {
            switch (e->nKind) {
                case trunkItem::PIECE:
                    ++pieces;
                    EXPECT_TRUE(CollectionLayer::isItemCell(e->nRow, e->nColumn));
                    // Collected items stay in the pool and are only marked: the two cells recorded
                    // above carry state 1, the other twenty 0.
                    EXPECT_EQ(e->nPieceState, e->nRow == 0 && e->nColumn < 2 ? 1 : 0);
                    EXPECT_EQ(e->strImage, CollectionLayer::itemImage(4, e->nRow, e->nColumn));
                    break;
                case trunkItem::COINS:
                    ++coins;
                    EXPECT_TRUE(e->nAmount == 1 || e->nAmount == 2) << e->nAmount;
                    break;
                case trunkItem::KEYS: ++keys; EXPECT_EQ(e->nAmount, 1); break;
                case trunkItem::TICKETS: ++tickets; EXPECT_EQ(e->nAmount, 1); break;
                default: ADD_FAILURE() << "kind " << e->nKind;
            }
        }
        EXPECT_EQ(pieces, 22);
        EXPECT_EQ(coins, 3);
        EXPECT_EQ(keys, 1);
        EXPECT_EQ(tickets, 1);
        // A pool left in the order of the cells would start with the piece of row 0, column 0.
        EXPECT_FALSE(s->trunkPool.front()->nKind == trunkItem::PIECE &&
                     s->trunkPool.front()->nRow == 0 && s->trunkPool.front()->nColumn == 0)
            << "shuffled (seed " << seed << ")";
    }
}

TEST_F(RewardSceneTest, WithoutKeysTheChestStaysShutUntilKeysAreBought) {
    brought.nTrunks = 2;
    data().nKey = 0;
    // Saved so that the store agrees with the data in memory, since later checks read the store.
    data().save();
    RewardScene* s = toChests(Array<trunkItem>{trunkItem::create(trunkItem::COINS, 2)});
    EXPECT_TRUE(shownImage("closechest.png"));
    EXPECT_EQ(s->chestCountLabel->getString(), "X 2");
    EXPECT_EQ(s->keyLabel->getString(), "You have: 0 Key");
    EXPECT_EQ(s->keyLabel->getColor(), Color3B::red()) << "fewer keys than chests";
    EXPECT_EQ(s->costLabel->getString(), "2 Keys");

    tapImage("openchestsbutton.png");
    ASSERT_NE(s->messageBubble.get(), nullptr);
    EXPECT_EQ(s->messageBubble.get()->getString(), "Keys are not sufficient!");
    // A refusal must cost nothing: the chests, the 350 coins and the achievement all stay as they
    // were.
    EXPECT_EQ(screen()->rewards.nTrunks, 2);
    EXPECT_EQ(stored("coin"), 350);
    EXPECT_EQ(progress(AchievementLayer::OPEN_CHESTS), 0) << "nothing raised by the refusal";

    // The key shop over the screen; the player buys two keys there and closes it.
    tapImage("nedmorekeybg.png");
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_TRUE(s->bDialogOpen);
    EXPECT_EQ(shops[0]->ownerLayer.get(), s);
    EXPECT_FLOAT_EQ(shops[0]->getScale(), 1) << "no zoom";
    tapImage("openchestsbutton.png");
    EXPECT_EQ(screen()->rewards.nTrunks, 2) << "ignored under the shop";
    data().nKey = 2;
    data().save();
    closePopup(shops[0]);

    // Drops the clicks made so far, so the list below holds only what opening the chest plays.
    AudioEngine::shared().clearCalls();
    tapImage("openchestsbutton.png");
    EXPECT_EQ(screen()->rewards.nTrunks, 1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sfx/bingonoti.mp3"});
    // The single pool entry is worth 2 coins, 350 + 2 = 352, and one of the two bought keys is
    // spent.
    EXPECT_EQ(stored("coin"), 352);
    EXPECT_EQ(stored("key"), 1);
    EXPECT_EQ(s->keyLabel->getString(), "You have: 1 Key");
    EXPECT_FALSE(s->openButton->isEnabled());
    EXPECT_TRUE(shownImage("openchest.png"));
    // The chest resets about 2 s after opening. The count in rewards falls at once, but the label,
    // the closed picture and the button follow only with the reset, between 1.9 and 2.1 s.
    run(1.9);
    EXPECT_EQ(s->chestCountLabel->getString(), "X 2") << "the count waits for the reset";
    run(0.2);
    EXPECT_TRUE(shownImage("closechest.png"));
    EXPECT_EQ(s->chestCountLabel->getString(), "X 1");
    EXPECT_EQ(s->costLabel->getString(), "1 Keys");
    EXPECT_TRUE(s->openButton->isEnabled());
}

TEST_F(RewardSceneTest, EachPrizeIsCreditedBeforeTheKeyIsTaken) {
    struct Case {
        int kind, amount;
        const char* image;
        int achievement;
        // With a key as the prize the total ends where it began: 1 + 1 won - 1 paid = 1.
        int keys, coins, tickets;  // after, from 1 key, 350 coins, 100 tickets
        const char* keyLine;
    };
    const Case cases[] = {
        {trunkItem::KEYS, 1, "key1.png", 13, 1, 350, 100, "You have: 1 Key"},
        {trunkItem::COINS, 2, "coin.png", 14, 0, 352, 100, "You have: 0 Keys"},
        {trunkItem::TICKETS, 1, "ticketsmall.png", 15, 0, 350, 101, "You have: 0 Keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        brought.nTrunks = 3;
        data().nKey = 1;
        data().nCoin = 350;
        data().nTicket = 100;
        // Clears the progress left by the previous case, so each score comes from this one chest.
        AchievementLayer::reset();
        RewardScene* s = toChests(Array<trunkItem>{trunkItem::create(c.kind, c.amount)});
        tapImage("openchestsbutton.png");
        EXPECT_EQ(stored("key"), c.keys);
        EXPECT_EQ(stored("coin"), c.coins);
        EXPECT_EQ(stored("ticket"), c.tickets);
        // The prize's own achievement advances by the amount, 2 for the coins, while OPEN_CHESTS
        // advances by one for the chest.
        EXPECT_EQ(progress(c.achievement), c.amount);
        EXPECT_EQ(progress(AchievementLayer::OPEN_CHESTS), 1);
        EXPECT_EQ(s->keyLabel->getString(), c.keyLine);
        ASSERT_NE(s->currentLayer->messageBubble.get(), nullptr);
        EXPECT_EQ(s->currentLayer->messageBubble.get()->getString(),
                  "+" + std::to_string(c.amount));
        // The same picture may also be part of the page, so the last match is taken as the prize
        // that flies up. It grows from 0.2 to 3.0 within 0.55 s.
        auto prize = findShown(Match::Picture, c.image, false);
        ASSERT_FALSE(prize.empty());
        Node* flying = prize.back();
        EXPECT_FLOAT_EQ(flying->getScale(), 0.2f);
        run(0.55);
        EXPECT_FLOAT_EQ(flying->getScale(), 3.0f);
        EXPECT_EQ(CollectionLayer::getCollectionCount(1), 0);
    }
}

TEST_F(RewardSceneTest, ACollectedPieceYieldsToTheNextHiddenOneAfterIt) {
    brought.nTrunks = 5;
    data().nKey = 5;
    data().nTheme = 3;
    collectedBefore(3, {{0, 0}, {2, 2}});
    // Every draw ends on the hidden piece: 0 and 2 (the last, searching from the start) yield.
    RewardScene* s = toChests(Array<trunkItem>{piece(0, 0, 1), piece(1, 1, 0), piece(2, 2, 1)});
    // Index 1 is the hidden piece: a draw of 0 moves forward to it, a draw of 1 takes it, and a
    // draw of 2, the end of the pool, starts over from the front. So each of the three chests
    // shows the same item whatever is drawn.
    for (int i = 0; i < 3; ++i) {
        tapImage("openchestsbutton.png");
        EXPECT_TRUE(shownImage(CollectionLayer::itemImage(3, 1, 1))) << "the piece flies up";
        // Long enough for the chest to reset, since the button is disabled until then.
        run(2.1);
    }
    EXPECT_EQ(loadedState(1, 1), 1);
    // Two items from the record plus this one make 3; winning it again adds nothing.
    EXPECT_EQ(CollectionLayer::getCollectionCount(3), 3);
    EXPECT_EQ(progress(AchievementLayer::COLLECT_ITEMS), 1) << "collected once";
    EXPECT_TRUE(s->bPieceWon);
    EXPECT_EQ(s->currentLayer->messageBubble.get(), nullptr) << "no bubble for a piece";

    // A draw before the end searches only after itself: a collected piece with none hidden after
    // it is won again.
    s->trunkPool = {piece(0, 1, 0), piece(2, 2, 1), piece(2, 3, 1)};
    uint64_t seed = 1;
    // Looks for a seed whose first number picks index 1 of the three entries, the collected piece
    // in the middle. This relies on the draw being the first random number used after the seeding
    // and on its being taken modulo the pool size.
    for (;; ++seed) {
        Random::shared().seed(seed);
        if (engine::arc4random() % 3 == 1) break;
    }
    // Seeded again because the probe in the loop has already used up the first number.
    Random::shared().seed(seed);
    tapImage("openchestsbutton.png");
    EXPECT_TRUE(shownImage(CollectionLayer::itemImage(3, 2, 2)));
    EXPECT_EQ(loadedState(0, 1), 0) << "the hidden piece before it stays hidden";
    EXPECT_EQ(CollectionLayer::getCollectionCount(3), 3);
}

TEST_F(RewardSceneTest, AfterTheLastChestTheScreenMovesOnByItself) {
    brought.nTrunks = 1;
    data().nKey = 1;
    RewardScene* s = toChests(Array<trunkItem>{trunkItem::create(trunkItem::COINS, 1)});
    tapImage("openchestsbutton.png");
    // Just past the reset at 2 s but before the screen leaves at 2.2 s, the short time in which
    // the continue button replaces the others.
    run(2.05);
    EXPECT_FALSE(s->skipButton->isVisible());
    EXPECT_FALSE(s->openButton->isVisible());
    EXPECT_FALSE(s->costLabel->isVisible());
    auto cont = findShown(Match::Picture, "contnunormal.png", true);
    ASSERT_EQ(cont.size(), 1u);
    EXPECT_EQ(topLeft(cont[0]), Vec2(74 + 640 - 138, 760 - 570));
    EXPECT_EQ(menus, 0);
    run(0.2);
    EXPECT_EQ(menus, 1) << "2.2 s after the last chest";
    // The observer is removed on leaving, not only when the screen is destroyed, so a key change
    // during the slide no longer reaches it.
    EXPECT_FALSE(NotificationCenter::shared().isObserving(s, "updateinventory1"));
    // Runs through the whole slide to show that the menu is not asked for a second time.
    run(1);
    EXPECT_EQ(runningName(), "BingoMenu");
    EXPECT_EQ(menus, 1);
}

TEST_F(RewardSceneTest, AWonPieceOffersTheCollectionOnceThenLeaves) {
    brought.nTrunks = 1;
    data().nKey = 1;
    data().nTheme = 2;
    collectedBefore(2, {{0, 0}});
    // The piece is already in the collection, so the offer further down follows from winning a
    // piece, not from gaining a new one.
    RewardScene* s = toChests(Array<trunkItem>{piece(0, 0, 1)});
    tapImage("openchestsbutton.png");
    EXPECT_EQ(CollectionLayer::getCollectionCount(2), 1) << "won again, nothing new";
    run(2.25);
    CollectionLayer* popup = collectionPopup(s);
    ASSERT_NE(popup, nullptr) << "offered though nothing new was collected";
    EXPECT_EQ(popup->ownerLayer.get(), s);
    EXPECT_TRUE(shownImage("tilehavencollection-text2.png"));
    EXPECT_TRUE(s->bDialogOpen);
    EXPECT_EQ(menus, 0);
    tapImage("contnunormal.png");
    EXPECT_EQ(menus, 0) << "ignored under the collection";
    popup->menuCloseCallback(nullptr);
    EXPECT_FALSE(s->bDialogOpen);
    // The offer is made once: with the collection closed, the next tap goes on to the menu instead
    // of opening it again.
    tapImage("contnunormal.png");
    EXPECT_EQ(collectionPopup(s), nullptr);
    EXPECT_EQ(menus, 1);
}

TEST_F(RewardSceneTest, APieceThatCompletesTheCollectionCelebratesOverIt) {
    brought.nTrunks = 1;
    data().nKey = 1;
    data().nTheme = 1;
    std::vector<std::pair<int, int>> items;
    // Takes all item cells of the 3 by 9 grid but the last one, row 2, column 8, which makes 21 of
    // 22.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c)
            if (CollectionLayer::isItemCell(r, c) && !(r == 2 && c == 8)) items.emplace_back(r, c);
    collectedBefore(1, items);
    for (const auto& row : AchievementLayer::getDefaultTargets()) {
        if (row->nId != AchievementLayer::collectionAchievementId(1)) continue;
        // The achievement's score must match the 21 items recorded, so that the next piece brings
        // it to 22 and completes it.
        row->nScore = 21;
        AchievementLayer::setTargetString(AchievementLayer::encodeTarget(*row), row->nId);
    }
    const int gems = data().nGems;
    RewardScene* s = toChests(Array<trunkItem>{piece(2, 8, 0)});
    tapImage("openchestsbutton.png");
    EXPECT_EQ(CollectionLayer::getCollectionCount(1), 22);
    EXPECT_EQ(data().nGems, gems + 2) << "theme 1's collection pays 2 gems";
    // The reward is paid as the chest opens, but the overlay appears only with the collection, so
    // nothing blocks the screen yet.
    EXPECT_FALSE(s->bDialogOpen) << "the overlay waits on the collection";
    run(2.25);
    CollectionLayer* popup = collectionPopup(s);
    ASSERT_NE(popup, nullptr);
    // Sorted by drawing order, so the last child is the topmost.
    const auto kids = popup->sortedChildren();
    auto* overlay = dynamic_cast<ExitLayer*>(kids.back());
    ASSERT_NE(overlay, nullptr) << "above the collection's content";
    EXPECT_EQ(overlay->nDialogType, ExitLayer::kAchievementUnlocked);
}

TEST_F(RewardSceneTest, ASecondOfferShowsTheCollectionAfresh) {
    brought.nTrunks = 2;
    data().nKey = 2;
    data().nTheme = 5;
    RewardScene* s = toChests(Array<trunkItem>{piece(1, 0, 0)});
    tapImage("openchestsbutton.png");
    run(2.1);
    tapImage("skip.png");
    CollectionLayer* popup = collectionPopup(s);
    ASSERT_NE(popup, nullptr);
    // Remembered from the first showing as the measure for the second.
    const size_t parts = popup->getChildrenCount();
    popup->menuCloseCallback(nullptr);

    // The last chest, then the second offer by itself.
    tapImage("openchestsbutton.png");
    run(2.25);
    // The same popup object is used again, so its content must be rebuilt and not added to: the
    // number of children stays equal and the title picture is there once.
    ASSERT_EQ(collectionPopup(s), popup);
    EXPECT_EQ(popup->getChildrenCount(), parts);
    EXPECT_EQ(findShown(Match::Picture, "tilehavencollection-text5.png", false).size(), 1u);
    EXPECT_EQ(menus, 0);
}

TEST_F(RewardSceneTest, SkippingDuringTheLastChestLeavesOnce) {
    brought.nTrunks = 1;
    data().nKey = 1;
    toChests(Array<trunkItem>{trunkItem::create(trunkItem::TICKETS, 1)});
    tapImage("openchestsbutton.png");
    run(0.3);
    // Skipped 0.3 s into the flight, when the automatic departure at 2.2 s is still to come; the 3
    // s below run past that moment.
    tapImage("skip.png");
    EXPECT_EQ(menus, 1);
    run(3);
    EXPECT_EQ(menus, 1) << "the end of the flight does not leave again";
    EXPECT_EQ(runningName(), "BingoMenu");
}

TEST_F(RewardSceneTest, KeyLineFollowsTheKeysPosted) {
    brought.nTrunks = 1;
    data().nKey = 3;
    RewardScene* s = toChests();
    EXPECT_TRUE(NotificationCenter::shared().isObserving(s, "updateinventory1"));
    EXPECT_EQ(s->keyLabel->getString(), "You have: 3 Keys");
    EXPECT_EQ(s->keyLabel->getColor(), Color3B::white());
    EXPECT_EQ(s->costLabel->getString(), "1 Key");
    data().nKey = 1;
    // Changing nKey alone does not touch the label; the posted notification makes the screen read
    // the new number.
    NotificationCenter::shared().postNotification("updateinventory1", "");
    EXPECT_EQ(s->keyLabel->getString(), "You have: 1 Key");
    data().nKey = 0;
    NotificationCenter::shared().postNotification("updateinventory1", "");
    EXPECT_EQ(s->keyLabel->getString(), "You have: 0 Keys");

    // The observer goes with the screen.
    Weak<RewardScene> alive(s);
    director().replaceScene(namedScreenScene("Elsewhere"));
    // Lets the replacement finish and the old screen go before the weak reference is checked.
    frames(2);
    ASSERT_EQ(alive.get(), nullptr);
    EXPECT_EQ(NotificationCenter::shared().observerCount("updateinventory1"), 0u);
    // Posting once more shows that no callback to the destroyed screen remains.
    NotificationCenter::shared().postNotification("updateinventory1", "");
}

TEST_F(RewardSceneTest, WithoutTheOtherScreensNothingBreaks) {
    // Empties all the links set in SetUp, so each request for another screen finds nothing to
    // call.
    RewardScene::links() = {};
    brought.nTrunks = 1;
    brought.nGames = 1;
    brought.nBonusGame = 5;
    data().nKey = 1;
    LogCapture log;
    RewardScene* s = showRewards();
    tapImage("bonus/scratchcardicon1.png");
    EXPECT_TRUE(log.contains("no bonus game 5"));
    EXPECT_FALSE(s->bDialogOpen);
    tapImage("contnunormal.png");
    // A known prize, so the chest opens the same way each time and no collection offer comes
    // between it and the departure.
    s->trunkPool = {trunkItem::create(trunkItem::COINS, 1)};
    tapImage("nedmorekeybg.png");
    EXPECT_TRUE(log.contains("no key shop"));
    tapImage("openchestsbutton.png");
    // Runs past the 2.2 s at which the screen would leave. Without a menu scene it logs the fact
    // and stays the running screen.
    run(2.3);
    EXPECT_TRUE(log.contains("no main menu"));
    EXPECT_EQ(screen(), s);
}

}  // namespace
