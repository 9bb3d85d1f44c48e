// Losing the game server and coming back, against the scripted game server on virtual time: a
// server that stays down is tried again, longer each time, until it is back; a game that never
// got a connection says so; a game with friends is joined again with its run state; a draw that
// started again under the player starts the ticket clean; and a request the server refuses ends
// without its success path.

#include "app/network_error_layer.h"
#include "engine/event_log.h"
#include "live/chat_popup.h"
#include "live_fixture.h"

namespace {

using namespace live_testing;

class RecoveryTest : public LiveGameTest {
protected:
    static void advance(double seconds) { director().advance(seconds); }
    void closeNetworkPopup() {
        auto* popup = dynamic_cast<NetworkErrorLayer*>(game->getChildByName("NetworkErrorLayer"));
        ASSERT_NE(popup, nullptr);
        popup->menuCloseCallback(nullptr);
    }
    // Lost by the server's hang-up, the popup closed and the reconnection's first request taken.
    std::string lostAndBack() {
        server.drop(conn);
        EXPECT_TRUE(waitDisconnected());
        closeNetworkPopup();
        advance(5.1);
        return connect();
    }
    static std::vector<std::string> bubblesShown() {
        std::vector<std::string> out;
        for (const engine::Event& e : engine::EventLog::shared().events())
            if (e.kind == "bubble") out.push_back(e.fields.at(0).second);
        return out;
    }
    static bool shown(const std::string& bubble) {
        const auto all = bubblesShown();
        return std::find(all.begin(), all.end(), bubble) != all.end();
    }
};

TEST_F(RecoveryTest, AServerThatStaysDownIsTriedAgainLongerEachTimeUntilItIsBack) {
    player().strUuid = "me-1";
    startGame(0);
    connect();
    registered();
    const size_t sounds = timesPlayed("noconnection.mp3");
    server.process.kill();
    ASSERT_TRUE(waitDisconnected());
    ASSERT_EQ(popups("NetworkErrorLayer"), 1u);
    closeNetworkPopup();
    EXPECT_EQ(status(), "Game: Reconnecting");
    for (double wait : {5.0, 10.0, 20.0, 30.0, 30.0}) {
        SCOPED_TRACE(wait);
        // Counted, not seen: a refused attempt can be gone again within the frames below.
        const int attempts = game->session.nRetries;
        advance(wait - 1.0);
        EXPECT_EQ(game->session.nRetries, attempts) << "not before its time";
        advance(1.1);
        ASSERT_EQ(game->session.nRetries, attempts + 1) << "an attempt";
        ASSERT_TRUE(waitDisconnected());
        EXPECT_EQ(status(), "Game: Reconnecting");
        EXPECT_EQ(popups("NetworkErrorLayer"), 0u) << "the loss was told once";
    }
    EXPECT_EQ(timesPlayed("noconnection.mp3"), sounds + 1) << "one sound, for the loss";

    // The server is back: the next attempt gets through.
    nuvora::testing::ScriptedServer back;
    ASSERT_TRUE(back.start());
    gameData::serverUrl = back.url();
    advance(30.1);
    const auto open = back.waitFor("open");
    ASSERT_TRUE(open);
    const auto first = back.waitFor("text");
    ASSERT_TRUE(first);
    EXPECT_EQ(cmdOf(first->payload), "init_game");
    back.sendText(open->id, R"({"cmd":"init_game","pl_id":"me-1","code":"1","ping":31})");
    EXPECT_TRUE(nuvora::testing::pumpUntil([&] { return status() == "Game: Connected"; }));
    // Lost again later: a new loss, told again.
    back.drop(open->id);
    ASSERT_TRUE(waitDisconnected());
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);
}

TEST_F(RecoveryTest, AGameThatGotNoConnectionSaysSoAndGetsOneOnceTheServerIsThere) {
    player().strUuid = "me-1";
    server.process.kill();
    startGame(1);
    ASSERT_TRUE(waitDisconnected());
    EXPECT_EQ(status(), "Game: Disconnected");
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);

    nuvora::testing::ScriptedServer back;
    ASSERT_TRUE(back.start());
    gameData::serverUrl = back.url();
    closeNetworkPopup();
    advance(5.1);
    ASSERT_TRUE(back.waitFor("open"));
    const auto first = back.waitFor("text");
    ASSERT_TRUE(first);
    EXPECT_EQ(cmdOf(first->payload), "pg") << "the table list, as at the start";
}

