// The roulette's table read on its own: the spots and what each pays for every result, checked
// against a reading of the table from its geometry, and the stored bets' text.

#include "bonus/roulette_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using roulette::StoredBet;

// The tests' own list of red numbers, kept apart from roulette::isRed so that an error there
// cannot hide in the expected values.
const std::set<int> kRed = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};

// The numbers of a spot as its place on the table says: numbers sit on the even rows 0, 2, 4
// (r = k / 2) and the even columns 2..24 (c = l / 2 - 1), and a spot between them takes every
// number next to it. Row 5 takes whole columns; the zero, the first four, the columns and the
// outside bets are named.
std::set<int> coveredAt(int k, int l) {
    // Row 0 is the top one and holds 3, 6, 9 and so on. n(0, 0) is 3 and n(2, 11) is 36 - 2 = 34.
    auto n = [](int r, int c) { return 3 * (c + 1) - r; };
    // Filters 1 to 36 and leaves zero out, so the bets built with it lose when zero comes, even
    // and low numbers included.
    auto where = [](auto keep) {
        std::set<int> out;
        for (int x = 1; x <= 36; ++x)
            if (keep(x)) out.insert(x);
        return out;
    };
    std::set<int> out;
    if (k <= 4) {
        if (k == 2 && l == 0) return {0};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 12; ++c) {
                // A distance of 0 means on the number's row, 1 means on the line beside it. For k
                // = 1 and l = 3, rows 0 and 1 and columns 0 and 1 are near, which gives the corner
                // 2, 3, 5, 6.
                const bool nearRow = std::abs(2 * r - k) <= 1;
                // l 26 is the column bet at the end of a row: it takes the twelve numbers of
                // exactly that row and none from its neighbours.
                const bool nearColumn = l == 26 ? 2 * r == k : std::abs(2 * c + 2 - l) <= 1;
                if (nearRow && nearColumn) out.insert(n(r, c));
            }
        // The middle column is the one column bet that covers zero too, which makes 13 numbers.
        if (k == 2 && l == 26) out.insert(0);
        return out;
    }
    if (k == 5) {
        // Needs its own case: the distance rule alone would find 1, 2 and 3 here and miss the
        // zero.
        if (l == 1) return {0, 1, 2, 3};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 12; ++c)
                if (std::abs(2 * c + 2 - l) <= 1) out.insert(n(r, c));
        return out;
    }
    if (k == 6) {
        const std::map<int, std::pair<int, int>> dozens = {
            {5, {1, 12}}, {9, {1, 24}}, {13, {13, 24}}, {17, {13, 36}}, {21, {25, 36}}};
        // The ranges of 24 numbers lie between the dozens they join, at l 9 and 17. An l without
        // an entry makes at() throw.
        const auto [lo, hi] = dozens.at(l);
        // The values are copied under their own names because C++17 does not let a lambda capture
        // a structured binding directly.
        return where([lo = lo, hi = hi](int x) { return x >= lo && x <= hi; });
    }
    switch (l) {
        case 3: return where([](int x) { return x <= 18; });
        case 7: return where([](int x) { return x % 2 == 0; });
        case 11: return where([](int x) { return !kRed.count(x); });
        case 15: return where([](int x) { return kRed.count(x) > 0; });
        case 19: return where([](int x) { return x % 2 == 1; });
        case 23: return where([](int x) { return x >= 19; });
    }
    // An unknown place is reported as a failure, and the empty set returned then fails the
    // comparison as well.
    ADD_FAILURE() << "no spot at row 7, l " << l;
    return out;
}

// The win per unit of stake depends on the count of numbers alone. The 13 of the middle column and
// the ranges of 24 pay 2, like a dozen. at() throws for a count that the table does not have.
int expectedMultiplier(size_t count) {
    const std::map<size_t, int> table = {{1, 35}, {2, 17},  {3, 11},  {4, 8}, {6, 5},
                                         {12, 2}, {13, 2}, {24, 2}, {18, 1}};
    return table.at(count);
}

