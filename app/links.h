#pragma once
// Links: how a screen reaches a screen of a subsystem that it may not include. Each subsystem
// keeps the table of what it reaches (AppLinks below, MenuLinks, DialogLinks, GameLinks...), and
// the composition root (launch/) fills every table once at launch. A link left empty stands for a
// screen not built yet: following it logs and does nothing. A link never keeps a screen: it is
// handed the one it acts on, or holds it weakly.

#include <functional>
#include <string>

#include "engine/log.h"
#include "engine/scene.h"

// Whether `link` is filled; logs "<owner>: no <what> linked" when it is not.
template <class Link>
bool isLinked(const Link& link, const char* owner, const char* what) {
    if (link) return true;
    engine::log("%s: no %s linked", owner, what);
    return false;
}

// What the application frame reaches above it.
struct AppLinks {
    // The theme chooser, which follows the splash and the promotion screen.
    std::function<engine::Ref<engine::Scene>()> themeScene;
    // Hands an incoming chat line, from the chat server or the game server, to the chat.
    std::function<void(const std::string& line)> chatLine;
};
AppLinks& appLinks();
