#include "plain_offline_game.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/clock.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/scene.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kShufflePasses = 3;
constexpr int kHalfQueue = 45;

constexpr uint8_t kLayoutA[3][9] = {{0, 1, 1, 0, 1, 0, 1, 0, 1},
                                    {1, 1, 0, 1, 0, 1, 1, 0, 0},
                                    {0, 0, 1, 0, 1, 1, 0, 1, 1}};
constexpr uint8_t kLayoutB[3][9] = {{0, 1, 0, 1, 0, 1, 1, 1, 0},
                                    {1, 0, 0, 1, 0, 0, 1, 1, 1},
                                    {1, 0, 1, 0, 1, 0, 1, 0, 1}};

// Table order: type, count, the level from which it is offered.
struct Default {
    int type, count, fromLevel;
};
constexpr Default kDefaults[10] = {{1, 25, 1}, {2, 20, 1}, {3, 25, 1}, {10, 15, 1}, {4, 15, 2},
                                   {7, 15, 3}, {5, 15, 4}, {9, 8, 5},   {6, 10, 6},  {8, 10, 7}};

double baseIntervalFor(int tickets) {
    if (tickets <= 1) return 3.0f;
    if (tickets == 2) return 3.6f;
    if (tickets == 3) return 4.1f;
    if (tickets == 4) return 4.55f;
    return 5.2f;
}

// The cell of the k-th (1-based) number of a row.
int kthNumber(const std::array<uint8_t, 27>& number, int row, int k) {
    for (int c = 0, seen = 0; c < 9; ++c)
        if (number[static_cast<size_t>(row * 9 + c)] && ++seen == k) return row * 9 + c;
    return -1;
}

uint32_t bits(const std::array<uint8_t, 27>& number, std::initializer_list<std::pair<int, int>> places) {
    uint32_t m = 0;
    for (auto [row, k] : places)
        if (int c = kthNumber(number, row, k); c >= 0) m |= 1u << c;
    return m;
}

}  // namespace

void PlainOfflineGame::startOnce(Timer& t, double seconds) {
    t.on = true;
    t.nextFrame = frame_ + static_cast<int64_t>(std::ceil(seconds / kFrame - 1e-6));
    t.everyFrames = 0;
}

bool PlainOfflineGame::fires(Timer& t) {
    if (!t.on || frame_ < t.nextFrame) return false;
    if (t.everyFrames > 0)
        t.nextFrame += t.everyFrames;
    else
        t.on = false;
    return true;
}

