/*
 * Checks which tickets win each kind of claim, which cells make up each pattern, and how those
 * cells blink after a claim. Most tests fill one fixed ticket, mark cells as daubed, wild or
 * daubed early, and put the called numbers in a plain set that answers the rules' question about
 * calls. Validity depends on both marks and calls, while the choice of pattern cells does not look
 * at calls. The blink tests start a blink and step it to its end, once on a timed screen with real
 * buttons and once on bare cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/menu.h"
#include "game/claim_rules.h"
#include "support/engine_fixture.h"

namespace {

using engine::Ref;

// The rules with a plain set of called numbers, as either game screen supplies them.
struct CalledSet : ClaimRules {
    std::set<int> called;
    bool isNumberCalled(int n) const override { return called.count(n) > 0; }
};

// 1st, 3rd and 5th numbers: top 3, 45, 88; middle 7, 34, 78; bottom 15, 47, 90.
const int kGrid[3][9] = {
    {3, 0, 21, 0, 45, 0, 67, 0, 88},
    {7, 12, 0, 34, 0, 56, 0, 78, 0},
    {0, 15, 26, 0, 47, 0, 69, 0, 90},
};
// Kept in reading order, row by row, because the full house test compares it with the pattern
// cells element by element.
const std::vector<int> kAll = {3, 21, 45, 67, 88, 7, 12, 34, 56, 78, 15, 26, 47, 69, 90};

// A ticket filled the way the live game fills one from the server's rows.
Ref<ticketDetails> makeTicket() {
    // The flag is static and is read while the ticket is created. At 0 it gives a ticket whose
    // numbers are filled in later, and it goes back to 1 so that later tickets are not affected.
    ticketDetails::localTicket = 0;
    auto t = ticketDetails::create();
    ticketDetails::localTicket = 1;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 9; ++c) {
            cell& x = *t->rows[r][c];
            x.number = kGrid[r][c];
            // Empty cells carry bFree as well. The flag alone therefore does not mean wild; a wild
            // cell is one with bFree set and a number other than 0.
            x.bFree = x.number == 0;
        }
    }
    return t;
}

cell* find(ticketDetails& t, int number) {
    for (const auto& row : t.rows)
        for (const auto& c : row)
            if (c->number == number) return c.get();
    // Callers use the result at once, so test cases must name numbers that are in kGrid. The
    // recorded failure tells which one was not.
    ADD_FAILURE() << "no cell " << number;
    return nullptr;
}

// The order of the lists matters, because cases fill them by position: {{3, 21, 67, 88}, {45}}
// daubs four numbers and makes 45 wild. The later lists may be left out.
struct Marks {
    std::vector<int> daubed;     // daubed and called
    std::vector<int> wild = {};  // turned wild by a booster, not daubed
    std::vector<int> early = {}; // daubed, not called yet
};

// Adds to the ticket and to the called set without clearing either, so a case that needs a clean
// start must bring new ones.
void apply(ticketDetails& t, CalledSet& rules, const Marks& m) {
    for (int n : m.daubed) {
        find(t, n)->bMarked = true;
        rules.called.insert(n);
    }
    // A wild number is not put in the called set, so it has to count without a call.
    for (int n : m.wild) find(t, n)->bFree = true;
    // Marked but left out of the called set, which is what makes this daub early.
    for (int n : m.early) find(t, n)->bMarked = true;
}

// Works on its own copy, so kAll stays whole for the other cases.
std::vector<int> without(std::vector<int> v, std::initializer_list<int> drop) {
    for (int d : drop) v.erase(std::remove(v.begin(), v.end(), d), v.end());
    return v;
}

TEST(ClaimRulesTest, IsValidBingoForEveryKind) {
    struct Case {
        const char* why;
        int type;
        Marks marks;
        bool valid;
    };
    // Each kind has a complete pattern and a near miss. For early seven, six daubs and a wild cell
    // make 7 and win, while six called daubs and one early daub count as 6 and lose. Position
    // matters for the corners: 21 is daubed in the top row, but it is the second number there and
    // cannot replace 3.
    const Case cases[] = {
        {"top row", callItem::LINE1, {{3, 21, 45, 67, 88}}, true},
        {"top row less one", callItem::LINE1, {{3, 21, 45, 67}}, false},
        {"top row with a wild cell", callItem::LINE1, {{3, 21, 67, 88}, {45}}, true},
        {"top row, one daubed before its call", callItem::LINE1, {{3, 21, 45, 67}, {}, {88}}, false},
        {"middle row", callItem::LINE2, {{7, 12, 34, 56, 78}}, true},
        {"middle row for the top line", callItem::LINE1, {{7, 12, 34, 56, 78}}, false},
        {"bottom row", callItem::LINE3, {{15, 26, 47, 69, 90}}, true},
        {"bottom row less one", callItem::LINE3, {{15, 26, 47, 69}}, false},
        {"five anywhere", callItem::EARLY5, {{3, 12, 47, 90, 56}}, true},
        {"four", callItem::EARLY5, {{3, 12, 47, 90}}, false},
        {"four and a wild cell", callItem::EARLY5, {{3, 12, 47, 90}, {21}}, true},
        {"six daubs and a wild cell", callItem::EARLY7, {{3, 21, 7, 12, 15, 26}, {90}}, true},
        {"six daubs", callItem::EARLY7, {{3, 21, 7, 12, 15, 26}}, false},
        {"six daubs, a seventh before its call", callItem::EARLY7, {{3, 21, 7, 12, 15, 26}, {}, {90}},
         false},
        {"ten", callItem::EARLY10, {{3, 21, 45, 67, 88, 7, 12, 34, 56, 78}}, true},
        {"nine", callItem::EARLY10, {{3, 21, 45, 67, 88, 7, 12, 34, 56}}, false},
        {"all fifteen", callItem::FULLHOUSE, {kAll}, true},
        {"fourteen", callItem::FULLHOUSE, {without(kAll, {47})}, false},
        {"fourteen and a wild cell", callItem::FULLHOUSE, {without(kAll, {47}), {47}}, true},
        {"corners", callItem::CORNER, {{3, 88, 15, 90}}, true},
        {"corners less the last", callItem::CORNER, {{3, 88, 15}}, false},
        {"second number instead of the first", callItem::CORNER, {{21, 88, 15, 90}}, false},
        {"wild first number in its own place", callItem::CORNER, {{88, 15, 90}, {3}}, true},
        {"corners, one before its call", callItem::CORNER, {{3, 88, 15}, {}, {90}}, false},
        {"third of each row", callItem::CENTER_COLUMN, {{45, 34, 47}}, true},
        {"third of two rows", callItem::CENTER_COLUMN, {{45, 34}}, false},
        {"same column, not the third number", callItem::CENTER_COLUMN, {{45, 34, 26}}, false},
        {"triangle", callItem::SAFETY_TRIANGLE, {{45, 15, 90}}, true},
        {"triangle with a wild cell", callItem::SAFETY_TRIANGLE, {{45, 15}, {90}}, true},
        {"triangle less one", callItem::SAFETY_TRIANGLE, {{45, 90}}, false},
        {"no kind 0", 0, {kAll}, false},
        {"no kind 11", 11, {kAll}, false},
        {"no kind -1", -1, {kAll}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new ticket and an empty called set for each case, since marks left from one case could
        // complete the pattern of the next.
        auto t = makeTicket();
        CalledSet rules;
        apply(*t, rules, c.marks);
        EXPECT_EQ(rules.isValidBingo(t, c.type), c.valid);
    }
    CalledSet rules;
    EXPECT_FALSE(rules.isValidBingo(nullptr, callItem::LINE1));
}

TEST(ClaimRulesTest, ADaubCountsOnceItsNumberIsCalled) {
    auto t = makeTicket();
    CalledSet rules;
    apply(*t, rules, {{3, 21, 45, 67}, {}, {88}});
    // 88 sits in row 0 at column 8. It is daubed but not called, so neither the cell nor the whole
    // line counts yet.
    EXPECT_FALSE(rules.isMatchNumber(0, 8, t));
    EXPECT_FALSE(rules.isValidBingo(t, callItem::LINE1));
    // Nothing on the ticket changes here. The call alone turns the early daub into a valid one, so
    // validity has to be worked out at the time of the claim and not at the daub.
    rules.called.insert(88);
    EXPECT_TRUE(rules.isMatchNumber(0, 8, t));
    EXPECT_TRUE(rules.isValidBingo(t, callItem::LINE1));
    // A called number that is not daubed does not count.
    find(*t, 3)->bMarked = false;
    EXPECT_FALSE(rules.isValidBingo(t, callItem::LINE1));
}

TEST(ClaimRulesTest, MatchingCellsAndRowNumbers) {
    auto t = makeTicket();
    CalledSet rules;
    // The call of 0 is there on purpose: it is the number of an empty cell, so such a cell could
    // match if numbers were compared without a check for emptiness. Together with apply, the
    // called numbers become 0, 3, 15, 45 and 90.
    rules.called = {0, 3, 45, 90};
    apply(*t, rules, {{3, 15}, {21}, {88}});
    t->rows[0][1]->bMarked = true;  // an empty cell marked, with 0 "called"

    // The index has two meanings. isMatchNumber takes a column counted from 0, while
    // isMatchColNumber takes the place of a number within its row, counted from 1 and skipping
    // empty cells.
    struct Case {
        const char* why;
        int row, index;
        bool byNumber;  // isMatchColNumber, else isMatchNumber
        bool matched;
    };
    // In row 2 column 0 is empty and column 1 holds 15, so place 1 finds 15 and matches, while
    // column 0 does not. Places 0 and 6 lie outside the five numbers of a row and must give false,
    // not read past its end.
    const Case cases[] = {
        {"daubed and called", 0, 0, false, true},
        {"empty cell never matches", 0, 1, false, false},
        {"wild", 0, 2, false, true},
        {"called, not daubed", 0, 4, false, false},
        {"daubed before its call", 0, 8, false, false},
        {"column out of range", 0, 9, false, false},
        {"row out of range", 3, 0, false, false},
        {"1st number", 0, 1, true, true},
        {"2nd number is the wild 21", 0, 2, true, true},
        {"3rd number, 45 called but not daubed", 0, 3, true, false},
        {"5th number, daubed early", 0, 5, true, false},
        {"no 6th number", 0, 6, true, false},
        {"no 0th number", 0, 0, true, false},
        {"bottom 1st number is 15, past the empty cell", 2, 1, true, true},
        {"bottom empty first cell", 2, 0, false, false},
        {"negative row", -1, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const bool got = c.byNumber ? rules.isMatchColNumber(c.row, c.index, t)
                                    : rules.isMatchNumber(c.row, c.index, t);
        EXPECT_EQ(got, c.matched);
    }
    // Both lookups accept a missing ticket and report no match.
    EXPECT_FALSE(rules.isMatchNumber(0, 0, nullptr));
    EXPECT_FALSE(rules.isMatchColNumber(0, 1, nullptr));
}

TEST(ClaimRulesTest, ALiveTicketBeforeItsRowsMatchesNothing) {
    // The ticket is left as created, with no numbers filled in, as a live game has it until the
    // rows arrive.
    ticketDetails::localTicket = 0;
    auto t = ticketDetails::create();
    ticketDetails::localTicket = 1;
    CalledSet rules;
    // Calling 0 and marking every cell gives the empty ticket its best chance of matching. If
    // blank cells counted, a claim could win before the ticket has numbers.
    rules.called = {0};
    for (const auto& row : t->rows)
        for (const auto& c : row) c->bMarked = true;
    // Runs through the ten kinds and the unknown value on either side of them.
    for (int type = 0; type <= 11; ++type) EXPECT_FALSE(rules.isValidBingo(t, type)) << type;
}

// Keeps the order of the cells, so the comparisons below check the sequence as well as the
// content.
std::vector<int> numbersOf(const engine::Array<cell>& cells) {
    std::vector<int> out;
    for (const auto& c : cells) out.push_back(c->number);
    return out;
}

TEST(ClaimRulesTest, PatternCellsShowEachKind) {
    struct Case {
        const char* why;
        int type;
        Marks marks;
        std::vector<int> cells;
    };
    // Lines, corners and the other fixed shapes list their cells whatever their marks. The early
    // kinds list daubed cells in reading order up to their count: of 90, 3, 7, 12, 21, 45 and 15,
    // early five takes 3, 21 and 45 from the top row, then 7 and 12, and stops. Wild cells are
    // left out there, although they count towards a valid claim.
    const Case cases[] = {
        {"top row, daubed or not", callItem::LINE1, {{3}}, {3, 21, 45, 67, 88}},
        {"middle row", callItem::LINE2, {{}}, {7, 12, 34, 56, 78}},
        {"bottom row keeps its wild cell", callItem::LINE3, {{}, {47}}, {15, 26, 47, 69, 90}},
        {"first five daubs in reading order", callItem::EARLY5,
         {{90, 3, 7, 12, 21, 45, 15}}, {3, 21, 45, 7, 12}},
        {"only the six daubed of six daubs and a wild", callItem::EARLY7,
         {{3, 21, 7, 12, 15, 26}, {45}}, {3, 21, 7, 12, 15, 26}},
        {"daubs before their call are shown too", callItem::EARLY10,
         {{3, 21, 45, 67, 88, 7, 12, 34, 56}, {}, {78, 90}}, {3, 21, 45, 67, 88, 7, 12, 34, 56, 78}},
        {"fewer daubs than the kind", callItem::EARLY10, {{3, 90}}, {3, 90}},
        {"every number", callItem::FULLHOUSE, {{}}, kAll},
        {"top 1st and 5th, then bottom", callItem::CORNER, {{}}, {3, 88, 15, 90}},
        {"top 3rd, bottom 1st and 5th", callItem::SAFETY_TRIANGLE, {{}}, {45, 15, 90}},
        {"3rd of each row", callItem::CENTER_COLUMN, {{}}, {45, 34, 47}},
        {"kind 0", 0, {kAll}, {}},
        {"kind 11", 11, {kAll}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto t = makeTicket();
        CalledSet rules;
        apply(*t, rules, c.marks);
        // Called on the class and not on the rules object, so the called numbers cannot influence
        // which cells are shown.
        EXPECT_EQ(numbersOf(ClaimRules::patternCells(c.type, t)), c.cells);
    }
    EXPECT_TRUE(ClaimRules::patternCells(callItem::LINE1, nullptr).empty());
}

// A screen as the games will drive the blink: animateCells schedules blinkCells every 0.25 s.
struct BlinkScreen : engine::Node, CalledSet {
    void animateCells(int type, ticketDetails* t) {
        // Comes before the schedule call because it picks the cells and colours them at once; the
        // timer then just switches them back and forth.
        startCellBlink(type, t);
        schedule(&BlinkScreen::blinkCells, kBlinkInterval);
    }
    void blinkCells(float) {
        // The step returns true when the blink is over. Unscheduling at that point keeps the timer
        // from running on after the cells have been released.
        if (stepCellBlink()) unschedule(&BlinkScreen::blinkCells);
    }
};

class CellBlink : public testing_support::EngineTest {};

TEST_F(CellBlink, ClaimedCellsShowGreenOrRedAndBlinkForTwoAndAQuarterSeconds) {
    auto scene = startScene();
    auto screen = engine::create<BlinkScreen>();
    scene->addChild(screen);
    auto menu = engine::Menu::create();
    screen->addChild(menu);

    auto t = makeTicket();
    for (const auto& row : t->rows) {
        for (const auto& c : row) {
            // The pictures are for the normal, selected and disabled states, in that order. A
            // button therefore rests on tile2 until it is selected and on tile1 afterwards.
            auto b = engine::MenuItemImage::create("tile2.png", "tile1.png", "tile1.png", nullptr);
            b->setUserObject(c.get());
            c->button.reset(b.get());
            menu->addChild(b);
        }
    }
    // Top row: 3 and 88 daubed and called, 21 daubed early, 45 wild, 67 untouched.
    apply(*t, *screen, {{3, 88}, {45}, {21}});
    // Daubed and wild cells are put in the selected state, as their buttons would be in a game. 67
    // is left out, so it is the one cell of the row that rests on tile2.
    for (int n : {3, 88, 21, 45}) find(*t, n)->button.get()->selected();

    engine::LogCapture log;
    screen->animateCells(callItem::LINE1, t);
    EXPECT_TRUE(log.contains("cell count 5"));
    ASSERT_EQ(numbersOf(screen->blinkingCells), (std::vector<int>{3, 21, 45, 67, 88}));

    struct Expect {
        int number;
        const char* colour;
        const char* resting;
    };
    // Green marks a cell that counts for the claim and red one that does not. 45 is green because
    // it is wild, 21 is red because its call has not come, and 67 is red because it was left
    // untouched.
    const Expect cells[] = {{3, "cellgreen.png", "tile1.png"},
                            {21, "cellred.png", "tile1.png"},
                            {45, "cellgreen.png", "tile1.png"},
                            {67, "cellred.png", "tile2.png"},
                            {88, "cellgreen.png", "tile1.png"}};
    // The colour is the button's disabled picture, so colouring a cell also disables it. Both are
    // checked together, because a cell left disabled after the blink could no longer be tapped.
    auto check = [&](bool coloured, const char* when) {
        SCOPED_TRACE(when);
        for (const auto& e : cells) {
            auto* b = find(*t, e.number)->button.get();
            EXPECT_EQ(b->isEnabled(), !coloured) << e.number;
            EXPECT_EQ(b->pictureName(), coloured ? e.colour : e.resting) << e.number;
        }
    };
    check(true, "at the claim");
    // A cell outside the pattern keeps its face and stays enabled.
    EXPECT_TRUE(find(*t, 7)->button.get()->isEnabled());

    // The claim itself shows the colours, so odd ticks bring back the resting face and even ticks
    // show the colour again. Fifteen frames make one interval of 0.25 seconds.
    for (int tick = 1; tick <= ClaimRules::kBlinkTicks; ++tick) {
        frames(15);
        check(tick % 2 == 0, ("tick " + std::to_string(tick)).c_str());
        EXPECT_EQ(screen->blinkingCells.size(), 5u);
    }
    EXPECT_EQ(screen->nBlinkTick, 8);
    // The eight ticks so far took 2 seconds, and the ninth ends the blink at 2.25. Stopping one
    // frame short of it shows that the cells are held until that last tick.
    frames(14);
    EXPECT_EQ(screen->blinkingCells.size(), 5u) << "still blinking before 2.25 s";
    frames(1);
    EXPECT_TRUE(screen->blinkingCells.empty());
    EXPECT_FALSE(screen->isScheduled(&BlinkScreen::blinkCells));
    check(false, "after the blink");
    // The colour stays on the button for the next time it is disabled.
    for (const auto& e : cells)
        EXPECT_EQ(find(*t, e.number)->button.get()->getDisabledImage()->pictureName(), e.colour);
}

TEST_F(CellBlink, CellsWithoutButtonsStillRunTheCount) {
    // These cells have no buttons, so the blink must skip the pictures and still count its ticks.
    auto t = makeTicket();
    CalledSet rules;
    apply(*t, rules, {{3, 21, 45}});
    rules.startCellBlink(callItem::CORNER, t);
    EXPECT_EQ(rules.blinkingCells.size(), 4u);
    // Starts at 1 to include the call that returns true and ends the loop. Eight calls return
    // false and the ninth clears the cells, which makes kBlinkTicks + 1.
    int ticks = 1;
    while (!rules.stepCellBlink()) ++ticks;
    EXPECT_EQ(ticks, ClaimRules::kBlinkTicks + 1);
    EXPECT_TRUE(rules.blinkingCells.empty());

    // An unknown kind has no pattern cells, so starting its blink leaves the list empty.
    rules.startCellBlink(11, t);
    EXPECT_TRUE(rules.blinkingCells.empty());
}

}  // namespace
