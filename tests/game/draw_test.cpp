#include <gtest/gtest.h>

#include <optional>

#include "game/called_numbers_scene.h"
#include "offline_game_fixture.h"

namespace {

using namespace offline_testing;
using engine::Ref;

// One draw as the test saw it: the wall clock's second and the pace after the draw.
struct Draw {
    int64_t second;
    double interval;
};

class DrawTest : public OfflineGameTest {
protected:
    // The next `count` draws, with `afterDraw` run after each.
    std::vector<Draw> draws(size_t count, const std::function<void()>& afterDraw = {}) {
        // The list comes back short when no ball falls within the 30 virtual seconds that
        // waitForDraw allows, so tests that index the result or loop over it check its size first.
        std::vector<Draw> out;
        while (out.size() < count) {
            if (!waitForDraw()) break;
            // The sample is taken before `afterDraw` runs, so a daub made there can only show in
            // the interval of the following draw.
            out.push_back({engine::Clock::shared().nowSeconds(), game->drawInterval});
            if (afterDraw) afterDraw();
        }
        return out;
    }
    static std::vector<int64_t> gaps(const std::vector<Draw>& d) {
        std::vector<int64_t> out;
        // Gaps lie between neighbours, so n draws give n - 1 of them: nine draws are compared with
        // eight gaps.
        for (size_t i = 1; i < d.size(); ++i) out.push_back(d[i].second - d[i - 1].second);
        return out;
    }
    static std::vector<double> intervals(const std::vector<Draw>& d) {
        std::vector<double> out;
        for (const Draw& x : d) out.push_back(x.interval);
        return out;
    }
    // True while at least one of the three timers is scheduled, so a false result means that all
    // three have stopped.
    bool timersRun() const {
        return game->isScheduled(&BingoMain::drawBallTimer) ||
               game->isScheduled(&GameScreenBase::changePattern) ||
               game->isScheduled(&BingoMain::chargeAutomatically);
    }
    // Plays on until the game is over, daubing every drawn number shown.
    void playToTheEnd() {
        // The limit of 120 rounds leaves room beyond the 90 balls for the waits that bring no
        // ball, such as the one in which the empty queue ends the game. It also stops the loop if
        // the game never ends.
        for (int guard = 0; guard < 120 && game->gameState != BingoMain::kOver; ++guard) {
            waitForDraw(10);
            daubDrawnOnShownTickets();
        }
    }
};

void expectIntervals(const std::vector<double>& got, const std::vector<double>& want) {
    // A size mismatch leaves this helper before the loop can index past the end of `want`. It does
    // not stop the calling test, which goes on to its next check.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "draw " << i + 1;
}

TEST_F(DrawTest, BallsComeInSixColourGroupsAndTheQueueHoldsEachOnce) {
    start(1);
    ASSERT_EQ(game->allBalls.size(), 90u);
    // Both ends of each group of 15 numbers are listed, so a boundary that is off by one shows up.
    // The sixth group, 76 to 90, uses colour 1 again.
    for (auto [number, colour] : {std::pair{1, 1}, {15, 1}, {16, 2}, {30, 2}, {31, 3}, {45, 3},
                                  {46, 4}, {60, 4}, {61, 5}, {75, 5}, {76, 1}, {90, 1}}) {
        const ballDetails* ball = game->allBalls[static_cast<size_t>(number - 1)].get();
        EXPECT_EQ(ball->number, number);
        EXPECT_EQ(ball->colour, colour) << number;
        EXPECT_EQ(game->ballOf(number), ball);
    }
    EXPECT_EQ(game->ballOf(25)->strSound, "sfx/s25.mp3");
    // The set drops repeats, so 90 entries with 1 as the lowest and 90 as the highest can only be
    // each number from 1 to 90.
    std::set<int> queued;
    for (const auto& b : game->ballQueue) queued.insert(b->number);
    EXPECT_EQ(queued.size(), 90u);
    EXPECT_EQ(*queued.begin(), 1);
    EXPECT_EQ(*queued.rbegin(), 90);
}

// Whole seconds on both sides: the wait must reach the next whole number above interval - 0.3.
struct PaceCase {
    int tickets;
    double base;
    // Expected whole seconds between draws. For base 4.55 the wait must pass 4.25, which gives 5;
    // for 4.1 it must pass 3.8, which gives 4.
    int64_t gap;
};

class BasePaceTest : public DrawTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(BasePaceTest, DrawsAtTheBaseIntervalWhileNothingIsLeftUndaubed) {
    const PaceCase& p = GetParam();
    start(p.tickets, 2);
    EXPECT_EQ(game->baseInterval, p.base);
    std::vector<int> free = numbersOnNoTicket();
    // Only cuts the list here. With fewer than seven free numbers it would pad with zeros, and
    // drawFirst would fail because no ball has number 0.
    free.resize(7);
    // Balls that are on no ticket can't be left undaubed, so nothing but the base interval affects
    // the pace.
    drawFirst(free);
    const auto d = draws(7);
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[0].second, kEpoch + 1) << "the first tick, 1.5 s in, draws at once";
    for (int64_t g : gaps(d)) EXPECT_EQ(g, p.gap);
    for (const Draw& x : d) EXPECT_EQ(x.interval, p.base);
}

