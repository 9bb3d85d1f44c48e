#include "game/game_statics.h"

#include "game/bingo_main.h"
#include "game/countdown_scene.h"
#include "game/game_screen_common.h"
#include "game/ticket_records.h"
#include "game/ticket_selection_layer.h"

namespace {

// As a run starts.
struct GameStatics {
    int localTicket = 1;
    int hiddenBonusGame = cell::kFortuneWheel;
    int nTickets = 1;
    int onlinePlayers = 50;
};
GameStatics statics;

}  // namespace

int& ticketDetails::localTicket = statics.localTicket;
int& ticketDetails::hiddenBonusGame = statics.hiddenBonusGame;
int& TicketSelectionLayer::nTickets = statics.nTickets;
int& BingoMain::onlinePlayers = statics.onlinePlayers;

void resetGameStatics() {
    statics = {};
    gameLinks() = {};
    WaitScene::links() = {};
}
