#pragma once
// Changes of the player's balances (coins, gems, tickets, keys, spins, cards). A balance never
// goes below 0 and never wraps past the largest int; a buy without the funds takes nothing.

namespace wallet {

// Adds `amount` (nothing when it is below 0), stopping at the largest int.
void credit(int& balance, int amount);

// Takes `cost` when the balance holds it and says whether it did; a negative cost takes nothing.
bool spend(int& balance, int cost);

// An amount that comes from outside the game (the Java side's reward settings): below 0 counts
// as 0, above `cap` as `cap`.
int outsideAmount(int raw, int cap);

}  // namespace wallet
