/*
 * Chains one link function per subsystem and hands GameApp the chain as a pointer, not called
 * here.
 */
#include "launch/launch.h"

#include "launch/subsystem_links.h"

namespace launch {

void linkScreens() {
    linkMeta();
    linkGame();
    linkChat();
    linkLive();
    linkBonus();
    linkRoulette();
    linkAccount();
    linkFriends();
}

std::unique_ptr<GameApp> makeApp() { return std::make_unique<GameApp>(&linkScreens); }

}  // namespace launch
