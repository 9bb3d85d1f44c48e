#include "game/bingo_main.h"

#include <gtest/gtest.h>

#include <climits>

#include "meta/achievement_layer.h"
#include "meta/exit_layer.h"
#include "offline_game_fixture.h"

namespace {

using namespace offline_testing;
using engine::Ref;

class BingoMainTest : public OfflineGameTest {};

// Gives -1 for an id with no target, so a missing achievement cannot be mistaken for one with no
// progress.
int achievementProgress(int id) {
    for (const auto& t : AchievementLayer::getTargets())
        if (t->nId == id) return t->nScore;
    return -1;
}

// Collects method names in the order they were logged. Only events of kind "java" count, and of
// their fields only those keyed "method".
std::vector<std::string> javaCalls() {
    std::vector<std::string> out;
    for (const engine::Event& e : engine::EventLog::shared().events())
        if (e.kind == "java")
            for (const auto& [k, v] : e.fields)
                if (k == "method") out.push_back(v);
    return out;
}

// Two tickets per screen are requested although one is bought, which is what makes the single-view
// check below meaningful. The purse starts at 10, so one ticket leaves 9.
TEST_F(BingoMainTest, StartSpendsTheTicketsAndShowsTheFirstTicket) {
    start(1, 2);
    EXPECT_EQ(game->gameState, BingoMain::kRunning);
    EXPECT_EQ(player().nTicket, 9);
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("ticket"), 9);
    EXPECT_TRUE(engine::KeyValueStore::shared().getBool("game_offline"));
    EXPECT_EQ(game->nPlayerTickets, 1);
    ASSERT_EQ(game->tickets.size(), 1u);
    // The one player ticket and the 50 others make 51, the number on the last of them.
    EXPECT_EQ(game->otherTickets.size(), 50u);
    EXPECT_EQ(game->otherTickets.back()->ticketNo, 51);
    EXPECT_TRUE(game->bSingleView) << "one ticket is always the single view";

    // Level 1: the four kinds open there, each with a hidden claim button.
    EXPECT_EQ(ticket(0).prizes.size(), 4u);
    // Slot 0 is not a claim button: four kinds give five entries, and the loop over hidden buttons
    // starts at 1.
    EXPECT_EQ(ticket(0).buttons.size(), 5u);
    for (size_t b = 1; b < ticket(0).buttons.size(); ++b)
        EXPECT_FALSE(ticket(0).buttons[b]->isVisible());
    EXPECT_EQ(shownPictures("call.png"), 1u);
    // Three rows of nine cells make 27, so this also shows that the 50 other tickets put no cells
    // on screen.
    EXPECT_EQ(shownPictures("tile2.png"), 27u);
    for (int n : ticketNumbers(0)) {
        const engine::Node* label = cellOf(0, n)->numberLabel.get();
        EXPECT_TRUE(engine::testing::isShown(label)) << n;
        EXPECT_EQ(text(label), std::to_string(n));
    }

    EXPECT_EQ(text(game->prizesLabel), "85");
    EXPECT_EQ(text(game->playersLabel), "50");
    EXPECT_EQ(text(game->numbersLeftLabel), "90");
    EXPECT_EQ(shownPictures("banner.png"), 1u);
    EXPECT_FALSE(game->upButton->isVisible());
    EXPECT_FALSE(game->downButton->isVisible());
    // Nothing has been drawn yet, so the queue still holds the full 90 balls.
    EXPECT_EQ(game->ballQueue.size(), 90u);
    EXPECT_EQ(shownPictures("ball11.png"), 0u) << "the strip is empty before the first draw";

    // Other calls may be logged during the start, so the test looks for the name anywhere in the
    // list instead of comparing the whole list.
    const auto calls = javaCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "logFirebaseEvent"), calls.end());
}

// --- Views and paging ---------------------------------------------------------------------------

struct ViewCase {
    // How many tickets are bought, and so how many leave the starting purse of 10.
    int tickets;
    // The requested view; a single ticket overrides it.
    int perScreen;
    bool single;
    std::vector<size_t> shown;  // tickets shown at the start
    // True when some ticket lies beyond the first page.
    bool downArrow;
};

class ViewsTest : public OfflineGameTest, public ::testing::WithParamInterface<ViewCase> {};

