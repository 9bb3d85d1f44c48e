// The ways into the bonus games: the fortune wheel and the scratch card, as popups of whatever
// screen opens them.

#include "bonus/fortune_wheel_scene.h"
#include "bonus/scratch_card_scene.h"
#include "launch/subsystem_links.h"
#include "meta/bingo_menu.h"
#include "meta/reward_scene.h"

namespace launch {

namespace {

// The popup of the bonus game that the reward screen names by its code; none for another code.
engine::Ref<GraphicsBase> bonusGamePopup(int game) {
    if (game == RewardScene::kFortuneWheel) return FortuneWheelScene::popup();
    if (game == RewardScene::kScratchCard) return ScratchCardScene::popup();
    return nullptr;
}

}  // namespace

void linkBonus() {
    RewardScene::links().bonusGame = &bonusGamePopup;
    MenuLinks& menu = BingoMenu::links();
    menu.fortuneWheelPopup = &FortuneWheelScene::popup;
    menu.scratchCardPopup = &ScratchCardScene::popup;
}

}  // namespace launch
