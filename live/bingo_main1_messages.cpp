// Every message of the game server, by its "cmd". A frame that is not a JSON object, an unknown
// "cmd" and members of the wrong type change nothing beyond their defaults.

#include <cstdio>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/utf8.h"
#include "live/bingo_main1.h"
#include "live/server_json.h"

using rapidjson::Value;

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

// An absent ticket and one without rows count the same, so that onJoin asks for a new one instead
// of laying out nothing.
bool hasTicket(const Value& m) {
    const Value* rows = live_json::array(m, "ticket");
    return rows && !rows->Empty();
}

// Gives the claim handlers an empty object when "data" is missing, so they can read members from a
// reference without a null test. The shared static is const and is not changed by its readers.
const Value& orEmpty(const Value* v) {
    static const Value empty(rapidjson::kObjectType);
    return v ? *v : empty;
}

}  // namespace

// The limit counts bytes, not characters, so a name in a multi-byte script is shortened after
// fewer letters. A name of exactly kShownNameBytes stays whole, and the two dots come on top of
// the limit.
std::string BingoMain1::shownName(const std::string& name) {
    if (name.size() <= kShownNameBytes) return name;
    return engine::utf8::truncate(name, kShownNameBytes) + "..";
}

// Parses one frame and hands it to the handler of its "cmd". The document owns the whole tree and
// dies when this method returns, so a handler must copy whatever it wants to keep and may not
// store a reference to the message.
void BingoMain1::receiveText(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return;
    const Value& m = doc;
    const std::string cmd = live_json::text(m, "cmd");

    if (cmd == "settings") {
        engine::log("settings reply");
    } else if (cmd == "ping") {
        // Within this dispatch a ping is the one command that raises this flag.
        bHeardFromServer = true;
        sendPong();
    } else if (cmd == "init") {
        onInit(m, false);
    } else if (cmd == "init_game") {
        onInit(m, true);
    } else if (cmd == "join") {
        onJoin(m);
    } else if (cmd == "newkey") {
        onNewKey(m);
    } else if (cmd == "start") {
        onStart(m);
    } else if (cmd == "new_game") {
        onNewGame(m);
    } else if (cmd == "newticket") {
        onNewTicket(m);
    } else if (cmd == "state") {
        onState(m);
    } else if (cmd == "pgstart") {
        onPGStart(m);
    } else if (cmd == "pgend") {
        onPGEnd(m);
    } else if (cmd == "num") {
        onNumber(m);
    } else if (cmd == "claim") {
        onClaim(m);
    } else if (cmd == "claimconf") {
        onClaimConf(m);
    } else if (cmd == "prize") {
        updatePrizeNumbers(m);
    } else if (cmd == "msg") {
        onTableMessage(m);
    } else if (cmd == "add_pl") {
        onAddPlayer(m);
    } else if (cmd == "remove_pl") {
        onRemovePlayer(m);
    } else if (cmd == "pg") {
        onTables(m);
    }
}

// --- Registration -------------------------------------------------------------------------------