// A friend of the host: joined by code, then lost. Back, the game is joined again with the code,
// the run state is the server's last word meanwhile (the host's pause would otherwise send 0),
// and the ticket, its daub and the numbers go on.
TEST_F(RecoveryTest, AGameWithFriendsIsJoinedAgainAfterAReconnectWithItsRunState) {
    player().strUuid = "me-1";
    player().strJoinGameId = "771122";
    startGame(0);
    connect();
    registered();
    engine::NotificationCenter::shared().postNotification("gamecommand", std::string("join"));
    ASSERT_EQ(cmdOf(nextRequest()), "join");
    const std::string joined = R"({"cmd":"join","status":"ok","msg":"","game_id":"g-9","pl_id":"me-1",)"
                               R"("host_pl_id":"p1","state":true,"pls":[],"nums":["3"],"ticket":[],)"
                               R"("bingo":)" + prizesJson() + "}";
    deliver(joined);
    ASSERT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
    deliver(R"({"cmd":"newticket","game_id":"g-9","state":true,"ticket_id":"t-9","nums":["3"],)"
            R"("ticket":)" + ticketJson() + R"(,"bingo":)" + prizesJson() + "}");
    daub(3);
    ASSERT_EQ(player().nGameState, 1);

    EXPECT_EQ(cmdOf(lostAndBack()), "init_game");
    registered();
    const std::string rejoin = nextRequest();
    EXPECT_EQ(cmdOf(rejoin), "join") << "put back in the game";
    EXPECT_NE(rejoin.find(R"("code":"771122")"), std::string::npos) << rejoin;
    EXPECT_EQ(player().nGameState, 1) << "the run state until the server's answer";

    deliver(R"({"cmd":"join","status":"ok","msg":"","game_id":"g-9","pl_id":"me-1",)"
            R"("host_pl_id":"p1","state":true,"pls":[],"nums":["3","60"],"ticket":)" + ticketJson() +
            R"(,"bingo":)" + prizesJson() + "}");
    EXPECT_TRUE(cellOf(3)->bMarked);
    EXPECT_EQ(game->strTicketId, "t-9");
    call(61);
    EXPECT_EQ(game->calledNumbers, (std::vector<std::string>{"3", "60", "61"}));
    EXPECT_EQ(status(), "Game: Playing");
}

TEST_F(RecoveryTest, ADrawThatStartedAgainUnderThePlayerStartsTheTicketCleanAndSaysSo) {
    const std::string notice = "The game started again: your ticket is clean!";
    struct Case {
        const char* how;
        bool keepsTheTicket;  // the server still holds the ticket, or deals it again
    };
    for (const Case c : {Case{"the server kept the ticket", true}, Case{"dealt again", false}}) {
        SCOPED_TRACE(c.how);
        seatAtTable();
        const int tickets = player().nTicket;
        for (int n : {3, 21}) {
            call(n);
            daub(n);
        }
        EXPECT_EQ(cmdOf(lostAndBack()), "init_game");
        registered();
        ASSERT_EQ(cmdOf(nextRequest()), "join");
        const std::string rows = c.keepsTheTicket ? ticketJson() : "[]";
        deliver(R"({"cmd":"join","status":"ok","game_id":"table1","pl_id":"me-1","state":true,)"
                R"("pls":[],"nums":["60"],"ticket":)" + rows + R"(,"bingo":)" + prizesJson() + "}");
        if (!c.keepsTheTicket) {
            ASSERT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
            deliver(R"({"cmd":"newticket","game_id":"table1","state":true,"ticket_id":"t-1",)"
                    R"("nums":["60"],"ticket":)" + ticketJson() + R"(,"bingo":)" + prizesJson() + "}");
        }
        EXPECT_FALSE(cellOf(3)->bMarked);
        EXPECT_FALSE(cellOf(21)->bMarked);
        EXPECT_EQ(game->calledNumbers, std::vector<std::string>{"60"});
        EXPECT_EQ(player().nTicket, tickets) << "the same ticket: not paid again";
        advance(GraphicsBase::kBubbleSeconds * 2);
        EXPECT_TRUE(shown(notice));
        game.reset();
        director().reset();
        requests.clear();
        engine::EventLog::shared().clear();
    }
}

TEST_F(RecoveryTest, ARequestTheServerRefusesEndsWithoutItsSuccess) {
    seatAtTable();
    // The next game's ticket, refused: the status goes back to the game that runs.
    const long long now = engine::Clock::shared().nowSeconds();
    deliver(R"({"cmd":"pgend","state":false,"bingo":false,"time":)" + std::to_string(now + 2) + "}");
    deliver(R"({"cmd":"pgstart","state":true})");
    EXPECT_EQ(status(), "Game: Loading ticket");
    ASSERT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
    deliver(R"({"cmd":"error","req":"newticket","msg":"no tickets left at this table"})");
    EXPECT_EQ(status(), "Game: Playing");

    // Another table, refused, whether at the registration or the join: connected, at no table.
    for (const char* refused : {"init_game", "join"}) {
        SCOPED_TRACE(refused);
        BingoMain1::nPGListShown = true;
        player().strPublicGameId = "table9";
        engine::NotificationCenter::shared().postNotification("gamecommand", std::string("joinpg"));
        EXPECT_EQ(status(), "Game: Loading game");
        ASSERT_EQ(cmdOf(nextRequestOf("init_game")), "init_game");
        if (std::string(refused) == "join") {
            registered();
            ASSERT_EQ(cmdOf(nextRequestOf("join")), "join");
        }
        deliver(std::string(R"({"cmd":"error","req":")") + refused + R"(","msg":"no such table"})");
        EXPECT_EQ(status(), "Game: Connected");
    }

    // A chat line, refused: only its reason.
    ASSERT_TRUE(MorvaChat::tableChannel);
    MorvaChat::tableChannel("hello");
    ASSERT_EQ(cmdOf(nextRequestOf("msg")), "msg");
    deliver(R"({"cmd":"error","req":"msg","msg":"join a game first"})");
    advance(3 * GraphicsBase::kBubbleSeconds);
    for (const char* reason : {"no tickets left at this table", "no such table", "join a game first"})
        EXPECT_TRUE(shown(reason)) << reason;
}

}  // namespace
