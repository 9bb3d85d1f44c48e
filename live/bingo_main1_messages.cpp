// Every event of the game server, as the screen applies it to the round. What belongs to the
// connection (ids, the registration's watchdog, pongs) the session has already taken.

#include <algorithm>
#include <cstdio>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "engine/clock.h"
#include "app/notification_names.h"
#include "engine/notification.h"
#include "engine/utf8.h"
#include "live/bingo_main1.h"
#include "live/server_json.h"
#include "live/user_info.h"
#include "meta/wallet.h"

namespace {

gameData& player() { return *gameData::getData(); }

const engine::Color3B kGreen = engine::Color3B::green();
const engine::Color3B kWhite = engine::Color3B::white();

// Fills a pattern of plain %s places with one or two strings. A pattern with a single %s simply
// ignores b, as printf drops surplus arguments. snprintf stops at the buffer, so a very long name
// from the server is cut after 511 bytes.
std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    char out[512];
    std::snprintf(out, sizeof out, pattern, a.c_str(), b.c_str());
    return out;
}

// Observers tell events of one name apart by the payload word: "gamestarted" is posted with
// "newkey" by onNewKey and with "gamestarted" by onStart.
void post(const char* name, const char* payload) {
    engine::NotificationCenter::shared().postNotification(name, std::string(payload));
}

}  // namespace

// The limit counts bytes, not characters, so a name in a multi-byte script is shortened after
// fewer letters. A name of exactly kShownNameBytes stays whole, and the two dots come on top of
// the limit.
std::string BingoMain1::shownName(const std::string& name) {
    if (name.size() <= kShownNameBytes) return name;
    return engine::utf8::truncate(name, kShownNameBytes) + "..";
}

void BingoMain1::apply(const live::LiveEvent& event) {
    std::visit([this](const auto& e) { on(e); }, event);
}

// --- Registration -------------------------------------------------------------------------------

void BingoMain1::on(const live::Registered& r) {
    // Joining the game again, the run state stays the server's last word until its reply.
    if (!r.rejoins) player().nGameState = gameData::kConnected;
    showStatus("Game: Connected", kGreen);
    // A first registration with friends hosts a game; at public tables the session goes on.
    if (!r.gameReply || !bPrivateGame || !r.firstRegistration) return;
    hostGame(nullptr);
    openOptionsPanel();
}

// --- Joining, hosting, tickets -------------------------------------------------------------------

void BingoMain1::on(const live::JoinReply& j) {
    gameData& p = player();
    if (j.error) {
        // An error never counts as joined.
        showBubble(j.message, kGreen);
        if (!bPrivateGame || bDialogOpen) return;
        post(notification::kGameJoined, UserInfo::kJoinError);
        updateGameState(false);
        post(notification::kGameCommand, p.strHostPlId.empty() || strTicketId.empty()
                                             ? gamecommand::kRestart
                                             : gamecommand::kStart);
        return;
    }
    if (bPrivateGame && !j.hostPlayerId.empty()) p.strHostPlId = j.hostPlayerId;
    if (p.strUuid.empty()) {
        p.strUuid = strPlayerId;
        pushSettingsScene();
    }
    p.save();
    bAllPrizesWon = false;
    updateGameState(j.state);
    post(notification::kGameJoined, UserInfo::kGameConnected);

    if (playerLayer) {
        playerLayer->clearList();
        for (const live::Player& pl : j.players)
            playerLayer->addPlayer(shownName(pl.name), pl.id, "");
    }
    showPlayerCount();

    if (p.bNewGame || strGameId.empty() || !bInGame) {
        askForTicket(false);
    } else if (strGameId != j.previousGameId) {
        if (bPrivateGame)
            p.strFriendGameId = strGameId;
        else
            p.strPublicGameId = strGameId;
        p.save();
        newBingoGame(1);
        return;
    } else if (!bPrivateGame && !j.game.hasTicket()) {
        // The server holds no ticket of this player for the game (it restarted): a new one.
        askForTicket(false);
    } else if (!bWatching) {
        bSameTicket = true;
        initTicket(j.game, j.state, false);
    }
    // (Watching, the game goes on without a ticket: a ticket the server holds was not paid.)
    replayNumbers(j.game);
}

void BingoMain1::replayNumbers(const live::GameSnapshot& game) {
    bLiveDraw = false;
    for (const std::string& text : game.nums) {
        drawBall(live_json::number(text));
        calledNumbers.push_back(text);
    }
    bLiveDraw = true;
    updatePrizeLayer(game);
}

