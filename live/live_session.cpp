#include "live/live_session.h"

#include <algorithm>

#include "app/game_data.h"
#include "app/settings.h"
#include "engine/log.h"
#include "live/live_frame_decoder.h"

using engine::net::WebSocket;

namespace {

gameData& player() { return *gameData::getData(); }

engine::net::WebSocketSettings socketSettings() {
    const AppSettings& settings = AppSettings::shared();
    engine::net::WebSocketSettings s;
    s.tls.caFile = settings.tlsCaFile;
    // The event log records what is sent, never the key.
    if (!settings.gameServerAccessKey.empty()) s.redactInLog.push_back(settings.gameServerAccessKey);
    return s;
}

}  // namespace

LiveSession::~LiveSession() {
    if (!webSocket) return;
    // Leaving without the leave dialog: the server hears of it, and the client goes without
    // calling back into a screen that is going (a client that is not the current one is not
    // listened to).
    webSocket->send(disconnectText(strGameId));
    auto ending = std::move(webSocket);
    ending->closeInBackground();
}

// --- Opening --------------------------------------------------------------------------------------

void LiveSession::enter(bool privateGame, const std::string& gameId, const std::string& ticketId) {
    bPrivateGame = privateGame;
    // A game with friends takes its numbers from the start; a table once its ticket is dealt.
    bInGame = privateGame;
    strGameId = gameId;
    strTicketId = ticketId;
    if (!privateGame) close();
    connect();
}

void LiveSession::connect() {
    listener_.connecting();
    if (webSocket) return;
    bOpened = false;
    webSocket = std::make_unique<WebSocket>();
    // A connection that cannot be made reports an error.
    webSocket->init(this, gameData::serverUrl, {}, socketSettings());
}

void LiveSession::send(const std::string& text) {
    if (!webSocket) {
        // Dropped: the request is not kept for the new connection.
        connect();
        return;
    }
    webSocket->send(text);
}

