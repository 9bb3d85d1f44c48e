#pragma once
// The live game: one ticket against other people, at a public table or in a game with friends,
// played over a secure WebSocket to the game server, which deals the ticket, calls the numbers,
// keeps the prize counts and settles the claims. It shares the offline screen's head-up display,
// ticket layer and claim rules (GameScreenBase) and stays on screen from game to game.
//
// Files: bingo_main1.cpp (set-up, head-up display, buttons, called numbers, the end of a game),
// bingo_main1_connection.cpp (the connection, the watchdog, losing and regaining the server),
// bingo_main1_requests.cpp (every request and the "gamecommand" notification),
// bingo_main1_messages.cpp (every message of the server), bingo_main1_ticket.cpp (the ticket,
// the prize list, daubs and claims).
//
// Server data is outside input: members of the wrong type take their defaults, numbers outside
// 1 to 90 are blanks, names are cut at a character boundary, and amounts below 0 count as 0.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "app/network_error_layer.h"
#include "engine/net/websocket.h"
#include "game/game_screen_common.h"
#include "live/public_tables.h"

// What the live game reaches in the other subsystems, filled at launch (app/links.h); an empty
// entry is logged and skipped.
struct LiveLinks {
    // The live-game settings screen, for a launch mode (0 the first page) and a private game.
    std::function<engine::Ref<engine::Scene>(int launch, bool privateGame)> settingsScene;
    // The chat of the table goes through the game server: its lines are the table's.
    std::function<void()> enterTableChat;
};

