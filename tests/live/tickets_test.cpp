// What live tickets cost, against the scripted game server: none is dealt without the balance for
// it (the player watches that game), a ticket paid before the program went is not paid again and
// keeps its daubs, and a ticket whose game called no number is given back for the next game.

#include "app/network_error_layer.h"
#include "engine/event_log.h"
#include "meta/exit_layer.h"
#include "live_fixture.h"

namespace {

using namespace live_testing;

class TicketsTest : public LiveGameTest {
protected:
    // A ticket of a game that runs or (`running` false) is still to start.
    std::string ticketReply(const std::string& gameId, const std::string& id,
                            const std::string& nums = "[]", bool running = true) {
        return R"({"cmd":"newticket","game_id":")" + gameId + R"(","state":)" +
               (running ? "true" : "false") + R"(,"ticket_id":")" + id +
               R"(","nums":)" + nums + R"(,"ticket":)" + ticketJson() + R"(,"bingo":)" +
               prizesJson() + "}";
    }
    // The next request the game sends, or "newkey" when it sent none before the marker.
    std::string nextOrNone() {
        game->newKeyRequest();
        return cmdOf(nextRequest());
    }
    int storedTickets() const { return engine::KeyValueStore::shared().getInt("ticket", -1); }
    static size_t bubbles(const std::string& text) {
        size_t n = 0;
        for (const engine::Event& e : engine::EventLog::shared().events())
            n += e.kind == "bubble" && e.fields.at(0).second == text;
        return n;
    }
};

TEST_F(TicketsTest, AtBalanceZeroTheNextGameIsWatchedAndATicketComesOnceTheBalanceAllows) {
    player().nTicket = 1;
    seatAtTable();
    ASSERT_EQ(player().nTicket, 0);
    call(3);
    daub(3);
    deliver(R"({"cmd":"pgend","state":false,"bingo":false,"time":0})");
    deliver(R"({"cmd":"pgstart","state":true})");
    EXPECT_EQ(nextOrNone(), "newkey") << "no ticket asked for";
    EXPECT_EQ(bubbles("Tickets are not sufficient!"), 1u);
    EXPECT_EQ(shownPictures("call.png"), 0u) << "no ticket to claim on";
    EXPECT_EQ(shownPictures("tile1.png"), 0u) << "no daub of the game before";
    EXPECT_NE(status(), "Game: Loading ticket");
    // The game goes on without a ticket: its numbers show, and the end credits nothing.
    call(45);
    EXPECT_EQ(game->calledNumbers, std::vector<std::string>{"45"});
    EXPECT_EQ(game->numbersLeftLabel->displayText(), "89");
    EXPECT_EQ(player().nTicket, 0);
    EXPECT_EQ(storedTickets(), 0);

    // A ticket the server deals all the same is not dealt either, nor after a reconnect, when
    // the server's join names it.
    deliver(ticketReply("table1", "t-2"));
    EXPECT_EQ(player().nTicket, 0);
    EXPECT_EQ(shownPictures("call.png"), 0u);
    server.drop(conn);
    ASSERT_TRUE(waitDisconnected());
    dynamic_cast<NetworkErrorLayer*>(game->getChildByName("NetworkErrorLayer"))->menuCloseCallback(nullptr);
    director().advance(5.1);
    ASSERT_EQ(cmdOf(connect()), "init_game");
    registered();
    ASSERT_EQ(cmdOf(nextRequest()), "join");
    deliver(R"({"cmd":"join","status":"ok","game_id":"table1","pl_id":"me-1","state":true,)"
            R"("pls":[],"nums":["45","46"],"ticket":)" + ticketJson() + R"(,"bingo":[]})");
    EXPECT_EQ(shownPictures("call.png"), 0u);
    EXPECT_EQ(player().nTicket, 0);
    EXPECT_EQ(game->calledNumbers.back(), "46") << "still watched";

    // With the balance back, the next game's ticket comes and is paid.
    player().nTicket = 2;
    deliver(R"({"cmd":"pgend","state":false,"bingo":false,"time":0})");
    deliver(R"({"cmd":"pgstart","state":true})");
    EXPECT_EQ(cmdOf(nextRequest()), "newticket");
    deliver(ticketReply("table1", "t-3"));
    EXPECT_EQ(player().nTicket, 1);
    EXPECT_EQ(storedTickets(), 1);
    EXPECT_EQ(shownPictures("tile2.png"), 27u);
}

