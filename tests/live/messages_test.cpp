// Every message of the server as the screen handles it: the members it reads, their defaults when
// they have another type, and frames that are not objects at all.

#include "support/notification_recorder.h"
#include "live_fixture.h"

namespace {

using namespace live_testing;

// Plays scripted server frames to the live screen and compares its fields, labels, popups and
// outgoing requests with what each frame should cause. Tests first bring the screen to a starting
// point, seated at a table or just connected, then send frames through deliver, which waits for
// the answer to a ping, so the expectations after it see a frame that has been handled. Requests
// that arrive during that wait are queued and come out in order through nextRequest. snapshot
// flattens state to text so that one comparison can show that nothing changed. The last test
// checks name shortening alone, without a server.
class MessagesTest : public LiveGameTest {
protected:
    // What a frame could change, as text.
    std::string snapshot() const {
        const gameData& p = *gameData::getData();
        // The bars keep neighbouring values apart: without them 1 followed by 12 would read the
        // same as 11 followed by 2, and a change could go unseen.
        std::string s = game->strPlayerId + "|" + game->strGameId + "|" + game->strTicketId + "|" +
                        status() + "|" + std::to_string(p.nGameState) + "|" + p.strUuid + "|" +
                        std::to_string(p.nTicket) + "|" + std::to_string(p.nCoin) + "|" +
                        std::to_string(game->calledNumbers.size()) + "|" +
                        std::to_string(game->publicGames->size()) + "|" +
                        std::to_string(game->nSessionState) + "|" +
                        std::to_string(game->getChildrenCount()) + "|" +
                        std::to_string(game->nPingInterval);
        // Each prize adds its own count and state, so a change to a single prize shows even when
        // the totals above stay the same; count 1 with state 0 adds "|1/0".
        for (const auto& e : game->prizeLayer->prizeList)
            s += "|" + std::to_string(e->count) + "/" + std::to_string(e->state);
        return s;
    }
};

TEST_F(MessagesTest, AFrameThatIsNotAnObjectChangesNothing) {
    seatAtTable();
    const std::string before = snapshot();
    for (const char* frame :
         {"[1,2]", "\"num\"", "42", "null", "not json", R"({"cmd":"num","data":{"num":"5"})",
          R"({"cmd":"num"} trailing)", R"({"cmd":"msg","pl_name":"\ud800","msg":"x"})", "{}",
          R"({"cmd":"no such"})", R"({"cmd":["num"]})", R"({"CMD":"init","pl_id":"x"})"})
        serverSends(frame);
    // The frames above are sent without waiting. One ping behind them is enough, because frames
    // are handled in order and its pong comes after the last of them.
    sync();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(game->webSocket) << "the client survives what it cannot read";
}

TEST_F(MessagesTest, MembersOfAnotherTypeTakeTheirDefaults) {
    startGame(1);
    connect();
    deliver(R"({"cmd":"init","pl_id":7,"code":true,"ping":"5"})");
    EXPECT_EQ(game->strPlayerId, "");
    // The ping came as the text "5", so the interval is the default of 31 and not 5.
    EXPECT_EQ(game->nPingInterval, 31);

    // A number that is not a text is no number.
    game->bInGame = true;
    deliver(R"({"cmd":"num","data":{"num":17}})");
    // Here the type is wrong one level higher: data is itself a text, so there is no object to
    // look up num in.
    deliver(R"({"cmd":"num","data":"17"})");
    EXPECT_TRUE(game->calledNumbers.empty());
    // A flag is true only as true; a count only as an integer.
    deliver(R"({"cmd":"pgend","state":"true","bingo":1,"time":"99"})");
    // The state member was the text "true", which counts as false, and the game state ends at 2.
    EXPECT_EQ(player().nGameState, 2);
    EXPECT_FALSE(game->bAllPrizesWon);
    EXPECT_EQ(game->nNextGameTime, 0);
    deliver(R"({"cmd":"pg","list":[{"gm_id":1,"name":null,"s":"yes","count":"4","time":1.5,)"
            R"("balls":[]},"not a table"]})");
    // The list entry that is a plain text still takes a place in the list, so two entries are
    // expected; the first one is then read member by member.
    ASSERT_EQ(game->publicGames->size(), 2u);
    const publicGame& t = *game->publicGames->at(0);
    EXPECT_EQ(t.strTableId, "");
    EXPECT_EQ(t.strName, "");
    EXPECT_EQ(t.nPlayers, 0);
    EXPECT_EQ(t.nStartTime, 0);
    EXPECT_EQ(t.nBalls, 0);
}

TEST_F(MessagesTest, AJoinAndATicketAtAPublicTable) {
    auto joined = hear("gamejoined");
    seatAtTable(R"(["3","21"])");
    EXPECT_EQ(payloads(*joined), std::vector<std::string>{"gameconnected"});
    EXPECT_EQ(game->strGameId, "table1");
    EXPECT_EQ(game->strTicketId, "t-1");
    EXPECT_EQ(player().strPublicTicketId, "t-1");
    EXPECT_TRUE(game->bInGame);
    // The fixture starts the player with 10 tickets, and the newticket reply takes one.
    EXPECT_EQ(player().nTicket, 9) << "one ticket taken";
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("ticket"), 9);
    EXPECT_EQ(status(), "Game: Playing");
    ASSERT_EQ(game->playerLayer->playerList.size(), 2u);
    EXPECT_EQ(game->playersLabel->displayText(), "2");
    // The earlier numbers are replayed without their voices.
    EXPECT_EQ(game->calledNumbers, (std::vector<std::string>{"3", "21"}));
    // Ninety balls less the two already called, 3 and 21, leave 88.
    EXPECT_EQ(game->numbersLeftLabel->displayText(), "88");
    EXPECT_EQ(timesPlayed("s3.mp3"), 0u);
    // prizesJson offers ten kinds with a count of 1 each, which gives 10 prizes left.
    EXPECT_EQ(game->nPrizesLeft, 10);
    EXPECT_EQ(game->prizesLabel->displayText(), "10");
    EXPECT_EQ(cellOf(88)->number, 88);
    // The number 12 stands in "r2" of the ticket, and row is 2, so rows are counted from 1.
    EXPECT_EQ(cellOf(12)->row, 2);
    // A live number has its voice.
    call(45);
    EXPECT_EQ(game->calledNumbers.back(), "45");
    EXPECT_EQ(timesPlayed("s45.mp3"), 1u);
}

