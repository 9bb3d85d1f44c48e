// Tickets and prize patterns of the stand-in game server.

#include <gtest/gtest.h>

#include <set>

#include "servers/game/rules.h"

namespace {

using nuvora::game_server::completes;
using nuvora::game_server::dealTicket;
using nuvora::game_server::isWellFormed;
using nuvora::game_server::Ticket;

// The fixed seed makes every run deal the same 2000 tickets, so a failure can be repeated.
TEST(GameServerRules, DealtTicketsAreWellFormedAndVaried) {
    std::mt19937 rng(1);
    std::set<Ticket> seen;
    bool fullColumn = false;  // the second layout has one column of three numbers
    for (int i = 0; i < 2000; ++i) {
        Ticket t = dealTicket(rng);
        ASSERT_TRUE(isWellFormed(t)) << "ticket " << i;
        seen.insert(t);
        // A cell of 0 is blank, so this is true only for a column with a number in all three rows.
        // One such column in the whole run is enough.
        for (int c = 0; c < 9; ++c) fullColumn |= t[0][c] && t[1][c] && t[2][c];
        for (int c = 0; c < 9; ++c) {
            std::vector<int> col;
            for (int r = 0; r < 3; ++r)
                if (t[r][c]) col.push_back(t[r][c]);
            // Numbers rise from top to bottom within a column, with blanks skipped.
            EXPECT_TRUE(std::is_sorted(col.begin(), col.end()));
        }
    }
    EXPECT_TRUE(fullColumn);
    // Leaves room for at most nine repeats among the 2000.
    EXPECT_GT(seen.size(), 1990u);
}

// Three rows of nine cells with five numbers each, 0 being a blank. Columns go by tens: column 1
// has 12 and 19, and the last one also takes 90.
const Ticket kTicket = {{
    {0, 12, 0, 31, 0, 55, 0, 71, 88},
    {3, 0, 24, 0, 45, 0, 66, 0, 90},
    {7, 19, 0, 38, 0, 0, 69, 79, 0},
}};

TEST(GameServerRules, WellFormedRejectsBrokenTickets) {
    EXPECT_TRUE(isWellFormed(kTicket));
    struct Case {
        const char* name;
        int row, col, value;
    };
    const Case cases[] = {
        {"out of its column's range", 0, 1, 25},
        {"a sixth number in a row", 0, 0, 5},
        {"a fourth blank in a row", 0, 1, 0},
        {"a number twice", 1, 0, 7},
        {"ninety-one", 1, 8, 91},
        {"column 0 holds no ten", 1, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ticket t = kTicket;
        // Each case changes a single cell of a ticket that passes.
        t[c.row][c.col] = c.value;
        EXPECT_FALSE(isWellFormed(t));
    }
    Ticket emptyColumn = kTicket;  // column 2 emptied, the number moved to column 1's blank
    emptyColumn[1][2] = 0;
    // Row 1 keeps five numbers and column 1 still rises as 12, 14, 19, so the empty column is the
    // only fault.
    emptyColumn[1][1] = 14;
    EXPECT_FALSE(isWellFormed(emptyColumn));
}

// Positions count the numbers of a row, not its cells. "corner" is the first and last of the top
// and bottom rows (12, 88, 7, 79), "centercol" the third of each row (55, 45, 38), and "safetytri"
// the third of the top row with the bottom corners. The "early" codes take any numbers of the
// ticket, so a called 1 does not help; "early4" is no known code and stays false even with five
// matches.
TEST(GameServerRules, PatternsCountCalledNumbersOfTheTicket) {
    struct Case {
        const char* code;
        std::set<int> called;
        bool complete;
    };
    const Case cases[] = {
        {"line1", {12, 31, 55, 71, 88}, true},
        {"line1", {12, 31, 55, 71}, false},
        {"line2", {3, 24, 45, 66, 90}, true},
        {"line3", {7, 19, 38, 69, 79}, true},
        {"line3", {7, 19, 38, 69, 80}, false},
        {"early5", {12, 3, 7, 90, 79}, true},
        {"early5", {12, 3, 7, 90, 1}, false},
        {"early7", {12, 3, 7, 90, 79, 31, 24}, true},
        {"early10", {12, 3, 7, 90, 79, 31, 24, 45, 66, 55}, true},
        {"early10", {12, 3, 7, 90, 79, 31, 24, 45, 66}, false},
        {"corner", {12, 88, 7, 79}, true},
        {"corner", {12, 88, 7, 69}, false},
        {"centercol", {55, 45, 38}, true},
        {"centercol", {55, 45, 69}, false},
        {"safetytri", {55, 7, 79}, true},
        {"safetytri", {31, 7, 79}, false},
        {"house", {12, 31, 55, 71, 88, 3, 24, 45, 66, 90, 7, 19, 38, 69, 79}, true},
        {"house", {12, 31, 55, 71, 88, 3, 24, 45, 66, 90, 7, 19, 38, 69}, false},
        {"early4", {12, 3, 7, 90, 79}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " with " + std::to_string(c.called.size()) + " numbers");
        EXPECT_EQ(completes(kTicket, c.code, [&](int n) { return c.called.count(n) > 0; }), c.complete);
    }
}

}  // namespace
