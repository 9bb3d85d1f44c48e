// The roulette screen played as a player plays it: bets by taps on the table, the chip tray, the
// spin and what it pays, the stored bets, the dialogs and leaving.

#include "bonus/roulette_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/harness.h"
#include "engine/testing/scene_query.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "meta/help_scene.h"
#include "support/java_calls.h"
#include "support/notification_recorder.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;
using testing_support::javaCalls;
using Calls = std::vector<std::vector<std::string>>;

// A spin shows its result about 3.5 s after the press and frees the screen about 5.3 s after it.
// The spare tenth matters in loops of presses: with a shorter wait the screen would still be busy,
// and the next spin() would be neither run nor counted.
constexpr double kSpinSeconds = 5.4;  // from the press to the end of the result's show, 5.3 s

// Gives the tests an open store, a seeded random source and a notification recorder, and turns
// layout points, spots and picture names into taps. A test opens the roulette, acts, lets time
// pass with run(), then reads the scene's fields, the coins in gameData and the text in the store.
// Coins are settled at the press but shown later, so money can be checked right after spin(),
// while the labels need the wait first.
class RouletteTest : public testing_support::ScreenTest {
protected:
    testing_support::TempStore tempStore;
    Ref<testing_support::NotificationRecorder> recorder;

    void SetUp() override {
        ScreenTest::SetUp();
        setLogToStderr(false);
        // The store is opened before a test touches coins or bets. A fatal failure here makes the
        // framework skip the test's body, so no test runs on a store that did not open.
        ASSERT_TRUE(tempStore.open("nuvora-roulette-"));
        // The same seed before each test makes the results repeat from run to run. Tests that need
        // both a winning and a losing spin rely on that.
        Random::shared().seed(11);
        recorder = engine::create<testing_support::NotificationRecorder>(
            std::vector<std::string>{"updateinventory"});
    }
    void TearDown() override {
        recorder.reset();
        ScreenTest::TearDown();
    }

    static gameData& data() { return *gameData::getData(); }
    static KeyValueStore& store() { return KeyValueStore::shared(); }

    // The roulette pushed over the plain screen, as the menu pushes it.
    NewGamescene* open() {
        // The push takes effect with the next frame, so the frame must be stepped before the
        // running screen is asked for. The pointer returned is borrowed: once the screen has been
        // left, a test has to call open() again for a new one.
        director().pushScene(NewGamescene::scene());
        director().stepFrame();
        return runningScreen<NewGamescene>();
    }
    // A position counts the spots within its row from the left, it is not a grid column. at()
    // throws on a wrong index instead of reading past the row.
    static Bitdetails& spot(NewGamescene* s, size_t row, size_t position) {
        return *s->spotRows.at(row).at(position);
    }
    // A tap at a layout point.
    static void tapAt(float x, float y) { director().tap(Vec2(x, 800 - y)); }
    // A tap where the spot's picture is drawn: its centre.
    static void tapSpot(NewGamescene* s, size_t row, size_t position) {
        // Spots keep the corner of their picture, so half the picture is added: 14 across and 15
        // down. The zero at (340, 425) is tapped at (354, 440).
        const Bitdetails& b = spot(s, row, position);
        tapAt(static_cast<float>(b.x + 14), static_cast<float>(b.y + 15));
    }
    static void tapImage(const std::string& picture) {
        // Several shown nodes may carry the same picture, so plain sprites are dropped and exactly
        // one menu item must remain. The assertion leaves this helper only; the calling test goes
        // on without its tap.
        std::vector<Node*> buttons;
        for (Node* n : findShown(Match::Picture, picture, true))
            if (dynamic_cast<MenuItem*>(n)) buttons.push_back(n);
        ASSERT_EQ(buttons.size(), 1u) << picture;
        director().tap(hitPoint(buttons[0]));
    }
    static void spin() { tapImage("roulette/spin.png"); }
    // Opens the tray, picks a chip and waits until the tray is back.
    static void chooseChip(NewGamescene* s, int chip) {
        // The bet button toggles the empty spots, and the tray comes out with the tap that shows
        // them. If they are already shown, one more tap is needed first to hide them.
        if (s->bSpotsShown) tapImage("roulette/bet.png");  // a tap that hides the empty spots
        tapImage("roulette/bet.png");
        // The screen is free again before 0.45 s, but the last chip is still flying then, hence
        // the longer wait.
        run(0.5);
        ASSERT_EQ(s->trayChips.size(), 4u);
        // The chip's own handler: without pictures the tray's placeholders overlap.
        s->Getbittype(s->trayChips[static_cast<size_t>(chip)]->button.get());
        run(0.2);
        ASSERT_EQ(s->nChip, chip);
        ASSERT_FALSE(s->bBusy);
    }
    // Adds up the wins spot by spot from the numbers and stakes, without the scene's own winFor(),
    // so the two can be checked against each other.
    static int sumOfWins(NewGamescene* s, int result) {
        int win = 0;
        for (const auto& row : s->spotRows)
            for (const auto& b : row)
                if (b->bHasBet) win += roulette::payout(b->numbers, b->stake, result);
        return win;
    }
    // The list follows the table, row by row and then by position, whatever order the bets were
    // placed in. It is a snapshot: bets placed or removed later do not change its length.
    static std::vector<Ref<Bitdetails>> withBets(NewGamescene* s) {
        std::vector<Ref<Bitdetails>> out;
        for (const auto& row : s->spotRows)
            for (const auto& b : row)
                if (b->bHasBet) out.push_back(b);
        return out;
    }
};