void LiveSession::onOpen(WebSocket& ws) {
    if (&ws != webSocket.get()) return;
    bOpened = true;
    bRetrying = false;
    nRetries = 0;
    listener_.sessionOpened();
    if (bPrivateGame) {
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

// --- Losing the server --------------------------------------------------------------------------

void LiveSession::checkConnection() {
    if (!bHeardFromServer && bWatchdogArmed && webSocket) {
        if (webSocket->getReadyState() == WebSocket::State::Closed) {
            // Its end has not been reported yet; it goes without reporting it.
            auto gone = std::move(webSocket);
            gone->closeInBackground();
            nSessionState = kLost;
            listener_.sessionLost(wantPopup(true));
        } else {
            DisconnectGame(strGameId);
            // The closed callback runs inside the close.
            if (webSocket) webSocket->closeInBackground();
            nSessionState = kLost;
            listener_.sessionLost(false);
        }
    }
    bHeardFromServer = false;
}

void LiveSession::onClose(WebSocket& ws) {
    // A client that is no longer the current one has nothing to say.
    if (&ws != webSocket.get()) return;
    connectionLost();
}

void LiveSession::onError(WebSocket& ws, WebSocket::ErrorCode code) {
    engine::log("Websocket error: %d", static_cast<int>(code));
    if (&ws != webSocket.get()) return;
    connectionLost();
}

void LiveSession::connectionLost() {
    webSocket.reset();  // allowed from inside the client's own callbacks
    nSessionState = kLost;
    if (bRetrying && !bOpened && bSessionWanted) {
        // An attempt that did not get through: the loss has been told once; the next one waits
        // longer.
        listener_.sessionRetrying();
        const float delay = std::min(kLongestRetryDelay,
                                     kReconnectDelay * static_cast<float>(1 << std::min(nRetries, 8)));
        listener_.reconnectAfter(delay);
        return;
    }
    // Lost, or never made: told once, whether or not the server had registered the player.
    listener_.sessionLost(wantPopup(bSessionWanted));
}

bool LiveSession::wantPopup(bool sessionMatters) {
    gameData& p = player();
    if (!sessionMatters || p.bNetworkPopup) return false;
    p.bNetworkPopup = true;
    bWatchdogArmed = false;
    return true;
}

void LiveSession::reconnectLater() {
    // The popup of another loss (the network's) closed over a live connection: nothing to do.
    if (webSocket) return;
    bRetrying = true;
    nRetries = 0;
    listener_.sessionRetrying();
    listener_.reconnectAfter(kReconnectDelay);
}

void LiveSession::retryDue() {
    // Nothing is retried for a session that was left.
    if (!bSessionWanted) return;
    if (!webSocket) ++nRetries;
    connect();
}

void LiveSession::close() {
    if (!webSocket) return;
    DisconnectGame(strGameId);
    bSessionWanted = false;
    // Its closed callback runs inside, without the popup since no session is wanted.
    if (webSocket) webSocket->closeInBackground();
    webSocket.reset();
}

// --- Frames -------------------------------------------------------------------------------------

void LiveSession::onMessage(WebSocket& ws, const WebSocket::Message& m) {
    if (&ws != webSocket.get() || m.isBinary) return;
    bHeardFromServer = true;
    receiveText(m.data);
}

void LiveSession::receiveText(const std::string& text) {
    live::LiveEvent event = LiveFrameDecoder::decode(text);
    apply(event);
}

void LiveSession::apply(live::LiveEvent& event) {
    const auto runState = [this](bool playing) {
        nSessionState = playing ? kRunning : kNotRunning;
    };
    if (std::holds_alternative<live::Ignored>(event)) return;
    if (std::holds_alternative<live::Ping>(event)) {
        bHeardFromServer = true;
        sendPong();
        return;
    }
    if (std::holds_alternative<live::SettingsSaved>(event)) {
        engine::log("settings reply");
        return;
    }
    if (auto* r = std::get_if<live::Registered>(&event)) {
        registered(*r);
    } else if (auto* j = std::get_if<live::JoinReply>(&event); j && !j->error) {
        j->previousGameId = strGameId;
        strGameId = j->gameId;
        if (!j->playerId.empty()) strPlayerId = j->playerId;
        runState(j->state);
    } else if (auto* s = std::get_if<live::Started>(&event)) {
        strGameId = s->gameId;
        runState(s->state);
    } else if (auto* g = std::get_if<live::NewGame>(&event)) {
        strGameId = g->gameId;
    } else if (auto* t = std::get_if<live::TicketDealt>(&event)) {
        t->previousTicketId = strTicketId;
        strTicketId = t->ticketId;
    } else if (auto* b = std::get_if<live::TableGameStarted>(&event)) {
        runState(b->state);
    } else if (auto* e = std::get_if<live::TableGameEnded>(&event)) {
        runState(e->state);
    } else if (auto* n = std::get_if<live::NumberCalled>(&event)) {
        if (!bPrivateGame && !bInGame) return;
        n->startsPlaying = nSessionState == kNotRunning;
        if (n->startsPlaying) nSessionState = kRunning;
    }
    listener_.apply(event);
    followUp(event);
}

void LiveSession::followUp(const live::LiveEvent& event) {
    if (std::holds_alternative<live::TicketDealt>(event) && !bPrivateGame) bInGame = true;
    if (bPrivateGame) {
        if (const auto* j = std::get_if<live::JoinReply>(&event); j && !j->error)
            strRejoinCode = strJoinCodeSent;
        if (const auto* s = std::get_if<live::Started>(&event)) strRejoinCode = s->code;
    }
    const auto* r = std::get_if<live::Registered>(&event);
    if (!r || !r->gameReply) return;
    if (bPrivateGame) {
        // Back into the game with friends that the loss took the player out of.
        if (r->rejoins) JoinGame(strRejoinCode);
    } else if (bWantPGList) {
        bWantPGList = false;
        getPGListRequest();
    } else {
        JoinGame(player().strPublicGameId);
    }
}

void LiveSession::registered(live::Registered& r) {
    gameData& p = player();
    strPlayerId = r.playerId;
    r.firstRegistration = p.strUuid.empty();
    if (r.firstRegistration) {
        p.strUuid = strPlayerId;
        p.strCode = r.code;
        p.save();
    }
    r.rejoins = r.gameReply && bPrivateGame && !r.firstRegistration && !strRejoinCode.empty();
    nSessionState = kNotRunning;
    long long ping = r.ping;
    // A period the watchdog cannot keep (none, or absurdly long) is the default one.
    if (ping < 1 || ping > 24 * 3600) ping = kDefaultPing;
    nPingInterval = static_cast<int>(ping);
    bWatchdogArmed = true;
    listener_.runWatchdogEvery(static_cast<float>(nPingInterval));
}
