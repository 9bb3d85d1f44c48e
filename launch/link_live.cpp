// The ways into the live game.

#include "launch/subsystem_links.h"
#include "live/bingo_main1.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"

namespace launch {

void linkLive() {
    MenuLinks& menu = BingoMenu::links();
    // Must be called before the scene is built: init reads the value once to pick the public
    // tables or the friends' game.
    menu.setLiveGamePG = [](int publicTables) { BingoMain1::liveGamePG = publicTables; };
    menu.liveGameScene = &BingoMain1::scene;

    DialogLinks& dialogs = ExitLayer::links();
    // Both do nothing on a screen that is not a BingoMain1.
    dialogs.closeGameSocket = callOn(&BingoMain1::CloseSocket);
    dialogs.startNewGame = callOn(&BingoMain1::startNewGame);
}

}  // namespace launch
