#include <gtest/gtest.h>

#include <functional>

#include "meta/achievement_layer.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "offline_game_fixture.h"

namespace {

using namespace offline_testing;

// Returns -1 for an id that is not in the list. Tests compare a reading before with one after, so
// a missing achievement shows as no progress and fails any test that expects a rise.
int achievementProgress(int id) {
    for (const auto& t : AchievementLayer::getTargets())
        if (t->nId == id) return t->nScore;
    return -1;
}

class BoostersTest : public OfflineGameTest {
protected:
    std::string iconFace(size_t i) const { return game->chargeIcons.at(i)->fileName(); }
    // Finds the button by its picture and takes the first match, so it suits dialogs where one
    // shown button uses that picture.
    static engine::Node* shownButton(const char* picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        return found.empty() ? nullptr : found.front();
    }
    // Every number of ticket i daubed (drawn or not), by taps.
    void daubAll(size_t i) {
        // A cell tap toggles the daub, so cells whose tag is already 1 are skipped; tapping them
        // again would undo the mark.
        for (int n : ticketNumbers(i))
            if (cellOf(i, n)->button.get()->getTag() == 0) tapCell(i, n);
    }
    // The result follows the order of ticketNumbers, not the order in which cells turned wild. The
    // pointers are borrowed from the ticket.
    std::vector<cell*> wildCells(size_t i) const {
        std::vector<cell*> out;
        for (int n : ticketNumbers(i))
            if (cellOf(i, n)->isWild()) out.push_back(cellOf(i, n));
        return out;
    }
    // The first cell of ticket i with a number and no hidden item, given item `type`.
    cell* hideUnder(size_t i, int type) {
        for (int n : ticketNumbers(i)) {
            cell* c = cellOf(i, n);
            if (c->hiddenType == -1) {
                c->hiddenType = type;
                return c;
            }
        }
        return nullptr;
    }
};

// --- The meter ----------------------------------------------------------------------------------

TEST_F(BoostersTest, TheMeterLightsAnIconPerHundredPointsAndEarnsABoosterAtThree) {
    player().nThunder = 0;
    start(1);
    EXPECT_EQ(text(game->powerLabel), "0");
    EXPECT_EQ(game->powerLabel->getColor(), engine::Color3B::red());
    EXPECT_TRUE(game->addPowerButton->isVisible());

    // 99 points stop one short of an icon. The next point reaches 100, which lights icon 0 and
    // sets the points back to 0.
    game->chargePower(99);
    EXPECT_EQ(game->nChargePoints, 99);
    EXPECT_EQ(game->nChargeIcon, 0);
    game->chargePower(1);
    EXPECT_EQ(game->nChargePoints, 0);
    EXPECT_EQ(game->nChargeIcon, 1);
    EXPECT_EQ(iconFace(0), "powercharged.png");
    EXPECT_EQ(iconFace(1), "poweruncharged.png");
    game->chargePower(150);  // a surplus is not carried over
    EXPECT_EQ(game->nChargeIcon, 2);
    EXPECT_EQ(game->nChargePoints, 0);
    // The third full charge turns the three lit icons into one earned booster and darkens them
    // again, so nChargeIcon goes from 2 to 0 and not to 3.
    game->chargePower(100);
    EXPECT_EQ(game->nPowersEarned, 1);
    EXPECT_EQ(game->nChargeIcon, 0);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(iconFace(i), "poweruncharged.png");
    // The label shows owned and earned boosters together: 0 owned plus 1 earned gives "1". A total
    // above zero also turns it black and hides the add button.
    EXPECT_EQ(text(game->powerLabel), "1");
    EXPECT_EQ(game->powerLabel->getColor(), engine::Color3B::black());
    EXPECT_FALSE(game->addPowerButton->isVisible());

    // Three more charges of 100 light the three icons again and earn the second booster, which is
    // the most the meter lets a player hold unspent.
    for (int i = 0; i < 3; ++i) game->chargePower(100);
    EXPECT_EQ(game->nPowersEarned, 2);
    game->chargePower(50);
    EXPECT_EQ(game->nChargePoints, 0) << "two earned boosters block the meter";
    EXPECT_EQ(game->nPowersEarned, 2);
}

TEST_F(BoostersTest, TheMeterChargesAPointEveryTwoAndAHalfSecondsAndFifteenPerFirstDaub) {
    start(1);
    // Points are compared with this starting value, so the test does not depend on what the meter
    // holds just after the start. Ten seconds at one point per 2.5 seconds give 4.
    const int before = game->nChargePoints;
    director().advance(10.0);
    EXPECT_EQ(game->nChargePoints - before, 4);
    ASSERT_TRUE(waitForDraw());
    const int number = game->drawnBalls.back()->number;
    // Read after the draw, because the wait for the ball adds timed points too. The sum below
    // holds while this is under 85; at 100 the meter would start again from 0.
    const int points = game->nChargePoints;
    for (size_t i = 0; i < game->tickets.size(); ++i)
        if (cellOf(i, number)) {
            tapCell(i, number);
            EXPECT_EQ(game->nChargePoints, points + 15);
        }
    // The bar needs a moment to catch up with the points. The points are read again afterwards, so
    // one that arrives within the 0.6 seconds does not upset the comparison. A full bar is 100, so
    // percentage and points are the same number.
    director().advance(0.6);
    EXPECT_NEAR(game->powerBar->getPercentage(), game->nChargePoints, 0.01);
}

// --- Using a booster ----------------------------------------------------------------------------

TEST_F(BoostersTest, ABoosterTurnsAnUndaubedNumberWildSpendingEarnedBoostersFirst) {
    player().nThunder = 1;
    player().save();
    start(1);
    // Sets the earned count directly instead of charging the meter, giving one earned and one
    // owned booster, so the order of spending can be seen.
    game->nPowersEarned = 1;
    const int before = achievementProgress(6);
    tap(game->powerButton.get());
    auto wild = wildCells(0);
    ASSERT_EQ(wild.size(), 1u);
    // A wild cell has tag 1 like a daubed one, but bMarked stays false. Code that needs to tell
    // the two apart cannot rely on the tag.
    EXPECT_FALSE(wild[0]->bMarked);
    EXPECT_EQ(wild[0]->button.get()->getTag(), 1);
    EXPECT_EQ(game->nPowersEarned, 0);
    EXPECT_EQ(player().nThunder, 1) << "the earned booster went first";
    EXPECT_EQ(achievementProgress(6), before + 1);
    // One owned booster remains and no earned one, so the total falls from 2 to 1.
    EXPECT_EQ(text(game->powerLabel), "1");

    tap(game->powerButton.get());
    EXPECT_EQ(wildCells(0).size(), 2u);
    EXPECT_EQ(player().nThunder, 0);
    // The default of -1 differs from the expected 0, so a value that was not written to the store
    // would fail here.
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("thunder", -1), 0) << "saved";
    EXPECT_EQ(text(game->powerLabel), "0");
    EXPECT_EQ(game->powerLabel->getColor(), engine::Color3B::red());
    EXPECT_TRUE(game->addPowerButton->isVisible());

