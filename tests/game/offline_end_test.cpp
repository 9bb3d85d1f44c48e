/*
 * Checks what a finished game hands to the reward screen and adds to the stored player totals.
 * Each test plays a game to its end, steps frames until the reward screen is running, and compares
 * the rewards with the change in the store since a snapshot taken earlier. The cases are a game
 * without a single daub, one with arranged balls and claims whose sums are known in advance, and
 * one played by taps from the ticket chooser onwards.
 */
#include <gtest/gtest.h>

#include "engine/testing/scene_query.h"
#include "game/countdown_scene.h"
#include "game/ticket_selection_layer.h"
#include "meta/collection_layer.h"
#include "meta/reward_scene.h"
#include "offline_game_fixture.h"

namespace {

using namespace offline_testing;

struct Credits {
    int key, bingo, levelxp, daubs, xp, coin;
    // Reads the key-value store rather than the player object in memory, so the tests see what was
    // really saved. The reads follow the order in which the fields are declared.
    static Credits stored() {
        auto& s = engine::KeyValueStore::shared();
        return {s.getInt("key"),    s.getInt("bingo1"), s.getInt("levelxp"),
                s.getInt("daubs"), s.getInt("xp"),     s.getInt("coin")};
    }
};

class OfflineEndTest : public OfflineGameTest {
protected:
    static RewardScene* reward() {
        engine::Scene* s = director().getRunningScene();
        // Scenes are recognised by their first child, so an empty scene or one led by another type
        // gives null.
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<RewardScene*>(s->getChildren().front().get());
    }
    // Frames until the reward screen runs, doing `eachFrame` meanwhile; false after `seconds`.
    static bool untilReward(double seconds, const std::function<void()>& eachFrame = {}) {
        for (int64_t f = 0; f < static_cast<int64_t>(seconds * 60); ++f) {
            // The reward screen can already be the first child while the transition to it is still
            // running, so both conditions must hold before its values are read.
            if (reward() && !director().isInTransition()) return true;
            director().stepFrame();
            // Asked again after the step, because that frame may have replaced the game, and the
            // callback must not go on playing a finished one.
            if (eachFrame && !reward()) eachFrame();
        }
        return false;
    }
};

TEST_F(OfflineEndTest, AGameWithoutDaubsOrPrizesCreditsNothing) {
    player().nThunder = 0;
    start(1);
    const Credits before = Credits::stored();
    engine::LogCapture logs;
    // Allows 90 balls at 6 s each, the longest gap that a single undaubed ticket causes in the
    // draw tests.
    ASSERT_TRUE(untilReward(90 * 6));
    const GameRewards& r = reward()->rewards;
    EXPECT_EQ(r.nXp, 0);
    EXPECT_EQ(r.nDaubs, 0);
    EXPECT_EQ(r.nBingo, 0);
    const Credits after = Credits::stored();
    EXPECT_EQ(after.key, before.key);
    EXPECT_EQ(after.bingo, before.bingo);
    EXPECT_EQ(after.levelxp, before.levelxp);
    EXPECT_EQ(after.daubs, before.daubs);
    EXPECT_EQ(after.xp, before.xp);
    EXPECT_EQ(after.coin, before.coin);
    // The test still holds a reference to the game, so it has not been destroyed. The observers
    // must therefore have been removed as part of ending the game.
    auto& centre = engine::NotificationCenter::shared();
    for (const char* name : {"networkconnection", "updatemessage", "connstatus"})
        EXPECT_FALSE(centre.isObserving(game.get(), name)) << name;
}

// Two prizes, twelve drawn daubs (one more on an undrawn number) and a key: 60 + 40 + 5.
TEST_F(OfflineEndTest, TheCountersAndCreditsOfAGameClosedByAnInvalidClaim) {
    BingoMain::onlinePlayers = 0;
    start(1, 1, 2);  // early five open
    // Row 0 is taken whole so that Line1 can be claimed, then the other rows fill the list up to
    // twelve numbers.
    std::vector<int> numbers = rowNumbers(0, 0);
    for (int r : {1, 2})
        for (int n : rowNumbers(0, r))
            if (numbers.size() < 12) numbers.push_back(n);
    const int undrawn = rowNumbers(0, 2).back();
    for (int n : ticketNumbers(0)) cellOf(0, n)->hiddenType = -1;  // the key below is the only find
    drawFirst(numbers);
    ASSERT_TRUE(drawUntil(numbers, [&] { daubDrawnOnShownTickets(); }));
    // This cell is daubed although its number was not drawn, so it must stay out of the daub
    // count: 12, not 13.
    tapCell(0, undrawn);
    game->nKeysFound = 1;
    player().nKey = 3;
    player().save();
    // Taken after the three keys are saved, so that the difference shows only the one key found in
    // the game.
    const Credits before = Credits::stored();

    // The two valid claims have to come first, because the invalid one closes the only ticket.
    claim(0, callItem::LINE1);
    director().advance(2.5);  // the blink
    claim(0, callItem::EARLY5);
    director().advance(2.5);
    claim(0, callItem::FULLHOUSE);  // invalid: the only ticket closes, the next draw ends it
    ASSERT_TRUE(untilReward(30));
    const GameRewards& r = reward()->rewards;

    EXPECT_EQ(r.nBingo, 2);
    EXPECT_EQ(r.nDaubs, 12);
    EXPECT_EQ(r.nKeys, 1);
    EXPECT_EQ(r.nTrunks, 0);
    // The 200 coins for the two prizes do not appear here; they reach the store separately, as the
    // last check shows.
    EXPECT_EQ(r.nCoins, 0);
    EXPECT_EQ(r.nXp, 105);
    const Credits after = Credits::stored();
    EXPECT_EQ(after.key - before.key, 1);
    EXPECT_EQ(after.bingo - before.bingo, 2);
    EXPECT_EQ(after.levelxp - before.levelxp, 105);
    EXPECT_EQ(after.daubs - before.daubs, 12);
    // Only the daubs count here, 12 x 5 = 60, while levelxp takes the full 105 including prizes
    // and key.
    EXPECT_EQ(after.xp - before.xp, 60);
    EXPECT_EQ(after.coin - before.coin, 200) << "the prizes' coins, paid during the game";
}

// From the chooser to the reward screen by taps, as a player: one ticket, every drawn number
// daubed, a line claimed whenever one shows.
TEST_F(OfflineEndTest, ASeededGameFromTheChooserToTheRewardScreen) {
    WaitScene::links().menuScene = [] { return engine::Scene::create(); };
    // Replaces the fixture's own link, so that the number of tickets comes from the card tapped in
    // the chooser.
    gameLinks().chosenTickets = [] { return TicketSelectionLayer::nTickets; };
    player().nTicket = 5;
    player().nPlayerLevel = 1;
    player().nTicketScreen = 1;
    player().save();
    engine::Random::shared().seed(2024);
    auto opener = GraphicsBase::create();
    director().runWithScene(GraphicsBase::wrapInScene(opener));
    auto chooser = TicketSelectionLayer::create();
    chooser->selectTicketScreenLayer(0);
    opener->openPopup(chooser);
    director().stepFrame();
    engine::TableViewCell* card = chooser->tableView->cellAtIndex(0);
    ASSERT_NE(card, nullptr);
    const engine::Rect box = card->getWorldBoundingBox();
    // Aims at the middle of the first card, measured from the corner of the row, and not at the
    // middle of the row.
    director().tap({box.minX() + TicketSelectionLayer::kCardSize.width / 2,
                    box.minY() + TicketSelectionLayer::kCardSize.height / 2});
    // Drops the test's references, so that only the scenes keep the chooser and its opener alive
    // while the countdown takes over.
    chooser.reset();
    opener.reset();

    auto running = [] {
        engine::Scene* s = director().getRunningScene();
        return s && !s->getChildren().empty() ? s->getChildren().front().get() : nullptr;
    };
    for (int f = 0; f < 60 * 20 && !dynamic_cast<BingoMain*>(running()); ++f) director().stepFrame();
    game = engine::Ref<BingoMain>(dynamic_cast<BingoMain*>(running()));
    ASSERT_TRUE(game) << "the countdown leads to the game";
    EXPECT_GE(BingoMain::onlinePlayers, 50);
    EXPECT_LE(BingoMain::onlinePlayers, 74);
    const Credits before = Credits::stored();

    int wins = 0;
    auto playAsAPlayer = [&] {
        // Runs once per frame, so it holds back while cells blink after a claim or while the game
        // is in another state.
        if (game->gameState != BingoMain::kRunning || !game->blinkingCells.empty()) return;
        // Daubing comes before the claims, since a line counts only once its numbers are daubed.
        daubDrawnOnShownTickets();
        for (int kind : {callItem::LINE1, callItem::LINE2, callItem::LINE3, callItem::FULLHOUSE}) {
            // All the conditions are checked before tapping, because an invalid claim would close
            // the only ticket and end the game early.
            auto* button = claimButton(0, kind);
            if (!button || !button->isEnabled() || !game->isValidBingo(game->tickets[0].get(), kind))
                continue;
            bool left = false;
            // The other players take prizes too, so a complete line may have nothing left to win.
            for (const auto& e : game->prizeLayer->prizeList) left |= e->type == kind && e->count > 0;
            if (!left) continue;
            claim(0, kind);
            ++wins;
            // At most one claim per frame; the next has to wait until the blinking is over.
            return;
        }
    };
    ASSERT_TRUE(untilReward(90 * 8, playAsAPlayer));
    const GameRewards& r = reward()->rewards;
    EXPECT_EQ(r.nBingo, wins);
    EXPECT_GT(r.nDaubs, 0);
    const Credits after = Credits::stored();
    EXPECT_EQ(after.daubs - before.daubs, r.nDaubs);
    EXPECT_EQ(after.bingo - before.bingo, r.nBingo);
    EXPECT_EQ(after.levelxp - before.levelxp, r.nXp);
    EXPECT_EQ(after.xp - before.xp, 5 * r.nDaubs);
    EXPECT_EQ(after.key - before.key, r.nKeys);
    EXPECT_EQ(after.coin - before.coin, 100 * wins + r.nCoins);
    // The game's finds depend on the seed, so the sum is rebuilt from its parts. The arranged game
    // above fits it too: 5 x 12 + 20 x 2 + 0 + 5 x 1 = 105.
    EXPECT_EQ(r.nXp, 5 * r.nDaubs + 20 * r.nBingo +
                                    r.nCoins +
                                    5 * (r.nTrunks + r.nKeys));
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("ticket"), 4) << "one ticket spent";
}

}  // namespace
