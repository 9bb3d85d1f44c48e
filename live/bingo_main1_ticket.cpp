// The live ticket, ticket 0: its rows from the server (or, returning to a private game, from the
// enciphered store), its layer, daubs and claims, and the prize list that the server keeps.

#include <algorithm>
#include <cstdio>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/network_error_layer.h"
#include "engine/log.h"
#include "live/bingo_main1.h"
#include "live/server_json.h"

using engine::Ref;
using rapidjson::Value;

namespace {

constexpr int kRows = 3;
constexpr int kColumns = 9;

gameData& player() { return *gameData::getData(); }

// Rows count from 1 in names, so row 0 is "r1". The same name is the member in the server's
// message, the key in the store and the member inside the stored text.
std::string rowKey(int row) { return "r" + std::to_string(row + 1); }

// The name r1 with 5, 0 and 23 gives {"r1":[5,0,23]}, the form that storedList reads back. The
// comma goes before each element but the first, so no values give an empty array. The name is not
// escaped and must be plain text.
std::string intList(const char* name, const std::vector<int>& values) {
    std::string out = std::string("{\"") + name + "\":[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
    return out + "]}";
}

// The integers of the member `name` of stored JSON text (0 for an element that is not one).
std::vector<int> storedList(const std::string& text, const char* name) {
    std::vector<int> out;
    // Nothing stored and text that cannot be parsed both give an empty list, so a caller simply
    // finds no numbers.
    if (text.empty()) return out;
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) return out;
    // An element that is no integer becomes 0 instead of being left out, so that the columns after
    // it keep their places.
    if (const Value* list = live_json::array(doc, name))
        for (const Value& v : list->GetArray()) out.push_back(v.IsInt() ? v.GetInt() : 0);
    return out;
}

GameScreenBase::TicketGeometry liveGeometry() {
    GameScreenBase::TicketGeometry g;
    g.shift = 30;
    g.call = {-122, 385};
    g.callScale = 1;
    g.firstClaim = {168, 380};
    g.claimStep = 157;
    g.claimRowStep = 60;
    g.claimScale = 1;
    return g;
}

// The claim button of a kind on the live ticket, by its prize slot.
engine::MenuItemSprite* claimButtonOf(ticketDetails* ticket, int kind) {
    if (!ticket) return nullptr;
    for (const auto& slot : ticket->prizeSlots) {
        engine::log("call type %d, code= %d", slot->type, kind);
        if (slot->type != kind) continue;
        // Claim buttons start at 1, as in hideShowButtons, so slot index 2 is button 3. An index
        // past the end gives null instead of a read beyond the list.
        const auto at = static_cast<size_t>(slot->index) + 1;
        return at < ticket->buttons.size() ? ticket->buttons[at].get() : nullptr;
    }
    return nullptr;
}

}  // namespace

// calledNumbers keeps the server's texts, so the number is turned into text before the search: 7
// is looked up as "7".
bool BingoMain1::isNumberCalled(int number) const {
    const std::string text = std::to_string(number);
    return std::find(calledNumbers.begin(), calledNumbers.end(), text) != calledNumbers.end();
}

// --- The ticket ---------------------------------------------------------------------------------

void BingoMain1::initTicketCell(int row, int column, int value) {
    // Sets one cell from the server's or the stored value, and skips a place that is not on the
    // ticket. 0 is a free cell and the game's numbers are 1 to 90. Anything else, such as 95 or
    // -1, is logged and becomes a free cell.
    if (tickets.empty()) return;
    cell* c = tickets[0]->cellAt(row, column);
    if (!c) return;
    if (value < 0 || value > 90) {
        engine::log("ticket cell %d,%d: %d is no number of the game", row, column, value);
        value = 0;
    }
    // The daubs are put back later by markCellAsTapped, which toggles and therefore needs cells
    // that start without a mark.
    c->bMarked = false;
    c->bFree = value == 0;
    c->number = value;
}