void BingoMain1::onInit(const Value& m, bool initGameReply) {
    // Both replies register the player and restart the watchdog. The answer to "init_game" also
    // goes on with what the player was waiting for: hosting, the list of tables or the public
    // game. After a plain "init" nothing more is sent from here.
    gameData& p = player();
    strPlayerId = live_json::text(m, "pl_id");
    // Taken before strUuid is filled, because the private branch at the end still has to know
    // whether this was the first registration.
    const bool firstRegistration = p.strUuid.empty();
    // The first identity is kept for good: a later reply changes strPlayerId for the session but
    // leaves the stored uuid and code alone.
    if (firstRegistration) {
        p.strUuid = strPlayerId;
        p.strCode = live_json::text(m, "code");
        p.save();
    }
    nSessionState = 0;
    p.nGameState = 0;
    showStatus("Game: Connected", kGreen);

    long long ping = live_json::count(m, "ping", kDefaultPing);
    // A period the watchdog cannot keep (none, or absurdly long) is the default one.
    if (ping < 1 || ping > 24 * 3600) ping = kDefaultPing;
    // The range was tested on the long long, so this cast cannot overflow. A ping of 90000 is
    // above 86400 and has already become the default.
    nPingInterval = static_cast<int>(ping);
    bWatchdogArmed = true;
    // Dropping the old timer first lets a repeated registration start afresh with the new period.
    unschedule(&BingoMain1::checkConnection);
    schedule(&BingoMain1::checkConnection, static_cast<float>(nPingInterval));
    if (!initGameReply) return;

    if (bPrivateGame) {
        // Only a first registration goes straight on to hosting. A known player who reconnects to
        // a private game stops here.
        if (!firstRegistration) return;
        hostGame(nullptr);
        openOptionsPanel();
    } else if (bWantPGList) {
        // The wish is used up before the request goes out, so the next "init_game" reply joins a
        // game instead of listing the tables again.
        bWantPGList = false;
        getPGListRequest();
    } else {
        JoinGame(p.strPublicGameId);
    }
}

// --- Joining, hosting, tickets -------------------------------------------------------------------

void BingoMain1::onJoin(const Value& m) {
    // Takes over the game the server put the player in, refills the player list and then settles
    // the ticket: request one, start over because the game changed, or show the one in the
    // message. Both ways that request a ticket still run on to the replay at the end.
    gameData& p = player();
    if (live_json::text(m, "status") == "error") {
        // An error never counts as joined.
        showBubble(live_json::text(m, "msg"), kGreen);
        // In a public game the bubble is all there is. In a private one the start is sent again,
        // unless a dialog is open.
        if (!bPrivateGame || bDialogOpen) return;
        post("gamejoined", "joinerror");
        updateGameState(false);
        // gameCommandCallback turns "restart" into a start with force 1 and "start" into one with
        // force 0, so a player lacking a host id or a ticket forces the start.
        post("gamecommand", p.strHostPlId.empty() || strTicketId.empty() ? "restart" : "start");
        return;
    }
    // Needed further down to tell a return to the same game from a move to another, as the next
    // line overwrites the id.
    const std::string oldGameId = strGameId;
    strGameId = live_json::text(m, "game_id");
    // Without a "pl_id" the id from registration stays, which onClaim and onClaimConf compare with
    // to recognise the player's own claims.
    if (const std::string id = live_json::text(m, "pl_id"); !id.empty()) strPlayerId = id;
    if (bPrivateGame)
        if (const std::string host = live_json::text(m, "host_pl_id"); !host.empty())
            p.strHostPlId = host;
    if (p.strUuid.empty()) {
        p.strUuid = strPlayerId;
        pushSettingsScene();
    }
    p.save();
    bAllPrizesWon = false;
    const bool state = live_json::flag(m, "state");
    applyRunState(state);
    post("gamejoined", "gameconnected");

    // The list is emptied and refilled from the message, so repeated joins do not pile up entries.
    // Without "pls" it stays empty.
    if (playerLayer) {
        playerLayer->clearList();
        if (const Value* players = live_json::array(m, "pls"))
            for (const Value& entry : players->GetArray())
                playerLayer->addPlayer(shownName(live_json::text(entry, "pl_name")),
                                       live_json::text(entry, "pl_id"), "");
    }
    showPlayerCount();

    // There is no ticket to return to yet. onNewTicket clears bNewGame and, in a public game, sets
    // bInGame, so a later join gets past this test.
    if (p.bNewGame || strGameId.empty() || !bInGame) {
        newTicketRequest();
    } else if (strGameId != oldGameId) {
        if (bPrivateGame)
            p.strFriendGameId = strGameId;
        else
            p.strPublicGameId = strGameId;
        p.save();
        // The changed id is saved first, then the game starts over. The return skips the replay:
        // the numbers in this message are not drawn here.
        newBingoGame(1);
        return;
    } else if (!bPrivateGame && !hasTicket(m)) {
        // The server holds no ticket of this player for the game (it restarted): a new one.
        newTicketRequest();
    } else {
        // Tells initTicket that this is the ticket already in hand, so that in a public game the
        // daubs are carried over.
        bSameTicket = true;
        initTicket(m, state, false);
    }
    // Comes after initTicket, which resets the called panel and the balls and would undo numbers
    // drawn before it.
    replayNumbers(m);
}