    // A wild cell counts for a claim without a daub and takes no daub itself.
    cell* c = wild[0];
    tap(c->button.get());
    EXPECT_EQ(c->button.get()->getTag(), 1);
    EXPECT_TRUE(game->isMatched(*c));
}

TEST_F(BoostersTest, AFullTicketFailsAndTheOtherOfThePairIsTried) {
    player().nThunder = 5;
    player().save();
    start(2, 2);
    // With every number daubed, ticket 0 has no cell left for a booster to turn wild.
    daubAll(0);
    EXPECT_FALSE(game->ApplyPowerOnTicket(game->tickets[0].get()));
    tap(game->powerButton.get());
    EXPECT_TRUE(wildCells(0).empty());
    EXPECT_EQ(wildCells(1).size(), 1u);
    // The stock drops from 5 to 4 over both the refused direct call and the tap, so a refusal
    // costs nothing and the button pays once although it tries two tickets.
    EXPECT_EQ(player().nThunder, 4);

    // Ticket 1 still has undaubed numbers and boosters remain, so the closed flag alone must cause
    // the refusal.
    game->tickets[1]->bClosed = true;
    EXPECT_FALSE(game->ApplyPowerOnTicket(game->tickets[1].get())) << "closed ticket";
}

TEST_F(BoostersTest, WithoutBoostersTheButtonOffersThePurchaseWhichRefreshesTheCounter) {
    player().nThunder = 0;
    player().nGems = 40;
    player().save();
    start(1);
    // The ticket is open and undaubed here, so the empty stock is what makes the call fail. The
    // direct call just returns false; the button is what leads to the offer.
    EXPECT_FALSE(game->ApplyPowerOnTicket(game->tickets[0].get()));
    tap(game->powerButton.get());
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_TRUE(wildCells(0).empty());
    EXPECT_EQ(shownTexts("Buy 20 Booster for 30 Gems"), 1u);
    tap(shownButton("yesnormal.png"));
    // The purchase adds 20 boosters to a stock of 0 and takes 30 of the 40 gems, leaving 10. The
    // label must follow without a restart of the game.
    EXPECT_EQ(player().nThunder, 20);
    EXPECT_EQ(player().nGems, 10);
    EXPECT_EQ(text(game->powerLabel), "20");
    EXPECT_EQ(game->powerLabel->getColor(), engine::Color3B::black());
    EXPECT_FALSE(game->addPowerButton->isVisible());
}

