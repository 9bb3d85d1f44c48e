// Placeholders of the offline game's boosters, hidden items, simulated players and game end.
// The screen calls them where they belong; until they are built the game runs without them: the
// meter does not charge, hidden items stay hidden, no simulated player takes a prize, and the
// end of the game only stops the screen's input from the outside world.

#include "app/java_invoke.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "game/bingo_main.h"

void BingoMain::chargePower(int) {}

void BingoMain::chargeAutomatically(float) { chargePower(1); }

void BingoMain::powerCallback(engine::Object*) {}

void BingoMain::addpowerCallback(engine::Object*) {}

bool BingoMain::ApplyPowerOnTicket(ticketDetails*) { return false; }

void BingoMain::PowerPurchased() {}

bool BingoMain::showHiddenUp(cell*) { return false; }

void BingoMain::checkOtherPlayerTicketNotification(float) { lastNumberStr.clear(); }

void BingoMain::PauseForAnouncement(float) { gameState = kRunning; }

void BingoMain::collectGameAchievements() {
    auto& centre = engine::NotificationCenter::shared();
    for (const char* name : {"networkconnection", "updatemessage", "connstatus"})
        centre.removeObserver(this, name);
    javaInvoke::showAds(0);
    engine::log("offline game over");
}
