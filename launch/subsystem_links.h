#pragma once
// One filler per subsystem, each filling the links that lead to that subsystem's screens. A new
// subsystem adds its file here and one line to linkScreens.

#include <functional>

#include "app/graphics_base.h"

namespace launch {

void linkMeta();
void linkGame();
void linkChat();
void linkAccount();
void linkLive();
void linkBonus();
void linkRoulette();
void linkFriends();

// A link that calls `member` on the screen it is handed, when that screen is a T; the screen is
// never kept.
template <class T>
std::function<void(GraphicsBase*)> callOn(void (T::*member)()) {
    return [member](GraphicsBase* screen) {
        if (auto* target = dynamic_cast<T*>(screen)) (target->*member)();
    };
}

}  // namespace launch