// Runs once for each ViewCase below, with a new fixture each time.
TEST_P(ViewsTest, ShowTheFirstPageWithItsArrows) {
    const ViewCase& v = GetParam();
    start(v.tickets, v.perScreen);
    EXPECT_EQ(game->bSingleView, v.single);
    for (size_t i = 0; i < game->tickets.size(); ++i) {
        // Compared in both directions: a ticket missing from the list must be hidden, not merely
        // left unchecked.
        const bool expected = std::find(v.shown.begin(), v.shown.end(), i) != v.shown.end();
        EXPECT_EQ(isShownTicket(i), expected) << "ticket " << i;
        // The paired view squeezes height more than width, because its two tickets sit one above
        // the other.
        const float sx = v.single ? 0.97f : 0.8f, sy = v.single ? 0.97f : 0.7f;
        EXPECT_EQ(ticket(i).ticketLayer.get()->getScaleX(), sx);
        EXPECT_EQ(ticket(i).ticketLayer.get()->getScaleY(), sy);
    }
    EXPECT_FALSE(game->upButton->isVisible());
    EXPECT_EQ(game->downButton->isVisible(), v.downArrow);
    EXPECT_EQ(shownPictures("banner.png"), v.single ? 1u : 0u);
    EXPECT_EQ(player().nTicket, 10 - v.tickets);
}

// For example, {1, 2} buys one ticket with two per screen and still gets the single view, while
// {3, 2} shows tickets 0 and 1 and needs the down arrow for ticket 2.
INSTANTIATE_TEST_SUITE_P(
    OneToFourTickets, ViewsTest,
    ::testing::Values(ViewCase{1, 1, true, {0}, false}, ViewCase{1, 2, true, {0}, false},
                      ViewCase{2, 1, true, {0}, true}, ViewCase{2, 2, false, {0, 1}, false},
                      ViewCase{3, 2, false, {0, 1}, true}, ViewCase{4, 1, true, {0}, true},
                      ViewCase{4, 2, false, {0, 1}, true}));

TEST_F(BingoMainTest, PagingTwoPerScreenGoesByPairs) {
    start(4, 2);
    tap(game->downButton);
    EXPECT_FALSE(isShownTicket(0));
    EXPECT_FALSE(isShownTicket(1));
    EXPECT_TRUE(isShownTicket(2));
    EXPECT_TRUE(isShownTicket(3));
    // The index names the last ticket of the pair after paging down, but the first one after
    // paging up, where it is 0. Code that reads it must not assume it is the top ticket on the
    // page.
    EXPECT_EQ(game->nCurrentTicket, 3);
    EXPECT_FALSE(game->downButton->isVisible());
    EXPECT_TRUE(game->upButton->isVisible());

    tap(game->upButton);
    EXPECT_TRUE(isShownTicket(0));
    EXPECT_TRUE(isShownTicket(1));
    EXPECT_FALSE(isShownTicket(2));
    EXPECT_FALSE(isShownTicket(3));
    EXPECT_EQ(game->nCurrentTicket, 0);
    EXPECT_FALSE(game->upButton->isVisible());
    EXPECT_TRUE(game->downButton->isVisible());
}

// The second page has room for tickets 2 and 3 but only ticket 2 exists, so the index stops at 2
// instead of 3.
TEST_F(BingoMainTest, PagingTwoPerScreenWithAnOddTicketShowsItAlone) {
    start(3, 2);
    tap(game->downButton);
    EXPECT_TRUE(isShownTicket(2));
    EXPECT_FALSE(isShownTicket(0));
    EXPECT_FALSE(isShownTicket(1));
    EXPECT_EQ(game->nCurrentTicket, 2);
    EXPECT_FALSE(game->downButton->isVisible());
    tap(game->upButton);
    EXPECT_TRUE(isShownTicket(0));
    EXPECT_TRUE(isShownTicket(1));
    EXPECT_FALSE(isShownTicket(2));
}

TEST_F(BingoMainTest, PagingOnePerScreenGoesTicketByTicket) {
    start(3, 1);
    tap(game->downButton);
    EXPECT_TRUE(isShownTicket(1));
    EXPECT_FALSE(isShownTicket(0));
    // The picture number is the ticket index plus one: index 1 shows tick2.png, and back at index
    // 0 it is tick1.png. It is kept up to date even though the sprite is hidden.
    EXPECT_EQ(game->pageTick->pictureName(), "tick2.png");
    tap(game->downButton);
    EXPECT_TRUE(isShownTicket(2));
    EXPECT_FALSE(game->downButton->isVisible());
    EXPECT_TRUE(game->upButton->isVisible());
    tap(game->upButton);
    tap(game->upButton);
    EXPECT_TRUE(isShownTicket(0));
    EXPECT_EQ(game->nCurrentTicket, 0);
    EXPECT_FALSE(game->upButton->isVisible());
    EXPECT_EQ(game->pageTick->pictureName(), "tick1.png");
    EXPECT_FALSE(game->pageTick->isVisible()) << "the page tick stays hidden";
}

// --- Daubing ------------------------------------------------------------------------------------

