#pragma once
// The roulette's table without its screen: a single-zero wheel (0 to 36), the number grid, the
// 154 betting spots with the numbers each covers, what a spot pays, and the stored bets.
//
// The grid has 12 columns c = 0..11 and 3 rows r = 0..2, number n(r, c) = 3(c + 1) - r: the top
// row holds 3, 6, ... 36. Spots lie on a finer grid of rows k = 0..7 and columns l = 0..26; rows
// 0, 2 and 4 run along the number rows, 1 and 3 between them, 5 below the grid (first four,
// streets and six lines), 6 and 7 are the dozens and the even-money bets.

#include <string>
#include <vector>

namespace roulette {

constexpr int kNumbers = 37;  // 0 to 36
constexpr int kSpotRows = 8;
constexpr int kChips = 4;

int numberAt(int r, int c);
bool isRed(int n);

struct Spot {
    int x = 0;  // layout position of the spot's top-left corner
    int y = 0;
    std::vector<int> numbers;  // covered, in the table's order
};

// The spots by row, each row by increasing l: 24, 23, 25, 23, 24, 24, 5 and 6 of them.
const std::vector<std::vector<Spot>>& spotRows();

// Stake times this is what a winning spot covering `count` numbers pays; the stake itself is not
// returned. 0 for a count that no spot covers.
int multiplier(size_t count);
// What a spot covering `numbers` pays for a result: stake x multiplier when it covers the
// result, else 0.
int payout(const std::vector<int>& numbers, int stake, int result);

// Chips 0..3 are worth 5, 10, 50 and 100 coins.
int stakeOfChip(int chip);
// The chip of a stake, or -1 for a stake no chip is worth.
int chipOfStake(int stake);

// One stored bet: the spot's row, its position in the row, and the stake.
struct StoredBet {
    int row = 0;
    int spot = 0;
    int stake = 0;
    bool operator==(const StoredBet&) const = default;
};
// Compact {"bets":[{"x":row,"y":spot,"T":stake},...]}.
std::string writeBets(const std::vector<StoredBet>& bets);
// The entries as stored, each member 0 when missing or not an integer; text that is not such an
// object gives none.
std::vector<StoredBet> readBets(const std::string& text);
// Whether a stored bet names a spot of the table with a stake a chip is worth.
bool isPlaceable(const StoredBet& bet);

}  // namespace roulette
