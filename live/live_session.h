#pragma once
// The live game's one connection to the game server, without a node of its own: the WebSocket,
// the watchdog that declares a silent server lost, reconnecting, every request, and every frame
// turned into a typed event (LiveFrameDecoder). What belongs to the connection (the ids, the
// registration, the answers to pings) it takes itself; every event then goes to its Listener,
// the live screen, which applies it to the round. Its timers run on the listener's clock.
//
// Files: live_session.cpp (connecting, the first request, the watchdog, losing the server,
// leaving, taking the frames), live_session_requests.cpp (every request, member by member).

#include <memory>
#include <string>

#include "engine/net/websocket.h"
#include "live/live_event.h"

class LiveSession : public engine::net::WebSocket::Delegate {
public:
    static constexpr const char* kGameName = "nuvora";
    static constexpr int kFirstWatchdogSeconds = 5;
    static constexpr int kDefaultPing = 31;
    static constexpr float kReconnectDelay = 5;
    // Retries after the first wait twice as long each time, up to this.
    static constexpr float kLongestRetryDelay = 30;

    // nSessionState: whether the game the player is in runs, as the server last said.
    enum State : int {
        kNotRunning = 0,  // registered (or not yet), the game not running
        kRunning = 1,
        kLost = 2,  // the connection has gone
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        // Run checkConnection every `seconds` from now on, in place of the period before.
        virtual void runWatchdogEvery(float seconds) = 0;
        // Run connect once, `seconds` from now.
        virtual void reconnectAfter(float seconds) = 0;
        // A connection is asked for (whether or not one exists).
        virtual void connecting() = 0;
        // The connection has opened; its first request follows.
        virtual void sessionOpened() = 0;
        // The connection has gone; `popup`: the network popup is to open now.
        virtual void sessionLost(bool popup) = 0;
        // A connection is being tried again, until one opens.
        virtual void sessionRetrying() = 0;
        // A frame of the server, once the session has taken its part.
        virtual void apply(const live::LiveEvent& event) = 0;
    };

    explicit LiveSession(Listener& listener) : listener_(listener) {}
    // Leaves quietly: "game_disconnect", then the connection closes without calling back.
    ~LiveSession() override;
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // --- The connection (live_session.cpp) -----------------------------------------------------
    // The mode (a game with friends, or public tables), entered once: the round's game and ticket
    // ids, then a connection.
    void enter(bool privateGame, const std::string& gameId, const std::string& ticketId);
    // Opens a connection unless one exists.
    void connect();
    // One request text; without a connection it is dropped and a connection opens.
    void send(const std::string& text);
    // The watchdog tick.
    void checkConnection();
    // Leaves the game and closes the connection, without the network popup.
    void close();
    // A connection again, kReconnectDelay seconds from now, and again after each attempt that
    // does not get through, waiting longer each time, until one opens.
    void reconnectLater();
    // The reconnection timer: the next attempt, while a session is wanted.
    void retryDue();
    // One text frame of the server.
    void receiveText(const std::string& text);
    bool connected() const { return webSocket != nullptr; }
    // At a public table with a ticket of the current game.
    bool seated() const { return !bPrivateGame && bInGame && !strGameId.empty(); }

    void onOpen(engine::net::WebSocket& ws) override;
    void onMessage(engine::net::WebSocket& ws,
                   const engine::net::WebSocket::Message& m) override;
    void onClose(engine::net::WebSocket& ws) override;
    void onError(engine::net::WebSocket& ws, engine::net::WebSocket::ErrorCode code) override;

    // --- Requests (live_session_requests.cpp) -------------------------------------------------
    // Each but the claim wants the session (bSessionWanted).
    void initGame();
    void getPGListRequest();
    void JoinGame(const std::string& code);
    void StartNewGame(int flag, int force);
    void newTicketRequest();
    void changeSettings();
    void newKeyRequest();
    // Dropped without a connection, which it does not open.
    void sendTableMessage(const std::string& text);
    void DisconnectGame(const std::string& gameId);
    // Dropped without a connection, which it does not open.
    void sendPong();
    // False (nothing sent, no connection opened) without a connection.
    bool BingoClaim(const std::string& code);
    // The table chosen from the list: the old table's numbers no longer count, the old game is
    // left when `leaveOld`, and the new one is registered for.
    void changeTable(const std::string& gameId, const std::string& ticketId, bool leaveOld);

    // The request texts, as sent.
    std::string initGameText() const;
    std::string pgListText() const;
    std::string joinText(const std::string& code) const;
    std::string startText(int flag, int force) const;
    std::string newTicketText() const;
    std::string settingsText() const;
    std::string newKeyText() const;
    std::string tableMessageText(const std::string& text) const;
    std::string disconnectText(const std::string& gameId) const;
    std::string pongText() const;
    std::string claimText(const std::string& code) const;

    // --- State -----------------------------------------------------------------------------------
    std::unique_ptr<engine::net::WebSocket> webSocket;
    int nPingInterval = kFirstWatchdogSeconds;
    bool bHeardFromServer = false;
    // The watchdog may act and may open the network popup.
    bool bWatchdogArmed = false;
    // A session is wanted: a loss then tells the player.
    bool bSessionWanted = true;
    State nSessionState = kNotRunning;
    std::string strPlayerId;
    std::string strGameId;
    std::string strTicketId;
    bool bPrivateGame = false;
    // Called numbers are taken.
    bool bInGame = false;
    // After the registration, ask for the table list rather than joining a table.
    bool bWantPGList = false;
    // After a loss: connections are tried until one opens; attempts made so far.
    bool bRetrying = false;
    int nRetries = 0;
    // The current client has opened.
    bool bOpened = false;
    // The pass code of the game with friends the player is in (joined or hosted): after a
    // reconnect the game is joined again with it.
    std::string strRejoinCode;

private:
    std::string playerCommandText(const char* cmd) const;
    // Sends a request that wants the session (a loss from then on is told).
    void request(const std::string& text);
    // The closed and error callbacks of the current client.
    void connectionLost();
    // The loss is told: the network popup asked for once, the watchdog disarmed.
    bool wantPopup(bool sessionMatters);
    void apply(live::LiveEvent& event);
    void registered(live::Registered& r);
    // What the session does once the screen has the event.
    void followUp(const live::LiveEvent& event);

    // The code of the last "join" sent in a game with friends.
    std::string strJoinCodeSent;

    Listener& listener_;
};