// --- Bets on the table --------------------------------------------------------------------------

TEST_F(RouletteTest, EachSpotTakesTheTapOnItsPictureAndGivesItBack) {
    NewGamescene* s = open();
    ASSERT_NE(s, nullptr);
    // The number of bets must grow by exactly one with each tap. This catches a neighbour whose
    // touch box overlaps and takes the tap, even if the intended spot got a bet as well.
    size_t placed = 0;
    for (size_t r = 0; r < s->spotRows.size(); ++r)
        for (size_t p = 0; p < s->spotRows[r].size(); ++p) {
            SCOPED_TRACE("row " + std::to_string(r) + " position " + std::to_string(p));
            tapSpot(s, r, p);
            ++placed;
            ASSERT_TRUE(spot(s, r, p).bHasBet);
            ASSERT_EQ(withBets(s).size(), placed) << "another spot took the tap";
            EXPECT_EQ(spot(s, r, p).stake, 5);
            EXPECT_EQ(spot(s, r, p).sprite->pictureName(), "roulette/bet5.png");
        }
    // There are 154 spots and the chip at the start is worth 5, so the full table holds 770.
    EXPECT_EQ(s->nTotalBet, 154 * 5);
    EXPECT_EQ(s->betLabel->getString(), "770");
    EXPECT_EQ(s->savedBets.size(), 154u);
    // A second tap on a spot with a bet takes the bet away. The total, the stored text and the
    // picture must all return to their empty state.
    for (size_t r = 0; r < s->spotRows.size(); ++r)
        for (size_t p = 0; p < s->spotRows[r].size(); ++p) tapSpot(s, r, p);
    EXPECT_TRUE(withBets(s).empty());
    EXPECT_EQ(s->nTotalBet, 0);
    EXPECT_EQ(store().getString("betkey"), R"({"bets":[]})");
    EXPECT_EQ(spot(s, 0, 0).sprite->pictureName(), "roulette/betspot.png");
    EXPECT_TRUE(spot(s, 0, 0).sprite->isVisible());
}

TEST_F(RouletteTest, OneTouchChangesTheFirstSpotItHits) {
    // Touch boxes overlap where rows lie close, and the spot from the earlier row wins. Rows 5 and
    // 6 are only 17 apart (605 and 622), so a change to the search order or to the margins shows
    // here first.
    NewGamescene* s = open();
    // (480, 610) lies in the six line 4-9 at (480, 605) and in the first dozen at (480, 622).
    EXPECT_EQ(s->spotAt(480, 610), &spot(s, 5, 4));
    tapAt(480, 610);
    ASSERT_EQ(withBets(s).size(), 1u);
    EXPECT_TRUE(spot(s, 5, 4).bHasBet);
    EXPECT_FALSE(spot(s, 6, 0).bHasBet);

    // Margins: 30 around a single number, 20 around the rest, 10 more below.
    const Bitdetails& zero = spot(s, 2, 0);
    // The zero lies at (340, 425). Its box therefore still takes (310, 465), 30 to the left and 30
    // + 10 below, and no longer takes x = 309.
    EXPECT_EQ(s->spotAt(zero.x - 30, zero.y + 40), &zero);
    EXPECT_EQ(s->spotAt(zero.x - 31, zero.y), nullptr);
    const Bitdetails& dozen = spot(s, 6, 2);
    EXPECT_EQ(s->spotAt(dozen.x + 20, dozen.y + 30), &dozen);
    // Below the six lines' boxes, which reach over the dozens' tops.
    EXPECT_EQ(s->spotAt(dozen.x + 21, dozen.y + 20), nullptr);
    // Layout y 653 falls in the gap between two rows: the dozens' boxes end at 622 + 30 = 652 and
    // those of the outside bets begin at 682 - 20 = 662.
    EXPECT_EQ(s->spotAt(dozen.x, dozen.y + 31), nullptr);
}