class BingoMain1 : public GameScreenBase,
                   public engine::net::WebSocket::Delegate,
                   public ReconnectTarget {
public:
    // 1 public tables, 0 a game with friends; set by the menu before the screen is built.
    static int liveGamePG;
    // The table list was opened again from inside a game.
    static bool nPGListShown;
    // The first value of the players counter.
    static int onlinePlayers;

    static constexpr const char* kGameName = "nuvora";
    static constexpr int kFirstWatchdogSeconds = 5;
    static constexpr int kDefaultPing = 31;
    static constexpr float kReconnectDelay = 5;
    static constexpr size_t kShownNameBytes = 8;

    static LiveLinks& links();
    static engine::Ref<engine::Scene> scene();
    static engine::Ref<BingoMain1> create() { return engine::create<BingoMain1>(); }
    bool init() override;
    ~BingoMain1() override;
    void onKeyReleased(int code) override;

    // --- Connection (bingo_main1_connection.cpp) ----------------------------------------------
    void playPGCallback(engine::Object* sender);
    void showPrivateGameOptions(engine::Object* sender);
    void reconnectServerCallback(engine::Object* sender);
    void send(const std::string& text);
    void checkConnection(float dt);
    void CloseSocket();
    void Reconnect() override;
    void reconnectionCallback(float dt);
    void onOpen(engine::net::WebSocket& ws) override;
    void onMessage(engine::net::WebSocket& ws, const engine::net::WebSocket::Message& m) override;
    void onClose(engine::net::WebSocket& ws) override;
    void onError(engine::net::WebSocket& ws, engine::net::WebSocket::ErrorCode code) override;
    bool connected() const { return webSocket != nullptr; }

    // --- Requests (bingo_main1_requests.cpp) ----------------------------------------------------
    void initGame();
    void getPGListRequest();
    void JoinGame(const std::string& code);
    void StartNewGame(int flag, int force);
    void newTicketRequest();
    void changeSettings();
    void newKeyRequest();
    void sendTableMessage(const std::string& text);
    void DisconnectGame(const std::string& gameId);
    void sendPong();
    void BingoClaim(const std::string& code);
    void gameCommandCallback(engine::Object* payload);
    // The request texts, as sent (the builders above hand them to send).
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

    // --- Messages (bingo_main1_messages.cpp) ----------------------------------------------------
    // One text frame of the server.
    void receiveText(const std::string& text);
    void updateTime(float dt);
    // A player name as the panel shows it: at most 8 bytes, cut at a character boundary, "..".
    static std::string shownName(const std::string& name);

    // --- The round (bingo_main1.cpp) -----------------------------------------------------------
    void drawBall(int number);
    void initBalls();
    void updateGameState(bool playing);
    void hostGame(engine::Object* sender);
    void newBingoGame(int kind);
    void startNewGame();
    void collectGameAchievements();
    void showDelayedGameEndMsg(float dt);
    void showDelayedMenuOption(float dt);
    void showAdswithDelay(float dt);
    void homeCallback(engine::Object* sender) override;
    void settingsCallback(engine::Object* sender);
    void pauseCallback(engine::Object* sender);
    // The live-game options panel, raised by 50, unless a popup is open.
    void openOptionsPanel();
    // The bubble of the message handling: centre of the screen, 0.8 font unit, rising 100.
    void showBubble(const std::string& text, engine::Color3B colour);
    void showStatus(const std::string& text, engine::Color3B colour);
    // The status line's text, in the colour it already has.
    void showStatus(const std::string& text);

    // --- Ticket, prize list and claims (bingo_main1_ticket.cpp) ---------------------------------
    bool isNumberCalled(int number) const override;
    void initTicket(const rapidjson::Value& message, bool playing, bool newTicket);
    void initTicketCell(int row, int column, int value);
    engine::Ref<GraphicsBase> getTicketLayer(int index, float x, float y);
    void markCellAsTapped(int number);
    void numTapped(int number, bool daubed);
    void cellTapCallback(engine::Object* sender) override;
    void hideShowButtons(ticketDetails* ticket) override;
    void bingCallback(engine::Object* sender) override;
    void updatePrizeLayer(const rapidjson::Value& message);
    void setPrize(const std::string& code, const std::string& count, const std::string& name,
                  const std::string& amount);
    void updatePrizeNumbers(const rapidjson::Value& message);
    int updateBingoStatus(const std::string& code, int status);
    // The default prize list of a new or resumed ticket.
    void resetPrizeList();

    // --- Members --------------------------------------------------------------------------------
    std::unique_ptr<engine::net::WebSocket> webSocket;
    int nPingInterval = kFirstWatchdogSeconds;
    bool bHeardFromServer = false;
    bool bWatchdogArmed = false;
    bool bSessionWanted = true;
    int nSessionState = 0;  // 0 registered, not running; 1 running; 2 lost
    engine::Ref<engine::BitmapLabel> statusLabel;
    std::string strPlayerId;
    std::string strGameId;
    std::string strTicketId;
    bool bPrivateGame = false;
    bool bInGame = false;
    bool bWantPGList = false;
    long long nNextGameTime = 0;
    std::shared_ptr<PublicGames> publicGames = std::make_shared<PublicGames>();
    engine::Weak<PGLayer> pgLayer;

    engine::Ref<engine::MenuItemImage> pauseButton;
    std::vector<std::string> calledNumbers;
    bool bLiveDraw = true;
    bool bLiveBall = false;
    bool bAllPrizesWon = false;
    engine::Ref<PlayerLayer> playerLayer;
    engine::Ref<engine::Sprite> bannerSprite;

    // A game ends (its message, its credit) once, whichever of the last number and the server's
    // end comes first; both are cleared with each new or resumed ticket.
    bool bEndShown = false;
    bool bGameCredited = false;
    // Prize kinds whose coins this game has credited.
    std::set<std::string> creditedKinds;
    // The ticket ids that took a ticket from the balance.
    std::set<std::string> paidTickets;
    // The next ticket set-up is the ticket the player holds, handed back (a reconnect): its daubs
    // and its game's end and coins stay.
    bool bSameTicket = false;
    // At a public table with a ticket of the current game.
    bool seated() const { return !bPrivateGame && bInGame && !strGameId.empty(); }

private:
    void buildPrizePanel();
    void connectionLost();
    void openNetworkPopup();
    // The live-game settings screen, first page, over this one.
    void pushSettingsScene();
    // Handlers of the messages, by "cmd".
    void onInit(const rapidjson::Value& m, bool initGameReply);
    void onJoin(const rapidjson::Value& m);
    void onNewKey(const rapidjson::Value& m);
    void onStart(const rapidjson::Value& m);
    void onNewGame(const rapidjson::Value& m);
    void onNewTicket(const rapidjson::Value& m);
    void onState(const rapidjson::Value& m);
    void onPGStart(const rapidjson::Value& m);
    void onPGEnd(const rapidjson::Value& m);
    void onNumber(const rapidjson::Value& m);
    void onClaim(const rapidjson::Value& m);
    void onClaimConf(const rapidjson::Value& m);
    void onTableMessage(const rapidjson::Value& m);
    void onAddPlayer(const rapidjson::Value& m);
    void onRemovePlayer(const rapidjson::Value& m);
    void onTables(const rapidjson::Value& m);
    // Earlier numbers of a reply, then its prize list.
    void replayNumbers(const rapidjson::Value& m);
    void showPlayerCount();
    // The server's run state of the game: the session and the screen follow it.
    void applyRunState(bool playing);
    void endGame(bool credit);
    // The player's own claim kind: its entry, or null.
    callItem* prizeEntryOfCode(const std::string& code) const;
};