void BingoMain1::on(const live::NewKey& k) {
    gameData& p = player();
    p.strCode = k.code;
    p.save();
    post(notification::kGameStarted, UserInfo::kNewKey);
}

void BingoMain1::on(const live::Started& s) {
    gameData& p = player();
    runStateBeforeStart.reset();
    p.strFriendGameId = strGameId;
    p.strJoinGameId = s.code;
    p.save();
    updateGameState(s.state);
    post(notification::kGameStarted, UserInfo::kGameStarted);
}

void BingoMain1::on(const live::NewGame& g) {
    gameData& p = player();
    if (bPrivateGame) {
        p.strFriendGameId = strGameId;
    } else {
        p.strPublicGameId = strGameId;
        p.strPublicTicketId.clear();
    }
    if (!g.hostPlayerId.empty()) p.strHostPlId = g.hostPlayerId;
    p.save();
    newBingoGame(1);
    if (numbersLeftLabel) numbersLeftLabel->setColor(kGreen);
}

void BingoMain1::on(const live::TicketDealt& t) {
    gameData& p = player();
    bAllPrizesWon = false;
    // A ticket is paid for once: the server hands the same one back after a reconnect, and after
    // the program was killed (the store keeps it).
    const std::string& id = strTicketId;
    const bool same = !id.empty() && (id == t.previousTicketId || ticketRecord.isFor(strGameId, id));
    if (!id.empty() && !same && paidTickets.count(id) == 0) {
        if (!wallet::spend(p.nTicket, 1)) {
            // Not dealt: the player watches the game, and holds the ticket it held before.
            strTicketId = t.previousTicketId;
            watchWithoutTicket();
            replayNumbers(t.game);
            return;
        }
        payForTicket();
    }
    p.bNewGame = false;
    bSameTicket = same;
    if (bPrivateGame) {
        p.strFriendTicketId = strTicketId;
    } else {
        p.strPublicTicketId = strTicketId;
        if (numbersLeftLabel) numbersLeftLabel->setColor(kGreen);
    }
    p.save();
    initTicket(t.game, t.state, true);
    replayNumbers(t.game);
}

// --- The run of a game --------------------------------------------------------------------------

void BingoMain1::on(const live::RunState& s) {
    updateGameState(s.playing);
    if (!s.playing) javaInvoke::showAd(javaInvoke::kInterstitialAd);
}

void BingoMain1::on(const live::TableGameStarted& s) {
    bAllPrizesWon = false;
    updateGameState(s.state);
    if (numbersLeftLabel) numbersLeftLabel->setColor(kGreen);
    unschedule(&BingoMain1::updateTime);
    if (!ticketAffordable(true)) {
        watchWithoutTicket();
        return;
    }
    showLoadingStatus("Game: Loading ticket", {"newticket"});
    newTicketRequest();
}

void BingoMain1::on(const live::TableGameEnded& e) {
    updateGameState(e.state);
    showStatus("Game: Over");
    closeClaims();
    bAllPrizesWon = e.allPrizesWon;
    if (bAllPrizesWon) endGame(true);
    nNextGameTime = e.nextStart;
    // Games with friends have no next game to count down to.
    if (!bPrivateGame) {
        unschedule(&BingoMain1::updateTime);
        schedule(&BingoMain1::updateTime, 1.0f);
    }
}

void BingoMain1::updateTime(float) {
    if (player().nGameState != gameData::kPaused) return;
    const long long left = nNextGameTime - engine::Clock::shared().nowSeconds();
    if (left > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Next Game: %lld sec", left);
        showStatus(text);
    } else {
        showStatus("Loading game");
    }
}

void BingoMain1::on(const live::NumberCalled& n) {
    if (n.startsPlaying) updateGameState(true);
    if (!n.number) return;
    bLiveBall = true;
    drawBall(live_json::number(*n.number));
    calledNumbers.push_back(*n.number);
    if (ticketRecord.isFor(strGameId, strTicketId)) {
        ticketRecord.called(*n.number);
        ticketRecord.save();
    }
}

// --- Claims -------------------------------------------------------------------------------------

void BingoMain1::on(const live::ClaimMade& c) {
    const bool mine = !strPlayerId.empty() && c.playerId == strPlayerId;
    if (mine)
        showBubble(format("Your %s prize claim send", c.prizeName), kGreen);
    else
        showBubble(format("%s Claimed %s prize", c.name, c.prizeName), kGreen);
}