TEST_F(BingoMainTest, DaubingADrawnNumberChargesItsBallOnce) {
    start(2, 2);
    int shared = 0;  // a number on both tickets, if the deal has one
    // Later matches overwrite earlier ones, so the last common number wins. Zero can stand for
    // "none" because it marks an empty cell and is not a ball.
    for (int n : ticketNumbers(0))
        if (cellOf(1, n)) shared = n;
    ASSERT_NE(shared, 0) << "the seed deals no common number";
    // Puts the shared number at the front of the draw, so the first ball out is one that both
    // tickets hold.
    drawFirst({shared});
    ASSERT_TRUE(waitForDraw());

    tapCell(0, shared);
    cell* c = cellOf(0, shared);
    EXPECT_TRUE(c->bMarked);
    EXPECT_EQ(c->button.get()->getTag(), 1);
    EXPECT_TRUE(c->button.get()->isSelected()) << "pressed face";
    EXPECT_TRUE(game->ballOf(shared)->bCharged);
    EXPECT_EQ(shownPictures("xp5.png"), 1u);
    EXPECT_TRUE(played("sfx/click_btn.mp3"));

    tapCell(1, shared);
    EXPECT_TRUE(cellOf(1, shared)->bMarked) << "the other ticket daubs too; the ball stays charged";
    run(1.5);
    EXPECT_EQ(shownPictures("xp5.png"), 0u) << "the fly-ups rise for 1.4 s and go";
}

// A daub is not checked against the draw when it is made; the claim does that later, as
// AClaimCountsOnlyDaubsOfDrawnNumbers shows.
TEST_F(BingoMainTest, DaubingAnUndrawnNumberIsAllowedAndATapUndaubs) {
    start(1);
    const int n = ticketNumbers(0).front();
    ASSERT_FALSE(isDrawn(n));
    tapCell(0, n);
    cell* c = cellOf(0, n);
    EXPECT_TRUE(c->bMarked);
    EXPECT_FALSE(game->ballOf(n)->bCharged) << "an undrawn number charges nothing";
    // The fly-up belongs to the daub itself, so it appears even though no ball was charged.
    EXPECT_EQ(shownPictures("xp5.png"), 1u);

    tapCell(0, n);
    EXPECT_FALSE(c->bMarked);
    EXPECT_EQ(c->button.get()->getTag(), 0);
    EXPECT_FALSE(c->button.get()->isSelected());
}

TEST_F(BingoMainTest, EmptyCellsAndAnOpenDialogTakeNoDaub) {
    start(1);
    cell* empty = nullptr;
    // A cell with number 0 is empty. A row has nine cells and five numbers, so the top row must
    // contain one.
    for (const auto& c : ticket(0).rows[0])
        if (c->number == 0) empty = c.get();
    ASSERT_NE(empty, nullptr);
    // Sounds from starting the game would otherwise make the silence check below fail.
    engine::AudioEngine::shared().clearCalls();
    tap(empty->button.get());
    EXPECT_EQ(empty->button.get()->getTag(), 0);
    EXPECT_TRUE(soundsPlayed().empty());

    // The flag is set by hand with no popup on screen, so nothing covers the cell and only the
    // flag can stop the daub.
    game->bDialogOpen = true;
    const int n = ticketNumbers(0).front();
    tapCell(0, n);
    EXPECT_FALSE(cellOf(0, n)->bMarked);
}

// --- Claiming -----------------------------------------------------------------------------------

TEST_F(BingoMainTest, TheCallButtonShowsAndHidesTheClaimButtons) {
    start(1);
    tap(callButton(0));
    EXPECT_FALSE(ticket(0).bButtonsHidden);
    EXPECT_EQ(callButton(0)->pictureName(), "cancel.png");
    for (const char* image : {"line1.png", "line2.png", "line3.png", "fullhouse.png"})
        EXPECT_EQ(shownPictures(image), 1u) << image;
    tap(callButton(0));
    EXPECT_TRUE(ticket(0).bButtonsHidden);
    EXPECT_EQ(callButton(0)->pictureName(), "call.png");
    EXPECT_EQ(shownPictures("line1.png"), 0u);
}

// The buttons form a leading run of the kinds: the first locked kind ends the list. The pairs give
// a player level and the number of claim buttons expected there.
TEST_F(BingoMainTest, ClaimButtonsStopAtTheFirstLockedKind) {
    for (auto [level, buttons] : {std::pair{1, 4u}, std::pair{3, 6u}, std::pair{7, 10u}}) {
        start(1, 1, level);
        EXPECT_EQ(ticket(0).buttons.size() - 1, buttons) << "level " << level;
        EXPECT_EQ(ticket(0).prizes.size(), buttons);
        // Three games run inside one test, so the old game is released and the director reset
        // before the next start builds its scene.
        game.reset();
        director().reset();
    }
}