void PlainOfflineGame::deal(Ticket& t, bool withHiddenItems) {
    t.where.fill(-1);
    t.hidden.fill(-1);
    const auto& layout = engine::arc4random() % 6 < 4 ? kLayoutA : kLayoutB;
    int left[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    int columns = 9;
    uint8_t dealt[3][9];
    for (int c = 0; columns > 0; ++c) {
        const int pick = static_cast<int>(engine::arc4random() % static_cast<uint32_t>(columns));
        for (int r = 0; r < 3; ++r) dealt[r][c] = layout[r][left[pick]];
        std::copy(left + pick + 1, left + columns, left + pick);
        --columns;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c) {
            if (!dealt[r][c]) continue;
            const int lo = c == 0 ? 1 : 10 * c, hi = c == 8 ? 90 : 10 * c + 9;
            int n;
            do n = lo + static_cast<int>(engine::arc4random() % static_cast<uint32_t>(hi - lo + 1));
            while (t.where[static_cast<size_t>(n)] >= 0);
            const int at = r * 9 + c;
            t.number[static_cast<size_t>(at)] = static_cast<uint8_t>(n);
            t.where[static_cast<size_t>(n)] = static_cast<int8_t>(at);
            t.rowMask[r] |= 1u << at;
        }
    t.corner = bits(t.number, {{0, 1}, {2, 1}, {0, 5}, {2, 5}});
    t.centre = bits(t.number, {{0, 3}, {1, 3}, {2, 3}});
    t.triangle = bits(t.number, {{0, 3}, {2, 1}, {2, 5}});
    if (!withHiddenItems) return;
    int count = static_cast<int>(engine::arc4random() & 3);
    if (count == 0) count = 2;
    for (int i = 0; i < count; ++i) {
        int at;
        do {
            const int r = static_cast<int>(engine::arc4random() % 3);
            at = r * 9 + static_cast<int>(engine::arc4random() % 9);
        } while (!t.number[static_cast<size_t>(at)] || t.hidden[static_cast<size_t>(at)] != -1);
        int type = static_cast<int>(engine::arc4random() & 3);
        t.hidden[static_cast<size_t>(at)] = static_cast<int8_t>(type == 3 ? hiddenBonusGame_ : type);
    }
}

bool PlainOfflineGame::satisfies(const Ticket& t, int type) const {
    const uint32_t m = t.marked;  // every daub is of a drawn number, and nothing is wild
    const auto all = [m](uint32_t want) { return want && (m & want) == want; };
    switch (type) {
        case 1: case 2: case 3: return std::popcount(m & t.rowMask[type - 1]) == 5;
        case 4: return std::popcount(m) >= 5;
        case 5: return std::popcount(m) >= 7;
        case 6: return std::popcount(m) >= 10;
        case 10: return std::popcount(m) >= 15;
        case 7: return std::popcount(t.corner) == 4 && all(t.corner);
        case 9: return std::popcount(t.centre) == 3 && all(t.centre);
        case 8: return std::popcount(t.triangle) == 3 && all(t.triangle);
        default: return false;
    }
}

void PlainOfflineGame::buildQueue() {
    queued_ = 0;
    for (int i = 0; i < 15; ++i)
        for (int g = 0; g < 6; ++g) queue_[static_cast<size_t>(queued_++)] = static_cast<uint8_t>(i + 1 + 15 * g);
    for (int pass = 0; pass < kShufflePasses; ++pass)
        for (int p = kHalfQueue; p < 90; ++p)
            std::swap(queue_[static_cast<size_t>(p)], queue_[engine::arc4random() % kHalfQueue]);
}

void PlainOfflineGame::drawTick() {
    const auto now = static_cast<double>(engine::Clock::shared().nowSeconds());
    if (drawInterval_ < baseInterval_ || drawInterval_ > 1.85 * baseInterval_)
        drawInterval_ = drawInterval_ > 1.85 * baseInterval_ ? 1.15 * baseInterval_ : baseInterval_;
    if (now - lastDrawTime_ >= drawInterval_ - 0.3) {
        lastDrawTime_ = now;
        drawBall();
    }
}

void PlainOfflineGame::drawBall() {
    if (state_ != 1) return;
    const bool ballsOut = drawn_ == queued_;
    if (ballsOut || prizesLeft_ < 1 || closedTickets_ == static_cast<int>(players_.size())) {
        state_ = 2;
        // Every prize won: the game-over display, and the end 4.5 s later.
        if (prizesLeft_ < 1)
            startOnce(flip_, 4.5);
        else
            end();
        return;
    }
    const int n = queue_[static_cast<size_t>(drawn_++)];
    called_[static_cast<size_t>(n)] = true;
    for (const Ticket& t : players_) {
        const int at = lastBall_ > 0 ? t.where[static_cast<size_t>(lastBall_)] : -1;
        if (at >= 0 && !(t.marked >> at & 1)) drawInterval_ += 0.5;
    }
    lastBall_ = n;
    for (int s = 4; s >= 1; --s) strip_[static_cast<size_t>(s)] = strip_[static_cast<size_t>(s - 1)];
    strip_[0] = n;
    playersStepBall_ = n;
    startOnce(playersStep_, drawn_ == queued_ ? 4.0 : 1.4);
}

// The player daubs every drawn number at once.
void PlainOfflineGame::daubDrawn() {
    for (Ticket& t : players_)
        for (int at = 0; at < 27; ++at) {
            const int n = t.number[static_cast<size_t>(at)];
            if (!n || (t.marked >> at & 1) || !called_[static_cast<size_t>(n)]) continue;
            t.marked |= 1u << at;
            if (!charged_[static_cast<size_t>(n)]) {
                charged_[static_cast<size_t>(n)] = true;
                chargePower(15);
            }
            switch (t.hidden[static_cast<size_t>(at)]) {
                case -1: break;
                case 0: coinsFound_ += 5; break;
                case 1: ++trunksFound_; break;
                case 2: ++keysFound_; break;
                default: ++gamesFound_; break;
            }
            t.hidden[static_cast<size_t>(at)] = -1;
        }
}

void PlainOfflineGame::chargePower(int points) {
    if (powersEarned_ >= 2) return;
    chargePoints_ += points;
    if (chargePoints_ < 100) return;
    if (++chargeIcon_ >= 3) {
        ++powersEarned_;
        chargeIcon_ = 0;
    }
    chargePoints_ = 0;
}

void PlainOfflineGame::simulatedPlayersStep() {
    for (Ticket& t : others_) {
        if (const int at = t.where[static_cast<size_t>(playersStepBall_)]; at >= 0) t.marked |= 1u << at;
        for (Entry& e : prizes_) {
            if (e.count <= 0 || !e.offered || t.status[static_cast<size_t>(e.type)] != 0 ||
                !satisfies(t, e.type))
                continue;
            --e.count;
            t.status[static_cast<size_t>(e.type)] = 2;
            --prizesLeft_;
            if (e.count == 0 && state_ != 0 && state_ != 2) {
                state_ = 0;
                startOnce(announcement_, 1.5);
            }
            break;
        }
    }
}

void PlainOfflineGame::end() {
    if (ended_) return;
    ended_ = true;
    for (const Ticket& t : players_)
        for (int at = 0; at < 27; ++at)
            if ((t.marked >> at & 1) && called_[t.number[static_cast<size_t>(at)]]) ++result_.daubs;
    result_.xp = 5 * result_.daubs + coinsFound_ + 5 * (trunksFound_ + keysFound_);
    result_.ballsDrawn = drawn_;
    result_.prizesLeft = prizesLeft_;
}

PlainOfflineGame::Result PlainOfflineGame::play(int playerTickets, int simulatedPlayers, int level) {
    *this = PlainOfflineGame();
    auto& director = engine::Director::shared();
    director.reset();
    director.runWithScene(engine::Scene::create());
    // The countdown: 1, 2 or 3 ticks of 1.7 s, then a slide of 0.5 s.
    const unsigned n = engine::arc4random() & 3;
    const int ticks = n == 3 ? 3 : static_cast<int>(n) + 1;
    engine::arc4random();  // the players of the countdown's label
    const auto countdownFrames = static_cast<int64_t>(std::ceil((1.7 * ticks + 0.5) / kFrame));
    for (; frame_ < countdownFrames; ++frame_) director.stepFrame();

    hiddenBonusGame_ = (engine::arc4random() & 1) ? 5 : 3;
    buildQueue();
    for (const Default& d : kDefaults) {
        prizes_.push_back({d.type, d.count, level >= d.fromLevel});
        if (level >= d.fromLevel) prizesLeft_ += d.count;
    }
    players_.resize(static_cast<size_t>(playerTickets));
    others_.resize(static_cast<size_t>(simulatedPlayers));
    for (Ticket& t : players_) deal(t, true);
    for (Ticket& t : others_) deal(t, false);
    baseInterval_ = drawInterval_ = baseIntervalFor(playerTickets);
    drawTimer_ = {true, frame_ + 90, 30};
    patternTimer_ = {true, frame_ + 120, 120};
    chargeTimer_ = {true, frame_ + 150, 150};
    state_ = 1;

    while (!ended_) {
        ++frame_;
        director.stepFrame();
        if (fires(drawTimer_)) {
            const int before = drawn_;
            drawTick();
            if (drawn_ != before && state_ == 1) daubDrawn();
        }
        if (fires(patternTimer_) && state_ != 0) pattern_ = pattern_ % 5 + 1;
        if (fires(chargeTimer_)) chargePower(1);
        if (fires(playersStep_)) simulatedPlayersStep();
        if (fires(announcement_) && state_ == 0) state_ = 1;
        if (fires(flip_)) end();
    }
    for (int64_t slide = std::llround(0.5 / kFrame); slide > 0; --slide, ++frame_) director.stepFrame();
    result_.frames = frame_;
    director.reset();
    return result_;
}
