#include "game/claim_rules.h"

#include <span>

#include "engine/log.h"
#include "engine/sprite.h"

namespace {

// The pattern's cells are those "holding a number": a live ticket's cells before its rows arrive
// (number 0, not free) count too, so the animation never skips a cell the claim could look at.
bool holdsNumber(const cell& c) { return !c.bFree || c.number != 0; }

// The k-th (1-based) cell of a row passing `pick`, or null.
template <class Pick>
cell* kthCell(ticketDetails* ticket, int row, int k, Pick pick) {
    // Rows are 0-based but k is 1-based, so k = 0 is rejected here along with a missing ticket or
    // a row outside 0 to 2.
    if (!ticket || row < 0 || row > 2 || k < 1) return nullptr;
    int seen = 0;
    for (const auto& c : ticket->rows[row])
        if (pick(*c) && ++seen == k) return c.get();
    return nullptr;
}

// k counts the numbered cells of the row and is not a column. With numbers in columns 0, 2, 4, 5
// and 8, the place {0, 5} is column 8 of the top row.
struct Place {
    int row;
    int k;
};

constexpr Place kCorner[] = {{0, 1}, {2, 1}, {0, 5}, {2, 5}};
constexpr Place kCentreColumn[] = {{0, 3}, {1, 3}, {2, 3}};
constexpr Place kSafetyTriangle[] = {{0, 3}, {2, 1}, {2, 5}};

// The fixed places of the shape kinds, in the order they are tested; empty for the others.
std::span<const Place> shapePlaces(int type) {
    switch (type) {
        case callItem::CORNER: return kCorner;
        case callItem::CENTER_COLUMN: return kCentreColumn;
        case callItem::SAFETY_TRIANGLE: return kSafetyTriangle;
        default: return {};
    }
}

// How many matched cells the kind needs anywhere on the ticket; a full house is three rows of
// five. Other kinds give 0, and the callers ask only for the kinds listed.
int earlyTarget(int type) {
    switch (type) {
        case callItem::EARLY5: return 5;
        case callItem::EARLY7: return 7;
        case callItem::EARLY10: return 10;
        case callItem::FULLHOUSE: return 15;
        default: return 0;
    }
}

// Selected face while daubed or wild, normal otherwise.
void showRestingFace(const cell& c) {
    auto* button = c.button.get();
    if (!button) return;
    // The blink leaves the button disabled, so it is enabled again before the face is chosen; this
    // also lets it take taps again.
    button->setEnabled(true);
    if (c.bMarked || c.isWild())
        button->selected();
    else
        button->unselected();
}

}  // namespace

// A wild cell matches with neither a daub nor a call. For the others the test for a positive
// number comes before isNumberCalled, so blank squares never reach that virtual method.
bool ClaimRules::isMatched(const cell& c) const {
    if (c.isWild()) return true;
    return c.bMarked && c.number > 0 && isNumberCalled(c.number);
}

bool ClaimRules::isMatchNumber(int row, int column, ticketDetails* ticket) const {
    const cell* c = ticket ? ticket->cellAt(row, column) : nullptr;
    return c && isMatched(*c);
}

// Wild cells keep their number and are counted here, so turning a cell wild does not shift the
// places behind it.
bool ClaimRules::isMatchColNumber(int row, int k, ticketDetails* ticket) const {
    const cell* c = kthCell(ticket, row, k, [](const cell& x) { return x.number != 0; });
    return c && isMatched(*c);
}

uint32_t ClaimRules::Matches::kthNumber(int row, int k) const {
    if (row < 0 || row > 2 || k < 1) return 0;
    uint32_t left = numbered & (0x1FFu << (row * 9));
    for (int i = 1; i < k && left; ++i) left &= left - 1;  // drops the lowest cell
    return left & (~left + 1);
}

