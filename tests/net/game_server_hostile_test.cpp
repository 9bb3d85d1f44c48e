// The stand-in game server under load and against clients that misbehave: crowds of connections,
// connections that never show the key, floods of registrations, text that is not UTF-8.

#include <gtest/gtest.h>

#include "net/support/game_server_fixture.h"
#include "net/support/pump.h"
#include "net/support/raw_clients.h"
#include "servers/game/ws_frames.h"
#include "servers/game/ws_handshake.h"

namespace {

using namespace nuvora::testing;
using Stage = Crowd::Stage;

// A registration that the server may refuse: the reply's "cmd", "init_game" or "error".
const Value* registration(GameClient& c, const std::string& id, const std::string& name, std::string& which) {
    c.send(initGame(kKey, id, name, true));
    return c.waitForAny({"init_game", "error"}, which);
}

// `frame` with every "@" written as the JSON escape of a lone low surrogate, which the JSON
// parser takes but which is no character.
std::string withLoneSurrogates(std::string frame) {
    for (size_t at; (at = frame.find('@')) != std::string::npos;) frame.replace(at, 1, "\\udc00");
    return frame;
}

// The three bytes such an escape becomes are each replaced, as browsers decode them.
const std::string kReplacement = "\xEF\xBF\xBD";
const std::string kRepairedSurrogate = kReplacement + kReplacement + kReplacement;

void expectOnlyValidUtf8(const GameClient& c, const char* who) {
    for (const auto& f : c.frames()) EXPECT_TRUE(strictUtf8(f)) << who << " got " << f;
    EXPECT_FALSE(c.closed()) << who;
}

TEST_F(GameServerTest, CrowdsOfConnectionsDoNotLockPlayersOut) {
    // Keyless connections do not count toward the cap of 500 even while they last.
    server.stop();
    ASSERT_TRUE(startServer({"--key_timeout", "60"}));
    Crowd crowd(server.port());
    crowd.stay(500, Stage::WebSocket);
    ASSERT_TRUE(pumpUntil([&] { return crowd.reached() + crowd.failed() == 500; }, 60s));
    EXPECT_EQ(crowd.failed(), 0);

    Player p(url(), "Pat");
    ASSERT_TRUE(p.registers());
    p.send(join("table1", true, p.id, p.name));
    EXPECT_EQ(text(p.waitFor("join"), "status"), "ok");

    // Connections that hang up after the TCP, TLS or WebSocket handshake, fifty at a time.
    crowd.connectAndDrop(1000);
    ASSERT_TRUE(pumpUntil([&] { return crowd.dropped() == 1000; }, 60s));
    Player q(url(), "Quin");
    ASSERT_TRUE(q.registers());
    p.send(tableList(p.id));
    EXPECT_TRUE(p.waitFor("pg"));
    EXPECT_FALSE(p.client.closed());
    EXPECT_EQ(crowd.ended(), 0);  // the crowd was never told to go
}

TEST_F(GameServerTest, ConnectionsThatShowNoKeyAreHungUp) {
    server.stop();
    // Two seconds: time enough for a keyed connection's handshakes and registration on a busy
    // machine, short enough to wait out.
    ASSERT_TRUE(startServer({"--key_timeout", "2"}));
    Crowd crowd(server.port());
    for (Stage stage : {Stage::Tcp, Stage::Tls, Stage::WebSocket}) crowd.stay(3, stage);

    Player ann(url(), "Ann");
    ASSERT_TRUE(ann.registers());
    auto annOpen = std::chrono::steady_clock::now();
    // Every keyless one goes, whatever handshake it stopped at.
    EXPECT_TRUE(pumpUntil([&] { return crowd.ended() + crowd.failed() == 9; }, 10s))
        << crowd.ended() << " ended, " << crowd.failed() << " failed";
    // A keyed connection outlives the key timeout.
    pumpUntil([&] { return std::chrono::steady_clock::now() > annOpen + 2500ms; });
    ann.send(tableList(ann.id));
    EXPECT_TRUE(ann.waitFor("pg"));
}

TEST_F(GameServerTest, KeyedConnectionsAreCappedAndKeylessOnesDoNotCount) {
    // A key timeout far off, so that no registration on a busy machine is hung up before it.
    server.stop();
    ASSERT_TRUE(startServer({"--key_timeout", "60", "--sessions", "2"}));
    GameClient keyless(url());
    ASSERT_TRUE(keyless.waitOpen());
    Player ann(url(), "Ann"), bob(url(), "Bob");
    ASSERT_TRUE(ann.registers());
    ASSERT_TRUE(bob.registers());
    // Two keyed connections are the cap; a third is refused and closed.
    GameClient cy(url());
    ASSERT_TRUE(cy.waitOpen());
    std::string which;
    const Value* refused = registration(cy, "", "Cy", which);
    EXPECT_EQ(which, "error");
    EXPECT_EQ(text(refused, "msg"), "server full");
    EXPECT_TRUE(pumpUntil([&] { return cy.closed(); }));
    EXPECT_FALSE(ann.client.closed());
    EXPECT_FALSE(keyless.closed());
}

TEST_F(GameServerTest, PlayersWhoseConnectionWentAreKeptForTheGracePeriodThenForgotten) {
    struct Case {
        const char* name;
        const char* grace;
        std::chrono::milliseconds away;
        bool kept;
    };
    const Case cases[] = {
        {"back within the grace period", "60", 0ms, true},
        {"back after it", "0.2", 1000ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.stop();
        // Tables whose first game is far off, so that a ticket stays the current one.
        ASSERT_TRUE(startServer({"--grace", c.grace, "--break", "600"}));
        Player p(url(), "Pat");
        ASSERT_TRUE(p.registers());
        p.send(join("table1", true, p.id, p.name));
        ASSERT_TRUE(p.waitFor("join"));
        p.send(newTicket("table1", true, p.id));
        std::string ticketId = text(p.waitFor("newticket"), "ticket_id");
        ASSERT_FALSE(ticketId.empty());
        p.client.socket().close();
        pumpFor(c.away);

        Player back(url(), "Pat");
        ASSERT_TRUE(back.registers(p.id));
        EXPECT_EQ(back.id, p.id);  // kept or taken as it is
        EXPECT_EQ(back.code == p.code, c.kept);
        back.send(join("table1", true, back.id, back.name));
        EXPECT_EQ(text(back.waitFor("join"), "ticket_id"), c.kept ? ticketId : "");
    }
}

TEST_F(GameServerTest, AHostIsKeptWhileFriendsPlayItsGame) {
    server.stop();
    ASSERT_TRUE(startServer({"--grace", "0.2"}));
    Player host(url(), "Hal"), guest(url(), "Gus");
    ASSERT_TRUE(host.registers("", false));
    ASSERT_TRUE(guest.registers("", false));
    host.send(start(1, 1, host.code, host.id, ""));
    std::string gameId = text(host.waitFor("start"), "game_id");
    guest.send(join(host.code, false, guest.id, guest.name));
    ASSERT_EQ(text(guest.waitFor("join"), "status"), "ok");

    host.client.socket().close();
    pumpFor(600ms);
    // The game goes on for the guest.
    guest.send(newTicket(gameId, false, guest.id));
    EXPECT_TRUE(guest.waitFor("newticket"));
    EXPECT_TRUE(guest.waitFor("num"));
    Player back(url(), "Hal");
    ASSERT_TRUE(back.registers(host.id, false));
    EXPECT_EQ(back.code, host.code);

    // Once the guest has left too, the host goes after the grace period: its pass code no longer
    // joins. (A join that still finds the game seats the guest again, so it leaves again.)
    back.client.socket().close();
    guest.send(leave(guest.id, gameId));
    std::string status = "ok";
    for (int i = 0; i < 100 && status == "ok"; ++i) {
        guest.send(join(host.code, false, guest.id, guest.name));
        status = text(guest.waitFor("join"), "status");
        if (status != "ok") break;
        guest.send(leave(guest.id, gameId));
        pumpFor(100ms);
    }
    EXPECT_EQ(status, "error");
    Player late(url(), "Hal");
    ASSERT_TRUE(late.registers(host.id, false));
    EXPECT_NE(late.code, host.code);
}

TEST_F(GameServerTest, AHostForgottenWhileItsGameRunsLeavesTheServerUp) {
    // A number every millisecond and hosts forgotten soon after they go: a host's game is
    // forgotten while its timer is busy, and a wait that had already fired must not touch it.
    server.stop();
    ASSERT_TRUE(startServer({"--pace", "0.001", "--grace", "0.02"}));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<Player>> hosts;
        for (int i = 0; i < 8; ++i) {
            hosts.push_back(std::make_unique<Player>(url(), "Hal"));
            ASSERT_TRUE(hosts.back()->registers("", false));
        }
        for (auto& h : hosts) h->send(start(1, 1, h->code, h->id, ""));
        for (auto& h : hosts) ASSERT_TRUE(h->waitFor("start"));
        for (auto& h : hosts) h->client.socket().close();
        pumpFor(60ms);
    }
    Player after(url(), "Ann");
    EXPECT_TRUE(after.registers());
}

TEST_F(GameServerTest, FloodsOfRegistrationsNeitherLockOutNorPushOutConnectedPlayers) {
    server.stop();
    ASSERT_TRUE(startServer({"--players", "3", "--registrations", "5"}));
    Player ann(url(), "Ann");
    ASSERT_TRUE(ann.registers());

    // One connection registers new players until it is refused; each new one leaves the last
    // without a connection, and the full server forgets those first.
    GameClient flood(url());
    ASSERT_TRUE(flood.waitOpen());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        std::string which;
        const Value* r = registration(flood, "", "F" + std::to_string(i), which);
        ASSERT_TRUE(r);
        EXPECT_EQ(which, i < 5 ? "init_game" : "error");
        if (i >= 5) {
            EXPECT_EQ(text(r, "msg"), "too many new players on this connection");
        }
    }

