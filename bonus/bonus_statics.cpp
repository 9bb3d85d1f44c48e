#include "bonus/bonus_statics.h"

#include "bonus/fortune_wheel_scene.h"
#include "bonus/roulette_scene.h"

namespace {

// As a run starts.
struct BonusStatics {
    bool buyDialogShown = false;
    bool bPopupShown = false;
};
BonusStatics statics;

}  // namespace

bool& FortuneWheelScene::buyDialogShown = statics.buyDialogShown;
bool& NewGamescene::bPopupShown = statics.bPopupShown;

void resetBonusStatics() { statics = {}; }
