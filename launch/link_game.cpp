// The ways into the ticket game and the offline game.

#include "game/bingo_main.h"
#include "game/game_screen_common.h"
#include "game/ticket_records.h"
#include "game/ticket_selection_layer.h"
#include "launch/subsystem_links.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"

namespace launch {

void linkGame() {
    MenuLinks& menu = BingoMenu::links();
    menu.setGameMode = &TicketSelectionLayer::setGameMode;
    menu.ticketChooser = &TicketSelectionLayer::popup;

    DialogLinks& dialogs = ExitLayer::links();
    dialogs.offlineGame = &ticketDetails::dealtOnDevice;
    dialogs.boostersPurchased = callOn(&BingoMain::PowerPurchased);

    gameLinks().chosenTickets = [] { return TicketSelectionLayer::nTickets; };
}

}  // namespace launch
