#include "game/ticket_generator.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "engine/log.h"
#include "engine/random.h"
#include "game/ticket_records.h"

namespace ticket_layout {

const Layout kLayoutA = {{
    {0, 1, 1, 0, 1, 0, 1, 0, 1},
    {1, 1, 0, 1, 0, 1, 1, 0, 0},
    {0, 0, 1, 0, 1, 1, 0, 1, 1},
}};

const Layout kLayoutB = {{
    {0, 1, 0, 1, 0, 1, 1, 1, 0},
    {1, 0, 0, 1, 0, 0, 1, 1, 1},
    {1, 0, 1, 0, 1, 0, 1, 0, 1},
}};

// The end columns are uneven, 9 and 11 numbers against 10 elsewhere, so the caller works out the
// span from the pair.
std::pair<int, int> columnRange(int column) {
    if (column <= 0) return {1, 9};
    if (column >= 8) return {80, 90};
    return {10 * column, 10 * column + 9};
}

}  // namespace ticket_layout

void ticketDetails::fillTicket(bool withHiddenItems) { fillTicket(withHiddenItems, engine::arc4random); }

void ticketDetails::fillTicket(bool withHiddenItems, const std::function<uint32_t()>& draw) {
    using ticket_layout::Layout;
    // Only a fresh offline ticket: filling again (or a live ticket) would add a second set of cells.
    for (const auto& row : rows) {
        if (!row.empty()) {
            engine::log("fillTicket: ticket %d already has cells", ticketNo);
            return;
        }
    }

    const Layout& layout = draw() % 6 < 4 ? ticket_layout::kLayoutA : ticket_layout::kLayoutB;

    // The columns not dealt yet, in their original order: the first `leftCount` entries.
    std::array<std::array<int, 3>, 9> left{};
    for (size_t c = 0; c < left.size(); ++c) left[c] = {layout[0][c], layout[1][c], layout[2][c]};
    Layout dealt{};
    for (size_t c = 0, leftCount = left.size(); leftCount > 0; ++c) {
        const size_t pick = draw() % leftCount;
        for (int r = 0; r < 3; ++r) dealt[r][c] = left[pick][r];
        std::copy(left.begin() + static_cast<std::ptrdiff_t>(pick + 1),
                  left.begin() + static_cast<std::ptrdiff_t>(leftCount), left.begin() + static_cast<std::ptrdiff_t>(pick));
        --leftCount;
    }

    // The ticket was empty, so the numbers on it are the ones drawn here.
    std::bitset<91> onTicket;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 9; ++c) {
            auto made = cell::create();
            if (dealt[r][c] == 1) {
                const auto [lo, hi] = ticket_layout::columnRange(c);
                const uint32_t size = static_cast<uint32_t>(hi - lo + 1);
                int n;
                do {
                    n = lo + static_cast<int>(draw() % size);
                } while (onTicket[static_cast<size_t>(n)] || n == 0);
                onTicket[static_cast<size_t>(n)] = true;
                made->number = n;
            } else {
                made->number = 0;
                made->bFree = true;
            }
            made->row = r + 1;
            addCell(r, made);
        }
    }

    if (!withHiddenItems) return;
    int count = static_cast<int>(draw() & 3);
    if (count == 0) count = 2;
    engine::log("Hidde count: %d", count);
    for (int i = 0; i < count; ++i) {
        cell* target;
        do {
            const int r = static_cast<int>(draw() % 3);
            const int c = static_cast<int>(draw() % 9);
            target = rows[r][c].get();
        } while (target->bFree || target->hiddenType != cell::kNoItem);
        // Coins, a trunk, a key or this game's bonus game, a quarter each.
        int type = static_cast<int>(draw() & 3);
        if (type == 3) type = hiddenBonusGame;
        target->hiddenType = type;
        engine::log("Hidden: %d", type);
    }
}