void BingoMain1::on(const live::ClaimSettled& c) {
    const bool mine = !strPlayerId.empty() && c.playerId == strPlayerId;
    if (mine)
        if (const PrizeKind* k = callItem::kindByServerCode(c.code))
            if (auto at = std::find(claimsAwaiting.begin(), claimsAwaiting.end(), k->id);
                at != claimsAwaiting.end())
                claimsAwaiting.erase(at);
    if (c.accepted) {
        if (mine) {
            gameSound::playEffect("bingo");
            updateBingoStatus(c.code, 1);
            const callItem* won = prizeEntryOfCode(c.code);
            const int amount = won ? won->amount : 0;
            // Coins of a kind come once a game, and only a positive amount.
            if (!bPrivateGame && amount > 0 && creditedKinds.insert(c.code).second) {
                gameData& p = player();
                wallet::credit(p.nCoin, amount);
                p.save();
                char text[512];
                std::snprintf(text, sizeof text, "You Got %s prize %d coins", c.prizeName.c_str(),
                              amount);
                showBubble(text, kGreen);
            } else {
                showBubble(format("You Got %s prize", c.prizeName), kGreen);
            }
        } else {
            showBubble(format("%s Win %s prize", c.name, c.prizeName), kGreen);
        }
    } else if (mine) {
        gameSound::playEffect("nobingo");
        showBubble(format("Your %s prize claim is Invalid OR No more Prizes!", c.prizeName), kWhite);
        updateBingoStatus(c.code, 2);
    } else {
        showBubble(format("%s %s prize claim is Invalid or no more prizes", c.name, c.prizeName),
                   kWhite);
    }
    updatePrizeNumbers(c.prizes);
}

void BingoMain1::on(const live::PrizeCounts& c) { updatePrizeNumbers(c.prizes); }

// --- Refusals ---------------------------------------------------------------------------------

// The server refused a request: what it was waiting for comes back, and the player reads why.
void BingoMain1::on(const live::ServerError& e) {
    if (!e.message.empty()) showBubble(e.message, kWhite);
    if (statusBeforeLoading && std::find(loadingFor.begin(), loadingFor.end(), e.request) !=
                                   loadingFor.end()) {
        const StatusLine before = *statusBeforeLoading;
        showStatus(before.text, before.colour);
    }
    if (e.request == "claim" && !claimsAwaiting.empty()) {
        reopenClaim(claimsAwaiting.front());
        claimsAwaiting.pop_front();
    } else if (e.request == "join" && bPrivateGame) {
        post(notification::kGameJoined, UserInfo::kJoinError);
    } else if (e.request == "start" && runStateBeforeStart) {
        player().nGameState = *runStateBeforeStart;
        runStateBeforeStart.reset();
    }
}

// --- The table's people -------------------------------------------------------------------------

void BingoMain1::on(const live::TableLine& l) { player().messageRecieved(l.sender + ": " + l.text); }

void BingoMain1::on(const live::PlayerJoined& j) {
    if (playerLayer) playerLayer->addPlayer(shownName(j.player.name), j.player.id, "");
    showPlayerCount();
}

void BingoMain1::on(const live::PlayerLeft& l) {
    if (playerLayer) playerLayer->removePlayer(l.id);
    showPlayerCount();
}

// Counts the entries of the layer's own list, so it has to be called after that list has changed.
void BingoMain1::showPlayerCount() {
    if (playersLabel)
        setNumberText(playersLabel,
                      playerLayer ? static_cast<int>(playerLayer->playerList.size()) : 0);
}

void BingoMain1::on(const live::TableList& t) {
    publicGames->clear();
    for (const live::Table& table : t.tables)
        publicGames->push_back(publicGame::createObject(table.name, table.id, table.playing ? 1 : 0,
                                                        table.players, table.startTime,
                                                        table.balls));
    if (publicGames->empty()) {
        showBubble("Tap Tables to join game!", kGreen);
        return;
    }
    // An open list shows the new tables; a new one opens only when none is open.
    if (PGLayer* open = pgLayer.get(); open && open->getParent()) {
        open->reloadCards();
        return;
    }
    auto list = PGLayer::create();
    list->PGScreenLayer(publicGames);
    openPopup(list);
    scaleAboutContentCentre(list, 0.8f, 0.8f);
    pgLayer.reset(list.get());
}