// Seated in the break between two games of a table (the list says "Playing" in the second
// before the start), the player is dealt the coming game's ticket and pays for it. That game's
// start hands it back, at no cost, even with the balance now at zero; a game after it does not.
TEST_F(TicketsTest, ATicketDealtInTheBreakIsTheComingGamesAndItsStartKeepsIt) {
    player().nTicket = 1;
    ASSERT_NO_FATAL_FAILURE(joinTable(false));
    deliver(ticketReply("table1", "t-1", "[]", false));
    ASSERT_EQ(player().nTicket, 0);
    ASSERT_EQ(shownPictures("tile2.png"), 27u);

    deliver(R"({"cmd":"pgstart","state":true})");
    ASSERT_EQ(cmdOf(nextRequest()), "newticket") << "the ticket held, asked back";
    deliver(ticketReply("table1", "t-1"));
    EXPECT_EQ(bubbles("Tickets are not sufficient!"), 0u);
    EXPECT_EQ(shownPictures("tile2.png"), 27u) << "the ticket stays";
    EXPECT_EQ(player().nTicket, 0) << "not paid twice";
    EXPECT_EQ(storedTickets(), 0);
    call(7);
    EXPECT_EQ(game->calledNumbers, std::vector<std::string>{"7"});

    // The game after it needs the balance again.
    deliver(R"({"cmd":"pgend","state":false,"bingo":false,"time":0})");
    deliver(R"({"cmd":"pgstart","state":true})");
    EXPECT_EQ(nextOrNone(), "newkey") << "no ticket asked for";
    EXPECT_EQ(bubbles("Tickets are not sufficient!"), 1u);
}

// The program gone without the leave dialog and started again on the same store: the table deals
// the same ticket, which costs nothing and comes back with its daubs.
TEST_F(TicketsTest, ATicketPaidBeforeTheProgramWentIsNotPaidAgainAndKeepsItsDaubs) {
    seatAtTable();
    ASSERT_EQ(storedTickets(), 9);
    for (int n : {3, 21, 45}) call(n);
    daub(3);
    daub(45);
    daub(21);
    daub(45);  // taken back
    game.reset();
    director().reset();
    requests.clear();
    player().strPublicTicketId.clear();  // a run-time value: gone with the program
    player().strPublicGameId.clear();

    seatAtTable(R"(["3","21","45","50"])");
    EXPECT_EQ(player().nTicket, 9);
    EXPECT_EQ(storedTickets(), 9);
    EXPECT_TRUE(cellOf(3)->bMarked);
    EXPECT_TRUE(cellOf(21)->bMarked);
    EXPECT_FALSE(cellOf(45)->bMarked);
    // Another ticket at the same table is another game's: paid, and clean.
    deliver(ticketReply("table1", "t-4"));
    EXPECT_EQ(storedTickets(), 8);
    EXPECT_FALSE(cellOf(3)->bMarked);
}

// A first visit to "Play with friends" hosts a game and deals its ticket; the player then joins a
// friend: that ticket, whose game never called a number, comes back.
TEST_F(TicketsTest, ATicketWhoseGameCalledNoNumberIsGivenBackForTheNextGame) {
    startGame(0);
    connect();
    registered("init_game", "me-1");  // the first registration hosts
    ASSERT_EQ(cmdOf(nextRequest()), "start");
    deliver(R"({"cmd":"start","game_id":"g-host","code":"482913","state":false})");
    deliver(R"({"cmd":"new_game","game_id":"g-host","host_pl_id":"me-1"})");
    ASSERT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
    deliver(ticketReply("g-host", "t-a"));
    ASSERT_EQ(storedTickets(), 9);

    player().strJoinGameId = "771122";
    for (const auto& child : game->getChildren())
        if (auto* panel = dynamic_cast<ExitLayer*>(child.get())) panel->closePopup();
    engine::NotificationCenter::shared().postNotification("gamecommand", std::string("join"));
    ASSERT_EQ(cmdOf(nextRequestOf("join")), "join");
    deliver(R"({"cmd":"join","status":"ok","msg":"","game_id":"g-friend","pl_id":"me-1",)"
            R"("host_pl_id":"p7","state":true,"pls":[],"nums":["12"],"ticket":[],"bingo":[]})");
    auto* notice = dynamic_cast<ExitLayer*>(game->getChildByName("ExitLayer"));
    ASSERT_NE(notice, nullptr) << "the new-game notice";
    notice->newGameStart(nullptr);
    ASSERT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
    deliver(ticketReply("g-friend", "t-b", R"(["12"])"));
    EXPECT_EQ(player().nTicket, 9) << "one ticket in all";
    EXPECT_EQ(storedTickets(), 9);

    // This one's game called a number: leaving it costs the ticket.
    deliver(R"({"cmd":"new_game","game_id":"g-next","host_pl_id":"p7"})");
    notice = dynamic_cast<ExitLayer*>(game->getChildByName("ExitLayer"));
    ASSERT_NE(notice, nullptr);
    notice->newGameStart(nullptr);
    ASSERT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
    deliver(ticketReply("g-next", "t-c"));
    EXPECT_EQ(storedTickets(), 8);
}

}  // namespace
