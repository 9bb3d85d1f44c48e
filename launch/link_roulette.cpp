// The way into the roulette from the menu's daily icon, and back from the dialog and the help
// that the roulette opens.

#include "bonus/roulette_scene.h"
#include "launch/subsystem_links.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "meta/help_scene.h"

namespace launch {

void linkRoulette() {
    BingoMenu::links().rouletteScene = &NewGamescene::scene;

    ExitLayer::links().resetBets = callOn(&NewGamescene::resetBets);
    HelpScene::links().payTableClosed = &NewGamescene::payTableClosed;
}

}  // namespace launch
