#pragma once
// The live game: one ticket against other people, at a public table or in a game with friends,
// played over a secure WebSocket to the game server, which deals the ticket, calls the numbers,
// keeps the prize counts and settles the claims. It shares the offline screen's head-up display,
// ticket layer and claim rules (GameScreenBase) and stays on screen from game to game.
//
// The connection, its watchdog, the requests and the decoding of the server's frames belong to
// its LiveSession (live/live_session.h); the screen applies the session's events to the round.
// The operations and members of the connection keep their names here, handed to the session.
//
// Files: bingo_main1.cpp (set-up, head-up display, buttons, called numbers, tickets and the
// balance, the end of a game),
// bingo_main1_connection.cpp (the session's clock and its losses, the mode entries, the
// "gamecommand" notification), bingo_main1_messages.cpp (every event of the server),
// bingo_main1_ticket.cpp (the ticket, the prize list, daubs and claims).
//
// Server data is outside input: members of the wrong type take their defaults, numbers outside
// 1 to 90 are blanks, names are cut at a character boundary, and amounts below 0 count as 0.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/network_error_layer.h"
#include "game/game_screen_common.h"
#include "live/bubble_queue.h"
#include "live/live_session.h"
#include "live/live_ticket_record.h"
#include "live/public_tables.h"

// What the live round reaches through launch/, filled at launch (app/links.h); an empty entry is
// logged and skipped.
struct LiveLinks {
    // The live-game settings screen pushed over the round: a launch mode (UserInfo::Launch), and
    // whether the round is a game with friends (which shows the pass-code controls).
    std::function<engine::Ref<engine::Scene>(int launch, bool privateGame)> settingsScene;
    // The chat becomes the table's while the round is on: the lines shown are the table's, and
    // the lines typed go to the channel given.
    std::function<void(std::function<void(const std::string& text)> channel)> enterTableChat;
};