TEST(RouletteTable, SpotsLieWhereTheTableLaysThem) {
    const auto& rows = roulette::spotRows();
    ASSERT_EQ(rows.size(), 8u);
    std::vector<size_t> sizes;
    size_t total = 0;
    for (const auto& row : rows) {
        sizes.push_back(row.size());
        total += row.size();
    }
    // The eight sizes add up to 154. Stored bets name a spot by row and position, so a changed
    // size or order would move bets already saved.
    EXPECT_EQ(sizes, (std::vector<size_t>{24, 23, 25, 23, 24, 24, 5, 6}));
    EXPECT_EQ(total, 154u);
    const int rowY[] = {305, 365, 425, 485, 545, 605, 622, 682};
    for (size_t k = 0; k < rows.size(); ++k) {
        int lastX = -1;
        for (const auto& spot : rows[k]) {
            EXPECT_EQ(spot.y, rowY[k]) << "row " << k;
            // Spots lie on a grid of 28 from x 340. The later test turns x back into l with the
            // same two numbers, for example (592 - 340) / 28 = 9.
            EXPECT_EQ((spot.x - 340) % 28, 0) << "row " << k;
            EXPECT_GT(spot.x, lastX) << "row " << k << ": by increasing l";
            lastX = spot.x;
        }
    }
    struct Example {
        size_t row, position;
        int x, y;
        std::vector<int> numbers;
    };
    const Example examples[] = {
        {1, 1, 424, 365, {2, 5, 3, 6}},  // a corner
        {5, 0, 368, 605, {0, 1, 2, 3}},  // the first four
        {2, 0, 340, 425, {0}},           // the zero
        {5, 4, 480, 605, {6, 5, 4, 9, 8, 7}},  // the six line 4 to 9
    };
    for (const auto& e : examples) {
        const auto& spot = rows[e.row][e.position];
        EXPECT_EQ(spot.x, e.x);
        EXPECT_EQ(spot.y, e.y);
        // Compared as lists, so the order of the numbers counts here, unlike in the test of the
        // whole table.
        EXPECT_EQ(spot.numbers, e.numbers);
    }
    EXPECT_EQ(rows[6][1].x, 592);
    EXPECT_EQ(rows[6][1].numbers.size(), 24u);
    EXPECT_EQ(rows[2][24].numbers.size(), 13u);  // the middle column and 0
}

// Every spot and every result, against the reading above: what is covered, and what it pays.
TEST(RouletteTable, PaysEverySpotForEveryResultAsTheTableReads) {
    const auto& rows = roulette::spotRows();
    for (size_t k = 0; k < rows.size(); ++k)
        for (size_t p = 0; p < rows[k].size(); ++p) {
            const auto& spot = rows[k][p];
            // Positions skip grid places without a spot, so l has to come from x and not from the
            // index.
            const int l = (spot.x - 340) / 28;
            SCOPED_TRACE("row " + std::to_string(k) + " position " + std::to_string(p) + " l " +
                         std::to_string(l));
            const std::set<int> covered = coveredAt(static_cast<int>(k), l);
            EXPECT_EQ(std::set<int>(spot.numbers.begin(), spot.numbers.end()), covered);
            // The set above swallows repeats, so a number listed twice would only show in the
            // length. It would also change the multiplier, which goes by the count.
            EXPECT_EQ(spot.numbers.size(), covered.size()) << "a number twice";
            for (int result = 0; result <= 36; ++result) {
                // With a stake of 10, a single number pays 350 on its own result and 0 on the 36
                // others.
                const int expected = covered.count(result) ? 10 * expectedMultiplier(covered.size()) : 0;
                ASSERT_EQ(roulette::payout(spot.numbers, 10, result), expected)
                    << "result " << result;
            }
        }
}

TEST(RouletteTable, ZeroWinsOnlyItsOwnSpotsTheFirstFourAndTheMiddleColumn) {
    const auto& rows = roulette::spotRows();
    // Gathered in table order, so the expected list has to be in that order too.
    std::vector<std::pair<size_t, size_t>> winners;
    for (size_t k = 0; k < rows.size(); ++k)
        for (size_t p = 0; p < rows[k].size(); ++p)
            if (roulette::payout(rows[k][p].numbers, 5, 0) > 0) winners.emplace_back(k, p);
    EXPECT_EQ(winners, (std::vector<std::pair<size_t, size_t>>{{2, 0}, {2, 24}, {5, 0}}));
    // 5 x 35 for the single number.
    EXPECT_EQ(roulette::payout(rows[2][0].numbers, 5, 0), 175);
    EXPECT_EQ(roulette::payout(rows[2][24].numbers, 5, 0), 10);  // stake x 2
    EXPECT_EQ(roulette::payout(rows[5][0].numbers, 5, 0), 40);   // stake x 8, as a corner
    EXPECT_EQ(roulette::payout(rows[0][23].numbers, 5, 0), 0);   // the top column loses
    EXPECT_EQ(roulette::payout(rows[4][23].numbers, 5, 0), 0);
}

