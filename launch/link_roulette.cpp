// The ways into the roulette and the bonus games of the menu's daily icon, and back from the
// dialogs and the help that the roulette opens.

#include "bonus/roulette_scene.h"
#include "launch/subsystem_links.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "meta/help_scene.h"
#include "meta/reward_scene.h"

namespace launch {

void linkRoulette() {
    MenuLinks& menu = BingoMenu::links();
    menu.rouletteScene = &NewGamescene::scene;
    menu.fortuneWheelPopup = [] { return bonusGamePopup(RewardScene::kFortuneWheel); };
    menu.scratchCardPopup = [] { return bonusGamePopup(RewardScene::kScratchCard); };

    ExitLayer::links().resetBets = callOn(&NewGamescene::resetBets);
    HelpScene::links().payTableClosed = [] { NewGamescene::bPopupShown = false; };
}

}  // namespace launch