TEST_F(RouletteTest, ChipTrayChoosesTheStakeAndHoldsTheScreenWhileItOpens) {
    NewGamescene* s = open();
    const int coins = data().nCoin;
    // One tap does two things: it shows the empty spots and starts the tray. Until the tray is out
    // the screen is busy and takes no touches.
    tapImage("roulette/bet.png");
    EXPECT_TRUE(s->bSpotsShown);
    EXPECT_TRUE(spot(s, 3, 3).sprite->isVisible());
    EXPECT_TRUE(s->bBusy);
    EXPECT_FALSE(s->isTouchEnabled());
    spin();  // while the tray opens: no spin, nothing taken, not counted
    EXPECT_EQ(data().nCoin, coins);
    EXPECT_EQ(s->nSpinPresses, 0);
    // These two waits bracket the moment the screen is freed, between 0.35 and 0.45 s after the
    // tap.
    run(0.35);
    EXPECT_TRUE(s->bBusy);
    run(0.1);
    EXPECT_FALSE(s->bBusy);
    EXPECT_TRUE(s->isTouchEnabled());
    run(0.1);  // the last chip's flight
    ASSERT_EQ(s->trayChips.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        MenuItemImage* chip = s->trayChips[static_cast<size_t>(i)]->button.get();
        // The tag is the chip's index, and the index leads to the stake: 0 to 3 stand for 5, 10,
        // 50 and 100.
        EXPECT_EQ(chip->getTag(), i);
        EXPECT_EQ(chip->pictureName(), s->chipImages[static_cast<size_t>(i)]);
        EXPECT_FLOAT_EQ(chip->getScale(), 1.7f);
        // Flown up from the bet button to layout y 420, 480, 540 and 600, x kept.
        EXPECT_EQ(chip->getPosition(),
                  s->layoutCentre(210, static_cast<float>(420 + 60 * i), chip->getContentSize()));
    }
    // Picture names do not tell the stake. The chip worth 100 is drawn with bet20.png and the one
    // worth 50 with bet15.png, so stakes must come from the index.
    EXPECT_EQ(s->chipImages[3], "roulette/bet20.png");

    s->Getbittype(s->trayChips[3]->button.get());
    EXPECT_EQ(s->nChip, 3);
    EXPECT_TRUE(s->bBusy);  // going back in
    run(0.15);
    EXPECT_FALSE(s->bBusy);
    EXPECT_TRUE(s->trayChips.empty());
    // An index of -1 together with an empty chip list is the state of a tray that is fully in.
    EXPECT_EQ(s->nTrayIndex, -1);
    tapSpot(s, 0, 0);
    EXPECT_EQ(spot(s, 0, 0).stake, 100);
    EXPECT_EQ(spot(s, 0, 0).sprite->pictureName(), "roulette/bet20.png");
    // The empty spots stay shown until the bet button hides them.
    EXPECT_TRUE(spot(s, 3, 3).sprite->isVisible());
    tapImage("roulette/bet.png");
    EXPECT_FALSE(spot(s, 3, 3).sprite->isVisible());
    EXPECT_TRUE(spot(s, 0, 0).sprite->isVisible());
}

// --- Spinning -----------------------------------------------------------------------------------

