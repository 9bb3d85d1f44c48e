#pragma once
// Whether a ticket satisfies a prize kind, and the blinking that shows a claimed pattern's cells
// green (counted) or red (not counted). Both game screens derive from ClaimRules; they differ only
// in isNumberCalled (offline: the ball has been drawn; live: the server called it).
//
// A cell is matched when it is wild (a booster turned it: bFree with a number) or daubed on a
// called number. The k-th number of a row is its k-th cell from the left with a number; wild cells
// keep their number and their place.
//
// Driving the blink from a screen:
//   animateCells(type, i): startCellBlink(type, tickets[i]); schedule(blinkCells, kBlinkInterval)
//   blinkCells(float):     if (stepCellBlink()) unschedule(blinkCells)
// While blinkingCells is not empty the screen takes no new claim.

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/containers.h"
#include "game/ticket_records.h"

class ClaimRules {
public:
    // What a ticket holds now, one bit a cell (row * 9 + column): the cells with a number and the
    // matched ones. Every kind is judged from these two sets, so a ticket is read once however
    // many kinds are asked about.
    struct Matches {
        uint32_t numbered = 0;
        uint32_t matched = 0;
        bool satisfies(int type) const;
        // The cell of the k-th (1-based) number of a 0-based row, as a bit; 0 when there is none.
        uint32_t kthNumber(int row, int k) const;
    };
    // The sets of a ticket, with `called(n)` telling whether number n counts as called (asked only
    // for daubed cells that are not wild).
    template <class Called>
    static Matches matchesOf(const ticketDetails& ticket, Called called);

    static constexpr float kBlinkInterval = 0.25f;
    // Ticks that alternate the faces; the next one ends the blink (2.25 s in all).
    static constexpr int kBlinkTicks = 8;

    virtual ~ClaimRules() = default;

    // Whether `number` counts as called in this game.
    virtual bool isNumberCalled(int number) const = 0;

    bool isMatched(const cell& c) const;
    // The cell at a 0-based row and column.
    bool isMatchNumber(int row, int column, ticketDetails* ticket) const;
    // The k-th (1-based) number of a 0-based row; false when the row has fewer than k numbers.
    bool isMatchColNumber(int row, int k, ticketDetails* ticket) const;
    // false for a null ticket and for any type other than the ten kinds.
    bool isValidBingo(ticketDetails* ticket, int type) const;

    // The cells that show the pattern of `type`, in the order they are chosen. Early kinds take
    // the first daubed cells in reading order, so a wild cell that was not daubed is left out.
    static engine::Array<cell> patternCells(int type, ticketDetails* ticket);

    // Appends the pattern's cells to blinkingCells, gives each button the disabled face
    // "cellgreen.png" (matched) or "cellred.png" and disables it, and resets the tick counter.
    void startCellBlink(int type, ticketDetails* ticket);
    // One blink tick; true on the last one, which restores the faces and empties blinkingCells,
    // when the screen unschedules the tick.
    bool stepCellBlink();

    engine::Array<cell> blinkingCells;
    int nBlinkTick = 0;
};

template <class Called>
ClaimRules::Matches ClaimRules::matchesOf(const ticketDetails& ticket, Called called) {
    Matches m;
    for (int r = 0; r < 3; ++r) {
        const auto& row = ticket.rows[static_cast<size_t>(r)];
        for (size_t c = 0; c < row.size() && c < 9; ++c) {
            const cell& x = *row[c];
            if (x.number == 0) continue;
            const uint32_t bit = 1u << (r * 9 + static_cast<int>(c));
            m.numbered |= bit;
            if (x.bFree || (x.bMarked && x.number > 0 && called(x.number))) m.matched |= bit;
        }
    }
    return m;
}