// Draws the numbers that were called before this message. bLiveDraw is down during the loop to set
// these balls apart from live ones, and goes up again afterwards. Each number is kept in
// calledNumbers as text, the form in which isNumberCalled looks it up.
void BingoMain1::replayNumbers(const Value& m) {
    bLiveDraw = false;
    if (const Value* nums = live_json::array(m, "nums"))
        for (const Value& n : nums->GetArray()) {
            const std::string text = live_json::text(n);
            drawBall(live_json::number(text));
            calledNumbers.push_back(text);
        }
    bLiveDraw = true;
    updatePrizeLayer(m);
}

// The code is saved because startText reads it from the game data for the next "start".
void BingoMain1::onNewKey(const Value& m) {
    gameData& p = player();
    p.strCode = live_json::text(m, "code");
    p.save();
    post("gamestarted", "newkey");
}

// The server's answer to a start. Its "code" goes to strJoinGameId, which the "join" command later
// passes to JoinGame.
void BingoMain1::onStart(const Value& m) {
    gameData& p = player();
    strGameId = live_json::text(m, "game_id");
    p.strFriendGameId = strGameId;
    p.strJoinGameId = live_json::text(m, "code");
    p.save();
    applyRunState(live_json::flag(m, "state"));
    post("gamestarted", "gamestarted");
}

// The server has moved on to another game. Its id is filed by the kind of game, so that each kind
// finds its own again. The public ticket id is cleared because it belongs to the previous game,
// and "joinpg" would otherwise take it up together with the new game id.
void BingoMain1::onNewGame(const Value& m) {
    gameData& p = player();
    strGameId = live_json::text(m, "game_id");
    if (bPrivateGame) {
        p.strFriendGameId = strGameId;
    } else {
        p.strPublicGameId = strGameId;
        p.strPublicTicketId.clear();
    }
    if (const std::string host = live_json::text(m, "host_pl_id"); !host.empty())
        p.strHostPlId = host;
    p.save();
    newBingoGame(1);
    if (numbersLeftLabel) numbersLeftLabel->setColor(kGreen);
}

// Takes the ticket that the server dealt: charges for it, files its id by the kind of game, lays
// it out and then replays the numbers already called.
void BingoMain1::onNewTicket(const Value& m) {
    gameData& p = player();
    bAllPrizesWon = false;
    // The old id decides below whether the daubs stay, so it is read before it is overwritten.
    const std::string previous = strTicketId;
    strTicketId = live_json::text(m, "ticket_id");
    // A ticket is paid for once: the server hands the same one back after a reconnect.
    if (!strTicketId.empty() && strTicketId != previous && paidTickets.insert(strTicketId).second) {
        // Reached once per id, since insert reports true the first time only: after tickets T1, T2
        // and T1 again, two have been charged. A count of 0 stays 0 and the ticket is used all the
        // same.
        if (p.nTicket > 0) --p.nTicket;
    }
    p.bNewGame = false;
    // Two empty ids do not count as the same ticket. initTicket reads this flag and clears it.
    bSameTicket = !strTicketId.empty() && strTicketId == previous;
    if (bPrivateGame) {
        p.strFriendTicketId = strTicketId;
    } else {
        p.strPublicTicketId = strTicketId;
        if (numbersLeftLabel) numbersLeftLabel->setColor(kGreen);
    }
    p.save();
    initTicket(m, live_json::flag(m, "state"), true);
    replayNumbers(m);
    // From now on onNumber accepts the calls of a public game; until then it drops them.
    if (!bPrivateGame) bInGame = true;
}

