#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "engine/log.h"
#include "engine/random.h"
#include "game/ticket_generator.h"
#include "game/ticket_records.h"
#include "support/engine_fixture.h"

namespace {

using engine::Ref;
using ticket_layout::Layout;

class TicketGenerator : public testing_support::EngineTest {
protected:

    // Gives fillTicket no source of its own, so the result depends on the last seed of the shared
    // generator and on what has been drawn since.
    static Ref<ticketDetails> deal(bool hidden) {
        auto t = ticketDetails::create();
        t->fillTicket(hidden);
        return t;
    }

    // Numbers, flags and items of a ticket, row by row.
    static std::vector<int> snapshot(const ticketDetails& t) {
        // Three values per cell make 3 * 9 * 3 = 81 for a filled ticket. The hidden type is among
        // them, so tickets with equal numbers but different items compare as different.
        std::vector<int> out;
        for (const auto& row : t.rows)
            for (const auto& c : row) out.insert(out.end(), {c->number, c->bFree, c->hiddenType});
        return out;
    }

    // Indexes nine cells in each row, so the ticket must have its rows already; a new offline
    // ticket still has empty ones.
    static Layout flagsOf(const ticketDetails& t) {
        Layout flags{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 9; ++c) flags[r][c] = t.rows[r][c]->number != 0;
        return flags;
    }