TEST(RouletteTable, GridColoursAndChips) {
    // Starts at 0, which must not be red.
    for (int n = 0; n <= 36; ++n) EXPECT_EQ(roulette::isRed(n), kRed.count(n) > 0) << n;
    EXPECT_EQ(roulette::numberAt(0, 0), 3);
    EXPECT_EQ(roulette::numberAt(2, 11), 34);
    const int stakes[] = {5, 10, 50, 100};
    for (int chip = 0; chip < 4; ++chip) {
        EXPECT_EQ(roulette::stakeOfChip(chip), stakes[chip]);
        EXPECT_EQ(roulette::chipOfStake(stakes[chip]), chip);
    }
    // -1 means that no chip has this value. 20 is among them, although a chip's picture is called
    // bet20.png.
    for (int stake : {0, 1, 7, 15, 20, -5, 1000}) EXPECT_EQ(roulette::chipOfStake(stake), -1);
    // A count that no spot has gives 0, so such a bet would pay nothing.
    for (size_t count : {0u, 5u, 7u, 36u}) EXPECT_EQ(roulette::multiplier(count), 0);
}

TEST(RouletteBets, WrittenCompactlyInTheirOrder) {
    EXPECT_EQ(roulette::writeBets({}), R"({"bets":[]})");
    // Given out of table order on purpose: writing keeps the order it is handed and does not sort.
    // Reading the text back must give equal bets in the same order.
    const std::vector<StoredBet> bets = {{2, 0, 5}, {7, 3, 100}, {0, 23, 50}};
    const std::string text = roulette::writeBets(bets);
    EXPECT_EQ(text, R"({"bets":[{"x":2,"y":0,"T":5},{"x":7,"y":3,"T":100},{"x":0,"y":23,"T":50}]})");
    EXPECT_EQ(roulette::readBets(text), bets);
}

TEST(RouletteBets, DamagedTextReadsAsWhatItHolds) {
    struct Case {
        const char* text;
        std::vector<StoredBet> bets;
    };
    // Reading does not judge bets. A field that is missing or not a whole number becomes 0, and an
    // entry that is no object becomes {0, 0, 0}. Text that is not one complete JSON object with a
    // list under "bets" gives no bets, even if only the end is wrong.
    const Case cases[] = {
        {"", {}},
        {"not json", {}},
        {"[1,2]", {}},
        {R"({"bets":{"x":1}})", {}},
        {R"({"other":[]})", {}},
        {R"({"bets":[{"x":3}]})", {{3, 0, 0}}},
        {R"({"bets":[{"x":"3","y":2.5,"T":true}]})", {{0, 0, 0}}},
        {R"({"bets":[7,{"x":1,"y":2,"T":10}]})", {{0, 0, 0}, {1, 2, 10}}},
        {R"({"bets":[{"x":1,"y":2,"T":10}]} trailing)", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(roulette::readBets(c.text), c.bets) << c.text;

    // The last spot of the last row with the dearest chip is still accepted. Judging happens here,
    // after reading: an entry of zeros names a real spot but fails on its stake.
    EXPECT_TRUE(roulette::isPlaceable({7, 5, 100}));
    // Each of these breaks one rule: row 8 or -1, a position one past the end of its row (5 of 5,
    // 24 of 24), or a stake that is no chip's value.
    for (const StoredBet& bad : std::vector<StoredBet>{
             {8, 0, 5}, {-1, 0, 5}, {6, 5, 5}, {0, 24, 5}, {0, 0, 7}, {0, 0, 0}, {0, 0, -10}})
        EXPECT_FALSE(roulette::isPlaceable(bad)) << bad.row << " " << bad.spot << " " << bad.stake;
}

}  // namespace