TEST_F(BoostersTest, WithTooFewGemsThePurchaseStaysOpenAndTheGameWaitsUnderIt) {
    player().nThunder = 0;
    player().nGems = 10;
    player().save();
    start(1);
    ASSERT_TRUE(waitForDraw());
    // Looks for a drawn number that is on the ticket. The first ball may not be on it, so 0 stands
    // for none and the daub checks below are then skipped.
    const int drawn = [&] {
        for (int n : ticketNumbers(0))
            if (isDrawn(n)) return n;
        return 0;
    }();
    tap(game->powerButton.get());
    tap(shownButton("yesnormal.png"));
    EXPECT_EQ(shownTexts("Gems are not sufficient!"), 1u);
    EXPECT_EQ(shownTexts("Buy 20 Booster for 30 Gems"), 1u) << "the dialog stays";
    EXPECT_EQ(player().nGems, 10) << "nothing charged";
    EXPECT_TRUE(game->bDialogOpen) << "the game waits while the dialog shows";

    // Taps on the game under the dialog do nothing: no second dialog, no daub.
    tap(game->powerButton.get());
    tap(game->addPowerButton.get());
    EXPECT_EQ(shownTexts("Buy 20 Booster for 30 Gems"), 1u);
    // The text count and the popup count are both checked, so a second popup with other text would
    // be noticed as well.
    EXPECT_EQ(game->openPopupCount(), 1u);
    if (drawn != 0) {
        tapCell(0, drawn);
        EXPECT_EQ(cellOf(0, drawn)->button.get()->getTag(), 0) << "not daubed";
    }

    tap(shownButton("nonormal.png"));
    EXPECT_EQ(shownTexts("Buy 20 Booster for 30 Gems"), 0u);
    EXPECT_FALSE(game->bDialogOpen);
    if (drawn != 0) {
        // The same tap that had no effect under the dialog now daubs the cell, so the earlier
        // refusal came from the open dialog and not from the cell.
        tapCell(0, drawn);
        EXPECT_EQ(cellOf(0, drawn)->button.get()->getTag(), 1) << "daubed once the dialog is gone";
    }
}

// --- Hidden items -------------------------------------------------------------------------------

