// The connection and its watchdog on virtual time, with the server answering, silent, closing,
// failing and gone; and the network popup, which opens once and reconnects when closed.

#include <thread>

#include "live_fixture.h"

namespace {

using namespace live_testing;

// Two clocks run here. The game's timers move only with `advance`, while the socket and the server
// process work in real time, so a test pumps or waits for traffic and advances for timers.
class ConnectionTest : public LiveGameTest {
protected:
    // Seconds of virtual time, frame by frame.
    void advance(double seconds) { director().advance(seconds); }
};

TEST_F(ConnectionTest, TheFirstRequestDependsOnTheModeAndThePlayer) {
    // With friends: registration first, whoever the player is.
    player().strUuid = "me-1";
    // Mode 0 is a private game and mode 1 the public tables. The id set above would be enough to
    // skip registration in mode 1.
    startGame(0);
    EXPECT_EQ(cmdOf(connect()), "init_game");
    EXPECT_TRUE(game->bPrivateGame);
    EXPECT_TRUE(game->bInGame);
}

TEST_F(ConnectionTest, AKnownPlayerAtPublicTablesAsksOnlyForTheListAndTheWatchdogWaits) {
    player().strUuid = "me-1";
    startGame(1);
    EXPECT_EQ(status(), "Game: Disconnected");
    EXPECT_EQ(cmdOf(connect()), "pg");
    EXPECT_FALSE(game->bWatchdogArmed);
    // Ticks every 5 s change nothing before a registration.
    advance(16);
    // The 16 s leave room for three ticks of 5 s. The watchdog is not armed yet, so the silence of
    // the server costs nothing.
    EXPECT_TRUE(game->webSocket);
    EXPECT_EQ(popups("NetworkErrorLayer"), 0u);
    // Requests arrive in the order they were sent. If this one is the next to come in, the ticks
    // have sent nothing before it.
    game->newKeyRequest();
    EXPECT_EQ(cmdOf(nextRequest()), "newkey") << "nothing else was sent meanwhile";
}

// A player without an id cannot ask for the list at once. The wish is kept in bWantPGList, and the
// reply to the registration sends the "pg" request and clears it.
TEST_F(ConnectionTest, ANewPlayerRegistersThenAsksForTheList) {
    startGame(1);
    EXPECT_EQ(cmdOf(connect()), "init_game");
    EXPECT_TRUE(game->bWantPGList);
    registered("init_game", "p-new", 12);
    EXPECT_EQ(cmdOf(nextRequest()), "pg");
    EXPECT_FALSE(game->bWantPGList);
    EXPECT_EQ(game->strPlayerId, "p-new");
    // The id from the reply goes to three places: the running game, the player's data and the
    // stored settings, where the next start can find it.
    EXPECT_EQ(player().strUuid, "p-new");
    EXPECT_EQ(player().strCode, "482913");
    EXPECT_EQ(engine::KeyValueStore::shared().getString("uuid"), "p-new");
    EXPECT_EQ(status(), "Game: Connected");
    EXPECT_TRUE(game->bWatchdogArmed);
    EXPECT_EQ(game->nPingInterval, 12);
}

// The period is 6 s. Text every 4 s carries the connection through 12 s, twice that long, so it is
// the text that keeps it open and not a late check.
TEST_F(ConnectionTest, ASilentServerIsLostAfterOnePeriodAndBinaryFramesDoNotCount) {
    player().strUuid = "me-1";
    startGame(0);
    connect();
    registered("init", "me-1", 6);
    // Counted beforehand, so that the check at the end sees only the sound of this loss.
    const size_t soundsBefore = timesPlayed("noconnection.mp3");
    // Text within each period keeps it alive.
    for (int i = 0; i < 3; ++i) {
        advance(4);
        deliver(R"({"cmd":"settings"})");
    }
    // Thirteen seconds are more than two periods of 6 s, so the loss falls inside the loop
    // wherever in a period the binary frames began.
    ASSERT_TRUE(game->webSocket);
    // Binary frames every second do not.
    for (int i = 0; i < 13 && game->webSocket; ++i) {
        server.sendBinary(conn, "\x01\x02");
        // Real time for the frame to arrive before virtual time moves on; otherwise the watchdog
        // might fire on a frame that was still on its way.
        nuvora::testing::pumpFor(20ms);
        advance(1);
    }
    EXPECT_FALSE(game->webSocket) << "the watchdog let a binary-only server live";
    EXPECT_TRUE(lastRequestBeforeClosing("game_disconnect"));
    EXPECT_EQ(status(), "Game: Disconnected");
    EXPECT_EQ(game->nSessionState, 2);
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);
    EXPECT_TRUE(player().bNetworkPopup);
    EXPECT_FALSE(game->bWatchdogArmed);
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_EQ(timesPlayed("noconnection.mp3"), soundsBefore + 1);
}