    // Dealing moves whole columns about, so a ticket is compared with its layout without regard to
    // column order. A multiset is needed because patterns repeat: nine columns share at most seven
    // non-empty patterns of three cells.
    static std::multiset<std::array<int, 3>> columnsOf(const Layout& l) {
        std::multiset<std::array<int, 3>> cols;
        for (int c = 0; c < 9; ++c) cols.insert({l[0][c], l[1][c], l[2][c]});
        return cols;
    }
};

// Hands out scripted draws and records how many were taken.
struct Script {
    std::deque<uint32_t> values;
    int taken = 0;
    std::function<uint32_t()> source() {
        // The function keeps a pointer to this Script, which must therefore outlive the fillTicket
        // call that draws from it.
        return [this] {
            ++taken;
            // Running dry fails the test without stopping it. The count grows with each call, so a
            // loop that redraws after a repeated number does not get the same value for ever.
            if (values.empty()) {
                ADD_FAILURE() << "more draws than scripted";
                return static_cast<uint32_t>(taken);  // keeps redraw loops moving
            }
            uint32_t v = values.front();
            values.pop_front();
            return v;
        };
    }
};

TEST_F(TicketGenerator, ManySeededTicketsKeepEveryRule) {
    engine::Random::shared().seed(20240601);
    const auto colsA = columnsOf(ticket_layout::kLayoutA);
    const auto colsB = columnsOf(ticket_layout::kLayoutB);
    int layoutA = 0, layoutB = 0, fullColumnFirst = 0;
    std::set<int> hiddenCounts, hiddenTypes;

    for (int i = 0; i < 3000; ++i) {
        const bool hidden = i % 2 == 0;
        ticketDetails::hiddenBonusGame = i % 4 < 2 ? 3 : 5;
        auto t = deal(hidden);
        SCOPED_TRACE(testing::Message() << "ticket " << i);

        std::set<int> seen;
        int items = 0;
        for (int r = 0; r < 3; ++r) {
            ASSERT_EQ(t->rows[r].size(), 9u);
            int inRow = 0;
            for (int c = 0; c < 9; ++c) {
                const cell& x = *t->rows[r][c];
                EXPECT_EQ(x.row, r + 1);
                EXPECT_FALSE(x.bMarked);
                EXPECT_EQ(x.ticket.get(), t.get());
                if (x.number == 0) {
                    EXPECT_TRUE(x.bFree);
                    EXPECT_EQ(x.hiddenType, -1) << "item under an empty cell";
                    continue;
                }
                ++inRow;
                EXPECT_FALSE(x.bFree);
                const auto [lo, hi] = ticket_layout::columnRange(c);
                EXPECT_GE(x.number, lo);
                EXPECT_LE(x.number, hi);
                EXPECT_TRUE(seen.insert(x.number).second) << "repeated " << x.number;
                EXPECT_EQ(t->numbers.at(std::to_string(x.number)).get(), &x);
                EXPECT_EQ(t->dealtCell(x.number), &x);
                if (x.hiddenType != -1) {
                    ++items;
                    hiddenTypes.insert(x.hiddenType);
                    EXPECT_TRUE(x.hiddenType == 0 || x.hiddenType == 1 || x.hiddenType == 2 ||
                                x.hiddenType == ticketDetails::hiddenBonusGame)
                        << "type " << x.hiddenType << " with bonus game "
                        << ticketDetails::hiddenBonusGame;
                }
            }
            EXPECT_EQ(inRow, 5);
        }
        EXPECT_EQ(seen.size(), 15u);
        for (int n : {-1, 0, 91})
            EXPECT_EQ(t->dealtCell(n), nullptr) << n;
        for (int n = 1; n <= 90; ++n) {
            if (seen.count(n)) continue;
            EXPECT_EQ(t->dealtCell(n), nullptr) << n;
        }
        EXPECT_EQ(t->numbers.size(), 16u);  // the 15 numbers and "0"
        EXPECT_EQ(t->numbers.at("0")->number, 0);
        if (hidden) {
            EXPECT_GE(items, 1);
            EXPECT_LE(items, 3);
            hiddenCounts.insert(items);
        } else {
            EXPECT_EQ(items, 0);
        }

        // The columns are the layout's columns in some order: none empty, rows of five.
        const auto cols = columnsOf(flagsOf(*t));
        EXPECT_EQ(cols.count({0, 0, 0}), 0u);
        if (cols == colsA) {
            ++layoutA;
        } else {
            EXPECT_EQ(cols, colsB);
            ++layoutB;
            if (t->rows[0][0]->number && t->rows[1][0]->number && t->rows[2][0]->number)
                ++fullColumnFirst;
        }
    }
    // Both layouts come up, about four to two, and so does B's full column in 1 to 9.
    EXPECT_NEAR(layoutA / 3000.0, 4.0 / 6, 0.04);
    EXPECT_GT(layoutB, 0);
    EXPECT_GT(fullColumnFirst, 0);
    EXPECT_EQ(hiddenCounts, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(hiddenTypes, (std::set<int>{0, 1, 2, 3, 5}));  // never 4, the roulette
}

TEST_F(TicketGenerator, TheSameSeedDealsTheSameTickets) {
    auto game = [](uint64_t seed) {
        engine::Random::shared().seed(seed);
        std::vector<std::vector<int>> tickets;
        // The first four tickets carry items and the other 36 do not, so the comparison covers the
        // item draws as well as the number draws.
        for (int i = 0; i < 40; ++i) tickets.push_back(snapshot(*deal(i < 4)));
        return tickets;
    };
    const auto first = game(7);
    EXPECT_EQ(game(7), first);
    EXPECT_NE(game(8), first);
}

TEST_F(TicketGenerator, DrawsAreTakenInTheirOrder) {
    ticketDetails::hiddenBonusGame = 5;
    Script s;
    // A number is the column's first value plus the draw modulo the column's size. In the middle
    // row 9 % 9 = 0 gives 1, 10 % 10 = 0 repeats 30 and the next draw gives 31, and 10 % 11 = 10
    // gives 90.
    s.values = {
        4,                           // 4 % 6: layout B
        0, 0, 0, 0, 0, 0, 0, 0, 0,   // columns dealt in their own order
        3, 0, 9, 5, 0,               // top: 13 30 59 65 70
        9, 10, 1, 5, 15, 6, 2, 10,   // middle: 1, 30 again -> 31, 65 twice -> 66, 72, 90
        0, 8, 7, 4, 7, 0,            // bottom: 1 again -> 9, 27, 44, 67, 80
        0,                           // 0 & 3: two items
        0, 0, 0, 1, 3,               // empty (0,0), then (0,1) = 13: bonus game
        0, 1, 5, 13, 6,              // (0,1) has one, then (2,4) = 44: 6 & 3 = key
    };
    const std::vector<std::vector<int>> expected = {
        {0, 13, 0, 30, 0, 59, 65, 70, 0},
        {1, 0, 0, 31, 0, 0, 66, 72, 90},
        {9, 0, 27, 0, 44, 0, 67, 0, 80},
    };
    const size_t scripted = s.values.size();
    engine::LogCapture log;
    auto t = ticketDetails::create();
    t->fillTicket(true, s.source());

    // Equal counts show that each scripted draw was used and none was asked for beyond them: 1 + 9
    // + 5 + 8 + 6 + 1 + 5 + 5 = 40.
    EXPECT_EQ(static_cast<size_t>(s.taken), scripted);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c) EXPECT_EQ(t->rows[r][c]->number, expected[r][c]) << r << "," << c;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 9; ++c) {
            const int want = (r == 0 && c == 1) ? 5 : (r == 2 && c == 4) ? 2 : -1;
            EXPECT_EQ(t->rows[r][c]->hiddenType, want) << r << "," << c;
        }
    }
    EXPECT_TRUE(log.contains("Hidde count: 2"));
    EXPECT_TRUE(log.contains("Hidden: 5"));
    EXPECT_TRUE(log.contains("Hidden: 2"));
}