TEST_F(BoostersTest, EachHiddenItemCountsWhereItBelongs) {
    struct Case {
        int type;
        bool found;
        int coins, trunks, keys, games;
        const char* image;
    };
    // Types 3, 4 and 5 are different bonus games but share one counter, while a coin find is worth
    // 5. Type -1 means nothing is hidden, and 7 stands for a type the game does not know; neither
    // may change a counter.
    const Case cases[] = {
        {0, true, 5, 0, 0, 0, "coin1.png"},
        {1, true, 0, 1, 0, 0, "collectionicon.png"},
        {2, true, 0, 0, 1, 0, "keysmall.png"},
        {3, true, 0, 0, 0, 1, "bonus/wheelicon.png"},
        {4, true, 0, 0, 0, 1, "bonus/roulleteicon.png"},
        {5, true, 0, 0, 0, 1, "bonus/scratchcardicon1.png"},
        {-1, false, 0, 0, 0, 0, nullptr},
        {7, false, 0, 0, 0, 0, nullptr},
    };
    start(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        // The same cell serves each case, so its type, its icon and the four counters are set
        // again every time round the loop.
        cell* c = cellOf(0, ticketNumbers(0).front());
        c->hiddenType = k.type;
        auto icon = engine::Sprite::create("coin1.png");
        c->hiddenIcon.reset(icon.get());
        game->nCoinsFound = game->nTrunksFound = game->nKeysFound = game->nBonusGamesFound = 0;
        // The screen may already show the same picture elsewhere, so the test looks for one more
        // than before and not for exactly one.
        const size_t shownBefore = k.image ? shownPictures(k.image) : 0;
        const int coinsAch = achievementProgress(11), keysAch = achievementProgress(12);
        EXPECT_EQ(game->showHiddenUp(c), k.found);
        EXPECT_EQ(game->nCoinsFound, k.coins);
        EXPECT_EQ(game->nTrunksFound, k.trunks);
        EXPECT_EQ(game->nKeysFound, k.keys);
        EXPECT_EQ(game->nBonusGamesFound, k.games);
        // Achievement 11 advances by the number of coins, so one find moves it by 5, and
        // achievement 12 advances by one for a key.
        EXPECT_EQ(achievementProgress(11) - coinsAch, k.coins);
        EXPECT_EQ(achievementProgress(12) - keysAch, k.keys);
        // The icon stays visible just for type -1. The unknown type 7 finds nothing, yet its icon
        // is hidden all the same.
        EXPECT_EQ(icon->isVisible(), k.type == -1);
        if (k.image) {
            EXPECT_EQ(shownPictures(k.image), shownBefore + 1) << "the find rises over the screen";
        }
        director().advance(1.6);
        if (k.image) {
            EXPECT_EQ(shownPictures(k.image), shownBefore) << "and goes";
        }
    }
}

TEST_F(BoostersTest, ADrawnDaubRevealsOnceAndABoosterRevealsAnUndrawnBonusGame) {
    player().nThunder = 1;
    player().save();
    start(1);
    ASSERT_TRUE(waitForDraw(60));
    // A number of the ticket that is drawn now, with a key under it.
    int drawn = 0;
    for (int n : ticketNumbers(0))
        if (isDrawn(n)) drawn = n;
    if (drawn == 0) {
        // If the first ball missed the ticket, its first number is put at the head of the coming
        // draws, so the next ball is known to be on it.
        drawFirst({ticketNumbers(0).front()});
        ASSERT_TRUE(waitForDraw());
        drawn = ticketNumbers(0).front();
    }
    cell* keyCell = cellOf(0, drawn);
    keyCell->hiddenType = 2;
    auto icon = engine::Sprite::create("keysmall.png");
    keyCell->hiddenIcon.reset(icon.get());
    tapCell(0, drawn);
    EXPECT_EQ(game->nKeysFound, 1);
    tapCell(0, drawn);  // undaub
    tapCell(0, drawn);  // daub again: the icon is gone, nothing more is found
    EXPECT_EQ(game->nKeysFound, 1);

    // Every other cell wild but one undrawn cell with a wheel under it.
    cell* wheel = nullptr;
    for (int n : ticketNumbers(0)) {
        cell* c = cellOf(0, n);
        // Free cells and cells with tag 1 are passed over. A tap on the key cell, for example,
        // would take its daub away and leave a second place for the booster.
        if (c->bFree || c->button.get()->getTag() == 1) continue;
        if (!wheel && !isDrawn(n)) {
            wheel = c;
            continue;
        }
        // Numbers may be daubed before they are drawn, so taps can fill the rest of the ticket.
        // That leaves the wheel cell as the booster's one possible choice and makes the result
        // certain.
        tapCell(0, n);
    }
    ASSERT_NE(wheel, nullptr);
    wheel->hiddenType = 3;
    tap(game->powerButton.get());
    EXPECT_TRUE(wheel->isWild());
    // The number is still undrawn, so the bonus game was revealed by the booster and not by a
    // draw.
    EXPECT_FALSE(isDrawn(wheel->number));
    EXPECT_EQ(game->nBonusGamesFound, 1);
}