TEST_F(RouletteTest, SpinChargesTheBetsAndPaysTheirWinsForTheResult) {
    NewGamescene* s = open();
    // Enough coins for a bet on each of the 154 spots, so the press is not refused for lack of
    // money.
    data().nCoin = 100000;
    for (size_t r = 0; r < s->spotRows.size(); ++r)
        for (size_t p = 0; p < s->spotRows[r].size(); ++p) tapSpot(s, r, p);
    const int before = data().nCoin;
    spin();
    ASSERT_TRUE(s->bBusy);
    // Every result against the table's reading of each spot, as this spin would pay it.
    for (int result = 0; result <= 36; ++result)
        EXPECT_EQ(s->winFor(result), sumOfWins(s, result)) << result;
    // The result is known at the press, before the wheel has turned. The win is added to the coins
    // and stored at once, while the labels keep the stake-only balance until the result is shown.
    // With the full table, a result of 0 would win 175 + 10 + 40 = 225, so the coins would change
    // by -770 + 225 = -545.
    const int result = s->nResult;
    const int win = sumOfWins(s, result);
    EXPECT_EQ(data().nCoin, before - 770 + win);
    EXPECT_EQ(store().getInt("coin"), before - 770 + win);
    EXPECT_EQ(s->creditsLabel->getString(), std::to_string(before - 770));
    EXPECT_EQ(s->winLabel->getString(), "0");

    // The result step lies between 3.45 and 3.55 s. Just before it the big number must not exist
    // yet; just after it the number, the win and the credits have to appear together.
    run(3.45);
    EXPECT_FALSE(s->bigNumber);
    run(0.1);  // the result step
    ASSERT_TRUE(s->bigNumber);
    EXPECT_EQ(s->bigNumber->getString(), std::to_string(result));
    EXPECT_EQ(s->winLabel->getString(), std::to_string(win));
    EXPECT_EQ(s->creditsLabel->getString(), std::to_string(before - 770 + win));
    // The spots that won, and no others, are highlighted and given a win picture. Both signs are
    // tested against the payout, since one could be set without the other.
    for (const auto& b : withBets(s)) {
        const bool won = roulette::payout(b->numbers, 5, result) > 0;
        EXPECT_EQ(b->bHighlighted, won);
        EXPECT_EQ(static_cast<bool>(b->winSprite), won);
    }
    // 5.15 s after the press the screen is still held, and at 5.35 s it is free.
    run(1.6);
    EXPECT_TRUE(s->bBusy);
    run(0.2);
    EXPECT_FALSE(s->bBusy);
    EXPECT_FALSE(s->bigNumber);
    EXPECT_EQ(data().nCoin, before - 770 + win);  // paid once
    // The bets stay for the next spin.
    EXPECT_EQ(withBets(s).size(), 154u);
}

TEST_F(RouletteTest, EvenMoneyGivesBackTheStakeAndNothingMore) {
    NewGamescene* s = open();
    // Chip 1 stakes 10. Red pays 10 x 1, and that win is the whole return: -10 + 10 leaves the
    // coins as they were, while black or zero costs 10.
    chooseChip(s, 1);
    tapSpot(s, 7, 3);  // red
    int reds = 0, others = 0;
    for (int press = 1; press <= 12; ++press) {
        const int before = data().nCoin;
        spin();
        // Presses 5 and 10 show an ad and start no spin, so ten of the twelve presses give a
        // result. No time has to pass before the next press either.
        if (press % 5 == 0) {
            EXPECT_EQ(data().nCoin, before) << "the ad press";
            continue;
        }
        const bool red = roulette::isRed(s->nResult);
        (red ? reds : others) += 1;
        EXPECT_EQ(data().nCoin, before + (red ? 0 : -10)) << s->nResult;
        run(kSpinSeconds);
    }
    // Without at least one red and one other result, one side of the check above would have gone
    // untested.
    EXPECT_GT(reds, 0);
    EXPECT_GT(others, 0);
}

TEST_F(RouletteTest, EveryFifthAcceptedPressShowsAnAdInstead) {
    NewGamescene* s = open();
    tapSpot(s, 2, 0);
    for (int press = 1; press <= 10; ++press) {
        SCOPED_TRACE(press);
        const int before = data().nCoin;
        spin();
        if (press % 5 == 0) {
            EXPECT_FALSE(s->bBusy);
            EXPECT_EQ(data().nCoin, before);
            EXPECT_EQ(javaCalls("showPlovix").size(), static_cast<size_t>(press / 5));
            continue;
        }
        EXPECT_TRUE(s->bBusy);
        // Each of the eight spins gets this extra press. If those were counted, the counter would
        // reach 18 instead of 10 and the ads would come too early.
        spin();  // while busy: not counted
        run(kSpinSeconds);
    }
    EXPECT_EQ(s->nSpinPresses, 10);
    EXPECT_EQ(javaCalls("showPlovix"), (Calls{{"1"}, {"1"}}));

    // Too few coins: the bubble, nothing taken, not counted.
    data().nCoin = 4;
    spin();
    EXPECT_EQ(s->messageBubble.get()->getString(), "Coins are not sufficient!");
    EXPECT_EQ(s->nSpinPresses, 10);
    EXPECT_EQ(data().nCoin, 4);
    EXPECT_FALSE(s->bBusy);
}