TEST_F(TicketGenerator, ColumnsAreDealtFromTheColumnsLeft) {
    // Each pick is draw % (columns left), taken from those left in their order: 8, 7, ..., 0
    // deals layout A back to front. Draws of a cell's row keep its column's numbers apart.
    Script s;
    // 3 % 6 chooses layout A. The next nine draws always name the last column left: 8 % 9 = 8,
    // then 7 % 8 = 7, down to 0 % 1 = 0.
    s.values = {3, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) s.values.push_back(static_cast<uint32_t>(r));
    const size_t scripted = s.values.size();
    auto t = ticketDetails::create();
    t->fillTicket(false, s.source());

    EXPECT_EQ(static_cast<size_t>(s.taken), scripted);
    const Layout flags = flagsOf(*t);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 9; ++c) {
            ASSERT_EQ(flags[r][c], ticket_layout::kLayoutA[r][8 - c]) << r << "," << c;
            if (flags[r][c]) {
                EXPECT_EQ(t->rows[r][c]->number, ticket_layout::columnRange(c).first + r);
            }
        }
    }
}

TEST_F(TicketGenerator, ColumnRangesAndLayouts) {
    const std::pair<int, int> ranges[9] = {{1, 9},   {10, 19}, {20, 29}, {30, 39}, {40, 49},
                                           {50, 59}, {60, 69}, {70, 79}, {80, 90}};
    // The first column has nine values and the last eleven, so the modulus of a number draw
    // differs there from the ten used in between.
    for (int c = 0; c < 9; ++c) EXPECT_EQ(ticket_layout::columnRange(c), ranges[c]) << c;

    for (const Layout* l : {&ticket_layout::kLayoutA, &ticket_layout::kLayoutB}) {
        int three = 0;
        for (const auto& row : *l) EXPECT_EQ(std::count(row.begin(), row.end(), 1), 5);
        for (int c = 0; c < 9; ++c) {
            const int n = (*l)[0][c] + (*l)[1][c] + (*l)[2][c];
            EXPECT_GE(n, 1);
            three += n == 3;
        }
        // Fifteen numbers over nine non-empty columns leave A with six pairs and three singles,
        // and B with one full column, four pairs and four singles.
        EXPECT_EQ(three, l == &ticket_layout::kLayoutA ? 0 : 1);
    }
}

TEST_F(TicketGenerator, AFilledOrLiveTicketIsNotDealtAgain) {
    engine::Random::shared().seed(3);
    auto t = deal(true);
    const auto before = snapshot(*t);
    t->fillTicket(true);
    EXPECT_EQ(snapshot(*t), before);
    EXPECT_EQ(t->numbers.size(), 16u);

    // Set before create(), which then builds the rows with blank cells. fillTicket finds the rows
    // present and leaves them as they are.
    ticketDetails::localTicket = 0;
    auto live = ticketDetails::create();
    live->fillTicket(false);
    for (const auto& row : live->rows) EXPECT_EQ(row.size(), 9u);
    EXPECT_FALSE(live->isNumberPresent(1));
}

}  // namespace
