/*
 * Deals and checks tickets, and decides whether the called numbers complete a prize pattern.
 * Dealing shuffles the columns of a fixed layout and fills them from each column's number range;
 * isWellFormed checks counts, ranges and duplicates with the same range helpers. The prize table
 * holds names and amounts, while completes matches the codes itself, so a new kind needs an entry
 * in both.
 */
#include "servers/game/rules.h"

#include <algorithm>
#include <set>

namespace nuvora::game_server {
namespace {

// Two layouts of number cells (1) with five a row; their columns are dealt in random order.
constexpr int kLayouts[2][3][9] = {
    {{0, 1, 1, 0, 1, 0, 1, 0, 1}, {1, 1, 0, 1, 0, 1, 1, 0, 0}, {0, 0, 1, 0, 1, 1, 0, 1, 1}},
    {{0, 1, 0, 1, 0, 1, 1, 1, 0}, {1, 0, 0, 1, 0, 0, 1, 1, 1}, {1, 0, 1, 0, 1, 0, 1, 0, 1}},
};

// Column 0 starts at 1 because 0 marks a blank, and column 8 also takes 90. Together the ranges
// cover 1 to 90 without overlap; column 3 is 30 to 39.
int columnLow(int c) { return c == 0 ? 1 : 10 * c; }
int columnHigh(int c) { return c == 8 ? 90 : 10 * c + 9; }

// The numbers of a row, left to right.
std::vector<int> rowNumbers(const Ticket& t, int row) {
    std::vector<int> out;
    for (int n : t[row])
        if (n != 0) out.push_back(n);
    return out;
}

}  // namespace

Ticket dealTicket(std::mt19937& rng) {
    // Draws 0 to 3 out of 0 to 5 choose the first layout, so it comes up two times in three.
    const auto& layout = kLayouts[std::uniform_int_distribution<int>(0, 5)(rng) < 4 ? 0 : 1];
    std::array<int, 9> order{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // order[c] is the layout column used for ticket column c. Moving whole columns keeps five
    // cells in each row and leaves no column empty.
    std::shuffle(order.begin(), order.end(), rng);
    Ticket t{};
    for (int c = 0; c < 9; ++c) {
        std::vector<int> pool;
        for (int n = columnLow(c); n <= columnHigh(c); ++n) pool.push_back(n);
        std::shuffle(pool.begin(), pool.end(), rng);
        std::vector<int> picked;
        // Taking the shuffled pool from its front gives distinct numbers. The smallest pool has
        // nine, and a layout column needs at most three.
        for (int r = 0; r < 3; ++r)
            if (layout[r][order[c]]) picked.push_back(pool[picked.size()]);
        // Sorting makes the numbers rise downwards: picks 37 and 31 for rows 0 and 2 put 31 in row
        // 0 and 37 in row 2.
        std::sort(picked.begin(), picked.end());
        size_t next = 0;
        for (int r = 0; r < 3; ++r)
            if (layout[r][order[c]]) t[r][c] = picked[next++];
    }
    return t;
}

bool isWellFormed(const Ticket& t) {
    std::set<int> seen;
    for (int r = 0; r < 3; ++r) {
        int inRow = 0;
        for (int c = 0; c < 9; ++c) {
            int n = t[r][c];
            if (n == 0) continue;
            // insert reports false for a number already seen, so a duplicate fails here as a
            // number outside its column's range does.
            if (n < columnLow(c) || n > columnHigh(c) || !seen.insert(n).second) return false;
            ++inRow;
        }
        if (inRow != 5) return false;
    }
    for (int c = 0; c < 9; ++c)
        if (t[0][c] == 0 && t[1][c] == 0 && t[2][c] == 0) return false;
    return seen.size() == 15;
}

const std::vector<PrizeKind>& prizeKinds() {
    // Static storage keeps the pointers returned by findPrizeKind valid between calls.
    static const std::vector<PrizeKind> kinds = {
        {"line1", "Line1", 75},         {"line2", "Line2", 75},
        {"line3", "Line3", 75},         {"house", "Full House", 100},
        {"early5", "Early5", 60},       {"corner", "Corner", 40},
        {"early7", "Early7", 60},       {"centercol", "Center Column", 40},
        {"early10", "Early10", 60},     {"safetytri", "Safety Triangle", 40},
    };
    return kinds;
}

const PrizeKind* findPrizeKind(std::string_view code) {
    for (const auto& k : prizeKinds())
        if (code == k.code) return &k;
    return nullptr;
}

bool completes(const Ticket& t, std::string_view code, const std::function<bool(int)>& called) {
    // k-th (1-based) number of a row is called
    auto nth = [&](int row, size_t k) {
        // Blanks are left out, so k counts numbers and not columns. A row with fewer than k
        // numbers gives false instead of an out-of-range read.
        auto nums = rowNumbers(t, row);
        return k <= nums.size() && called(nums[k - 1]);
    };
    auto calledCount = [&] {
        int n = 0;
        for (const auto& row : t)
            for (int v : row)
                if (v != 0 && called(v)) ++n;
        return n;
    };
    if (code == "line1" || code == "line2" || code == "line3") {
        // The digit gives the row index: "line3" has '3' - '1' = 2, the bottom row.
        int row = code[4] - '1';
        for (int v : rowNumbers(t, row))
            if (!called(v)) return false;
        return true;
    }
    if (code == "early5") return calledCount() >= 5;
    if (code == "early7") return calledCount() >= 7;
    if (code == "early10") return calledCount() >= 10;
    if (code == "house") return calledCount() >= 15;
    // The corners are the first and fifth numbers of the top and bottom rows, wherever they stand,
    // since the outermost cells may be blank.
    if (code == "corner") return nth(0, 1) && nth(2, 1) && nth(0, 5) && nth(2, 5);
    if (code == "centercol") return nth(0, 3) && nth(1, 3) && nth(2, 3);
    if (code == "safetytri") return nth(0, 3) && nth(2, 1) && nth(2, 5);
    return false;
}

}  // namespace nuvora::game_server
