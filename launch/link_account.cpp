// The way into the account and support screens.

#include "account/support_scene.h"
#include "launch/subsystem_links.h"
#include "meta/bingo_menu.h"

namespace launch {

void linkAccount() { BingoMenu::links().supportScene = &SupportScene::scene; }

}  // namespace launch