// Follows one win through its effects: prize record, coins, stored coins, message, prize counts,
// button, sound, achievement and blink.
TEST_F(BingoMainTest, AValidLineClaimPaysAndBlinksTheRowGreen) {
    start(1);
    const int coins = player().nCoin;
    const std::vector<int> top = rowNumbers(0, 0);
    drawFirst(top);
    // The callback daubs drawn numbers while the draw goes on, so the five cells are already
    // marked when the row is complete.
    ASSERT_TRUE(drawUntil(top, [this] { daubDrawnOnShownTickets(); }));

    claim(0, callItem::LINE1);
    // In these tests a prize record's status is 0 while unclaimed, 2 once won and 3 when the claim
    // was refused.
    EXPECT_EQ(ticket(0).prizes["1"]->status, 2);
    EXPECT_EQ(player().nCoin, coins + 100);
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("coin"), coins + 100);
    EXPECT_EQ(text(game->messageBubble.get()), "Win Prize : +100 Coins !");
    EXPECT_EQ(game->messageBubble.get()->getColor(), engine::Color3B::green());
    // One prize leaves the total, 85 to 84, and the same one leaves the first kind's own count.
    EXPECT_EQ(text(game->prizesLabel), "84");
    EXPECT_EQ(game->prizeLayer->prizeList[0]->count, 24);
    EXPECT_FALSE(claimButton(0, callItem::LINE1)->isEnabled());
    EXPECT_TRUE(played("sfx/gotit.mp3"));
    EXPECT_EQ(shownPictures("xp20.png"), 1u);
    EXPECT_EQ(achievementProgress(AchievementLayer::PRIZE_LINE1), 1);

    // The row blinks in green for 2.25 s; meanwhile no claim is taken.
    ASSERT_EQ(game->blinkingCells.size(), 5u);
    // The blink colour is carried by the button's disabled face, so that is the picture to look
    // at.
    for (int n : top) EXPECT_EQ(cellOf(0, n)->button.get()->getDisabledImage()->pictureName(), "cellgreen.png");
    tap(claimButton(0, callItem::LINE2));
    EXPECT_EQ(ticket(0).prizes["2"]->status, 0) << "no claim while the pattern blinks";
    // Just past the 2.25 s blink. Afterwards the cells must be back to their daubed look, not left
    // green or cleared.
    run(2.3);
    EXPECT_TRUE(game->blinkingCells.empty());
    for (int n : top) EXPECT_TRUE(cellOf(0, n)->button.get()->isSelected());

    // A second claim of the kind cannot be made: its button is disabled.
    tap(claimButton(0, callItem::LINE1));
    EXPECT_EQ(player().nCoin, coins + 100);
}

// A prize's coins and the chosen tickets go through the wallet: a full balance stays full, and a
// short one is never taken below 0.
TEST_F(BingoMainTest, BalancesStopAtTheLargestIntAndAtZero) {
    start(1);
    player().nCoin = INT_MAX - 10;
    const std::vector<int> top = rowNumbers(0, 0);
    drawFirst(top);
    ASSERT_TRUE(drawUntil(top, [this] { daubDrawnOnShownTickets(); }));
    claim(0, callItem::LINE1);
    EXPECT_EQ(player().nCoin, INT_MAX);
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("coin"), INT_MAX);

    // A game started past the chooser with fewer tickets than chosen keeps what is held.
    game.reset();
    director().reset();
    player().nTicket = 1;
    player().save();
    ticketsChosen = 3;
    director().runWithScene(BingoMain::scene());
    EXPECT_EQ(player().nTicket, 1);
}

