// The simulated players: after each draw every simulated ticket daubs the ball and takes at most
// one prize from the same prize list as the player; the last prize of a kind pauses the draw for
// its announcement.

#include <array>
#include <bitset>
#include <charconv>
#include <string>

#include "app/game_sound.h"
#include "engine/label.h"
#include "game/bingo_main.h"

namespace {
constexpr int kFewPrizesLeft = 9;

// A ticket's prize records are keyed by the kind's id as text.
const std::string& kindKey(int type) {
    static const auto keys = [] {
        std::array<std::string, 12> k;
        for (size_t i = 0; i < k.size(); ++i) k[i] = std::to_string(i);
        return k;
    }();
    static const std::string none;
    return type >= 0 && static_cast<size_t>(type) < keys.size() ? keys[static_cast<size_t>(type)] : none;
}
}  // namespace

callItem* BingoMain::prizeTakenBy(ticketDetails* ticket, const Matches& matches) {
    if (!prizeLayer) return nullptr;
    for (const auto& entry : prizeLayer->prizeList) {
        if (entry->count <= 0 || entry->state == PrizeLayer::kStateLocked) continue;
        // The pattern first: it is read from the bits, the record only when it is satisfied.
        if (!matches.satisfies(entry->type)) continue;
        auto record = ticket->prizes.find(kindKey(entry->type));
        if (record == ticket->prizes.end() || record->second->status != 0) continue;
        record->second->status = 2;
        return entry.get();
    }
    return nullptr;
}

void BingoMain::checkOtherPlayerTicketNotification(float) {
    // The kept text of the last number, as a number once for every ticket.
    int last = 0;
    const char* text = lastNumberStr.data();
    const char* end = text + lastNumberStr.size();
    if (const auto read = std::from_chars(text, end, last); read.ec != std::errc() || read.ptr != end)
        last = 0;
    // Which numbers are drawn, read once for every ticket.
    std::bitset<91> drawn;
    for (int n = 1; n <= 90; ++n) drawn[static_cast<size_t>(n)] = BingoMain::isNumberCalled(n);
    const auto called = [this, &drawn](int n) {
        return n >= 1 && n <= 90 ? drawn[static_cast<size_t>(n)] : BingoMain::isNumberCalled(n);
    };
    bool listChanged = false;
    for (const auto& ticket : otherTickets) {
        if (cell* c = ticket->dealtCell(last)) c->bMarked = true;
        callItem* entry = prizeTakenBy(ticket.get(), matchesOf(*ticket, called));
        if (!entry) continue;
        --entry->count;
        listChanged = true;
        --nPrizesLeft;
        setNumberText(prizesLabel, nPrizesLeft);
        if (prizesLabel && nPrizesLeft <= kFewPrizesLeft) prizesLabel->setColor(engine::Color3B::red());
        // An over game stays over; a pause already under way keeps its own announcement.
        if (entry->count == 0 && gameState != kBuilding && gameState != kOver) {
            gameState = kBuilding;
            strAnnouncement = entry->sound;
            scheduleOnce(&BingoMain::PauseForAnouncement, kAnnouncementDelay);
        }
    }
    // One reload for the whole step: the panel shows the same counts either way.
    if (listChanged && prizeLayer) prizeLayer->reloadTable();
    lastNumberStr.clear();
}

void BingoMain::PauseForAnouncement(float) {
    if (!strAnnouncement.empty()) gameSound::playEffectFile(strAnnouncement);
    if (gameState == kBuilding) gameState = kRunning;
}
