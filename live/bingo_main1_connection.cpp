// The live game's one connection to the game server: opening it and the first request, the
// watchdog that declares a silent server lost, losing the server (status line, the network popup
// once) and regaining it, and leaving.

#include "app/game_data.h"
#include "app/settings.h"
#include "engine/log.h"
#include "live/bingo_main1.h"

using engine::net::WebSocket;

namespace {

const engine::Color3B kRed = engine::Color3B::red();

engine::net::WebSocketSettings socketSettings() {
    const AppSettings& settings = AppSettings::shared();
    engine::net::WebSocketSettings s;
    s.tls.caFile = settings.tlsCaFile;
    // The event log records what is sent, never the key.
    if (!settings.gameServerAccessKey.empty()) s.redactInLog.push_back(settings.gameServerAccessKey);
    return s;
}

}  // namespace

void BingoMain1::playPGCallback(engine::Object*) {
    gameData& p = *gameData::getData();
    bPrivateGame = false;
    bInGame = false;
    strGameId = p.strPublicGameId;
    strTicketId = p.strPublicTicketId;
    CloseSocket();
    reconnectServerCallback(nullptr);
}

void BingoMain1::showPrivateGameOptions(engine::Object*) {
    gameData& p = *gameData::getData();
    bPrivateGame = true;
    bInGame = true;
    strGameId = p.strFriendGameId;
    strTicketId = p.strFriendTicketId;
    reconnectServerCallback(nullptr);
}

void BingoMain1::reconnectServerCallback(engine::Object*) {
    // The settings screen pushed over this one asks for this when it closes; a popup of this
    // screen's own keeps the screen waiting.
    if (openPopupCount() == 0) bDialogOpen = false;
    if (webSocket) return;
    webSocket = std::make_unique<WebSocket>();
    // A connection that cannot be made reports an error.
    webSocket->init(this, gameData::serverUrl, {}, socketSettings());
}

void BingoMain1::send(const std::string& text) {
    if (!webSocket) {
        // Dropped: the request is not kept for the new connection.
        reconnectServerCallback(nullptr);
        return;
    }
    webSocket->send(text);
}

void BingoMain1::onOpen(WebSocket& ws) {
    if (&ws != webSocket.get()) return;
    if (bPrivateGame) {
        nPGListShown = false;
        initGame();
    } else if (!strPlayerId.empty() && !seated()) {
        getPGListRequest();
    } else if (!strPlayerId.empty()) {
        // Back to the table the player holds a ticket at, rather than to the list.
        initGame();
    } else {
        bWantPGList = true;
        initGame();
    }
}

void BingoMain1::onMessage(WebSocket& ws, const WebSocket::Message& m) {
    if (&ws != webSocket.get() || m.isBinary) return;
    bHeardFromServer = true;
    receiveText(m.data);
}

void BingoMain1::checkConnection(float) {
    if (!bHeardFromServer && bWatchdogArmed && webSocket) {
        if (webSocket->getReadyState() == WebSocket::State::Closed) {
            // Its end has not been reported yet; it goes without reporting it.
            webSocket.reset();
            nSessionState = 2;
            showStatus("Game: Disconnected", kRed);
            if (!gameData::getData()->bNetworkPopup) openNetworkPopup();
        } else {
            DisconnectGame(strGameId);
            // The closed callback runs inside close().
            if (webSocket) webSocket->close();
            nSessionState = 2;
            showStatus("Game: Disconnected", kRed);
        }
    }
    bHeardFromServer = false;
}

void BingoMain1::onClose(WebSocket& ws) {
    // A client that is no longer the current one has nothing to say.
    if (&ws != webSocket.get()) return;
    connectionLost();
}

void BingoMain1::onError(WebSocket& ws, WebSocket::ErrorCode code) {
    engine::log("Websocket error: %d", static_cast<int>(code));
    if (&ws != webSocket.get()) return;
    connectionLost();
}

void BingoMain1::connectionLost() {
    webSocket.reset();  // allowed from inside the client's own callbacks
    nSessionState = 2;
    showStatus("Game: Disconnected", kRed);
    if (bSessionWanted && !gameData::getData()->bNetworkPopup && bWatchdogArmed) openNetworkPopup();
}

void BingoMain1::openNetworkPopup() {
    gameData::getData()->bNetworkPopup = true;
    bWatchdogArmed = false;
    NetworkErrorLayer::open(this);
}

void BingoMain1::Reconnect() { scheduleOnce(&BingoMain1::reconnectionCallback, kReconnectDelay); }

void BingoMain1::reconnectionCallback(float) { reconnectServerCallback(nullptr); }

void BingoMain1::CloseSocket() {
    if (!webSocket) return;
    DisconnectGame(strGameId);
    bSessionWanted = false;
    if (webSocket) webSocket->close();
    webSocket.reset();
}