TEST_F(BingoMainTest, AnInvalidClaimClosesTheTicket) {
    // The second ticket keeps the game going after the first is closed, so the test can go on to
    // check play on it.
    start(2, 2);
    const int coins = player().nCoin;
    claim(0, callItem::LINE1);  // nothing daubed
    EXPECT_TRUE(ticket(0).bClosed);
    // Closed alone means the ticket was lost by a bad claim; a ticket that has won its kinds is
    // both closed and completed.
    EXPECT_FALSE(ticket(0).bCompleted);
    EXPECT_EQ(ticket(0).prizes["1"]->status, 3);
    EXPECT_EQ(game->nClosedTickets, 1);
    // A separate state covers the time the text is on screen; it returns to kRunning once the text
    // has settled.
    EXPECT_EQ(game->gameState, BingoMain::kInvalidText);
    EXPECT_FALSE(callButton(0)->isEnabled());
    EXPECT_TRUE(played("sfx/invalidcall.mp3"));
    EXPECT_EQ(player().nCoin, coins);
    ASSERT_NE(game->bingoMsgLabel.get(), nullptr);
    EXPECT_EQ(text(game->bingoMsgLabel.get()), "INVALID CALL");
    EXPECT_EQ(game->bingoMsgLabel.get()->getColor(), PrizeLayer::kOrange);
    // Red marks a pattern that was not complete; a complete one blinks green even if the claim is
    // refused for lack of prizes.
    for (int n : rowNumbers(0, 0))
        EXPECT_EQ(cellOf(0, n)->button.get()->getDisabledImage()->pictureName(), "cellred.png");

    // The text grows for 1 s, stays 0.4 s, then sits on the ticket in the bitmap font.
    run(1.5);
    // Growth and pause take 1.4 s, so at 1.5 s the floating label is gone and its text must be
    // found on the ticket instead.
    EXPECT_EQ(game->bingoMsgLabel.get(), nullptr);
    EXPECT_EQ(game->gameState, BingoMain::kRunning);
    bool onTicket = false;
    // The ticket layer has children of many types, so the cast picks out the bitmap labels before
    // their text is compared.
    for (const auto& child : ticket(0).ticketLayer.get()->getChildren())
        if (auto* label = dynamic_cast<engine::BitmapLabel*>(child.get()))
            onTicket = onTicket || label->getString() == "INVALID CALL";
    EXPECT_TRUE(onTicket);

    // The ticket takes no daub, and its claims say so; the other ticket plays on.
    run(1);
    // By now 2.5 s have passed since the claim, longer than the 2.25 s blink, so the refusals
    // below come from the closed ticket and not from a running blink.
    const int n = ticketNumbers(0).front();
    tapCell(0, n);
    EXPECT_FALSE(cellOf(0, n)->bMarked);
    tap(claimButton(0, callItem::LINE2));
    EXPECT_EQ(text(game->messageBubble.get()), "TICKET IS INVALID!");
    EXPECT_EQ(ticket(0).prizes["2"]->status, 0);
    const int m = ticketNumbers(1).front();
    tapCell(1, m);
    EXPECT_TRUE(cellOf(1, m)->bMarked);
}

TEST_F(BingoMainTest, AClaimOfAKindWithNoPrizesLeftIsInvalid) {
    start(1);
    const std::vector<int> top = rowNumbers(0, 0);
    drawFirst(top);
    ASSERT_TRUE(drawUntil(top, [this] { daubDrawnOnShownTickets(); }));
    // Emptied after the row is drawn and daubed, so the missing prize is the one thing wrong with
    // the claim.
    game->prizeLayer->prizeList[0]->count = 0;  // taken by other players
    claim(0, callItem::LINE1);
    EXPECT_EQ(ticket(0).prizes["1"]->status, 3);
    EXPECT_EQ(text(game->bingoMsgLabel.get()), "INVALID CALL, NO MORE PRIZES!");
    // The pattern itself was complete: it blinks green.
    for (int n : top) EXPECT_EQ(cellOf(0, n)->button.get()->getDisabledImage()->pictureName(), "cellgreen.png");
}

TEST_F(BingoMainTest, AClaimCountsOnlyDaubsOfDrawnNumbers) {
    start(1);
    const std::vector<int> top = rowNumbers(0, 0);
    // Four of the row drawn and daubed; the fifth daubed before it is drawn.
    drawFirst({top[0], top[1], top[2], top[3]});
    ASSERT_TRUE(drawUntil({top[0], top[1], top[2], top[3]}));
    // Daubs the whole row by hand, including the fifth number, which the screen accepts although
    // its ball is still in the queue.
    for (int n : top) tapCell(0, n);
    // Guards the setup: had the fifth ball come out already, the claim would be valid and the test
    // would prove nothing.
    ASSERT_FALSE(isDrawn(top[4]));
    claim(0, callItem::LINE1);
    EXPECT_EQ(ticket(0).prizes["1"]->status, 3);
    // The undrawn number is daubed, yet its cell is marked red like a missing one.
    EXPECT_EQ(cellOf(0, top[4])->button.get()->getDisabledImage()->pictureName(), "cellred.png");
}

