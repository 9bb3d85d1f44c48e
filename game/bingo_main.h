#pragma once
// The offline game: the player's one to four tickets against simulated players, the 90 balls
// drawn on a timer whose pace slows while drawn numbers stay undaubed, daubing, claims judged on
// the device, and the counters the end of the game hands on.
//
// Files: bingo_main.cpp (building, tickets, daubing, claiming, buttons and observers),
// bingo_main_draw.cpp (the draw and the end of the draw), bingo_main_boosters.cpp (the booster
// meter and hidden items), bingo_main_players.cpp (the simulated players), bingo_main_end.cpp
// (the counters handed to the reward screen and the credits).

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_screen_common.h"
#include "meta/reward_scene.h"

class BingoMain : public GameScreenBase {
public:
    // Simulated players of the next offline game, set by the countdown (run-long, start value in
    // game_statics.cpp).
    static int& onlinePlayers;

    // Base interval of the draw by the number of player tickets.
    static double baseIntervalFor(int tickets);

    static engine::Ref<engine::Scene> scene();
    static engine::Ref<BingoMain> create() { return engine::create<BingoMain>(); }
    bool init() override;
    ~BingoMain() override;
    void onEnterTransitionDidFinish() override;
    void onKeyReleased(int code) override;

    // The head-up display with the balls, the strip and the timers.
    engine::Ref<GraphicsBase> getMainScreenMenuLayer();
    // The prize table, the player's and the simulated players' tickets, the ticket layers and
    // the paging arrows.
    void playGame(int nTickets);
    engine::Ref<GraphicsBase> getTicketLayer(int index, float x, float y);

    // A number counts as called once its ball has been drawn.
    bool isNumberCalled(int number) const override;

    void cellTapCallback(engine::Object* sender) override;
    void hideShowButtons(ticketDetails* ticket) override;
    void bingCallback(engine::Object* sender) override;
    void bingoCallDone();
    void hideBingoMsg(float dt);
    void homeCallback(engine::Object* sender) override;
    void networkNotification(engine::Object* payload);
    void connectionStatus(engine::Object* payload);

    // --- The draw (bingo_main_draw.cpp) ----------------------------------------------------------
    void drawBallTimer(float dt);
    void drawBall();
    // "gameover.png" spinning up, the effect "over", and flipScene 4.5 s later.
    void showGameOver();
    void flipScene(float dt);
    // Every timer of the screen stops.
    void stopTimers();

    // --- Boosters and hidden items (bingo_main_boosters.cpp) -------------------------------------
    static constexpr int kPointsPerIcon = 100;
    static constexpr int kMaxPowersEarned = 2;
    void chargePower(int points);
    void chargeAutomatically(float dt);
    void powerCallback(engine::Object* sender) override;
    void addpowerCallback(engine::Object* sender) override;
    bool ApplyPowerOnTicket(ticketDetails* ticket);
    void PowerPurchased();
    bool showHiddenUp(cell* c);
    // Boosters the player can use now: earned in this game plus the "thunder" stock.
    int boostersAvailable() const;

    // --- Simulated players (bingo_main_players.cpp) ----------------------------------------------
    static constexpr float kAnnouncementDelay = 1.5f;
    void checkOtherPlayerTicketNotification(float dt);
    void PauseForAnouncement(float dt);

    // --- The end (bingo_main_end.cpp) ------------------------------------------------------------
    // What the player's tickets and finds come to now, as the reward screen takes it.
    GameRewards countResult() const;
    void collectGameAchievements();
    bool bGameEnded = false;

    int nChargeIcon = 0;
    int nChargePoints = 0;
    int nPowersEarned = 0;
    // The last ticket layer added.
    engine::Ref<GraphicsBase> lastTicketLayer;

    double lastDrawTime = 0;
    double drawInterval = 0;
    double baseInterval = 0;
    int intervalDivisor = 1;
    int lastBall = -1;
    std::string lastNumberStr;

    engine::Weak<engine::Label> bingoMsgLabel;
    int nCoinsFound = 0;
    int nTrunksFound = 0;
    int nKeysFound = 0;
    int nBonusGamesFound = 0;
    int nClosedTickets = 0;
    std::string strAnnouncement;

private:
    void daub(cell* c);
    // A valid claim of `kind` on ticket `index`, and an invalid one.
    void claimWon(ticketDetails* ticket, int index, int kind, callItem* entry);
    void claimLost(ticketDetails* ticket, int index, int kind, bool prizesLeft);
    callItem* prizeEntry(int kind) const;
    // Slows the next ball by 0.5 s for each open ticket that left the previous ball undaubed.
    void slowDownForUndaubed();
    // The booster counter, its colour and the buy button from what is available.
    void showBoosterCount(int available);
    void moveMeterTo(int percent);
    void openBoosterPurchase();
    // What the simulated players' step reads of one of their tickets, beside its records: the
    // cells that count for a claim as bits (only that step daubs them) and the claim of each kind.
    struct SimulatedTicket {
        ticketDetails* ticket = nullptr;
        // The numbers on it, looked up here so that a called number not on the ticket (most
        // tickets, most draws) leaves the ticket unread.
        std::bitset<91> holds;
        Matches matches;
        std::array<prizeDetails*, callItem::FULLHOUSE + 1> claims{};  // by kind; null: none
        // The last look that took nothing: its matched cells and the prizes open then. A prize
        // is taken only for a cell matched since or a prize opened since.
        bool idle = false;
        uint32_t idleMatched = 0;
        uint32_t idleOpen = 0;
    };
    // The entries of the prize list that can still be taken, a bit each by place; kOpenUnknown
    // (no look counts as idle) when the list is too long for the mask.
    static constexpr uint32_t kOpenUnknown = UINT32_MAX;
    uint32_t openPrizes() const;
    // Reads the simulated tickets again when they are not those read last.
    void readSimulatedTickets();
    // A prize of the list that a simulated ticket takes now, or null.
    callItem* prizeTakenBy(SimulatedTicket& ticket);

    std::vector<SimulatedTicket> simulated_;
    const PrizeLayer* idleList_ = nullptr;  // the prize list the tickets' idle looks were of
};
