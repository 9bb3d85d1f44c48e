// The ways into the bonus games: the fortune wheel and the scratch card, as popups of whatever
// screen opens them.

#include "bonus/fortune_wheel_scene.h"
#include "bonus/scratch_card_scene.h"
#include "launch/subsystem_links.h"
#include "meta/bingo_menu.h"
#include "meta/reward_scene.h"

namespace launch {

engine::Ref<GraphicsBase> bonusGamePopup(int game) {
    if (game == RewardScene::kFortuneWheel) {
        auto wheel = FortuneWheelScene::create();
        wheel->getPopupLayer();
        return wheel;
    }
    if (game == RewardScene::kScratchCard) {
        auto card = ScratchCardScene::create();
        card->getPopupLayer();
        return card;
    }
    return nullptr;
}

void linkBonus() {
    RewardScene::links().bonusGame = &bonusGamePopup;
    MenuLinks& menu = BingoMenu::links();
    menu.fortuneWheelPopup = [] { return bonusGamePopup(RewardScene::kFortuneWheel); };
    menu.scratchCardPopup = [] { return bonusGamePopup(RewardScene::kScratchCard); };
}

}  // namespace launch