void BingoMain1::initTicket(const live::GameSnapshot& game, bool playing, bool newTicket) {
    if (tickets.empty()) return;
    gameData& p = player();
    const bool same = bSameTicket;
    bSameTicket = false;
    bWatching = false;
    startTicketRound(newTicket && !same);
    // A ticket the player holds keeps its daubs only while its draw goes on: a draw that started
    // again under it (a restarted server) would leave them on numbers no longer called.
    // (A private game's new ticket starts its stored daubs anew, whatever its id.)
    const bool held = !newTicket || (same && !bPrivateGame);
    const bool recorded = ticketRecord.isFor(strGameId, strTicketId);
    const bool restarted = held && !drawGoesOn(recorded ? ticketRecord.nums : calledNumbers, game.nums);
    std::vector<int> daubed;
    if (held && !restarted) daubed = heldDaubs();
    if (calledPanel) calledPanel->resetList();
    initBalls();
    updateGameState(playing);

    fillTicketRows(game, newTicket);
    if (restarted)
        for (const auto& row : tickets[0]->rows)
            for (const auto& c : row) c->bMarked = false;
    showTicketOfRound();
    if (bPrivateGame && (newTicket || restarted)) p.setEncodedString("nt", intList("nt", {}));
    // Toggled in the order daubed, as the player left them.
    for (int n : daubed) markCellAsTapped(n);
    if (recorded) {
        ticketRecord.nums.clear();
        for (const std::string& n : game.nums) ticketRecord.called(n);
        if (!bPrivateGame) ticketRecord.daubs = daubed;
        ticketRecord.save();
    }
    if (restarted) showBubble("The game started again: your ticket is clean!", {});
}

void BingoMain1::startTicketRound(bool newGame) {
    bClaimsClosed = false;
    claimAfterBlink.reset();
    claimsAwaiting.clear();
    if (!newGame) return;
    // A new ticket is a new game: its end and its coins are still to come.
    bEndShown = false;
    bGameCredited = false;
    creditedKinds.clear();
}

