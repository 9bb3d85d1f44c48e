/*
 * Builds the table of betting spots once, then answers questions about numbers, chips, payouts and
 * stored bets from it and from two small constant arrays. buildSpots() lays out eight rows with
 * the grid formula of numberAt(), and spotRows() keeps the result for the life of the program. A
 * stored bet is a pair of indices into those rows plus a stake, so the order in which spots are
 * pushed is part of the saved format. readBets() checks the shape of the text but not the indices,
 * so its entries have to pass isPlaceable() before they may index the rows.
 */
#include "bonus/roulette_table.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <array>

#include "app/jsonx.h"
#include "engine/json_members.h"

namespace roulette {

namespace {

constexpr int kColumns = 12;
constexpr std::array<int, 18> kRed = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                      19, 21, 23, 25, 27, 30, 32, 34, 36};
// The index is the chip number; stakeOfChip() and chipOfStake() both rely on this order.
constexpr std::array<int, kChips> kStakes = {5, 10, 50, 100};

int spotX(int l) { return 340 + 28 * l; }
// The last two rows leave the 60 step: row 5 is at 605, row 6 at 622 and row 7 at 682.
int spotY(int k) { return k <= 5 ? 305 + 60 * k : k == 6 ? 622 : 682; }

std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int n = from; n <= to; ++n) out.push_back(n);
    return out;
}
template <class Keep>
std::vector<int> numbersWhere(Keep keep) {
    std::vector<int> out;
    // Starts at 1, because zero would pass both the even test and the not-red test and so win
    // those bets.
    for (int n = 1; n < kNumbers; ++n)
        if (keep(n)) out.push_back(n);
    return out;
}

// Rows 0, 2 and 4: straight ups at even l, splits along the row at odd l, the row's column
// at l = 26.
void addNumberRow(std::vector<Spot>& row, int k, int r) {
    // l = 2 is grid column 0 and l = 24 is column 11. l = 25 matches no branch, so the row gets 12
    // numbers, 11 splits and the column bet.
    for (int l = 2; l <= 26; ++l) {
        if (l == 26) {
            std::vector<int> column;
            if (r == 1) column.push_back(0);  // the middle column holds the zero too
            for (int c = 0; c < kColumns; ++c) column.push_back(numberAt(r, c));
            row.push_back({spotX(l), spotY(k), column});
        } else if (l % 2 == 0 && l <= 24) {
            row.push_back({spotX(l), spotY(k), {numberAt(r, (l - 2) / 2)}});
        } else if (l % 2 == 1 && l <= 23) {
            const int c = (l - 3) / 2;
            row.push_back({spotX(l), spotY(k), {numberAt(r, c), numberAt(r, c + 1)}});
        }
    }
}

// Rows 1 and 3, between number rows `low` (below) and low - 1: splits across at even l,
// corners at odd l.
void addBetweenRow(std::vector<Spot>& row, int k, int low) {
    // With low = 1, l = 2 gives the split 2, 3 and l = 3 gives the corner 2, 5, 3, 6.
    for (int l = 2; l <= 24; ++l) {
        if (l % 2 == 0) {
            const int c = (l - 2) / 2;
            row.push_back({spotX(l), spotY(k), {numberAt(low, c), numberAt(low - 1, c)}});
        } else {
            const int c = (l - 3) / 2;
            row.push_back({spotX(l), spotY(k),
                           {numberAt(low, c), numberAt(low, c + 1), numberAt(low - 1, c),
                            numberAt(low - 1, c + 1)}});
        }
    }
}

std::vector<int> street(int c) { return {numberAt(0, c), numberAt(1, c), numberAt(2, c)}; }

