#pragma once
// The offline game's logic written plainly, as the floor the real game is measured against: the
// countdown, the deal of the player's and the simulated players' tickets, the partly shuffled
// queue, the draw on the whole-second clock with its slow-down, the booster meter, the hidden
// items, the simulated players' daubs and prizes with the announcement pause, the game-over
// delay and the counts of the end. It runs on the engine's frames, as the game does (the
// director steps an empty scene every 1/60 s, and the draw reads the engine's clock), but with no
// screens, nodes, records or strings: fixed arrays, bit sets and plain timers counted in frames.
// The random numbers are the engine's, so a seed deals the same kind of game.

#include <array>
#include <cstdint>
#include <vector>

class PlainOfflineGame {
public:
    struct Result {
        int64_t frames = 0;
        int ballsDrawn = 0;
        int prizesLeft = 0;
        int daubs = 0;
        int xp = 0;
    };

    // One game from the countdown to the reward screen.
    Result play(int playerTickets, int simulatedPlayers, int level);

private:
    // Timers of the frame loop: each fires on the first frame at which its time has come.
    struct Timer {
        bool on = false;
        int64_t nextFrame = 0;
        int64_t everyFrames = 0;  // 0: once
    };
    struct Ticket {
        std::array<uint8_t, 27> number{};  // 0 for an empty cell
        std::array<int8_t, 27> hidden{};   // -1 none
        std::array<int8_t, 91> where{};    // cell of a number, -1 when not on the ticket
        uint32_t marked = 0;
        uint32_t rowMask[3] = {};
        uint32_t corner = 0, centre = 0, triangle = 0;
        std::array<uint8_t, 11> status{};  // by prize kind
    };
    struct Entry {
        int type, count;
        bool offered;
    };

    void deal(Ticket& t, bool withHiddenItems);
    bool satisfies(const Ticket& t, int type) const;
    void buildQueue();
    void drawTick();
    void drawBall();
    void daubDrawn();
    void chargePower(int points);
    void simulatedPlayersStep();
    void end();
    void startOnce(Timer& t, double seconds);
    bool fires(Timer& t);

    int64_t frame_ = 0;
    int state_ = 0;  // 0 building or paused, 1 running, 2 over
    std::vector<Ticket> players_, others_;
    std::vector<Entry> prizes_;
    std::array<uint8_t, 90> queue_{};
    int queued_ = 0, drawn_ = 0;
    std::array<bool, 91> called_{}, charged_{};
    std::array<int, 5> strip_{};
    double lastDrawTime_ = 0, drawInterval_ = 0, baseInterval_ = 0;
    int lastBall_ = -1, playersStepBall_ = 0, prizesLeft_ = 0, closedTickets_ = 0;
    int chargePoints_ = 0, chargeIcon_ = 0, powersEarned_ = 0, pattern_ = 0, hiddenBonusGame_ = 3;
    int coinsFound_ = 0, trunksFound_ = 0, keysFound_ = 0, gamesFound_ = 0;
    bool ended_ = false;
    Timer countdown_, drawTimer_, patternTimer_, chargeTimer_, playersStep_, announcement_, flip_;
    Result result_;
};