bool ClaimRules::Matches::satisfies(int type) const {
    switch (type) {
        case callItem::LINE1:
        case callItem::LINE2:
        case callItem::LINE3:
            return std::popcount(matched & (0x1FFu << ((type - callItem::LINE1) * 9))) == 5;
        case callItem::EARLY5:
        case callItem::EARLY7:
        case callItem::EARLY10:
        case callItem::FULLHOUSE:
            return std::popcount(matched) >= earlyTarget(type);
        case callItem::CORNER:
        case callItem::CENTER_COLUMN:
        case callItem::SAFETY_TRIANGLE:
            for (const Place& p : shapePlaces(type))
                if (!(matched & kthNumber(p.row, p.k))) return false;
            return true;
        default:
            return false;
    }
}

bool ClaimRules::isValidBingo(ticketDetails* ticket, int type) const {
    if (!ticket) return false;
    return matchesOf(*ticket, [this](int n) { return isNumberCalled(n); }).satisfies(type);
}

engine::Array<cell> ClaimRules::patternCells(int type, ticketDetails* ticket) {
    engine::Array<cell> out;
    if (!ticket) return out;
    switch (type) {
        case callItem::LINE1:
        case callItem::LINE2:
        case callItem::LINE3:
            for (const auto& c : ticket->rows[type - callItem::LINE1])
                if (holdsNumber(*c)) out.push_back(c);
            break;
        case callItem::EARLY5:
        case callItem::EARLY7:
        case callItem::EARLY10: {
            // Daubed cells are taken here without asking whether their number was called, so a
            // wrong daub among the first ones shows up red.
            const size_t target = static_cast<size_t>(earlyTarget(type));
            for (const auto& row : ticket->rows)
                for (const auto& c : row)
                    if (c->bMarked && out.size() < target) out.push_back(c);
            break;
        }
        case callItem::FULLHOUSE:
            for (const auto& row : ticket->rows)
                for (const auto& c : row)
                    if (holdsNumber(*c)) out.push_back(c);
            break;
        case callItem::CORNER: {
            // Top row's 1st and 5th, then the bottom row's.
            for (Place p : {Place{0, 1}, Place{0, 5}, Place{2, 1}, Place{2, 5}})
                if (cell* c = kthCell(ticket, p.row, p.k, holdsNumber)) out.push_back(c);
            break;
        }
        case callItem::CENTER_COLUMN:
        case callItem::SAFETY_TRIANGLE:
            for (const Place& p : shapePlaces(type))
                if (cell* c = kthCell(ticket, p.row, p.k, holdsNumber)) out.push_back(c);
            break;
        default:
            break;
    }
    return out;
}

void ClaimRules::startCellBlink(int type, ticketDetails* ticket) {
    for (auto& c : patternCells(type, ticket)) {
        if (auto* button = c->button.get()) {
            // The colour is fixed when the blink starts; a number called during the blink does not
            // turn a red cell green.
            button->setDisabledImage(
                engine::Sprite::create(isMatched(*c) ? "cellgreen.png" : "cellred.png"));
            button->setEnabled(false);
        }
        // A cell without a button is kept as well. The move comes last because the face above
        // still reads the cell.
        blinkingCells.push_back(std::move(c));
    }
    engine::log("cell count %d", static_cast<int>(blinkingCells.size()));
    nBlinkTick = 0;
}

bool ClaimRules::stepCellBlink() {
    // Ticks 0, 2, 4 and 6 show the resting face, and ticks 1, 3, 5 and 7 the coloured one. The
    // ninth call falls through to the cleanup below.
    if (nBlinkTick < kBlinkTicks) {
        const bool coloured = nBlinkTick % 2 == 1;
        for (const auto& c : blinkingCells) {
            if (!coloured) {
                showRestingFace(*c);
            } else if (auto* button = c->button.get()) {
                button->setEnabled(false);
            }
        }
        ++nBlinkTick;
        return false;
    }
    for (const auto& c : blinkingCells) showRestingFace(*c);
    blinkingCells.clear();
    return true;
}
