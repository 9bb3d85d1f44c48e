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

// A bonus game's popup, built and ready to open: RewardScene::kFortuneWheel or kScratchCard (as
// ticketDetails::hiddenBonusGame names them); null for any other game.
engine::Ref<GraphicsBase> bonusGamePopup(int game);

// The help popup on its play-with-friends page, for the openers that hid the banner for it (the
// live-game options panel and settings screen): closing it shows the banner again.
engine::Ref<GraphicsBase> friendsHelpPopup();

// A link that calls `member` on the screen it is handed, when that screen is a T; the screen is
// never kept.
template <class T>
std::function<void(GraphicsBase*)> callOn(void (T::*member)()) {
    return [member](GraphicsBase* screen) {
        if (auto* target = dynamic_cast<T*>(screen)) (target->*member)();
    };
}

}  // namespace launch