TEST_F(MessagesTest, TheSameTicketHandedBackIsNotPaidAgainAndTheBalanceStaysAtZero) {
    seatAtTable();
    ASSERT_EQ(player().nTicket, 9);
    // The reply is split around the ticket id, so the id is the only thing that differs between
    // the deliveries below.
    const std::string reply = R"({"cmd":"newticket","game_id":"table1","state":true,"ticket_id":")";
    const std::string rest = R"(","nums":[],"ticket":)" + ticketJson() + "}";
    deliver(reply + "t-1" + rest);
    EXPECT_EQ(player().nTicket, 9) << "the same ticket again, as after a reconnect";
    deliver(reply + "t-2" + rest);
    EXPECT_EQ(player().nTicket, 8);
    player().nTicket = 0;
    deliver(reply + "t-3" + rest);
    EXPECT_EQ(player().nTicket, 0) << "the balance never goes below 0";
    // An id seen before, now with another ticket in between, must not push the empty balance below
    // 0 either.
    deliver(reply + "t-1" + rest);
    EXPECT_EQ(player().nTicket, 0);
}

TEST_F(MessagesTest, ANumberOfTheOldTableIsIgnoredUntilTheNewTicket) {
    seatAtTable();
    BingoMain1::nPGListShown = true;
    player().strPublicGameId = "table2";
    engine::NotificationCenter::shared().postNotification("gamecommand", std::string("joinpg"));
    // The number arrives after the choice of table2 but before any ticket for it, so it must not
    // be recorded.
    call(45);
    EXPECT_TRUE(game->calledNumbers.empty());
    // Both requests were queued while call waited for its pong. Their order matters: the old table
    // is left before the registration for the new one.
    EXPECT_EQ(cmdOf(nextRequest()), "game_disconnect");
    EXPECT_EQ(cmdOf(nextRequest()), "init_game");
}