// --- Simulated players --------------------------------------------------------------------------

class PlayersTest : public BoostersTest {
protected:
    int kindCount(int type) const {
        for (const auto& e : game->prizeLayer->prizeList)
            if (e->type == type) return e->count;
        return -1;
    }
    callItem* entryOf(int type) const {
        for (const auto& e : game->prizeLayer->prizeList)
            if (e->type == type) return e.get();
        return nullptr;
    }
    // The ticket's first line daubed, its numbers drawn.
    void daubFirstRow(ticketDetails& t) const {
        for (const auto& c : t.rows[0])
            if (c->number) {
                c->bMarked = true;
                game->ballOf(c->number)->bDrawn = 1;
            }
    }
    // Who won what, in order: "ticketNo:type".
    std::vector<std::string> simulatedWins() const {
        std::vector<std::string> out;
        for (const auto& t : game->otherTickets)
            for (const auto& [type, record] : t->prizes)
                if (record->status == 2) out.push_back(std::to_string(t->ticketNo) + ":" + type);
        return out;
    }
};

TEST_F(PlayersTest, SimulatedPlayersDaubOnlyDrawnNumbersAndTakePrizesFromTheList) {
    BingoMain::onlinePlayers = 74;
    start(1);
    const int prizes = game->nPrizesLeft;
    for (int d = 0; d < 30; ++d) {
        ASSERT_TRUE(waitForDraw(60));
        // The simulated players act in a step that comes after the draw, so time must pass before
        // their cells and prizes are read.
        director().advance(1.5);
        for (const auto& t : game->otherTickets)
            for (const auto& [key, c] : t->numbers)
                if (c->bMarked) {
                    ASSERT_TRUE(isDrawn(c->number)) << c->number;
                }
        EXPECT_TRUE(game->lastNumberStr.empty()) << "released after the step";
    }
    int won = 0, left = 0;
    for (const auto& t : game->otherTickets)
        for (const auto& [type, record] : t->prizes) won += record->status == 2;
    // Locked kinds are not part of nPrizesLeft, so their counts are left out of this sum as well.
    for (const auto& e : game->prizeLayer->prizeList)
        if (e->state != PrizeLayer::kStateLocked) left += e->count;
    // Without a win the equations below would hold even if prizes were not being counted down.
    EXPECT_GT(won, 0);
    EXPECT_EQ(game->nPrizesLeft, prizes - won);
    EXPECT_EQ(left, game->nPrizesLeft);
    EXPECT_EQ(text(game->prizesLabel), std::to_string(game->nPrizesLeft));
}

TEST_F(PlayersTest, EachTicketTakesTheFirstKindItHoldsOncePerDrawAndManyShareAKind) {
    // Three players give three simulated tickets, one more than the line prizes set below, so one
    // ticket has to go without.
    BingoMain::onlinePlayers = 3;
    start(1, 1, 2);  // early five open
    // Three tickets whose first line is all daubed: line 1 and early five both hold; line 1
    // comes first in the table, and each ticket takes one prize this draw.
    for (const auto& t : game->otherTickets)
        for (const auto& c : t->rows[0]) {
            if (c->number == 0) continue;
            c->bMarked = true;
            // The ball is flagged as drawn too, because a daub on an undrawn number does not count
            // towards a prize.
            game->ballOf(c->number)->bDrawn = 1;
        }
    entryOf(callItem::LINE1)->count = 2;
    game->lastNumberStr = "0";
    // Runs the players' step directly. Tickets 0 and 1 take the two line prizes, bringing the
    // count from 2 to 0. Ticket 2 finds that kind used up and falls through to early five.
    game->checkOtherPlayerTicketNotification(0);
    std::vector<int> line1;
    for (const auto& t : game->otherTickets) line1.push_back(t->prizes["1"]->status);
    EXPECT_EQ(line1, (std::vector<int>{2, 2, 0})) << "two prizes of the kind, two winners";
    EXPECT_EQ(kindCount(callItem::LINE1), 0);
    std::vector<int> early5;
    for (const auto& t : game->otherTickets) early5.push_back(t->prizes["4"]->status);
    EXPECT_EQ(early5, (std::vector<int>{0, 0, 2})) << "one prize a ticket a draw; the third "
                                                      "takes the next kind it holds";
    // Ticket 0 already has its line prize, so on this second pass it moves on to the next kind it
    // holds.
    game->checkOtherPlayerTicketNotification(0);
    EXPECT_EQ(game->otherTickets[0]->prizes["4"]->status, 2) << "the next draw's step";
}