TEST_F(BingoMainTest, WinningEveryKindCompletesTheTicketWhichStillTakesDaubs) {
    start(2);  // the second ticket keeps the game going
    const int coins = player().nCoin;
    std::vector<int> all = ticketNumbers(0);
    // Puts the ticket's own numbers first in the draw, so the full house comes as early as it can.
    drawFirst(all);
    std::set<int> claimed;
    // A player who daubs every drawn number and claims each kind as soon as it holds.
    ASSERT_TRUE(drawUntil(all, [&] {
        daubDrawnOnShownTickets();
        for (int kind : {callItem::LINE1, callItem::LINE2, callItem::LINE3, callItem::FULLHOUSE}) {
            // Asks the game itself whether the pattern holds, so no claim here can close the
            // ticket as invalid. The set stops a kind that still holds from being claimed again on
            // a later ball.
            if (claimed.count(kind) || !game->isValidBingo(&ticket(0), kind)) continue;
            run(2.3);  // the previous claim's blink
            claim(0, kind);
            claimed.insert(kind);
        }
    }));
    EXPECT_EQ(claimed.size(), 4u);
    for (const auto& [type, record] : ticket(0).prizes) EXPECT_EQ(record->status, 2) << type;
    EXPECT_TRUE(ticket(0).bClosed);
    EXPECT_TRUE(ticket(0).bCompleted);
    EXPECT_EQ(game->nClosedTickets, 1);
    // Four kinds at 100 coins each; the prize total falls by the same four, from 85 to 81.
    EXPECT_EQ(player().nCoin, coins + 400);
    EXPECT_EQ(text(game->prizesLabel), "81");
    // Unlike a ticket closed by an invalid claim, a completed one keeps its call button enabled.
    EXPECT_TRUE(callButton(0)->isEnabled());

    run(3.1);  // the blink and the last bubble are over
    const int n = ticketNumbers(0).front();
    tapCell(0, n);
    EXPECT_FALSE(cellOf(0, n)->bMarked) << "a completed ticket still takes daubs (here: an undaub)";
    tap(claimButton(0, callItem::LINE1));
    EXPECT_EQ(game->messageBubble.get(), nullptr) << "a completed ticket ignores claims silently";
    EXPECT_EQ(game->gameState, BingoMain::kRunning);
}

// --- Network, leaving, chat, pattern --------------------------------------------------------------

TEST_F(BingoMainTest, WithoutNetworkAtTheStartTheGameNeverStarts) {
    // Must come before the start, because the start is where the network is checked: the game then
    // stays in kBuilding and deals no tickets.
    player().bNetworkUp = false;
    start(2);
    EXPECT_EQ(game->gameState, BingoMain::kBuilding);
    EXPECT_TRUE(game->tickets.empty());
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_EQ(shownTexts("Unable to connect Game Server!"), 1u);
    EXPECT_EQ(player().nTicket, 8) << "the tickets are spent all the same";
    run(10);
    EXPECT_TRUE(game->drawnBalls.empty());
}

TEST_F(BingoMainTest, LosingTheNetworkStopsTheDrawAndClaimsUntilItReturns) {
    start(1);
    ASSERT_TRUE(waitForDraw());
    // The notification carries its state as text: "0" for lost and "1" for back.
    engine::NotificationCenter::shared().postNotification("networkconnection", std::string("0"));
    EXPECT_FALSE(player().bNetworkUp);
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_TRUE(played("sfx/noconnection.mp3"));
    // Counting before and after ten seconds shows that the draw is paused, not just slow.
    const size_t drawn = game->drawnBalls.size();
    run(10);
    EXPECT_EQ(game->drawnBalls.size(), drawn);

    engine::NotificationCenter::shared().postNotification("networkconnection", std::string("1"));
    EXPECT_TRUE(player().bNetworkUp);
    EXPECT_TRUE(waitForDraw(5));

    // A claim without network opens the popup instead.
    game->bDialogOpen = false;
    player().bNetworkUp = false;
    // The dialog flag was cleared by hand above, so finding it set again shows that this claim
    // opened the popup. The prize stays unclaimed, so losing the connection does not cost the
    // ticket.
    claim(0, callItem::LINE1);
    EXPECT_EQ(ticket(0).prizes["1"]->status, 0);
    EXPECT_TRUE(game->bDialogOpen);
}

TEST_F(BingoMainTest, HomeAndKeysAskBeforeLeavingForTheMenu) {
    auto menu = engine::Scene::create();
    // Set before the game starts. The scene is held by the test, so it can be compared with the
    // running scene at the end.
    ExitLayer::links().menuScene = [&] { return menu; };
    start(1);
    // Returns null when no such button is shown, and otherwise the first match.
    auto shownButton = [](const char* picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        return found.empty() ? nullptr : found.front();
    };
    tap(shownButton("home.png"));
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_EQ(shownTexts("Do you Want to Exit"), 1u);
    tap(shownButton("nonormal.png"));
    EXPECT_FALSE(game->bDialogOpen);
    EXPECT_EQ(shownTexts("Do you Want to Exit"), 0u);

    director().keyReleased(engine::keys::kBack);
    EXPECT_EQ(shownTexts("Do you Want to Exit"), 1u);
    director().keyReleased(engine::keys::kBack);
    EXPECT_EQ(shownTexts("Do you Want to Exit"), 1u) << "one question at a time";

    auto& centre = engine::NotificationCenter::shared();
    tap(shownButton("yesnormal.png"));
    // The observers go as soon as the player says yes, before the scene changes, so no
    // notification can reach a game that is on its way out.
    EXPECT_FALSE(centre.isObserving(game.get(), "networkconnection"));
    EXPECT_FALSE(centre.isObserving(game.get(), "updatemessage"));
    run(0.6);
    EXPECT_EQ(director().getRunningScene(), menu.get());
    EXPECT_EQ(player().nTicket, 9) << "the ticket stays spent";
}