// The f suffixes matter, because the test compares with EXPECT_EQ. 3.6f widened to double is
// slightly less than 3.6, so a plain 3.6 would not match.
INSTANTIATE_TEST_SUITE_P(ByTickets, BasePaceTest,
                         ::testing::Values(PaceCase{1, 3.0, 3}, PaceCase{2, 3.6f, 4},
                                           PaceCase{3, 4.1f, 4}, PaceCase{4, 4.55f, 5}));

// Covers counts outside the usual one to four: five tickets get 5.2f, and zero tickets get the
// same 3.0 as a single one.
TEST(BaseInterval, MoreThanFourTicketsTakeTheSlowestBase) {
    EXPECT_EQ(BingoMain::baseIntervalFor(5), 5.2f);
    EXPECT_EQ(BingoMain::baseIntervalFor(0), 3.0);
}

TEST_F(DrawTest, UndaubedNumbersSlowThePaceUntilItResets) {
    start(1);
    drawFirst(ticketNumbers(0));
    const auto d = draws(9);  // never daubed
    // Each draw after an undaubed number of the ticket adds 0.5 s; past 1.85 x 3.0 the next tick
    // puts it back to 1.15 x 3.0, and the 8th draw adds its 0.5 to that.
    expectIntervals(intervals(d), {3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 6.0, 1.15 * 3.0 + 0.5,
                                   1.15 * 3.0 + 1.0});
    // Each gap follows from the interval recorded at the draw before it. 3.5 must pass 3.2 and
    // takes 4 s. 5.5 is still under the limit of 5.55, so it must pass 5.2 and takes 6 s. 6.0 is
    // over the limit, falls back to 3.45 at the next tick, must pass 3.15 and takes 4 s.
    EXPECT_EQ(gaps(d), (std::vector<int64_t>{3, 4, 4, 5, 5, 6, 4, 4}));
}

TEST_F(DrawTest, DaubingAtOnceKeepsThePace) {
    start(1);
    drawFirst(ticketNumbers(0));
    // The daub lands in the same frame as the draw, well before the next one looks for undaubed
    // numbers, so no 0.5 is ever added.
    const auto d = draws(15, [this] { daubDrawnOnShownTickets(); });
    ASSERT_EQ(d.size(), 15u);
    for (const Draw& x : d) EXPECT_EQ(x.interval, 3.0);
    for (int64_t g : gaps(d)) EXPECT_EQ(g, 3);
}

TEST_F(DrawTest, EachOpenTicketLeavingTheNumberUndaubedSlowsOnce) {
    start(2, 2);
    int shared = 0;
    // Finds a number that both tickets hold; if there are several, the last one wins. The check
    // below stops the test if this seed gives the tickets nothing in common.
    for (int n : ticketNumbers(0))
        if (cellOf(1, n)) shared = n;
    ASSERT_NE(shared, 0);
    drawFirst({shared, numbersOnNoTicket().front()});
    const auto d = draws(2);
    // The slowdown shows at the second draw, because the number left undaubed is the one drawn
    // before it. Two open tickets hold it, so 2 x 0.5 = 1.0 is added.
    expectIntervals(intervals(d), {3.6f, 3.6f + 1.0});
}