std::vector<std::vector<Spot>> buildSpots() {
    std::vector<std::vector<Spot>> rows(kSpotRows);
    addNumberRow(rows[0], 0, 0);
    addBetweenRow(rows[1], 1, 1);
    // Zero goes in before the number row, so it takes index 0 and the row stays ordered by l.
    rows[2].push_back({spotX(0), spotY(2), {0}});
    addNumberRow(rows[2], 2, 1);
    addBetweenRow(rows[3], 3, 2);
    addNumberRow(rows[4], 4, 2);

    rows[5].push_back({spotX(1), spotY(5), {0, 1, 2, 3}});
    for (int l = 2; l <= 24; ++l) {
        if (l % 2 == 0) {
            rows[5].push_back({spotX(l), spotY(5), street((l - 2) / 2)});
        } else {
            // l = 3 joins streets 0 and 1 into 3, 2, 1, 6, 5, 4; l = 23 ends with street 11, the
            // last one.
            std::vector<int> six = street((l - 3) / 2);
            const std::vector<int> next = street((l - 1) / 2);
            six.insert(six.end(), next.begin(), next.end());
            rows[5].push_back({spotX(l), spotY(5), six});
        }
    }

    const std::vector<int> dozens[] = {range(1, 12), range(1, 24), range(13, 24), range(13, 36),
                                       range(25, 36)};
    for (int i = 0; i < 5; ++i) rows[6].push_back({spotX(5 + 4 * i), spotY(6), dozens[i]});

    const std::vector<int> evenMoney[] = {
        range(1, 18),
        numbersWhere([](int n) { return n % 2 == 0; }),
        numbersWhere([](int n) { return !isRed(n); }),
        numbersWhere(isRed),
        numbersWhere([](int n) { return n % 2 == 1; }),
        range(19, 36)};
    for (int i = 0; i < 6; ++i) rows[7].push_back({spotX(3 + 4 * i), spotY(7), evenMoney[i]});
    return rows;
}

}  // namespace

// A grid column counts down from the top row: c = 0 gives 3, 2, 1 for r = 0, 1, 2. The arguments
// are not range-checked.
int numberAt(int r, int c) { return 3 * (c + 1) - r; }

bool isRed(int n) { return std::find(kRed.begin(), kRed.end(), n) != kRed.end(); }

const std::vector<std::vector<Spot>>& spotRows() {
    // Built at the first call and never changed, so references to its spots stay valid.
    static const std::vector<std::vector<Spot>> rows = buildSpots();
    return rows;
}

int multiplier(size_t count) {
    switch (count) {
        case 1: return 35;
        case 2: return 17;
        case 3: return 11;
        case 4: return 8;
        case 6: return 5;
        // The middle column has 13 numbers because of its zero, and pays like the 12 of the other
        // two columns.
        case 12:
        case 13:
        case 24: return 2;
        case 18: return 1;
        default: return 0;
    }
}

// The factor follows from the length of the list alone: a stake of 10 wins 80 on a corner and 350
// on a single number.
int payout(const std::vector<int>& numbers, int stake, int result) {
    const bool covered = std::find(numbers.begin(), numbers.end(), result) != numbers.end();
    return covered ? stake * multiplier(numbers.size()) : 0;
}

int stakeOfChip(int chip) { return chip >= 0 && chip < kChips ? kStakes[chip] : 0; }

int chipOfStake(int stake) {
    const auto it = std::find(kStakes.begin(), kStakes.end(), stake);
    return it == kStakes.end() ? -1 : static_cast<int>(it - kStakes.begin());
}

std::string writeBets(const std::vector<StoredBet>& bets) {
    JSONX doc;
    auto& alloc = doc.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const StoredBet& b : bets) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("x", b.row, alloc);
        entry.AddMember("y", b.spot, alloc);
        entry.AddMember("T", b.stake, alloc);
        // PushBack moves the entry and leaves it null, so each bet needs a fresh object.
        list.PushBack(entry, alloc);
    }
    doc.AddMember("bets", list, alloc);
    return doc.getJSON();
}

std::vector<StoredBet> readBets(const std::string& text) {
    std::vector<StoredBet> out;
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return out;
    const rapidjson::Value* list = engine::json::memberOf(doc, "bets");
    if (!list || !list->IsArray()) return out;
    using engine::json::intOf;
    for (const auto& entry : list->GetArray())
        out.push_back({intOf<int>(entry, "x", 0), intOf<int>(entry, "y", 0), intOf<int>(entry, "T", 0)});
    return out;
}

bool isPlaceable(const StoredBet& bet) {
    const auto& rows = spotRows();
    // The row is tested before it is used as an index, since a negative one would become a huge
    // size_t. Row 6 has five spots, so it accepts spots 0 to 4.
    return bet.row >= 0 && bet.row < kSpotRows && bet.spot >= 0 &&
           bet.spot < static_cast<int>(rows[static_cast<size_t>(bet.row)].size()) &&
           chipOfStake(bet.stake) >= 0;
}

}  // namespace roulette