// A ticket that holds a kind which it cannot take (none left, or locked) takes it at a later
// step once it can, with no new number on the ticket.
class KindOpensLaterTest : public PlayersTest {
protected:
    void takenOnceOpen(const std::function<void(callItem&, bool open)>& setOpen) {
        BingoMain::onlinePlayers = 1;
        start(1, 1, 2);
        ticketDetails& t = *game->otherTickets[0];
        daubFirstRow(t);
        entryOf(callItem::EARLY5)->count = 0;
        setOpen(*entryOf(callItem::LINE1), false);
        game->lastNumberStr = "0";
        game->checkOtherPlayerTicketNotification(0);
        ASSERT_EQ(t.prizes["1"]->status, 0);
        setOpen(*entryOf(callItem::LINE1), true);
        game->lastNumberStr = "0";
        game->checkOtherPlayerTicketNotification(0);
        EXPECT_EQ(t.prizes["1"]->status, 2);
    }
};

TEST_F(KindOpensLaterTest, WhenOneIsLeftAgain) {
    takenOnceOpen([](callItem& e, bool open) { e.count = open ? 1 : 0; });
}

TEST_F(KindOpensLaterTest, WhenItUnlocks) {
    takenOnceOpen([](callItem& e, bool open) {
        e.state = open ? PrizeLayer::kStateOpen : PrizeLayer::kStateLocked;
    });
}

TEST_F(PlayersTest, TheLastPrizeOfAKindPausesTheDrawThenAnnouncesIt) {
    BingoMain::onlinePlayers = 1;
    start(1);
    ASSERT_TRUE(waitForDraw());
    ticketDetails& t = *game->otherTickets[0];
    daubFirstRow(t);
    entryOf(callItem::LINE1)->count = 1;
    const size_t drawn = game->drawnBalls.size();
    director().advance(1.5);  // the step after the draw
    ASSERT_EQ(t.prizes["1"]->status, 2);
    EXPECT_EQ(game->gameState, BingoMain::kBuilding);
    EXPECT_EQ(game->strAnnouncement, entryOf(callItem::LINE1)->sound);
    engine::AudioEngine::shared().clearCalls();
    director().advance(1.3);
    EXPECT_EQ(game->gameState, BingoMain::kBuilding);
    EXPECT_FALSE(played(gameSound::pref + game->strAnnouncement));
    director().advance(0.3);
    EXPECT_TRUE(played(gameSound::pref + game->strAnnouncement));
    EXPECT_EQ(game->gameState, BingoMain::kRunning);
    EXPECT_EQ(game->drawnBalls.size(), drawn) << "no ball during the pause";
    ASSERT_TRUE(waitForDraw());
}

TEST_F(PlayersTest, ASeededGameRepeatsExactly) {
    auto playSome = [this] {
        BingoMain::onlinePlayers = 74;
        // The last argument is the seed. Both runs use the same arguments and player count, so any
        // difference comes from something the seed does not control.
        start(4, 2, 7, 1234);
        std::vector<int> balls;
        for (int d = 0; d < 40; ++d) {
            // A game may end before 40 draws, and the run then keeps what it has.
            if (!waitForDraw(60)) break;
            daubDrawnOnShownTickets();
        }
        for (const auto& b : game->drawnBalls) balls.push_back(b->number);
        // Wins, balls and the remaining prize count are copied into plain strings before the
        // teardown, so the comparison needs nothing from the old game.
        auto wins = simulatedWins();
        for (int n : balls) wins.push_back(std::to_string(n));
        wins.push_back(std::to_string(game->nPrizesLeft));
        // A fresh engine and store for the next run.
        TearDown();
        SetUp();
        return wins;
    };
    const auto first = playSome();
    const auto second = playSome();
    EXPECT_EQ(first, second);
    // Guards against two runs that match because hardly anything happened in them.
    EXPECT_GT(first.size(), 40u);
}

}  // namespace