TEST_F(RouletteTest, SpinWithNoBetsRunsAndPaysNothing) {
    NewGamescene* s = open();
    const int coins = data().nCoin;
    // A bet is no condition for a spin: with a total of 0 nothing is charged, and the result still
    // enters the history.
    spin();
    EXPECT_TRUE(s->bBusy);
    run(kSpinSeconds);
    EXPECT_EQ(data().nCoin, coins);
    EXPECT_EQ(s->winLabel->getString(), "0");
    EXPECT_EQ(s->history.size(), 1u);
}

// A spin pays only what it charged: nothing placed while it runs, whatever opened before it.
TEST_F(RouletteTest, NothingIsBetWhileTheWheelTurns) {
    NewGamescene* s = open();
    tapSpot(s, 7, 3);
    // The tray is left open on purpose. Its way back in runs at the same time as the spin and ends
    // by freeing the screen when no spin is running; here that must not happen.
    tapImage("roulette/bet.png");
    run(0.5);  // the tray fully out
    const int before = data().nCoin;
    spin();  // the tray goes back in while the wheel flies
    run(0.3);
    EXPECT_TRUE(s->trayChips.empty());
    EXPECT_TRUE(s->bBusy) << "the tray's return must not free the screen under a spin";
    tapImage("roulette/bet.png");
    // Covers the six outside bets, among them red, which already holds a bet that a tap would
    // otherwise take away.
    for (size_t p = 0; p < 6; ++p) director().tap(Vec2(static_cast<float>(spot(s, 7, p).x + 14),
                                                       static_cast<float>(800 - spot(s, 7, p).y - 15)));
    // Handed straight to the scene's handler, past the director, so the handler itself must refuse
    // a touch while the wheel turns.
    s->onTouchesBegan({Touch{0, Vec2(480, 800 - 610), {}, {}}});
    EXPECT_EQ(withBets(s).size(), 1u);
    // The coins already include the win here. They must be the same after the show, or the win
    // would have been paid a second time.
    const int paid = data().nCoin;
    run(kSpinSeconds);
    EXPECT_EQ(data().nCoin, paid);
    EXPECT_EQ(paid, before - 5 + roulette::payout(spot(s, 7, 3).numbers, 5, s->nResult));
    EXPECT_EQ(withBets(s).size(), 1u);
}

TEST_F(RouletteTest, NoSpinUnderAPopupAndNoResetUnderASpin) {
    NewGamescene* s = open();
    tapSpot(s, 7, 3);
    const int coins = data().nCoin;
    tapImage("roulette/refresh.png");
    ASSERT_TRUE(s->bDialogOpen);
    // Called directly, so the handler has to check for the open dialog by itself. The press is
    // refused before it is counted or charged.
    s->Rotatecallback(nullptr);  // the spin button is not covered by the question
    EXPECT_FALSE(s->bBusy);
    EXPECT_EQ(data().nCoin, coins);
    EXPECT_EQ(s->nSpinPresses, 0);
    tapAt(480, 610);  // nor is the table taken under it
    EXPECT_EQ(withBets(s).size(), 1u);
    // Yes clears the table, the total, the label and the stored text together. If the text were
    // left, the bets would come back at the next visit.
    tapImage("roulette/yesnormal.png");
    EXPECT_FALSE(s->bDialogOpen);
    EXPECT_TRUE(withBets(s).empty());
    EXPECT_EQ(s->nTotalBet, 0);
    EXPECT_EQ(s->betLabel->getString(), "0");
    EXPECT_EQ(store().getString("betkey"), R"({"bets":[]})");

    tapSpot(s, 7, 3);
    spin();
    ASSERT_TRUE(s->bBusy);
    // Called directly as well: a reset during a spin would remove bets whose stakes are charged
    // and whose wins are about to be shown.
    s->Refreshcallback(nullptr);
    EXPECT_FALSE(s->bDialogOpen);
    s->resetBets();  // nor by any other way while the wheel turns
    EXPECT_EQ(withBets(s).size(), 1u);
    EXPECT_EQ(s->nTotalBet, 5);
    run(kSpinSeconds);
    // After the spin the question works again; No keeps the bets.
    tapImage("roulette/refresh.png");
    tapImage("roulette/no_normal.png");
    EXPECT_FALSE(s->bDialogOpen);
    EXPECT_EQ(withBets(s).size(), 1u);
}

