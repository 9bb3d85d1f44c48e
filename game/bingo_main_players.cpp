// The simulated players: after each draw every simulated ticket daubs the ball and takes at most
// one prize from the same prize list as the player; the last prize of a kind pauses the draw for
// its announcement.

#include <charconv>
#include <string>

#include "app/game_sound.h"
#include "engine/label.h"
#include "game/bingo_main.h"

namespace {
constexpr int kFewPrizesLeft = 9;
}  // namespace

void BingoMain::readSimulatedTickets() {
    simulated_.clear();
    simulated_.reserve(otherTickets.size());
    for (const auto& ticket : otherTickets) {
        SimulatedTicket& s = simulated_.emplace_back();
        s.ticket = ticket.get();
        s.matches = matchesOf(*ticket, [this](int n) { return isNumberCalled(n); });
        for (const auto& row : ticket->rows)
            for (const auto& c : row)
                if (c->number >= 1 && c->number <= 90) s.holds.set(static_cast<size_t>(c->number));
        for (int kind = callItem::LINE1; kind <= callItem::FULLHOUSE; ++kind)
            if (auto it = ticket->prizes.find(std::to_string(kind)); it != ticket->prizes.end())
                s.claims[static_cast<size_t>(kind)] = it->second.get();
    }
}

callItem* BingoMain::prizeTakenBy(SimulatedTicket& ticket) {
    if (!prizeLayer) return nullptr;
    for (const auto& entry : prizeLayer->prizeList) {
        if (entry->count <= 0 || entry->state == PrizeLayer::kStateLocked) continue;
        if (!ticket.matches.satisfies(entry->type)) continue;
        const int kind = entry->type;
        prizeDetails* claim =
            kind >= 0 && static_cast<size_t>(kind) < ticket.claims.size() ? ticket.claims[static_cast<size_t>(kind)] : nullptr;
        if (!claim || claim->status != prizeDetails::kOpen) continue;
        claim->status = prizeDetails::kWon;
        return entry.get();
    }
    return nullptr;
}

uint32_t BingoMain::openPrizes() const {
    if (!prizeLayer) return 0;
    const auto& list = prizeLayer->prizeList;
    if (list.size() >= 32) return kOpenUnknown;
    uint32_t open = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->count > 0 && list[i]->state != PrizeLayer::kStateLocked) open |= 1u << i;
    return open;
}

void BingoMain::checkOtherPlayerTicketNotification(float) {
    // The kept text of the last number, as a number once for every ticket.
    int last = 0;
    const char* text = lastNumberStr.data();
    const char* end = text + lastNumberStr.size();
    if (const auto read = std::from_chars(text, end, last); read.ec != std::errc() || read.ptr != end)
        last = 0;
    bool same = simulated_.size() == otherTickets.size();
    for (size_t i = 0; same && i < simulated_.size(); ++i) same = simulated_[i].ticket == otherTickets[i].get();
    if (!same) readSimulatedTickets();
    if (idleList_ != prizeLayer.get()) {
        for (SimulatedTicket& sim : simulated_) sim.idle = false;
        idleList_ = prizeLayer.get();
    }
    uint32_t open = openPrizes();
    bool listChanged = false;
    for (SimulatedTicket& sim : simulated_) {
        // The number was just called: its cell counts for a claim from now on.
        const bool holds = last >= 1 && last <= 90 && sim.holds[static_cast<size_t>(last)];
        if (const int at = holds ? sim.ticket->dealtPlace(last) : -1; at >= 0) {
            sim.ticket->cellAt(at / 9, at % 9)->bMarked = true;
            sim.matches.matched |= 1u << at;
        }
        if (sim.idle && sim.idleMatched == sim.matches.matched && sim.idleOpen == open) continue;
        callItem* entry = prizeTakenBy(sim);
        sim.idle = !entry && open != kOpenUnknown;
        sim.idleMatched = sim.matches.matched;
        sim.idleOpen = open;
        if (!entry) continue;
        --entry->count;
        open = openPrizes();
        listChanged = true;
        --nPrizesLeft;
        setNumberText(prizesLabel, nPrizesLeft);
        if (prizesLabel && nPrizesLeft <= kFewPrizesLeft) prizesLabel->setColor(engine::Color3B::red());
        // An over game stays over; a pause already under way keeps its own announcement.
        if (entry->count == 0 && gameState != kAnnouncing && gameState != kOver) {
            gameState = kAnnouncing;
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
    if (gameState == kAnnouncing) gameState = kRunning;
}
