#include "meta/screen_links.h"

#include "meta/achievement_layer.h"
#include "meta/bingo_menu.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"

void registerScreenLinks() {
    BingoMenu::registerLinks();
    DialogLinks& dialogs = ExitLayer::links();
    dialogs.resetAchievements = &AchievementLayer::reset;
    dialogs.resetCollections = &CollectionLayer::reset;
}