class BingoMain1 : public GameScreenBase,
                   public LiveSession::Listener,
                   public ReconnectTarget {
public:
    // Where a round plays: the values of liveGamePG.
    enum Tables : int { kWithFriends = 0, kPublicTables = 1 };

    // What the menu and the table list hand the round (one record in bingo_main1.cpp, reset with
    // resetStatics).
    // Where the next round plays, set by the menu before the screen is built.
    static int& liveGamePG;
    // The table list was opened again from inside a game.
    static bool& nPGListShown;
    // The statics back to how a run starts.
    static void resetStatics();

    static constexpr size_t kShownNameBytes = 8;

    static LiveLinks& links();
    static engine::Ref<engine::Scene> scene();
    static engine::Ref<BingoMain1> create() { return engine::create<BingoMain1>(); }
    bool init() override;
    ~BingoMain1() override;
    void onKeyReleased(int code) override;

    // --- Connection (bingo_main1_connection.cpp), handed to the session ------------------------
    void playPGCallback(engine::Object* sender);
    void showPrivateGameOptions(engine::Object* sender);
    void reconnectServerCallback(engine::Object* sender);
    void send(const std::string& text) { session.send(text); }
    void checkConnection(float) { session.checkConnection(); }
    void CloseSocket() { session.close(); }
    void Reconnect() override { session.reconnectLater(); }
    void reconnectionCallback(float dt);
    bool connected() const { return session.connected(); }
    void gameCommandCallback(engine::Object* payload);

    // The session's requests.
    void initGame() { session.initGame(); }
    void getPGListRequest() { session.getPGListRequest(); }
    void JoinGame(const std::string& code) { session.JoinGame(code); }
    void StartNewGame(int flag, int force) { session.StartNewGame(flag, force); }
    void newTicketRequest() { session.newTicketRequest(); }
    void changeSettings() { session.changeSettings(); }
    void newKeyRequest() { session.newKeyRequest(); }
    void sendTableMessage(const std::string& text) { session.sendTableMessage(text); }
    void DisconnectGame(const std::string& gameId) { session.DisconnectGame(gameId); }
    void sendPong() { session.sendPong(); }
    // Without a connection: "Game server is not connected!", and false.
    bool BingoClaim(const std::string& code);

    // The session's clock and its word to the screen.
    void runWatchdogEvery(float seconds) override;
    void reconnectAfter(float seconds) override;
    void connecting() override;
    void sessionOpened() override;
    void sessionLost(bool popup) override;
    void sessionRetrying() override;

    // --- Events of the server (bingo_main1_messages.cpp) ---------------------------------------
    // One text frame of the server, through the session.
    void receiveText(const std::string& text) { session.receiveText(text); }
    void apply(const live::LiveEvent& event) override;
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
    // The round's bubbles, at the centre of the screen, rising 100, one after another: `size`
    // in font units (0.8 for the message handling's).
    void showBubble(const std::string& text, engine::Color3B colour, double size = 0.8);
    void showStatus(const std::string& text, engine::Color3B colour);
    // The status line's text, in the colour it already has.
    void showStatus(const std::string& text);

    // --- Ticket, prize list and claims (bingo_main1_ticket.cpp) ---------------------------------
    bool isNumberCalled(int number) const override;
    void initTicket(const live::GameSnapshot& game, bool playing, bool newTicket);
    void initTicketCell(int row, int column, int value);
    engine::Ref<GraphicsBase> getTicketLayer(int index, float x, float y);
    void markCellAsTapped(int number);
    void numTapped(int number, bool daubed);
    void cellTapCallback(engine::Object* sender) override;
    void hideShowButtons(ticketDetails* ticket) override;
    void bingCallback(engine::Object* sender) override;
    // A claim tapped during the blink of the one before goes now.
    void blinkEnded() override;
    void updatePrizeLayer(const live::GameSnapshot& game);
    void setPrize(const std::string& code, const std::string& count, const std::string& name,
                  const std::string& amount);
    void updatePrizeNumbers(const std::vector<live::Prize>& prizes);
    int updateBingoStatus(const std::string& code, int status);
    // The default prize list of a new or resumed ticket.
    void resetPrizeList();

    // --- Members --------------------------------------------------------------------------------
    LiveSession session{*this};
    // The session's state under the names the screen's operations use.
    std::unique_ptr<engine::net::WebSocket>& webSocket = session.webSocket;
    int& nPingInterval = session.nPingInterval;
    bool& bHeardFromServer = session.bHeardFromServer;
    bool& bWatchdogArmed = session.bWatchdogArmed;
    bool& bSessionWanted = session.bSessionWanted;
    LiveSession::State& nSessionState = session.nSessionState;
    std::string& strPlayerId = session.strPlayerId;
    std::string& strGameId = session.strGameId;
    std::string& strTicketId = session.strTicketId;
    bool& bPrivateGame = session.bPrivateGame;
    bool& bInGame = session.bInGame;
    bool& bWantPGList = session.bWantPGList;

    engine::Ref<engine::BitmapLabel> statusLabel;
    long long nNextGameTime = 0;
    std::shared_ptr<PublicGames> publicGames = std::make_shared<PublicGames>();
    engine::Weak<PGLayer> pgLayer;

    BubbleQueue bubbles{*this};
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

private:
    struct StatusLine {
        std::string text;
        engine::Color3B colour;
    };

    // The set-up, in order: the round's start (the statics it takes, the player's ids and ticket,
    // the table's chat); its layout; its observers; its timers and its connection in the mode.
    void enterRound();
    void buildRound();
    void observe();
    void start();

    // A ticket for the game, when the balance holds one or the player holds this game's already
    // (not for a new round); otherwise the player watches it without one.
    bool ticketAffordable(bool newRound) const;
    void askForTicket(bool newRound);
    // "Tickets are not sufficient!": the game's numbers show, with no ticket to daub or claim.
    void watchWithoutTicket();
    // The ticket just dealt takes one from the balance (and gives back an unplayed one).
    void payForTicket();
    // A status that waits for the answer to `requests`: a refusal of one of them (the server's
    // "error") shows `onRefusal`, by default the status line as it was.
    void showLoadingStatus(const std::string& text, std::vector<std::string> requests,
                           std::optional<StatusLine> onRefusal = {});
    // The game is over: no claim button takes a tap until the next ticket.
    void closeClaims();
    // A claim of the kind that the server did not take: it may be made again.
    void reopenClaim(int kind);
    // Whether the numbers called `now` go on from those called `before` (the same draw).
    static bool drawGoesOn(const std::vector<std::string>& before,
                           const std::vector<std::string>& now);
    void buildPrizePanel();
    // The parts of a ticket's set-up: the round's claims (and, for a new game, its end and
    // coins) anew; the daubs of the ticket held, in the order made; the rows; the ticket's layer.
    void startTicketRound(bool newGame);
    std::vector<int> heldDaubs() const;
    void fillTicketRows(const live::GameSnapshot& game, bool newTicket);
    void showTicketOfRound();
    // The live-game settings screen, first page, over this one.
    void pushSettingsScene();
    // The events of the server, one overload a kind (bingo_main1_messages.cpp).
    void on(const live::Ignored&) {}
    void on(const live::Ping&) {}
    void on(const live::SettingsSaved&) {}
    void on(const live::Registered& r);
    void on(const live::JoinReply& j);
    void on(const live::NewKey& k);
    void on(const live::Started& s);
    void on(const live::NewGame& g);
    void on(const live::TicketDealt& t);
    void on(const live::RunState& s);
    void on(const live::TableGameStarted& s);
    void on(const live::TableGameEnded& e);
    void on(const live::NumberCalled& n);
    void on(const live::ClaimMade& c);
    void on(const live::ClaimSettled& c);
    void on(const live::PrizeCounts& c);
    void on(const live::TableLine& l);
    void on(const live::PlayerJoined& p);
    void on(const live::PlayerLeft& p);
    void on(const live::TableList& t);
    void on(const live::ServerError& e);
    // Earlier numbers of a reply, then its prize list.
    void replayNumbers(const live::GameSnapshot& game);
    void showPlayerCount();
    void endGame(bool credit);
    // The prize list's entry of a kind, or null.
    callItem* prizeEntryOfCode(const std::string& code) const;
    callItem* prizeEntryOfKind(int kind) const;

    // The ticket last paid for, as the store keeps it.
    LiveTicketRecord ticketRecord;
    // The game is over for the claims (its last number, or the server's end).
    bool bClaimsClosed = false;
    // Kinds of my claims sent and not yet answered, oldest first.
    std::deque<int> claimsAwaiting;
    // The status line a refusal of the requests of a loading status brings, and those requests.
    std::optional<StatusLine> statusBeforeLoading;
    std::vector<std::string> loadingFor;
    // The run state before the host's pause tap, until the server answers it.
    std::optional<int> runStateBeforeStart;
    // One claim tapped while the cells of the claim before still blink.
    engine::Weak<engine::MenuItemSprite> claimAfterBlink;
    // The game is watched without a ticket (the balance did not hold one).
    bool bWatching = false;
};
