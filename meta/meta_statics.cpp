#include "meta/meta_statics.h"

#include <vector>

#include "meta/bingo_menu.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "meta/games_layer.h"
#include "meta/help_scene.h"
#include "meta/reward_scene.h"
#include "meta/theme_scene.h"

namespace {

// As a run starts.
struct MetaStatics {
    gameData* themeData = nullptr;
    bool themeIsFirst = true;
    gameData* menuData = nullptr;
    bool menuIsFirst = true;
    int menuCount = 1;
    bool bAddSpins = false;
    bool bAddSpinClaimed = false;
    std::vector<engine::Array<collectItem>> collectionItems;
    int collectionLevel = 0;
    bool bUnlockHidden = false;
    bool bExitAd = false;
};
MetaStatics statics;

}  // namespace

gameData*& ThemeScene::data = statics.themeData;
bool& ThemeScene::isFirst = statics.themeIsFirst;
gameData*& BingoMenu::data = statics.menuData;
bool& BingoMenu::isFirst = statics.menuIsFirst;
int& BingoMenu::Count = statics.menuCount;
bool& BingoMenu::bAddSpins = statics.bAddSpins;
bool& BingoMenu::bAddSpinClaimed = statics.bAddSpinClaimed;
std::vector<engine::Array<collectItem>>& CollectionLayer::listItems = statics.collectionItems;
int& CollectionLayer::nLevel = statics.collectionLevel;
bool& ExitLayer::bUnlockHidden = statics.bUnlockHidden;
bool& GamesLayer::bExitAd = statics.bExitAd;

void resetMetaStatics() {
    statics = {};
    ThemeScene::links() = {};
    BingoMenu::links() = {};
    ExitLayer::links() = {};
    HelpScene::links() = {};
    RewardScene::links() = {};
}