TEST_F(RouletteTest, AKillAfterThePressLosesNeitherStakeNorWin) {
    NewGamescene* s = open();
    // Chip 2 stakes 50, so three bets cost 150. A red or black result wins 50 and leaves 100 less;
    // zero wins 50 x 35 = 1750 and leaves 1600 more.
    chooseChip(s, 2);
    tapSpot(s, 7, 3);  // red, black and zero: whatever comes, something wins
    tapSpot(s, 7, 2);
    tapSpot(s, 2, 0);
    const int before = data().nCoin;
    spin();
    ASSERT_GT(sumOfWins(s, s->nResult), 0);
    const int expected = before - 150 + sumOfWins(s, s->nResult);
    // The app dies before the wheel has stopped: a new run reads what the press wrote.
    ASSERT_TRUE(tempStore.reopen());
    EXPECT_EQ(store().getInt("coin"), expected);
}

TEST_F(RouletteTest, HistoryKeepsTheLastFiveNewestAtTheBottom) {
    NewGamescene* s = open();
    std::vector<int> results;
    int presses = 0;
    // Seven results take eight presses, as the fifth shows an ad and gives none. Two results more
    // than the history holds prove that the oldest are dropped.
    while (results.size() < 7) {
        spin();
        if (++presses % 5 == 0) continue;
        results.push_back(s->nResult);
        run(kSpinSeconds);
    }
    ASSERT_EQ(s->history.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const auto& entry = *s->history[i];
        // The history runs from oldest to newest, so entry 0 is the third result and entry 4 the
        // seventh.
        EXPECT_EQ(entry.number, results[2 + i]);
        ASSERT_TRUE(entry.label);
        EXPECT_EQ(entry.label->getString(), std::to_string(entry.number));
        const Vec2 at = entry.label->getPosition();
        // Odd numbers stand in the left column and even ones, zero included, in the right. Down
        // the screen the newest is at layout y 570 and the oldest at 370.
        EXPECT_FLOAT_EQ(at.x, entry.number % 2 == 1 ? 120 : 240);
        EXPECT_FLOAT_EQ(800 - at.y, 570 - 50 * static_cast<float>(4 - i));
    }
}

TEST_F(RouletteTest, WinsAndTheMarkerBlinkForThreeSecondsAndStayShown) {
    NewGamescene* s = open();
    // With a bet on each spot, whatever number comes has winners, so there is something to blink.
    data().nCoin = 100000;
    for (size_t r = 0; r < s->spotRows.size(); ++r)
        for (size_t p = 0; p < s->spotRows[r].size(); ++p) tapSpot(s, r, p);
    spin();
    run(3.55);  // just after the result step
    ASSERT_TRUE(s->resultMarker);
    const Vec2 label = s->numberLabels.at(s->nResult)->getPosition();
    // The box is turned into layout coordinates, where y grows downwards and minY is the top edge.
    // The label's engine y is flipped the same way before the two are compared.
    const Rect marker = engine::testing::Harness::engineToLayout(s->resultMarker->getWorldBoundingBox());
    EXPECT_NEAR(marker.minX(), label.x - 26, 0.5);
    EXPECT_NEAR(marker.minY(), (800 - label.y) - 50, 0.5);
    EXPECT_FALSE(s->blinkList.empty());
    std::vector<bool> shown;
    // Samples half a second apart see the marker off and on in turn. The last two are both on,
    // which shows that the blinking has stopped in the shown state. It outlasts the spin's busy
    // time, so it can still run when the next press is accepted.
    for (int i = 0; i < 7; ++i) {
        run(0.5);
        shown.push_back(s->resultMarker->isVisible());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false, true, true}));
    EXPECT_TRUE(s->blinkList.empty());
}

// --- Stored bets --------------------------------------------------------------------------------