// --- The run of a game --------------------------------------------------------------------------

void BingoMain1::onState(const Value& m) {
    // The run comes under "flag" here, not under "state" as in the other messages, and this
    // handler does not set nSessionState itself.
    const bool playing = live_json::flag(m, "flag");
    updateGameState(playing);
    if (!playing) javaInvoke::showAd(1);
}

// A new round begins, so the ticket in hand is of no more use and another is requested at once.
// onNewTicket does the rest when the answer arrives.
void BingoMain1::onPGStart(const Value& m) {
    bAllPrizesWon = false;
    applyRunState(live_json::flag(m, "state"));
    if (numbersLeftLabel) numbersLeftLabel->setColor(kGreen);
    showStatus("Game: Loading ticket");
    newTicketRequest();
    // Stops the countdown, which could otherwise write over the loading status.
    unschedule(&BingoMain1::updateTime);
}

void BingoMain1::onPGEnd(const Value& m) {
    applyRunState(live_json::flag(m, "state"));
    showStatus("Game: Over");
    bAllPrizesWon = live_json::flag(m, "bingo");
    if (bAllPrizesWon) endGame(true);
    // A point in time in clock seconds, not a duration, as updateTime subtracts the present from
    // it. When "time" is missing the 0 lies in the past, and the status goes straight to "Loading
    // game".
    nNextGameTime = live_json::count(m, "time", 0);
    // Games with friends have no next game to count down to.
    if (!bPrivateGame) {
        unschedule(&BingoMain1::updateTime);
        schedule(&BingoMain1::updateTime, 1.0f);
    }
}

void BingoMain1::applyRunState(bool playing) {
    nSessionState = playing ? 1 : 0;
    updateGameState(playing);
}

// Rewrites the status once a second after onPGEnd. With nNextGameTime at 1000 and the clock at 970
// it shows 30 sec; from 1000 on it shows "Loading game" until onPGStart stops the timer. In a game
// state other than 2 the status is left alone.
void BingoMain1::updateTime(float) {
    if (player().nGameState != 2) return;
    const long long left = nNextGameTime - engine::Clock::shared().nowSeconds();
    if (left > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Next Game: %lld sec", left);
        showStatus(text);
    } else {
        showStatus("Loading game");
    }
}

void BingoMain1::onNumber(const Value& m) {
    if (!bPrivateGame && !bInGame) return;
    // A called number shows that the game is running, even when no message about its state came
    // first.
    if (nSessionState == 0) {
        nSessionState = 1;
        updateGameState(true);
    }
    const Value* data = live_json::object(m, "data");
    const Value* num = data ? live_json::memberOf(*data, "num") : nullptr;
    // Only a string counts as a number: with "num" missing or of another type nothing is drawn,
    // though the state above has already changed.
    if (!num || !num->IsString()) return;
    const std::string text = live_json::text(*num);
    bLiveBall = true;
    drawBall(live_json::number(text));
    calledNumbers.push_back(text);
}

// --- Claims -------------------------------------------------------------------------------------

void BingoMain1::onClaim(const Value& m) {
    // Announces a claim and changes nothing else; the verdict follows as "claimconf". The test for
    // an empty strPlayerId keeps a player without an id from matching a message that names nobody.
    const Value& data = orEmpty(live_json::object(m, "data"));
    const bool mine = !strPlayerId.empty() && live_json::text(data, "pl_id") == strPlayerId;
    const std::string prize = live_json::text(data, "bingo_name");
    if (mine)
        showBubble(format("Your %s prize claim send", prize), kGreen);
    else
        showBubble(format("%s Claimed %s prize", live_json::text(data, "name"), prize), kGreen);
}

