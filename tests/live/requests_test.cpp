// Every request as the server receives it: members in their fixed order, texts except the named
// integers, arrays and objects, the access key only where it belongs.

#include <functional>

#include "engine/event_log.h"
#include "live/chat_popup.h"
#include "live_fixture.h"

namespace {

using namespace live_testing;

// Pins the text of the frames the live screen sends by comparing what the fixture's server
// receives with literal JSON. connect() hands back the first frame of a connection and
// nextRequest() the following ones in the order sent, so a test has to read one frame before it
// can judge the next. The same order serves to prove silence: after calls that must send nothing,
// a known request is sent and has to be the next to arrive. Player fields must be filled before
// the send that reads them.
class RequestsTest : public LiveGameTest {};

// Closes the requests that carry the access key. The expected texts of msg, game_disconnect, pong
// and claim do without it; claim has a data object of its own.
const std::string kKey = std::string(R"("data":{"key":")") + kAccessKey + R"("})";

TEST_F(RequestsTest, AFirstPlayerRegistersWithAnEmptyIdAndTheDefaultPicture) {
    startGame(1);
    // The whole text is compared, so a moved or retyped member fails too. The player has no id
    // yet, which makes init_game the first frame here; with an id, a public table's first frame is
    // pg.
    EXPECT_EQ(connect(),
              R"({"game":"nuvora","pl_name":"Asha","mobile":"5550100","pl_id":"","game_id":"",)"
              R"("ticket_id":"","sub_id":"sub-1","pic":"https://pics.test:9006/uploads/user.png",)"
              R"("cmd":"init_game","pg":"1",)" + kKey + "}");
}

TEST_F(RequestsTest, EachRequestMemberByMember) {
    // Each field gets a value of its own, so a member filled from the wrong field shows up in the
    // comparison.
    player().strUuid = "me-1";
    player().strFriendGameId = "g-5";
    player().strFriendTicketId = "t-9";
    player().strCode = "482913";
    player().strJoinGameId = "771122";
    player().strProfile = "https://pics.test:9006/uploads/me.png";
    // Counts 1, 2, 3 and so on follow the order of the prize keys, so the expected "1" for line1
    // up to "9" for early10 also checks that no count slips to a neighbouring prize.
    for (int i = 0; i < gameData::kPrizeKeys; ++i) player().nPrizeCount[i] = i + 1;
    // State 0 differs from the flags 2 and 1 passed to StartNewGame below, so the flag in those
    // frames has to come from the argument.
    player().nGameState = 0;
    startGame(0);
    // Takes the connection's own first frame off the queue; otherwise every case below would be
    // compared with the frame before it.
    ASSERT_EQ(cmdOf(connect()), "init_game");
    const std::string pic = R"("pic":"https://pics.test:9006/uploads/me.png")";
    const std::string prizes =
        R"("prize":[{"name":"Line1","id":"line1","amount":"10","count":"1"},)"
        R"({"name":"Line2","id":"line2","amount":"10","count":"2"},)"
        R"({"name":"Line3","id":"line3","amount":"10","count":"3"},)"
        R"({"name":"Fullhouse","id":"house","amount":"10","count":"4"},)"
        R"({"name":"Corners","id":"corner","amount":"10","count":"5"},)"
        R"({"name":"Center Column","id":"centercol","amount":"10","count":"6"},)"
        R"({"name":"Safety Triangle","id":"safetytri","amount":"10","count":"7"},)"
        R"({"name":"Early 7","id":"early7","amount":"10","count":"8"},)"
        R"({"name":"Early 10","id":"early10","amount":"10","count":"9"}])";

    // One call and the exact frame it must produce. The expected text is a std::string because
    // pic, prizes and kKey are joined in at run time.
    struct Case {
        const char* what;
        std::function<void(BingoMain1&)> send;
        std::string expected;
    };
    // The start and restart cases share the command and differ in flag and force alone. In msg the
    // quotes must arrive escaped, and game_disconnect must name the game passed in, g-4, not the
    // player's current g-5.
    const std::vector<Case> cases = {
        {"init_game", [](BingoMain1& g) { g.initGame(); },
         R"({"game":"nuvora","pl_name":"Asha","mobile":"5550100","pl_id":"me-1","game_id":"g-5",)"
         R"("ticket_id":"t-9","sub_id":"sub-1",)" + pic + R"(,"cmd":"init_game","pg":"0",)" + kKey +
             "}"},
        {"pg", [](BingoMain1& g) { g.getPGListRequest(); },
         R"({"game":"nuvora","pl_id":"me-1","cmd":"pg",)" + kKey + "}"},
        {"join", [](BingoMain1& g) { g.JoinGame("771122"); },
         R"({"code":"771122","pg":"0","game":"nuvora","pl_name":"Asha","mobile":"5550100",)"
         R"("pl_id":"me-1","sub_id":"sub-1","pl_type":"pl",)" + pic + R"(,"cmd":"join",)" + kKey +
             "}"},
        {"start", [](BingoMain1& g) { g.StartNewGame(2, 0); },
         R"({"flag":2,"force":0,"code":"482913","game":"nuvora","pl_id":"me-1","game_id":"g-5",)"
         R"("ticket_id":"t-9","cmd":"start",)" + prizes + "," + kKey + "}"},
        {"restart", [](BingoMain1& g) { g.StartNewGame(1, 1); },
         R"({"flag":1,"force":1,"code":"482913","game":"nuvora","pl_id":"me-1","game_id":"g-5",)"
         R"("ticket_id":"t-9","cmd":"start",)" + prizes + "," + kKey + "}"},
        {"newticket", [](BingoMain1& g) { g.newTicketRequest(); },
         R"({"game_id":"g-5","game":"nuvora","pg":"0","pl_id":"me-1","pl_type":"pl",)"
         R"("cmd":"newticket",)" + kKey + "}"},
        {"settings", [](BingoMain1& g) { g.changeSettings(); },
         R"({"game_id":"g-5","game":"nuvora","pl_name":"Asha","mobile":"5550100","pl_id":"me-1",)"
         R"("sub_id":"sub-1","pl_type":"pl",)" + pic + R"(,"cmd":"settings",)" + kKey + "}"},
        {"newkey", [](BingoMain1& g) { g.newKeyRequest(); },
         R"({"game":"nuvora","pl_id":"me-1","cmd":"newkey",)" + kKey + "}"},
        {"msg", [](BingoMain1& g) { g.sendTableMessage("hi \"all\""); },
         R"({"game_id":"g-5","game":"nuvora","cmd":"msg","pl_name":"Asha","msg":"hi \"all\""})"},
        {"game_disconnect", [](BingoMain1& g) { g.DisconnectGame("g-4"); },
         R"({"pl_id":"me-1","game_id":"g-4","ticket_id":"t-9","cmd":"game_disconnect","pg":"0"})"},
        {"pong", [](BingoMain1& g) { g.sendPong(); },
         R"({"game_id":"g-5","game":"nuvora","cmd":"pong"})"},
        {"claim", [](BingoMain1& g) { g.BingoClaim("centercol"); },
         R"({"game":"nuvora","pg":"0","game_id":"g-5","ticket_id":"t-9","pl_name":"Asha",)"
         R"("pl_type":"pl","cmd":"claim","data":{"pl_id":"me-1","claim_id":"centercol"}})"},
    };
    // One frame is read after each send, so a call that sent two would make the following case
    // fail.
    for (const Case& c : cases) {
        c.send(*game);
        EXPECT_EQ(nextRequest(), c.expected) << c.what;
    }

    // The key never reaches the event log, where every sent frame is recorded.
    size_t recorded = 0;
    // Looks through every field of every event, not just the sent frames, since the key could also
    // leak through another kind of record.
    for (const engine::Event& e : engine::EventLog::shared().events())
        for (const auto& [k, v] : e.fields) {
            // Counts fields of ws-send events, not events, so one frame may add more than one.
            if (e.kind == "ws-send") ++recorded;
            EXPECT_EQ(v.find(kAccessKey), std::string::npos) << e.kind << ": " << v;
        }
    // Keeps the search above from passing on an empty log: connect's init_game and the twelve
    // cases make thirteen frames, more than cases.size().
    EXPECT_GT(recorded, cases.size());
}

TEST_F(RequestsTest, OnlyTheClaimLeavesTheSessionAsItWas) {
    startGame(1);
    connect();
    // Cleared by hand, because the requests checked below set it and the claim must be seen to
    // leave it false.
    game->bSessionWanted = false;
    game->BingoClaim("line1");
    EXPECT_FALSE(game->bSessionWanted);
    for (auto send : std::vector<std::function<void()>>{
             [&] { game->getPGListRequest(); }, [&] { game->sendPong(); },
             [&] { game->sendTableMessage("x"); }, [&] { game->DisconnectGame("g"); }}) {
        // Reset before each call, so that the true seen afterwards is the work of that call and
        // not of the one before.
        game->bSessionWanted = false;
        send();
        EXPECT_TRUE(game->bSessionWanted);
    }
}

TEST_F(RequestsTest, WithoutAConnectionARequestIsDroppedAndAConnectionOpens) {
    player().strUuid = "me-1";
    startGame(1);
    connect();
    server.drop(conn);
    // The screen has to notice the loss first; until then a request would still count as
    // connected.
    ASSERT_TRUE(waitDisconnected());

    // Chat lines and pongs are dropped without opening one.
    game->sendTableMessage("lost");
    game->sendPong();
    EXPECT_FALSE(game->webSocket);
    game->BingoClaim("line1");
    EXPECT_FALSE(game->webSocket);
    // Exactly one message after three dropped calls.
    EXPECT_EQ(shownTexts("Game server is not connected!"), 1u);

    game->newTicketRequest();  // dropped, but it opens a connection
    // Must hold before connect() below, which needs the new socket that the dropped request
    // opened.
    ASSERT_TRUE(game->webSocket);
    const std::string first = connect();
    EXPECT_EQ(cmdOf(first), "pg") << "the new connection starts afresh, without the lost request";
    // The dropped request is not queued for later, so the caller has to make it again once
    // connected.
    game->newTicketRequest();
    EXPECT_EQ(cmdOf(nextRequest()), "newticket");
}

TEST_F(RequestsTest, GameCommandsByPayload) {
    player().strUuid = "me-1";
    player().strJoinGameId = "771122";
    startGame(0);
    connect();
    player().nGameState = 2;
    auto command = [](const std::string& payload) {
        engine::NotificationCenter::shared().postNotification("gamecommand", payload);
    };
    struct Case {
        const char* payload;
        const char* cmd;
        const char* fragment;
    };
    for (const Case& c : {Case{"start", "start", R"("flag":2,"force":0)"},
                          Case{"restart", "start", R"("flag":2,"force":1)"},
                          Case{"join", "join", R"("code":"771122")"},
                          Case{"updateprofile", "settings", ""},
                          Case{"newkey", "newkey", ""}}) {
        command(c.payload);
        const std::string r = nextRequest();
        EXPECT_EQ(cmdOf(r), c.cmd) << c.payload;
        EXPECT_NE(r.find(c.fragment), std::string::npos) << c.payload << ": " << r;
    }
    // The chat's lines reach the table through the channel the screen gave it.
    ASSERT_TRUE(MorvaChat::tableChannel);
    MorvaChat::tableChannel("hello table");
    const std::string line = nextRequest();
    EXPECT_EQ(cmdOf(line), "msg");
    EXPECT_NE(line.find(R"("msg":"hello table")"), std::string::npos) << line;
    // Anything else, or no payload, sends nothing: the next request is the marker.
    command("Start");
    command("sendMsg");
    command("");
    engine::NotificationCenter::shared().postNotification("gamecommand", nullptr);
    game->newKeyRequest();
    EXPECT_EQ(cmdOf(nextRequest()), "newkey");

    server.drop(conn);
    ASSERT_TRUE(waitDisconnected());
    command("start");
    EXPECT_EQ(shownTexts("Game server not connnected!"), 1u);
    EXPECT_FALSE(game->webSocket) << "a command without a connection opens none";
}

TEST_F(RequestsTest, ChoosingATableLeavesTheOldGameOnlyWhenTheListWasReopened) {
    player().strUuid = "me-1";
    startGame(1);
    ASSERT_EQ(cmdOf(connect()), "pg");

    // The first choice of a table: no game to leave.
    player().strPublicGameId = "table2";
    player().strPublicTicketId = "";
    // The choice travels through the player's public game and ticket ids, so both must be set
    // before the post.
    engine::NotificationCenter::shared().postNotification("gamecommand", std::string("joinpg"));
    EXPECT_EQ(status(), "Game: Loading game");
    std::string r = nextRequest();
    EXPECT_EQ(cmdOf(r), "init_game");
    EXPECT_NE(r.find(R"("game_id":"table2")"), std::string::npos) << r;

    // From inside a game, the list opened again: the old table is left first, with the ticket id
    // that the new choice brought.
    game->bInGame = true;
    // A static member, so it belongs to the class and not to this one screen.
    BingoMain1::nPGListShown = true;
    // Overwrites table2 in the player, yet the leave request below must still name table2: the
    // screen has to use the game it was in, not the new choice.
    player().strPublicGameId = "table3";
    player().strPublicTicketId = "t-3";
    engine::NotificationCenter::shared().postNotification("gamecommand", std::string("joinpg"));
    EXPECT_FALSE(game->bInGame);
    // Leaving comes before registering; read in the other order, both comparisons would fail.
    EXPECT_EQ(nextRequest(),
              R"({"pl_id":"me-1","game_id":"table2","ticket_id":"t-3","cmd":"game_disconnect","pg":"1"})");
    r = nextRequest();
    EXPECT_EQ(cmdOf(r), "init_game");
    EXPECT_NE(r.find(R"("game_id":"table3","ticket_id":"t-3")"), std::string::npos) << r;
}

}  // namespace