TEST_F(MessagesTest, AJoinErrorIsNeverTakenAsJoined) {
    auto joined = hear("gamejoined");
    auto commands = hear("gamecommand");
    player().strUuid = "me-1";
    player().strFriendGameId = "g-old";
    startGame(0);
    connect();
    registered("init_game", "me-1");
    // The error carries a game id, a player id, a host and a true state, all unlike the current
    // values, so taking over any of them would show below.
    const std::string error = R"({"cmd":"join","status":"error","msg":"Invalid pass code",)"
                              R"("game_id":"g-new","pl_id":"other","host_pl_id":"h","state":true})";

    // While a popup is open: no success path, only the server's text.
    game->openOptionsPanel();
    ASSERT_TRUE(game->bDialogOpen);
    deliver(error);
    EXPECT_EQ(game->strGameId, "g-old");
    EXPECT_EQ(game->strPlayerId, "me-1");
    EXPECT_TRUE(player().strHostPlId.empty());
    EXPECT_TRUE(payloads(*joined).empty());
    EXPECT_EQ(shownTexts("Joined game successfully!"), 0u);

    // Without a popup: the join screen hears of it, the game pauses and the player hosts.
    std::vector<Ref<engine::Node>> panels;
    // The panels are collected first and closed afterwards, so that closing one cannot disturb the
    // walk over the children; the references keep them alive meanwhile.
    for (const auto& child : game->getChildren())
        if (child->getName() == "ExitLayer") panels.push_back(child);
    for (const auto& panel : panels) dynamic_cast<GraphicsBase*>(panel.get())->closePopup();
    ASSERT_FALSE(game->bDialogOpen);
    deliver(error);
    // The recorder has listened since the start of the test, so a single entry also shows that the
    // first error, under the popup, posted nothing.
    EXPECT_EQ(payloads(*joined), std::vector<std::string>{"joinerror"});
    EXPECT_EQ(payloads(*commands), std::vector<std::string>{"restart"});
    EXPECT_EQ(status(), "Game: Paused");
    EXPECT_EQ(game->strGameId, "g-old");
    // sync keeps requests in order of arrival, so this also shows that nothing else was sent
    // between registration and the restart.
    EXPECT_EQ(cmdOf(nextRequest()), "start") << "the posted restart is sent";
}

TEST_F(MessagesTest, TheTableListOpensOnceAndIsRefreshed) {
    player().strUuid = "me-1";
    startGame(1);
    connect();
    deliver(R"({"cmd":"pg","list":[]})");
    EXPECT_EQ(popups("PGLayer"), 0u);
    EXPECT_EQ(shownTexts("Tap Tables to join game!"), 1u);

    // The virtual clock stands still while frames are delivered, so a start time of now + 20 reads
    // as exactly 20 seconds.
    const long long now = engine::Clock::shared().nowSeconds();
    deliver(R"({"cmd":"pg","list":[{"gm_id":"table1","name":"Ruby","s":false,"count":3,"time":)" +
            std::to_string(now + 20) + R"(,"balls":0}]})");
    EXPECT_EQ(popups("PGLayer"), 1u);
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_EQ(shownTexts("Ruby (3)"), 1u);
    EXPECT_EQ(shownTexts("Next game: 20"), 1u);
    deliver(R"({"cmd":"pg","list":[{"gm_id":"table1","name":"Ruby","s":true,"count":4,"time":)" +
            std::to_string(now - 5) + R"(,"balls":12},{"gm_id":"table2","name":"Opal","s":false,)"
            R"("count":0,"time":)" + std::to_string(now + 40) + R"(,"balls":0}]})");
    EXPECT_EQ(popups("PGLayer"), 1u) << "a second list is not stacked on the first";
    EXPECT_EQ(shownTexts("Ruby (4)"), 1u);
    // Ruby now has s set to true, and its row shows the balls called instead of the time to the
    // next game.
    EXPECT_EQ(shownTexts("Balls: 12 / 90"), 1u);
    EXPECT_EQ(shownTexts("Opal (0)"), 1u);
}

TEST_F(MessagesTest, TheCountdownRunsAtPublicTablesWhilePaused) {
    seatAtTable();
    const long long now = engine::Clock::shared().nowSeconds();
    deliver(R"({"cmd":"pgend","state":false,"bingo":false,"time":)" + std::to_string(now + 3) + "}");
    EXPECT_EQ(status(), "Game: Over");
    // Just over one second passes, so of the 3 seconds until the start 2 are shown.
    director().advance(1.01);
    EXPECT_EQ(status(), "Next Game: 2 sec");
    // The clock is now about 4 seconds past now, beyond the start at 3, so the countdown has run
    // out.
    director().advance(3);
    EXPECT_EQ(status(), "Loading game");
    deliver(R"({"cmd":"pgstart","state":true})");
    EXPECT_EQ(status(), "Game: Loading ticket");
    EXPECT_EQ(cmdOf(nextRequest()), "newticket");
    director().advance(2);
    EXPECT_EQ(status(), "Game: Loading ticket") << "the countdown stopped";

    // While playing, its ticks change nothing.
    deliver(R"({"cmd":"pgend","state":true,"bingo":false,"time":)" + std::to_string(now + 60) + "}");
    // About 54 of the 60 seconds are still to go, yet no countdown text appears, because this
    // pgend came with state true.
    director().advance(2);
    EXPECT_EQ(status(), "Game: Over");
}

