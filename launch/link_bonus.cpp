// The ways into the bonus games: the fortune wheel and the scratch card, as popups of whatever
// screen opens them.

#include "bonus/fortune_wheel_scene.h"
#include "launch/subsystem_links.h"
#include "meta/reward_scene.h"

namespace launch {

engine::Ref<GraphicsBase> bonusGamePopup(int game) {
    if (game == RewardScene::kFortuneWheel) {
        auto wheel = FortuneWheelScene::create();
        wheel->getPopupLayer();
        return wheel;
    }
    return nullptr;
}

void linkBonus() { RewardScene::links().bonusGame = &bonusGamePopup; }

}  // namespace launch