// A missing period, the text "9" and the number 0 all lead to 31 s. The 30 s at the end stay one
// short of it, so the connection must still be there.
TEST_F(ConnectionTest, APingWithoutAPeriodArmsTheWatchdogWithTheDefault) {
    startGame(0);
    connect();
    deliver(R"({"cmd":"init","pl_id":"me-1","code":"1"})");
    EXPECT_EQ(game->nPingInterval, 31);
    deliver(R"({"cmd":"init","pl_id":"me-1","code":"1","ping":"9"})");
    EXPECT_EQ(game->nPingInterval, 31) << "a ping that is not an integer takes the default";
    deliver(R"({"cmd":"init","pl_id":"me-1","code":"1","ping":0})");
    EXPECT_EQ(game->nPingInterval, 31) << "a period of 0 would lose the server every frame";
    advance(30);
    EXPECT_TRUE(game->webSocket);
}

TEST_F(ConnectionTest, TheServerClosingOpensThePopupOnceAndItsCloseReconnects) {
    player().strUuid = "me-1";
    startGame(0);
    connect();
    registered("init_game", "me-1");
    server.close(conn);
    ASSERT_TRUE(waitDisconnected());
    EXPECT_EQ(status(), "Game: Disconnected");
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);

    // Closing the popup reconnects 5 s later, not before.
    auto* popup = dynamic_cast<NetworkErrorLayer*>(game->getChildByName("NetworkErrorLayer"));
    ASSERT_NE(popup, nullptr);
    popup->menuCloseCallback(nullptr);
    EXPECT_FALSE(player().bNetworkPopup);
    EXPECT_FALSE(game->bDialogOpen);
    // 4.5 s and then 0.6 s enclose the delay of 5 s: no client at 4.5, one at 5.1.
    advance(4.5);
    EXPECT_FALSE(game->webSocket);
    advance(0.6);
    ASSERT_TRUE(game->webSocket);
    // The new connection registers from the start again, although the player's id is known.
    EXPECT_EQ(cmdOf(connect()), "init_game");
    registered("init_game", "me-1");
    EXPECT_EQ(status(), "Game: Connected");
}

// The popup from the first loss stays open throughout. The second failure has to find it and add
// neither a layer nor a sound.
TEST_F(ConnectionTest, WithThePopupUpAFailureOpensNoSecondPopupNorSound) {
    player().strUuid = "me-1";
    startGame(0);
    connect();
    registered();
    server.drop(conn);
    ASSERT_TRUE(waitDisconnected());
    ASSERT_EQ(popups("NetworkErrorLayer"), 1u);
    const size_t sounds = timesPlayed("noconnection.mp3");

    // A request opens a connection; the server is stopped, so that one fails.
    server.process.kill();
    game->newTicketRequest();
    // The client exists as soon as the request is made, before the connection has succeeded. Its
    // failure comes later, which is why the test waits for it.
    ASSERT_TRUE(game->webSocket);
    ASSERT_TRUE(waitDisconnected());
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);
    EXPECT_EQ(timesPlayed("noconnection.mp3"), sounds);
}

// Killing the process ends the connection without the server closing it in good order. The result
// has to be the same as after an orderly close.
TEST_F(ConnectionTest, TheServerGoneInAGameShowsThePopup) {
    player().strUuid = "me-1";
    startGame(0);
    connect();
    registered();
    server.process.kill();
    ASSERT_TRUE(waitDisconnected());
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);
    EXPECT_EQ(game->nSessionState, 2);
}

