/*
 * Fills the tables through which the exit dialog and the game screen reach code of other screens.
 * Only functions are stored, so no screen is created or kept alive here, and the tables must be
 * filled before a screen follows one of their links.
 */
#include "meta/screen_links.h"

#include "game/bingo_main.h"
#include "game/game_screen_common.h"
#include "game/ticket_selection_layer.h"
#include "meta/achievement_layer.h"
#include "meta/bingo_menu.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "meta/reward_scene.h"

void registerScreenLinks() {
    BingoMenu::registerLinks();
    DialogLinks& dialogs = ExitLayer::links();
    dialogs.resetAchievements = &AchievementLayer::reset;
    dialogs.resetCollections = &CollectionLayer::reset;
    dialogs.boostersPurchased = [](GraphicsBase* opener) {
        // An opener that is null or not a BingoMain is ignored.
        if (auto* game = dynamic_cast<BingoMain*>(opener)) game->PowerPurchased();
    };
    GameLinks& game = gameLinks();
    // Read at each call, so the game gets the current choice, not the one at launch.
    game.chosenTickets = [] { return TicketSelectionLayer::nTickets; };
    game.resetBonusGamesFound = [] { RewardScene::nGames = 0; };
}