bool BingoMain1::drawGoesOn(const std::vector<std::string>& before,
                            const std::vector<std::string>& now) {
    // Numbers replayed more than once count once, where they first came.
    const auto distinct = [](const std::vector<std::string>& numbers) {
        std::vector<std::string> out;
        for (const std::string& n : numbers)
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        return out;
    };
    const std::vector<std::string> a = distinct(before), b = distinct(now);
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::vector<int> BingoMain1::heldDaubs() const {
    std::vector<int> out;
    // A private game keeps its own on the device, enciphered; a public table's are in the
    // ticket's record, or (a ticket the store does not know) on the screen.
    if (bPrivateGame) return storedList(player().getEncodedString("nt"), "nt");
    if (ticketRecord.isFor(strGameId, strTicketId)) return ticketRecord.daubs;
    for (const auto& row : tickets[0]->rows)
        for (const auto& c : row)
            if (!c->bFree && c->bMarked) out.push_back(c->number);
    return out;
}

void BingoMain1::fillTicketRows(const live::GameSnapshot& game, bool newTicket) {
    gameData& p = player();
    ticketDetails* ticket = tickets[0].get();
    if (!bPrivateGame || newTicket) {
        for (int r = 0; r < kRows && r < static_cast<int>(game.rows.size()); ++r) {
            const std::vector<int>& cells = game.rows[static_cast<size_t>(r)];
            std::vector<int> stored;
            for (int c = 0; c < kColumns && c < static_cast<int>(cells.size()); ++c) {
                initTicketCell(r, c, cells[static_cast<size_t>(c)]);
                stored.push_back(ticket->cellAt(r, c)->number);
            }
            if (bPrivateGame) p.setEncodedString(rowKey(r), intList(rowKey(r).c_str(), stored));
        }
    } else {
        for (int r = 0; r < kRows; ++r) {
            const std::vector<int> values =
                storedList(p.getEncodedString(rowKey(r)), rowKey(r).c_str());
            for (int c = 0; c < kColumns && c < static_cast<int>(values.size()); ++c)
                initTicketCell(r, c, values[static_cast<size_t>(c)]);
        }
    }
    ticket->numbers.clear();
    for (const auto& row : ticket->rows)
        for (const auto& c : row) ticket->numbers[engine::intKey(c->number)] = c;
}

void BingoMain1::showTicketOfRound() {
    if (auto* old = refTicketLayer.get()) old->removeFromParentAndCleanup(true);
    refTicketLayer.reset();
    resetPrizeList();
    auto layer = getTicketLayer(0, 135, 170);
    scaleAboutContentCentre(layer, 0.94f, 0.97f);
    addNode(layer, menuLayer);
    refTicketLayer = layer;
    tickets[0]->bButtonsHidden = true;
}

Ref<GraphicsBase> BingoMain1::getTicketLayer(int index, float x, float y) {
    auto layer = buildTicketLayer(index, x, y, liveGeometry());
    // The claim buttons' pictures, as they were laid out (up to the first locked kind).
    if (prizeLayer)
        for (const auto& entry : prizeLayer->prizeList) {
            if (entry->state == PrizeLayer::kStateLocked) break;
            engine::log("file %s", entry->image.c_str());
        }
    return layer;
}

// Fills the list with the default kinds, all open. They hold until updatePrizeLayer puts the
// server's list in their place, which replayNumbers does after a join or a new ticket.
void BingoMain1::resetPrizeList() {
    if (!prizeLayer) return;
    prizeLayer->prizeList.clear();
    for (const PrizeLayer::DefaultPrize& d : PrizeLayer::defaults())
        prizeLayer->prizeList.push_back(
            callItem::createForKind(d.type, d.count, d.amount, PrizeLayer::kStateOpen));
}

// --- Daubs --------------------------------------------------------------------------------------

void BingoMain1::markCellAsTapped(int number) {
    // Toggles the daub instead of setting it, so a second call for the same number takes it off
    // again. Free cells are passed over. The button's tag has to follow bMarked, because
    // cellTapCallback goes by the tag.
    if (tickets.empty()) return;
    for (const auto& row : tickets[0]->rows)
        for (const auto& c : row) {
            if (c->bFree || c->number != number) continue;
            auto* button = c->button.get();
            c->bMarked = !c->bMarked;
            if (button) button->setTag(c->bMarked ? 1 : 0);
            showCellFace(c);
        }
}

void BingoMain1::numTapped(int number, bool daubed) {
    if (!bPrivateGame) {
        // A public table's daubs are kept with its ticket's record.
        if (ticketRecord.isFor(strGameId, strTicketId)) {
            ticketRecord.daubed(number, daubed);
            ticketRecord.save();
        }
        return;
    }
    gameData& p = player();
    std::vector<int> list = storedList(p.getEncodedString("nt"), "nt");
    auto at = std::find(list.begin(), list.end(), number);
    if (daubed && at == list.end()) list.push_back(number);
    if (!daubed && at != list.end()) list.erase(at);
    p.setEncodedString("nt", intList("nt", list));
}

void BingoMain1::cellTapCallback(engine::Object* sender) {
    if (!webSocket) {
        showBubble("Game server is not connected!", engine::Color3B::white(), 1.1);
        return;
    }
    auto* button = dynamic_cast<engine::MenuItemSprite*>(sender);
    cell* c = button ? dynamic_cast<cell*>(button->getUserObject()) : nullptr;
    if (!c || c->bFree || bDialogOpen) return;
    gameSound::playEffect("click1");
    if (button->getTag() == 1) {
        button->unselected();
        button->setTag(0);
        c->bMarked = false;
        numTapped(c->number, false);
        return;
    }
    button->selected();
    button->setTag(1);
    c->bMarked = true;
    numTapped(c->number, true);
    showDaubReward(c, "xp5.png");
}

// --- Claims -------------------------------------------------------------------------------------

void BingoMain1::hideShowButtons(ticketDetails* ticket) {
    if (!ticket) return;
    const bool show = ticket->bButtonsHidden;
    ticket->bButtonsHidden = !show;
    showCallFace(ticket, show);
    for (size_t i = 1; i < ticket->buttons.size(); ++i) ticket->buttons[i]->setVisible(false);
    if (!show || !prizeLayer) return;
    for (const auto& entry : prizeLayer->prizeList) {
        if (entry->count < 0) continue;
        if (auto* button = claimButtonOf(ticket, entry->type)) {
            button->setVisible(true);
            button->setEnabled(!bClaimsClosed && entry->count >= 1 &&
                               entry->state == PrizeLayer::kStateOpen);
        }
    }
}

void BingoMain1::bingCallback(engine::Object* sender) {
    auto* button = dynamic_cast<engine::MenuItemSprite*>(sender);
    if (!button || bDialogOpen || bClaimsClosed) return;
    if (!blinkingCells.empty()) {
        // The claim before still shows its cells: this one is taken when they stop.
        if (!claimAfterBlink) {
            claimAfterBlink.reset(button);
            button->setEnabled(false);
        }
        return;
    }
    if (!player().bNetworkUp) {
        openNetworkError();
        return;
    }
    const int tag = button->getTag();
    ticketDetails* ticket = ticketOfTag(tag);
    if (!ticket) return;
    const int index = ClaimTag::of(tag).ticket;
    const int kind = ClaimTag::of(tag).kind;
    auto record = ticket->prizes.find(std::to_string(kind));
    if (record != ticket->prizes.end()) record->second->status = prizeDetails::kClaiming;
    readDaubsFromButtons(ticket);

    if (isValidBingo(ticket, kind)) {
        button->setEnabled(false);
        if (const PrizeKind* k = callItem::kind(kind); k && BingoClaim(k->serverCode))
            claimsAwaiting.push_back(kind);
    } else {
        button->setEnabled(true);  // it may have waited for a blink
        ticket->bClosed = true;
        if (record != ticket->prizes.end()) record->second->status = prizeDetails::kInvalid;
        gameSound::playEffect("nobingo");
        showBubble("INVALID CALL!", engine::Color3B::white());
    }
    animateCells(kind, index);
}

void BingoMain1::blinkEnded() {
    engine::MenuItemSprite* waiting = claimAfterBlink.get();
    claimAfterBlink.reset();
    if (!waiting || !waiting->getParent()) return;  // its ticket has gone
    const callItem* entry = prizeEntryOfKind(ClaimTag::of(waiting->getTag()).kind);
    // Settled or used up meanwhile: the kind keeps the state it has now.
    if (!entry || entry->state != PrizeLayer::kStateOpen || entry->count < 1) return;
    waiting->setEnabled(true);
    bingCallback(waiting);
}

void BingoMain1::reopenClaim(int kind) {
    if (tickets.empty()) return;
    ticketDetails* ticket = tickets[0].get();
    if (auto record = ticket->prizes.find(std::to_string(kind)); record != ticket->prizes.end())
        record->second->status = prizeDetails::kOpen;
    const callItem* entry = prizeEntryOfKind(kind);
    if (auto* button = claimButtonOf(ticket, kind))
        button->setEnabled(!bClaimsClosed && entry && entry->count >= 1 &&
                           entry->state == PrizeLayer::kStateOpen);
}

void BingoMain1::closeClaims() {
    bClaimsClosed = true;
    claimAfterBlink.reset();
    if (tickets.empty()) return;
    const auto& buttons = tickets[0]->buttons;
    for (size_t i = 1; i < buttons.size(); ++i) buttons[i]->setEnabled(false);
}

// --- The prize list -----------------------------------------------------------------------------

void BingoMain1::setPrize(const std::string& code, const std::string& count, const std::string&,
                          const std::string& amount) {
    // Finds the kind by its code, so the name is not used. An unknown code or a negative count
    // adds no entry. A negative amount becomes 0, as updateBingoStatus returns it for onClaimConf
    // to pay in coins.
    const int n = live_json::number(count);
    const PrizeKind* k = callItem::kindByServerCode(code);
    if (n < 0 || !k || !prizeLayer) return;
    prizeLayer->prizeList.push_back(callItem::createForKind(
        k->id, n, std::max(0, live_json::number(amount)), PrizeLayer::kStateOpen));
}

void BingoMain1::updatePrizeLayer(const live::GameSnapshot& game) {
    if (!prizeLayer) return;
    prizeLayer->prizeList.clear();
    for (const live::Prize& entry : game.prizes) {
        engine::log("name: %s %s %s", entry.name.c_str(), entry.id.c_str(), entry.count.c_str());
        setPrize(entry.id, entry.count, entry.name, entry.amount);
        nPrizesLeft += std::max(0, live_json::number(entry.count));
    }
    setNumberText(prizesLabel, nPrizesLeft);
    engine::log("bingo got %d", static_cast<int>(game.verdicts.size()));
    for (const live::PrizeVerdict& verdict : game.verdicts)
        updateBingoStatus(verdict.code, verdict.flag);
    prizeLayer->reloadTable();
}

void BingoMain1::updatePrizeNumbers(const std::vector<live::Prize>& prizes) {
    if (!prizeLayer) return;
    for (const live::Prize& entry : prizes) {
        const PrizeKind* k = callItem::kindByServerCode(entry.id);
        if (!k) continue;
        const int count = live_json::number(entry.count);
        const int amount = std::max(0, live_json::number(entry.amount));
        for (const auto& item : prizeLayer->prizeList) {
            if (item->type != k->id) continue;
            item->count = count;
            item->amount = amount;
            if (count == 0) updateBingoStatus(entry.id, PrizeLayer::kStateLocked);
        }
    }
    prizeLayer->reloadTable();
}

callItem* BingoMain1::prizeEntryOfCode(const std::string& code) const {
    const PrizeKind* k = callItem::kindByServerCode(code);
    return k ? prizeEntryOfKind(k->id) : nullptr;
}

callItem* BingoMain1::prizeEntryOfKind(int kind) const {
    if (!prizeLayer) return nullptr;
    for (const auto& item : prizeLayer->prizeList)
        if (item->type == kind) return item.get();
    return nullptr;
}

int BingoMain1::updateBingoStatus(const std::string& code, int status) {
    callItem* entry = prizeEntryOfCode(code);
    if (!entry) {
        if (prizeLayer) prizeLayer->reloadTable();
        return 0;
    }
    if (status == PrizeLayer::kStateWon || status == PrizeLayer::kStateLost)
        entry->state = status;
    else if (status != PrizeLayer::kStateLocked)
        entry->state = PrizeLayer::kStateSettled;
    if (!tickets.empty())
        if (auto* button = claimButtonOf(tickets[0].get(), entry->type)) button->setEnabled(false);
    prizeLayer->reloadTable();
    return entry->amount;
}