// Handles the server's verdict on a claim. The player's own claim, accepted or refused, also
// changes the prize entry through updateBingoStatus, while somebody else's just shows a bubble.
void BingoMain1::onClaimConf(const Value& m) {
    const Value& data = orEmpty(live_json::object(m, "data"));
    const bool mine = !strPlayerId.empty() && live_json::text(data, "pl_id") == strPlayerId;
    const std::string code = live_json::text(data, "claim_id");
    const std::string prize = live_json::text(data, "bingo_name");
    const std::string name = live_json::text(data, "name");
    if (live_json::flag(data, "flag")) {
        if (mine) {
            gameSound::playEffect("bingo");
            // Marks the entry and returns its amount, or 0 when the code is not in the list, in
            // which case no coins are paid.
            const int amount = updateBingoStatus(code, 1);
            // Coins of a kind come once a game, and only a positive amount.
            if (!bPrivateGame && amount > 0 && creditedKinds.insert(code).second) {
                // The insert stands last in the test, so a private game or an amount of 0 does not
                // use up the one credit of a kind. A repeated confirmation ends in the plain text
                // below.
                gameData& p = player();
                p.nCoin += amount;
                p.save();
                char text[512];
                std::snprintf(text, sizeof text, "You Got %s prize %d coins", prize.c_str(), amount);
                showBubble(text, kGreen);
            } else {
                showBubble(format("You Got %s prize", prize), kGreen);
            }
        } else {
            showBubble(format("%s Win %s prize", name, prize), kGreen);
        }
    } else if (mine) {
        gameSound::playEffect("nobingo");
        showBubble(format("Your %s prize claim is Invalid OR No more Prizes!", prize), kWhite);
        updateBingoStatus(code, 2);
    } else {
        showBubble(format("%s %s prize claim is Invalid or no more prizes", name, prize), kWhite);
    }
    // Done whoever made the claim and however it ended, as the message may bring new counts for
    // all.
    updatePrizeNumbers(m);
}

// --- The table's people -------------------------------------------------------------------------

void BingoMain1::onTableMessage(const Value& m) {
    player().messageRecieved(live_json::text(m, "pl_name") + ": " + live_json::text(m, "msg"));
}

void BingoMain1::onAddPlayer(const Value& m) {
    if (playerLayer)
        playerLayer->addPlayer(shownName(live_json::text(m, "pl_name")),
                               live_json::text(m, "pl_id"), "");
    showPlayerCount();
}

void BingoMain1::onRemovePlayer(const Value& m) {
    if (playerLayer) playerLayer->removePlayer(live_json::text(m, "pl_id"));
    showPlayerCount();
}

// Counts the entries of the layer's own list, so it has to be called after that list has changed.
void BingoMain1::showPlayerCount() {
    if (playersLabel)
        setNumberText(playersLabel,
                      playerLayer ? static_cast<int>(playerLayer->playerList.size()) : 0);
}

void BingoMain1::onTables(const Value& m) {
    // Emptied and refilled in place rather than replaced, because PGScreenLayer was handed this
    // same list.
    publicGames->clear();
    if (const Value* list = live_json::array(m, "list"))
        for (const Value& entry : list->GetArray())
            publicGames->push_back(publicGame::createObject(
                live_json::text(entry, "name"), live_json::text(entry, "gm_id"),
                live_json::flag(entry, "s") ? 1 : 0,
                static_cast<int>(live_json::count(entry, "count", 0)),
                live_json::count(entry, "time", 0),
                static_cast<int>(live_json::count(entry, "balls", 0))));
    if (publicGames->empty()) {
        showBubble("Tap Tables to join game!", kGreen);
        return;
    }
    // An open list shows the new tables; a new one opens only when none is open.
    if (PGLayer* open = pgLayer.get(); open && open->getParent()) {
        // A layer that has a parent is still on screen and just reloads. One without a parent has
        // been closed, even if pgLayer still points to it, and a new one is built below.
        open->reloadCards();
        return;
    }
    auto list = PGLayer::create();
    list->PGScreenLayer(publicGames);
    openPopup(list);
    scaleAboutContentCentre(list, 0.8f, 0.8f);
    pgLayer.reset(list.get());
}
