#pragma once
// Tickets and prize patterns of the stand-in game server.

#include <array>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace nuvora::game_server {

// Three rows of nine columns; 0 marks a blank cell.
using Ticket = std::array<std::array<int, 9>, 3>;

// Fifteen distinct numbers, five a row, none of the nine columns empty; column 0 holds 1 to 9,
// column c (1 to 7) holds 10c to 10c + 9, column 8 holds 80 to 90. Numbers rise down a column.
Ticket dealTicket(std::mt19937& rng);
// What dealTicket promises; for checking tickets from elsewhere.
bool isWellFormed(const Ticket& ticket);

struct PrizeKind {
    const char* code;  // the id used on the wire
    const char* name;  // shown to players
    int amount;        // coins of a win at public tables
};

// The ten kinds, in the order the game lists them.
const std::vector<PrizeKind>& prizeKinds();
const PrizeKind* findPrizeKind(std::string_view code);

// Whether the numbers called so far complete the kind's pattern on the ticket (the server knows
// no daubs, so every called number on the ticket counts). False for an unknown code.
bool completes(const Ticket& ticket, std::string_view code, const std::function<bool(int)>& called);

}  // namespace nuvora::game_server