TEST_F(MessagesTest, GamesWithFriendsHaveNoCountdown) {
    player().strUuid = "me-1";
    player().strHostPlId = "h-1";
    startGame(0);
    connect();
    registered("init_game", "me-1");
    deliver(R"({"cmd":"pgend","state":false,"bingo":false,"time":0})");
    EXPECT_EQ(status(), "Game: Over");
    // The steps are those of the public table, but the game was started with friends, so the ticks
    // must leave the status alone.
    director().advance(3);
    EXPECT_EQ(status(), "Game: Over");
}

TEST_F(MessagesTest, RegistrationInAGameWithFriends) {
    auto started = hear("gamestarted");
    startGame(0);
    connect();
    // A first registration hosts a game and opens the options panel.
    registered("init_game", "me-1");
    // No uuid was set before the start, so the id from the registration reply becomes the player's
    // own.
    EXPECT_EQ(player().strUuid, "me-1");
    const std::string start = nextRequest();
    EXPECT_EQ(cmdOf(start), "start");
    // This looks for the exact text of the request, so a space after the colon would fail it even
    // though the JSON meant the same.
    EXPECT_NE(start.find(R"("force":1)"), std::string::npos);
    EXPECT_EQ(popups("ExitLayer"), 1u);

    deliver(R"({"cmd":"start","game_id":"g-7","code":"555111","state":false})");
    EXPECT_EQ(game->strGameId, "g-7");
    EXPECT_EQ(player().strFriendGameId, "g-7");
    EXPECT_EQ(player().strJoinGameId, "555111");
    EXPECT_EQ(status(), "Game: Paused");
    deliver(R"({"cmd":"newkey","code":"909090"})");
    EXPECT_EQ(player().strCode, "909090");
    // The reply to start and the new key are both announced under the one name "gamestarted"; only
    // the posted text tells them apart.
    EXPECT_EQ(payloads(*started), (std::vector<std::string>{"gamestarted", "newkey"}));

    deliver(R"({"cmd":"state","flag":true})");
    EXPECT_EQ(status(), "Game: Playing");
    deliver(R"({"cmd":"new_game","game_id":"g-8","host_pl_id":"p1"})");
    EXPECT_EQ(game->strGameId, "g-8");
    EXPECT_EQ(player().strHostPlId, "p1");
    // No ticket yet: the new game asks for one at once.
    EXPECT_EQ(cmdOf(nextRequestOf("newticket")), "newticket");
}

TEST_F(MessagesTest, ThePlayersAtTheTable) {
    seatAtTable();
    deliver(R"({"cmd":"add_pl","pl_name":"Chandrasekhar","pl_id":"p3"})");
    deliver(R"({"cmd":"add_pl","pl_name":"Other name","pl_id":"p3"})");
    // The second add_pl repeats the id p3, so it adds no row: Asha, Bo and p3 make three.
    ASSERT_EQ(game->playerLayer->playerList.size(), 3u);
    // The first name given for p3 stays, cut to its first eight bytes with two dots added.
    EXPECT_EQ(game->playerLayer->playerList.back()->strName, "Chandras..");
    EXPECT_EQ(game->playersLabel->displayText(), "3");
    deliver(R"({"cmd":"remove_pl","pl_id":"p2"})");
    deliver(R"({"cmd":"remove_pl","pl_id":"nobody"})");
    // Removing p2 takes the count from 3 to 2; the unknown id after it changes nothing.
    EXPECT_EQ(game->playersLabel->displayText(), "2");
}

TEST(ShownName, CutAtACharacterBoundaryWithinEightBytes) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // Eight bytes fit whole, and nine are cut to eight plus dots. The last name is three
    // characters of three bytes: the third would end at byte 9, so two remain, six bytes in all.
    for (const Case& c : {Case{"", ""}, Case{"Asha", "Asha"}, Case{"Eightchr", "Eightchr"},
                          Case{"Ninechars", "Ninechar.."},
                          // "é" is two bytes: the eighth byte is its first, so it goes whole.
                          Case{"abcdefg\xc3\xa9z", "abcdefg.."},
                          Case{"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac.."}}) {
        EXPECT_EQ(BingoMain1::shownName(c.name), c.shown) << c.name;
    }
}

}  // namespace
