/*
 * Integer arithmetic with limits, done directly on the caller's balance.
 */
#include "meta/wallet.h"

#include <algorithm>
#include <climits>

namespace wallet {

void credit(int& balance, int amount) {
    if (amount <= 0) return;
    // Compared by subtraction, because balance + amount could itself overflow.
    balance = balance > INT_MAX - amount ? INT_MAX : balance + amount;
}

bool spend(int& balance, int cost) {
    if (cost < 0 || balance < cost) return false;
    balance -= cost;
    return true;
}

// A negative cap becomes 0, as std::clamp needs ordered bounds.
int outsideAmount(int raw, int cap) { return std::clamp(raw, 0, std::max(cap, 0)); }

}  // namespace wallet