TEST_F(BingoMainTest, ChatBadgeFollowsTheUnreadLines) {
    int unread = 0;
    int connects = 0;
    // The link reads the test's variable by reference, so changing it changes what the game sees
    // at its next "updatemessage". The change alone does not move the badge.
    gameLinks().unreadChatLines = [&] { return unread; };
    gameLinks().connectChat = [&] { ++connects; };
    Ref<GraphicsBase> popup;
    gameLinks().chatPopup = [&] {
        popup = GraphicsBase::create();
        popup->initBase(600, 400);
        return popup;
    };
    start(1);
    EXPECT_FALSE(game->chatBadge->isVisible());
    unread = 3;
    engine::NotificationCenter::shared().postNotification("updatemessage");
    EXPECT_TRUE(game->chatBadge->isVisible());
    EXPECT_EQ(text(game->chatCountLabel), "3");

    tap(game->chatButton);
    EXPECT_EQ(connects, 1);
    // Opening the chat hides the badge at once, although the unread count is still 3.
    EXPECT_FALSE(game->chatBadge->isVisible());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_EQ(popup->getScaleX(), 0.85f);
    // The 600 x 400 popup is centred on a 1280 x 800 screen and then raised by 120, which gives
    // (340, 320).
    EXPECT_EQ(popup->getPosition(), engine::Vec2(640 - 300, 400 - 200 + 120));

    unread = 0;
    engine::NotificationCenter::shared().postNotification("updatemessage");
    EXPECT_FALSE(game->chatCountLabel->isVisible());
}

TEST_F(BingoMainTest, ThePatternImageCyclesEveryTwoSeconds) {
    start(1);
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) {
        run(2);
        seen.push_back(game->patternSprite->pictureName());
    }
    // Five pictures at two seconds each: the sixth sample, at 12 s, is back at the first.
    EXPECT_EQ(seen, (std::vector<std::string>{"c1.png", "c2.png", "c3.png", "c4.png", "c5.png",
                                              "c1.png"}));
}

TEST_F(BingoMainTest, LeavingTheScreenRemovesEveryObserver) {
    auto& centre = engine::NotificationCenter::shared();
    const std::vector<std::string> names{"networkconnection", "updatemessage", "connstatus",
                                         "numbercalled"};
    player();  // the player state's own observers live for the run
    // Counts are compared with this baseline and not with zero, since other observers may already
    // be registered.
    std::vector<size_t> before;
    for (const auto& name : names) before.push_back(centre.observerCount(name));
    start(2);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(centre.observerCount(names[i]), before[i] + 1) << names[i];
    // The test's own reference has to go first, or it would keep the game and its observers alive
    // after the scene is replaced.
    game.reset();
    director().replaceScene(engine::Scene::create());
    director().stepFrame();
    director().stepFrame();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(centre.observerCount(names[i]), before[i]) << names[i];
}

}  // namespace