TEST_F(DrawTest, AClosedTicketNoLongerSlowsThePace) {
    start(2, 2);
    int shared = 0;
    for (int n : ticketNumbers(0))
        if (cellOf(1, n)) shared = n;
    ASSERT_NE(shared, 0);
    claim(1, callItem::LINE1);  // invalid: closes ticket 1
    ASSERT_TRUE(ticket(1).bClosed);
    // The same number as in the test of two open tickets, but now only ticket 0 counts, so the
    // second draw adds 0.5 instead of 1.0.
    drawFirst({shared, numbersOnNoTicket().front()});
    const auto d = draws(2);
    expectIntervals(intervals(d), {3.6f, 3.6f + 0.5});
}

TEST_F(DrawTest, NoBallIsDrawnWhileTheInvalidClaimTextShows) {
    start(2, 2);
    const auto first = draws(1);
    ASSERT_EQ(first.size(), 1u);
    run(3.45);  // the next draw is due at the next tick (4 whole seconds after the first)
    claim(1, callItem::LINE1);
    ASSERT_EQ(game->gameState, BingoMain::kInvalidText);
    const auto next = draws(1);
    ASSERT_EQ(next.size(), 1u);
    // Two tickets draw every 4 s. The draw due at 4 s is lost and not made up once the text has
    // gone, so the next ball falls a whole gap later, at 8 s.
    EXPECT_EQ(next[0].second - first[0].second, 8) << "the due draw passed while the text showed";
}

TEST_F(DrawTest, TheStripShowsTheLastFiveNewestFirst) {
    start(1);
    draws(1);
    EXPECT_EQ(game->ballSlots["1"]->bShown, 1);
    EXPECT_EQ(game->ballSlots["2"]->bShown, 0);
    EXPECT_FALSE(game->ballSlots["2"]->ballSprite.get()->isVisible());

    // With six balls drawn, the first one has dropped off the strip of five.
    draws(5);
    ASSERT_EQ(game->drawnBalls.size(), 6u);
    for (int s = 1; s <= 5; ++s) {
        const ballInfo& slot = *game->ballSlots[std::to_string(s)];
        // Slot 1 maps to index 5, the newest of the six balls, and slot 5 to index 1.
        const ballDetails& ball = *game->drawnBalls[static_cast<size_t>(6 - s)];
        EXPECT_EQ(slot.ball.get(), &ball) << "slot " << s;
        EXPECT_EQ(slot.bShown, 1);
        // The newest ball has a picture of its own, marked by an extra 1: colour 3 is "ball31.png"
        // in slot 1 and "ball3.png" in the other slots.
        const std::string picture = "ball" + std::to_string(ball.colour) + (s == 1 ? "1" : "") + ".png";
        EXPECT_EQ(slot.ballSprite.get()->pictureName(), picture);
        EXPECT_TRUE(engine::testing::isShown(slot.ballSprite.get()));
        EXPECT_EQ(text(slot.numberLabel.get()), std::to_string(ball.number));
        EXPECT_EQ(text(slot.captionLabel.get()), "");
    }
    EXPECT_EQ(text(game->numbersLeftLabel), "84");
}

TEST_F(DrawTest, EachDrawSpeaksItsNumberAndMarksThePanel) {
    start(1);
    const auto d = draws(2);
    ASSERT_EQ(d.size(), 2u);
    for (const auto& ball : game->drawnBalls) {
        EXPECT_TRUE(played(ball->strSound));
        EXPECT_TRUE(game->calledPanel->numberList[static_cast<size_t>(ball->number - 1)]->bCalled);
    }
    // Counting every marked row shows that the two draws marked nothing besides their own numbers.
    int called = 0;
    for (const auto& row : game->calledPanel->numberList) called += row->bCalled;
    EXPECT_EQ(called, 2);

    gameSound::bSound = false;
    // Forgets the voices of the first two draws, so that the check below only sees sounds from the
    // third.
    engine::AudioEngine::shared().clearCalls();
    draws(1);
    EXPECT_FALSE(played(game->drawnBalls.back()->strSound)) << "sound off: no voice";
    EXPECT_EQ(game->drawnBalls.size(), 3u) << "the draw goes on";
}

// --- The end of the game -------------------------------------------------------------------------