TEST_F(RouletteTest, BetsComeBackAtTheNextVisitWithTheirChips) {
    NewGamescene* s = open();
    chooseChip(s, 2);
    tapSpot(s, 0, 0);
    chooseChip(s, 3);
    tapSpot(s, 7, 5);
    // In the stored text x is the row, y the position in that row and T the stake.
    EXPECT_EQ(store().getString("betkey"),
              R"({"bets":[{"x":0,"y":0,"T":50},{"x":7,"y":5,"T":100}]})");
    tapImage("roulette/home.png");
    director().stepFrame();
    EXPECT_EQ(runningScreen(), screen.get());

    s = open();
    EXPECT_EQ(s->nTotalBet, 150);
    EXPECT_EQ(s->betLabel->getString(), "150");
    EXPECT_EQ(spot(s, 0, 0).sprite->pictureName(), "roulette/bet15.png");
    EXPECT_EQ(spot(s, 7, 5).sprite->pictureName(), "roulette/bet20.png");
    EXPECT_TRUE(spot(s, 7, 5).sprite->isVisible());
    EXPECT_EQ(s->nChip, 3);  // the chip of the last bet restored
    EXPECT_EQ(s->history.size(), 0u);
    EXPECT_EQ(s->winLabel->getString(), "0");
}

// A stored text and what the table should make of it. Spots and stakes are parallel lists and must
// have the same length.
struct StoredCase {
    const char* name;
    const char* betkey;
    std::vector<std::pair<size_t, size_t>> spots;  // restored, with their stakes below
    std::vector<int> stakes;
    const char* rewritten;  // what "betkey" holds after the visit
};
// Found by the test framework through the argument's type, so a failing case is reported by its
// name instead of its raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

// Combines the roulette fixture with a parameter, so the stored cases use the same helpers as the
// plain tests.
class StoredBets : public RouletteTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredBets, AreTrustedOnlyForWhatTheTableCanHold) {
    const StoredCase& c = GetParam();
    // The text must be in the store before the screen opens, because the bets are restored on the
    // way in.
    store().setString("betkey", c.betkey);
    const int coins = data().nCoin;
    NewGamescene* s = open();
    ASSERT_NE(s, nullptr);
    const auto bets = withBets(s);
    ASSERT_EQ(bets.size(), c.spots.size());
    int total = 0;
    for (size_t i = 0; i < c.spots.size(); ++i) {
        const Bitdetails& b = spot(s, c.spots[i].first, c.spots[i].second);
        EXPECT_TRUE(b.bHasBet);
        EXPECT_EQ(b.stake, c.stakes[i]);
        total += c.stakes[i];
    }
    EXPECT_EQ(s->nTotalBet, total);
    // Opening also writes back the bets that were accepted, in table order. An empty text is left
    // as it is, while an unreadable one is replaced by an empty list.
    EXPECT_EQ(store().getString("betkey"), c.rewritten);
    EXPECT_EQ(data().nCoin, coins);

    // What shows is what is charged and what a tap takes away.
    spin();
    EXPECT_EQ(data().nCoin, coins - total + s->winFor(s->nResult));
    run(kSpinSeconds);
    // A tap removes a bet even when the chosen chip has another value, as for one of the two bets
    // in the first case.
    for (const auto& [row, position] : c.spots) tapSpot(s, row, position);
    // Without restored bets the loop taps nothing, so there is no removal whose writing could be
    // checked.
    if (!c.spots.empty()) {
        EXPECT_EQ(store().getString("betkey"), R"({"bets":[]})");
    }
    EXPECT_EQ(s->nTotalBet, 0);
}

// For a repeated spot the first entry counts, and one bad entry does not spoil its neighbours. The
// spots that do not exist are row 8, a sixth spot in the dozens' row and row -1; the last entry
// there has no T, which reads as a stake of 0, and no chip is worth that.
const StoredCase kStored[] = {
    {"Valid", R"({"bets":[{"x":7,"y":3,"T":10},{"x":2,"y":0,"T":100}]})", {{2, 0}, {7, 3}},
     {100, 10}, R"({"bets":[{"x":2,"y":0,"T":100},{"x":7,"y":3,"T":10}]})"},
    {"RepeatedEntry", R"({"bets":[{"x":7,"y":3,"T":10},{"x":7,"y":3,"T":10}]})", {{7, 3}}, {10},
     R"({"bets":[{"x":7,"y":3,"T":10}]})"},
    {"RepeatedSpotOtherStake", R"({"bets":[{"x":7,"y":3,"T":10},{"x":7,"y":3,"T":100}]})",
     {{7, 3}}, {10}, R"({"bets":[{"x":7,"y":3,"T":10}]})"},
    {"StakeNoChipIsWorth", R"({"bets":[{"x":7,"y":3,"T":7},{"x":0,"y":1,"T":50}]})", {{0, 1}},
     {50}, R"({"bets":[{"x":0,"y":1,"T":50}]})"},
    {"NoSuchSpot",
     R"({"bets":[{"x":8,"y":0,"T":5},{"x":6,"y":5,"T":5},{"x":-1,"y":0,"T":5},{"x":0,"y":0}]})",
     {}, {}, R"({"bets":[]})"},
    {"NotJson", "{\"bets\":[{\"x\":7,", {}, {}, R"({"bets":[]})"},
    {"Empty", "", {}, {}, ""},
};
// The case's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Roulette, StoredBets, ::testing::ValuesIn(kStored),
                         [](const auto& test) { return std::string(test.param.name); });