    Player bob(url(), "Bob");
    ASSERT_TRUE(bob.registers());
    Player annAgain(url(), "Ann");
    ASSERT_TRUE(annAgain.registers(ann.id));
    EXPECT_EQ(annAgain.code, ann.code);  // a connected player was never pushed out

    // Ann, Bob and the flood's last player are all connected: nobody is left to forget.
    GameClient cy(url());
    ASSERT_TRUE(cy.waitOpen());
    std::string which;
    EXPECT_EQ(text(registration(cy, "", "Cy", which), "msg"), "server full");
}

TEST_F(GameServerTest, TextFromClientsReachesOthersAsValidUtf8) {
    Player ann(url(), "Ann"), bob(url(), "Bob");
    ASSERT_TRUE(ann.registers());
    ASSERT_TRUE(bob.client.waitOpen());
    bob.send(withLoneSurrogates(initGame(kKey, "", "Bo@b", true)));
    bob.id = text(bob.waitFor("init_game"), "pl_id");
    ASSERT_FALSE(bob.id.empty());
    ann.send(join("table2", true, ann.id, ann.name));
    ASSERT_TRUE(ann.waitFor("join"));
    bob.send(join("table2", true, bob.id, bob.name));
    ASSERT_TRUE(bob.waitFor("join"));
    EXPECT_EQ(text(ann.waitFor("add_pl"), "pl_name"), "Bo" + kRepairedSurrogate + "b");

    // Chat lines with surrogate escapes that are no characters, each followed by a plain one.
    const char* lines[] = {"hi\\udc00", "\\udfff", "\\ud800", "a\\ud800b", "\\udc00\\ud800"};
    int n = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::string marker = "plain " + std::to_string(++n);
        std::string frame = chat("table2", "", "#");
        frame.replace(frame.find('#'), 1, line);
        bob.send(frame);
        bob.send(chat("table2", "", marker));
        for (Player* p : {&ann, &bob}) {
            const Value* m = nullptr;
            while ((m = p->waitFor("msg")) && text(m, "msg") != marker) {
                EXPECT_EQ(text(m, "pl_name"), "Bo" + kRepairedSurrogate + "b");
                if (n == 1) {
                    EXPECT_EQ(text(m, "msg"), "hi" + kRepairedSurrogate);
                }
            }
            EXPECT_TRUE(m) << p->name;
        }
    }

    // A name is cut to 40 bytes at a character boundary: 38 letters and a 3-byte euro sign
    // leave the 38 letters.
    std::string longName = std::string(38, 'x') + "\xE2\x82\xAC";
    bob.send(JsonOut().str("game_id", "table2").str("game", "nuvora").str("pl_name", longName).str("pl_id", bob.id)
                 .str("cmd", "settings").object("data").str("key", kKey).endObject().done());
    ASSERT_TRUE(bob.waitFor("settings"));
    bob.send(chat("table2", "", "named"));
    EXPECT_EQ(text(ann.waitFor("msg"), "pl_name"), std::string(38, 'x'));

    // What the sender alone gets back is repaired too.
    bob.client.takeAll("error");  // those of the escapes that were no JSON at all
    bob.send(withLoneSurrogates(R"({"cmd":"x@","data":{"key":"k3y123"}})"));
    EXPECT_EQ(text(bob.waitFor("error"), "req"), "x" + kRepairedSurrogate);

    expectOnlyValidUtf8(ann.client, "Ann");
    expectOnlyValidUtf8(bob.client, "Bob");
}