TEST_F(DrawTest, BallsRunningOutWithPrizesLeftEndTheGameAtOnce) {
    BingoMain::onlinePlayers = 0;  // nobody else takes the prizes
    start(1);
    engine::LogCapture logs;
    playToTheEnd();
    ASSERT_EQ(game->gameState, BingoMain::kOver);
    EXPECT_TRUE(game->ballQueue.empty());
    EXPECT_EQ(game->drawnBalls.size(), 90u);
    std::set<int> drawn;
    for (const auto& b : game->drawnBalls) drawn.insert(b->number);
    EXPECT_EQ(drawn.size(), 90u);
    EXPECT_EQ(text(game->numbersLeftLabel), "0");
    EXPECT_EQ(game->numbersLeftLabel->getColor(), engine::Color3B::red());
    for (const auto& row : game->calledPanel->numberList) EXPECT_TRUE(row->bCalled) << row->text;
    EXPECT_FALSE(timersRun());
    EXPECT_EQ(shownPictures("gameover.png"), 0u);
    EXPECT_TRUE(logs.contains("offline game over"));
    EXPECT_EQ(game->drawInterval, 3.0) << "every number daubed at once";
}

TEST_F(DrawTest, TheNumbersLeftTurnRedWithFiveBallsToGo) {
    start(1);
    while (game->ballQueue.size() > 5) game->ballQueue.pop_back();
    // One ball leaves the shortened queue of five, hence the 4 on the label.
    draws(1);
    EXPECT_EQ(text(game->numbersLeftLabel), "4");
    EXPECT_EQ(game->numbersLeftLabel->getColor(), engine::Color3B::red());
    EXPECT_TRUE(game->isScheduled(&BingoMain::checkOtherPlayerTicketNotification));
}

TEST_F(DrawTest, TheLastPrizeWonShowsTheGameOverBeforeTheEnd) {
    start(1);
    engine::LogCapture logs;
    // Everything but one Line1 already taken by the other players.
    for (const auto& entry : game->prizeLayer->prizeList) entry->count = 0;
    game->prizeLayer->prizeList[0]->count = 1;
    // Has to agree with the counts set above: the single Line1 claim must bring it to 0, as this
    // is what leads to the game over picture.
    game->nPrizesLeft = 1;
    const std::vector<int> top = rowNumbers(0, 0);
    drawFirst(top);
    ASSERT_TRUE(drawUntil(top, [this] { daubDrawnOnShownTickets(); }));
    claim(0, callItem::LINE1);
    ASSERT_EQ(game->nPrizesLeft, 0);
    ASSERT_EQ(game->gameState, BingoMain::kRunning);

    engine::AudioEngine::shared().clearCalls();
    const size_t drawn = game->drawnBalls.size();
    // The end does not come with the claim itself: the game is still running at this point and
    // gets up to six virtual seconds to finish.
    for (int i = 0; i < 60 * 6 && game->gameState != BingoMain::kOver; ++i) director().stepFrame();
    ASSERT_EQ(game->gameState, BingoMain::kOver);
    EXPECT_EQ(game->drawnBalls.size(), drawn) << "no ball after the last prize";
    EXPECT_EQ(shownPictures("gameover.png"), 1u);
    EXPECT_TRUE(played("sfx/GameOver.mp3"));
    // Lets the picture finish its animation; it then rests at scale 1.3 after two full turns.
    run(1.3);
    auto* over = engine::testing::findShown(engine::testing::Match::Picture, "gameover.png", false).at(0);
    EXPECT_FLOAT_EQ(over->getScale(), 1.3f);
    EXPECT_FLOAT_EQ(over->getRotation(), 720);
    EXPECT_FALSE(logs.contains("offline game over"));
    EXPECT_TRUE(game->isScheduled(&BingoMain::drawBallTimer)) << "the timers run until the flip";

    // Together with the 1.3 s above this makes 4.6 s, just past the 4.5 s after which the game
    // logs its end and stops its timers.
    run(3.3);  // 4.5 s after the display
    EXPECT_TRUE(logs.contains("offline game over"));
    EXPECT_FALSE(timersRun());
}