namespace {

using namespace offline_testing;

// A ticket layer (content 500 x 552) scales about its centre, (250, 276) in engine space. With no
// pictures every part is the 100 x 100 placeholder, so a part whose top-left corner is at layout
// (x, y) has its unscaled centre at (x + 50, 800 - y - 50).
engine::Vec2 scaledCentre(float x, float y, float sx, float sy) {
    // Layout y runs down from the top of an 800-high screen and engine y runs up. For cell 0,0 at
    // (138, 212) the centre is (188, 538); scaled by 0.97 about (250, 276) it lands at (189.86,
    // 530.14).
    const float ex = x + 50, ey = 800 - y - 50;
    return {250 + sx * (ex - 250), 276 + sy * (ey - 276)};
}

// The null assert leaves only this helper, so the calling test goes on to its next part. The label
// tells which part was wrong.
void expectAt(const engine::Node* node, engine::Vec2 want, const char* what) {
    ASSERT_NE(node, nullptr) << what;
    const engine::Vec2 got = engine::testing::hitPoint(node);
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
}

class TicketLayoutTest : public OfflineGameTest {};

TEST_F(TicketLayoutTest, SingleViewPartsSitFromTheLayersOrigin) {
    start(1, 1, 7);
    const float s = 0.97f;  // layer at (135, 150)
    expectAt(ticket(0).cellAt(0, 0)->button.get(), scaledCentre(138, 212, s, s), "cell 0,0");
    // Cells are 100 apart both ways: column 8 is at 138 + 800 = 938 and row 2 at 212 + 200 = 412.
    expectAt(ticket(0).cellAt(2, 8)->button.get(), scaledCentre(938, 412, s, s), "cell 2,8");
    expectAt(callButton(0), scaledCentre(-2, 535, s, s), "call");
    EXPECT_FLOAT_EQ(callButton(0)->getScale(), 0.85f);
    // Ten claim buttons at level 7, five a row, 150 apart.
    ASSERT_EQ(ticket(0).buttons.size(), 11u);
    expectAt(ticket(0).buttons[1], scaledCentre(303, 530, s, s), "first claim");
    // Four steps of 150 from 303 give 903. The sixth button then returns to 303, one row of 60
    // lower.
    expectAt(ticket(0).buttons[5], scaledCentre(903, 530, s, s), "fifth claim");
    expectAt(ticket(0).buttons[6], scaledCentre(303, 590, s, s), "sixth claim");
    EXPECT_EQ(ticket(0).posX, 138);
    EXPECT_EQ(ticket(0).posY, 160);
    EXPECT_EQ(ticket(0).buttons[6]->getTag(), callItem::CORNER) << "table order";
}

TEST_F(TicketLayoutTest, PairedViewPartsSitFromEachLayersOrigin) {
    start(2, 2);
    const float sx = 0.8f, sy = 0.7f;  // layers at (135, 80) and (135, 530)
    expectAt(ticket(0).cellAt(0, 0)->button.get(), scaledCentre(138, 142, sx, sy), "ticket 0 cell");
    // The second layer sits 450 below the first, so its top row is at 142 + 450 = 592 and row 1 at
    // 692; column 2 is at 138 + 200 = 338.
    expectAt(ticket(1).cellAt(1, 2)->button.get(), scaledCentre(338, 692, sx, sy), "ticket 1 cell");
    expectAt(callButton(1), scaledCentre(73, 457, sx, sy), "ticket 1 call");
    expectAt(ticket(1).buttons[1], scaledCentre(338, 475, sx, sy), "ticket 1 first claim");
    // Claim buttons in the paired view are 183 apart instead of 150, and each is enlarged to 1.25.
    expectAt(ticket(1).buttons[2], scaledCentre(521, 475, sx, sy), "ticket 1 second claim");
    EXPECT_FLOAT_EQ(ticket(1).buttons[1]->getScale(), 1.25f);
    EXPECT_EQ(callButton(1)->getTag(), 20);
    EXPECT_EQ(ticket(1).buttons[1]->getTag(), 21);
}

TEST_F(TicketLayoutTest, HiddenItemsShowTheirIconsOnThePlayersTicketsOnly) {
    start(2, 2);
    int icons = 0;
    for (size_t i = 0; i < 2; ++i)
        for (const auto& row : ticket(i).rows)
            for (const auto& c : row) {
                // A negative type means nothing is hidden in the cell, and then there must be no
                // icon either.
                if (c->hiddenType < 0) {
                    EXPECT_EQ(c->hiddenIcon.get(), nullptr);
                    continue;
                }
                ++icons;
                ASSERT_NE(c->hiddenIcon.get(), nullptr);
                EXPECT_TRUE(engine::testing::isShown(c->hiddenIcon.get()));
            }
    EXPECT_GE(icons, 2);
    for (const auto& other : game->otherTickets)
        for (const auto& row : other->rows)
            for (const auto& c : row) EXPECT_EQ(c->hiddenType, -1);
    // Both values are accepted, so the check does not depend on which one this game got.
    EXPECT_TRUE(ticketDetails::hiddenBonusGame == 3 || ticketDetails::hiddenBonusGame == 5);
}

TEST_F(TicketLayoutTest, TheBannerAdShowsOnceTheSingleViewHasEntered) {
    for (auto [perScreen, shows] : {std::pair{1, true}, std::pair{2, false}}) {
        // The log outlives a game, so the first round's showAds would otherwise be found again in
        // the second.
        engine::EventLog::shared().clear();
        // Two tickets are needed here: with one, the view would be single whatever perScreen says,
        // and the second case could not show a game without a banner.
        start(2, perScreen);
        bool banner = false;
        for (const engine::Event& e : engine::EventLog::shared().events())
            for (const auto& [k, v] : e.fields) banner = banner || (k == "method" && v == "showAds");
        EXPECT_EQ(banner, shows) << perScreen << " per screen";
        game.reset();
        director().reset();
    }
}

}  // namespace