// The table list open, no table chosen yet: the watchdog waits, but a loss is told all the same,
// and the popup's close brings the list back.
TEST_F(ConnectionTest, AFailureBeforeRegistrationShowsThePopupAndReconnects) {
    player().strUuid = "me-1";
    startGame(1);
    ASSERT_EQ(cmdOf(connect()), "pg");
    server.drop(conn);
    ASSERT_TRUE(waitDisconnected());
    EXPECT_EQ(status(), "Game: Disconnected");
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);
    dynamic_cast<NetworkErrorLayer*>(game->getChildByName("NetworkErrorLayer"))->menuCloseCallback(nullptr);
    EXPECT_EQ(status(), "Game: Reconnecting");
    advance(5.1);
    EXPECT_EQ(cmdOf(connect()), "pg");
}

// Leaving clears bSessionWanted, and this is what separates it from a loss: the server is told,
// but there is no popup and no new attempt.
TEST_F(ConnectionTest, LeavingClosesWithoutThePopupAndASecondLeaveDoesNothing) {
    player().strUuid = "me-1";
    startGame(0);
    connect();
    registered();
    game->CloseSocket();
    EXPECT_FALSE(game->webSocket);
    EXPECT_FALSE(game->bSessionWanted);
    EXPECT_EQ(status(), "Game: Disconnected");
    EXPECT_EQ(popups("NetworkErrorLayer"), 0u);
    EXPECT_TRUE(lastRequestBeforeClosing("game_disconnect"));
    game->CloseSocket();
    EXPECT_FALSE(game->webSocket);
    // 40 s is longer than both the reconnect delay of 5 s and the default watchdog period of 31 s,
    // so either timer would have shown itself by now.
    advance(40);
    EXPECT_FALSE(game->webSocket) << "nothing reconnects after leaving";
    EXPECT_EQ(popups("NetworkErrorLayer"), 0u);
}

TEST_F(ConnectionTest, ReconnectNoticeWithAConnectionOnlyLetsTheScreenTakeInputAgain) {
    player().strUuid = "me-1";
    startGame(1);
    connect();
    game->bDialogOpen = true;  // as while the settings screen was over it
    // The address is only compared, never followed. The same address afterwards means that the
    // client was kept and not replaced.
    auto* before = game->webSocket.get();
    // The name has to be spelt exactly as the observer registered it. The handler runs inside this
    // call, so its effect can be checked on the next line.
    engine::NotificationCenter::shared().postNotification("reconnectserer", nullptr);
    EXPECT_FALSE(game->bDialogOpen);
    EXPECT_EQ(game->webSocket.get(), before);
}

TEST_F(ConnectionTest, AForgottenClientCannotTearDownTheNextOne) {
    player().strUuid = "me-1";
    startGame(0);
    connect();
    registered("init", "me-1", 6);
    // The server hangs up; the watchdog finds the client closed before its report arrives.
    server.drop(conn);
    // Sleeps without pumping, so the client's own report stays queued while its state already
    // reads Closed. The loop gives up after 10000 rounds of about 1 ms.
    for (int i = 0; i < 10000 && game->webSocket->getReadyState() !=
                                     engine::net::WebSocket::State::Closed; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(game->webSocket->getReadyState(), engine::net::WebSocket::State::Closed);
    // Puts the watchdog in the state of a silent period and runs its check by hand, since
    // advancing time could deliver the queued report first.
    game->bHeardFromServer = false;
    game->checkConnection(0);
    EXPECT_FALSE(game->webSocket);
    EXPECT_EQ(popups("NetworkErrorLayer"), 1u);

    // A new connection, then whatever the old client had queued is run.
    game->reconnectServerCallback(nullptr);
    accept();
    nuvora::testing::pumpFor(200ms);
    EXPECT_TRUE(game->webSocket) << "the old client's report closed the new connection";
    game->newKeyRequest();
    // Picked out by its command, because the new connection sends its registration first.
    EXPECT_EQ(cmdOf(nextRequestOf("newkey")), "newkey");
}

}  // namespace