// --- Pay table and leaving ----------------------------------------------------------------------

TEST_F(RouletteTest, PayTableOpensOnceAndItsCloseClearsTheFlag) {
    NewGamescene* s = open();
    tapImage("roulette/n_about.png");
    EXPECT_TRUE(NewGamescene::bPopupShown);
    EXPECT_TRUE(s->bDialogOpen);
    std::vector<HelpScene*> helps;
    // The pay table is added as a child of the roulette, not pushed as a screen, so it is looked
    // for among the children.
    for (const auto& c : s->getChildren())
        if (auto* h = dynamic_cast<HelpScene*>(c.get())) helps.push_back(h);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0]->helpRows.size(), 13u);
    // A second call while the table shows must not add another one on top.
    s->paytableCallback(nullptr);
    size_t count = 0;
    for (const auto& c : s->getChildren()) count += dynamic_cast<HelpScene*>(c.get()) ? 1 : 0;
    EXPECT_EQ(count, 1u);
    tapImage("roulette/home.png");  // not while it shows
    EXPECT_EQ(recorder->heard().size(), 0u);
    tapImage("roulette/close.png");
    // This flag is static and outlives the screen. If closing left it set, the next roulette
    // screen would start with it.
    EXPECT_FALSE(NewGamescene::bPopupShown);
    EXPECT_FALSE(s->bDialogOpen);
}

TEST_F(RouletteTest, LeavingPopsOnceTellsTheCountersAndShowsAnAd) {
    NewGamescene* s = open();
    spin();
    s->keyBackClicked1();  // not while the wheel turns
    EXPECT_TRUE(recorder->heard().empty());
    run(kSpinSeconds);
    // Three ways out follow before the next frame, while the roulette is still the running screen.
    // The first one leaves; the notification and the ad must not be repeated by the others.
    director().keyReleased(keys::kBack);
    director().keyReleased(keys::kEnter);  // any key leaves, and only once
    tapImage("roulette/home.png");
    director().stepFrame();
    EXPECT_EQ(runningScreen(), screen.get());
    EXPECT_EQ(recorder->lines(), std::vector<std::string>{"updateinventory="});
    // The test made a single spin press, so this ad comes from leaving and not from the
    // fifth-press rule.
    EXPECT_EQ(javaCalls("showPlovix"), Calls{{"1"}});
}

// The menu's roulette icon and back, as linked at launch.
TEST_F(RouletteTest, MenuIconOpensItAndTheMenuCountsTheCoinsAfter) {
    Clock::shared().setVirtual(1'800'000'000);
    store().setDouble("wheelshow", 1'800'000'000 - 600);
    BingoMenu::isFirst = true;
    // The menu replaces the plain screen and the roulette is then pushed over it, so going back
    // must return to this same menu object.
    director().replaceScene(BingoMenu::scene());
    director().stepFrame();
    auto* menu = runningScreen<BingoMenu>();
    ASSERT_NE(menu, nullptr);
    tapImage("bonus/roulleteicon.png");
    director().stepFrame();
    auto* s = runningScreen<NewGamescene>();
    ASSERT_NE(s, nullptr);
    const int before = data().nCoin;
    // A stake of 5 on zero gives -5 or -5 + 175 = +170, so the balance is sure to move. Red could
    // win and leave it unchanged.
    tapSpot(s, 2, 0);  // the zero: won or lost, the coins change
    spin();
    const int coins = data().nCoin;
    ASSERT_NE(coins, before);
    // The covered menu still shows the old amount. Its label catches up after the return, through
    // the notification sent on leaving.
    EXPECT_EQ(menu->coinsLabel->getString(), std::to_string(before));
    run(kSpinSeconds);
    tapImage("roulette/home.png");
    director().stepFrame();
    EXPECT_EQ(runningScreen<BingoMenu>(), menu);
    EXPECT_EQ(menu->coinsLabel->getString(), std::to_string(coins));
    EXPECT_EQ(store().getDouble("wheelshow"), 1'800'000'000 - 600);
}

}  // namespace