// A player at a table whose game reads nothing more: past its queue's bound it is dropped, in the
// middle of sending a line to the table, and the table goes on without it.
TEST_F(GameServerTest, APlayerThatReadsNothingIsDroppedAndTheTableGoesOn) {
    server.stop();
    ASSERT_TRUE(startServer({"--max_queue", "65536"}));
    LineClient sleeper(server.port(), 4096);  // takes little, and reads nothing after the upgrade
    ASSERT_TRUE(sleeper.connected());
    ASSERT_TRUE(sleeper.sendRaw(nuvora::ws::upgradeRequest("127.0.0.1", "/", "c2xlZXBlciBrZXkgMTIzNA==")));
    ASSERT_TRUE(sleeper.readHttpAnswer().value_or("").rfind("HTTP/1.1 101", 0) == 0);
    const nuvora::ws::Mask mask = {1, 2, 3, 4};
    for (const std::string& request : {initGame(kKey, "sleeper-1", "Sam", true), join("table1", true, "sleeper-1", "Sam")})
        ASSERT_TRUE(sleeper.sendRaw(nuvora::ws::frame(nuvora::ws::Opcode::Text, request, &mask)));

    Player talker(url(), "Tia");
    ASSERT_TRUE(talker.registers());
    talker.send(join("table1", true, talker.id, talker.name));
    ASSERT_EQ(idsOf(talker.waitFor("join"), "pls").size(), 2u) << "the sleeper sits at the table";
    const std::string line(480, 'z');
    bool gone = false;
    // Lines in batches the talker reads back, until the sleeper is gone (with a bound: the
    // sleeper's socket takes some megabytes first).
    for (int batch = 0; batch < 2000 && !gone; ++batch) {
        for (int i = 0; i < 20; ++i) talker.send(chat("table1", talker.name, line));
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(talker.waitFor("msg")) << "batch " << batch;
        gone = !talker.client.takeAll("remove_pl").empty();
    }
    EXPECT_TRUE(gone || talker.waitFor("remove_pl", 5000ms)) << "the sleeper is dropped";
    EXPECT_TRUE(sleeper.endsWithin(10s));
    talker.send(chat("table1", talker.name, "still here"));
    EXPECT_EQ(text(talker.waitFor("msg"), "msg"), "still here");
    EXPECT_FALSE(talker.client.closed());
}

}  // namespace
