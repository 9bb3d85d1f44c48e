#pragma once
// Dealing an offline ticket (ticketDetails::fillTicket). Every random choice is a remainder of one
// draw, in a fixed order, so a seeded engine random deals the same tickets every time:
//   1. layout: draw % 6 below 4 picks layout A, else B;
//   2. columns: the layout's nine columns are dealt in random order, each pick being
//      draw % (columns left) from the list of those left, in their original order;
//   3. numbers: row by row from the top, left to right, each number cell draws lo + draw % size in
//      its ticket column's range, again while the number is already on the ticket;
//   4. hidden items (player's tickets only): count = draw & 3 (0 means 2); for each, a row
//      (draw % 3) then a column (draw % 9), both again until they hit a number cell without an
//      item; then its type draw & 3, where 3 stands for ticketDetails::hiddenBonusGame.

#include <array>
#include <utility>

namespace ticket_layout {

// 3 by 9 flags, top row first; 1 marks a number cell. Every row holds five numbers.
using Layout = std::array<std::array<int, 9>, 3>;

// Every column holds one or two numbers.
extern const Layout kLayoutA;
// One column holds three numbers, the others one or two.
extern const Layout kLayoutB;

// Numbers of a ticket column: 1-9, 10-19, ..., 70-79, 80-90.
std::pair<int, int> columnRange(int column);

}  // namespace ticket_layout
