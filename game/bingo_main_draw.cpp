// The offline draw: one ball each time the adaptive interval has passed on the wall clock, the
// strip and the voice, and the end of the game when balls or prizes run out or every ticket is
// closed.

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/notification_names.h"
#include "engine/actions.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "game/bingo_main.h"

namespace {
// Past this many base intervals the pace comes back to kResetFactor of the base.
constexpr double kSlowestFactor = 1.85;
constexpr double kResetFactor = 1.15;
constexpr double kSlowDownPerTicket = 0.5;
// A draw comes this much before its interval on the whole-second clock.
constexpr double kEarly = 0.3;
constexpr float kPlayersStepDelay = 1.4f;
constexpr float kLastPlayersStepDelay = 4.0f;
constexpr float kGameOverSeconds = 1.2f;
constexpr float kFlipDelay = 4.5f;
}  // namespace

double BingoMain::baseIntervalFor(int tickets) {
    // Single-precision values, as the pace has always used.
    if (tickets <= 1) return 3.0f;
    if (tickets == 2) return 3.6f;
    if (tickets == 3) return 4.1f;
    if (tickets == 4) return 4.55f;
    return 5.2f;
}

void BingoMain::drawBallTimer(float) {
    const auto now = static_cast<double>(engine::Clock::shared().nowSeconds());
    const double d = drawInterval / intervalDivisor;
    if (d < baseInterval || d > kSlowestFactor * baseInterval) {
        drawInterval = d > kSlowestFactor * baseInterval ? kResetFactor * baseInterval : baseInterval;
        intervalDivisor = 1;
        engine::log("ballDrawTapDiff: %0.2f", d);
    }
    const double waited = now - lastDrawTime;
    const double due = (drawInterval - kEarly) / intervalDivisor;
    if (waited >= due) {
        engine::log("ballDrawTapDiff1: %0.2f", waited);
        engine::log("ballDrawTapDiff2: %0.2f", due);
        lastDrawTime = now;
        drawBall();
    }
}

void BingoMain::drawBall() {
    if (gameState != kRunning || !gameData::getData()->bNetworkUp) return;
    if (ballQueue.empty()) {
        gameState = kOver;
        if (nPrizesLeft >= 1) {
            stopTimers();
            collectGameAchievements();
        } else {
            showGameOver();
        }
        return;
    }
    if (nPrizesLeft < 1) {
        gameState = kOver;
        showGameOver();
        return;
    }
    if (nClosedTickets == nPlayerTickets) {
        gameState = kOver;
        stopTimers();
        collectGameAchievements();
        return;
    }

    engine::Ref<ballDetails> ball = ballQueue.front();
    moveToDrawn(ball);

    slowDownForUndaubed();
    lastBall = ball->number;
    const std::string text = std::to_string(ball->number);
    engine::NotificationCenter::shared().postNotification(notification::kNumberCalled,
                                                          text);

    showBallInStrip(ball);
    sayNumber(ball);
    lastNumberStr = text;
    scheduleOnce(&BingoMain::checkOtherPlayerTicketNotification,
                 ballQueue.empty() ? kLastPlayersStepDelay : kPlayersStepDelay);
}

void BingoMain::slowDownForUndaubed() {
    for (const auto& ticket : tickets) {
        if (ticket->bClosed) continue;
        const cell* c = ticket->dealtCell(lastBall);
        if (c && !c->bFree && !c->bMarked) drawInterval += kSlowDownPerTicket;
    }
}

void BingoMain::showGameOver() {
    auto sprite = addGraphics(layoutWidth / 2 - 250, layoutHeight / 2 - 250, "gameover.png");
    sprite->setScale(0.05f);
    sprite->runAction(engine::Spawn::create(engine::ScaleTo::create(kGameOverSeconds, 1.3f),
                                            engine::RotateBy::create(kGameOverSeconds, 720)));
    gameSound::playEffect("over");
    scheduleOnce(&BingoMain::flipScene, kFlipDelay);
}

void BingoMain::flipScene(float) {
    gameState = kOver;
    stopTimers();
    collectGameAchievements();
}

void BingoMain::stopTimers() { unscheduleAllCallbacks(); }
