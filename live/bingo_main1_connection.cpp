// The live screen's side of its connection: the two mode entries, the session's timers on the
// screen's clock, what the player is told of a loss (status line, the network popup once), and
// the "gamecommand" notification through which other screens ask for requests.

#include "app/game_data.h"
#include "app/notification_names.h"
#include "engine/notification.h"
#include "live/bingo_main1.h"

namespace {

const engine::Color3B kRed = engine::Color3B::red();

gameData& player() { return *gameData::getData(); }

}  // namespace

void BingoMain1::playPGCallback(engine::Object*) {
    const gameData& p = player();
    session.enter(false, p.strPublicGameId, p.strPublicTicketId);
}

void BingoMain1::showPrivateGameOptions(engine::Object*) {
    const gameData& p = player();
    session.enter(true, p.strFriendGameId, p.strFriendTicketId);
}

void BingoMain1::reconnectServerCallback(engine::Object*) { session.connect(); }

void BingoMain1::reconnectionCallback(float) { session.retryDue(); }

// --- The session's clock and its word -------------------------------------------------------------

void BingoMain1::runWatchdogEvery(float seconds) {
    unschedule(&BingoMain1::checkConnection);
    schedule(&BingoMain1::checkConnection, seconds);
}

void BingoMain1::reconnectAfter(float seconds) {
    scheduleOnce(&BingoMain1::reconnectionCallback, seconds);
}

void BingoMain1::connecting() {
    // The settings screen pushed over this one asks for a connection when it closes; a popup of
    // this screen's own keeps the screen waiting.
    if (openPopupCount() == 0) bDialogOpen = false;
}

void BingoMain1::sessionOpened() {
    if (bPrivateGame) nPGListShown = false;
}

void BingoMain1::sessionLost(bool popup) {
    showStatus("Game: Disconnected", kRed);
    if (popup) NetworkErrorLayer::open(this);
}

void BingoMain1::sessionRetrying() { showStatus("Game: Reconnecting", kRed); }

bool BingoMain1::BingoClaim(const std::string& code) {
    if (session.BingoClaim(code)) return true;
    showBubble("Game server is not connected!", engine::Color3B::white(), 1.1);
    return false;
}

// --- "gamecommand" ------------------------------------------------------------------------------

void BingoMain1::gameCommandCallback(engine::Object* payload) {
    if (!connected()) {
        showBubble("Game server not connnected!", engine::Color3B::white(), 1.1);
        return;
    }
    auto* text = dynamic_cast<engine::String*>(payload);
    if (!text) return;
    const std::string& command = text->value;
    gameData& p = player();
    if (command == gamecommand::kStart) {
        StartNewGame(p.nGameState, 0);
    } else if (command == gamecommand::kRestart) {
        StartNewGame(p.nGameState, 1);
    } else if (command == gamecommand::kJoin) {
        JoinGame(p.strJoinGameId);
    } else if (command == gamecommand::kUpdateProfile) {
        changeSettings();
    } else if (command == gamecommand::kNewKey) {
        newKeyRequest();
    } else if (command == gamecommand::kJoinPublicGame) {
        unschedule(&BingoMain1::updateTime);
        // The old table is left: refused, the player is at no table.
        showLoadingStatus("Game: Loading game", {"init_game", "join"},
                          StatusLine{"Game: Connected", engine::Color3B::green()});
        session.changeTable(p.strPublicGameId, p.strPublicTicketId, nPGListShown);
    }
}