TEST_F(DrawTest, EveryTicketClosedEndsTheGameAtTheNextDraw) {
    start(2, 2);
    engine::LogCapture logs;
    claim(0, callItem::LINE1);
    run(2.3);
    claim(1, callItem::LINE2);
    ASSERT_EQ(game->nClosedTickets, 2);
    const size_t drawn = game->drawnBalls.size();
    // Closing the last ticket does not end the game by itself. Eight seconds are enough to reach
    // the next draw, which ends it without drawing a ball.
    run(8);
    EXPECT_EQ(game->gameState, BingoMain::kOver);
    EXPECT_EQ(game->drawnBalls.size(), drawn);
    EXPECT_FALSE(timersRun());
    EXPECT_EQ(shownPictures("gameover.png"), 0u);
    EXPECT_TRUE(logs.contains("offline game over"));
}

// --- The called-numbers panel ---------------------------------------------------------------------

class CalledPanelTest : public testing_support::EngineTest {
protected:
    Ref<engine::Scene> scene;
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
    }
    void TearDown() override {
        // Gives up the test's own reference before the base class tears down, so this fixture does
        // not keep the scene alive beyond that.
        scene.reset();
        EngineTest::TearDown();
    }
    Ref<calledNumbersScene> panel(const std::vector<std::string>& called) {
        auto p = calledNumbersScene::create();
        p->getBackGroundLayer(called);
        scene->addChild(p);
        return p;
    }
    static std::vector<int> calledNumbers(const calledNumbersScene& p) {
        std::vector<int> out;
        for (const auto& row : p.numberList)
            if (row->bCalled) out.push_back(row->value);
        return out;
    }
    // The colour of a visible row's number, or nothing when the row is scrolled away.
    static std::optional<engine::Color3B> rowColour(calledNumbersScene& p, size_t index) {
        engine::TableViewCell* cell = p.tableView->cellAtIndex(index);
        // An empty result never equals a colour, so a check on a row that is scrolled away fails
        // instead of passing unnoticed.
        if (!cell) return std::nullopt;
        for (const auto& child : cell->getChildren())
            if (auto* label = dynamic_cast<engine::BitmapLabel*>(child.get())) return label->getColor();
        return std::nullopt;
    }
};

TEST_F(CalledPanelTest, MarksOnlyTheNumberWhoseTextMatchesExactly) {
    auto p = panel({"3", "45", "x", "07", "91"});
    ASSERT_EQ(p->numberList.size(), 90u);
    EXPECT_EQ(p->numberList[89]->text, "90");
    EXPECT_EQ(calledNumbers(*p), (std::vector<int>{3, 45}));
    EXPECT_EQ(rowColour(*p, 2), engine::Color3B::green());
    EXPECT_EQ(rowColour(*p, 3), engine::Color3B::white());

    const std::vector<engine::TableViewCell*> shown = p->tableView->visibleCells();
    auto& centre = engine::NotificationCenter::shared();
    for (const char* notNumbers : {"007", "7 ", "+7", "0", ""})
        centre.postNotification("numbercalled", std::string(notNumbers));
    EXPECT_EQ(calledNumbers(*p), (std::vector<int>{3, 45}));
    centre.postNotification("numbercalled", std::string("7"));
    EXPECT_EQ(calledNumbers(*p), (std::vector<int>{3, 7, 45}));
    EXPECT_EQ(rowColour(*p, 6), engine::Color3B::green()) << "the shown row is refreshed";
    EXPECT_EQ(p->tableView->visibleCells(), shown) << "in place, the other rows untouched";

    p->resetList();
    EXPECT_TRUE(calledNumbers(*p).empty());
    EXPECT_EQ(rowColour(*p, 2), engine::Color3B::white());
}

TEST_F(CalledPanelTest, StopsListeningWhenDestroyed) {
    auto& centre = engine::NotificationCenter::shared();
    {
        // `p` holds a reference as well as the scene. The panel is destroyed only when the block
        // ends, after removeFromParent has dropped the scene's reference, and the count is checked
        // after that.
        auto p = panel({});
        EXPECT_EQ(centre.observerCount("numbercalled"), 1u);
        p->removeFromParent();
    }
    EXPECT_EQ(centre.observerCount("numbercalled"), 0u);
    centre.postNotification("numbercalled", std::string("7"));  // nobody is there to crash
}

}  // namespace
