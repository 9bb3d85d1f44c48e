// The stand-in game server, spoken to as the live game does, over TLS on loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <set>

#include "net/support/game_server_fixture.h"
#include "net/support/pump.h"

namespace {

using namespace nuvora::testing;

// Now in epoch seconds by the clock the server reads. Not std::time: it reads a coarser clock,
// which can still be in the second before the server's.
long long epochNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// ---- registration and the access key ----

TEST_F(GameServerTest, RegistersNewAndReturningPlayers) {
    Player a(url(), "Ann");
    ASSERT_TRUE(a.registers());
    EXPECT_TRUE(std::regex_match(a.id, std::regex("[0-9a-f]{32}"))) << a.id;
    EXPECT_TRUE(std::regex_match(a.code, std::regex("[0-9]{6}"))) << a.code;

    // The same player on a new connection keeps id and pass code; the old connection is closed.
    Player again(url(), "Ann");
    ASSERT_TRUE(again.registers(a.id));
    EXPECT_EQ(again.id, a.id);
    EXPECT_EQ(again.code, a.code);
    EXPECT_TRUE(pumpUntil([&] { return a.client.closed(); }));

    // "init" registers as "init_game" does.
    again.send(JsonOut().str("pl_id", a.id).str("cmd", "init").object("data").str("key", kKey).endObject().done());
    const Value* init = again.waitFor("init");
    EXPECT_EQ(text(init, "pl_id"), a.id);
    EXPECT_EQ(text(init, "code"), a.code);
    EXPECT_EQ(integer(init, "ping"), 31);

    // An id the server does not know (it may have restarted since) is kept as the client has it.
    Player back(url(), "Bob");
    ASSERT_TRUE(back.registers("returning-42"));
    EXPECT_EQ(back.id, "returning-42");
    EXPECT_NE(back.code, a.code);
}

TEST_F(GameServerTest, RegistrationReplyCarriesThePingPeriodAndPingsFollow) {
    server.stop();
    ASSERT_TRUE(startServer({"--ping", "1"}));
    GameClient c(url());
    ASSERT_TRUE(c.waitOpen());
    c.send(initGame(kKey, "", "Cy", true));
    EXPECT_EQ(integer(c.waitFor("init_game"), "ping"), 1);
    EXPECT_TRUE(c.waitFor("ping", 10000ms));  // by the default period, the first would come after 15 s
}

TEST_F(GameServerTest, RequestsWithoutTheRightKeyAreRefused) {
    GameClient c(url());
    ASSERT_TRUE(c.waitOpen());
    struct Case {
        const char* name;
        std::string frame;
        const char* req;
    };
    const Case cases[] = {
        {"wrong key", initGame("wrong1", "", "Eve", true), "init_game"},
        {"key of another type", R"({"cmd":"pg","data":{"key":123456}})", "pg"},
        {"no key", R"({"cmd":"pg","pl_id":""})", "pg"},
        // Requests that carry no key count only on a connection that has shown one.
        {"keyless before any key", claim("table1", "", "line1"), "claim"},
        {"pong before any key", R"({"game_id":"","game":"nuvora","cmd":"pong"})", "pong"},
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.name);
        c.send(c2.frame);
        const Value* e = c.waitFor("error");
        ASSERT_TRUE(e);
        EXPECT_EQ(text(e, "req"), c2.req);
    }
    EXPECT_TRUE(c.takeAll("init_game").empty());
    EXPECT_TRUE(c.takeAll("pg").empty());
    // Still served once the key is right.
    c.send(tableList(""));
    EXPECT_TRUE(c.waitFor("pg"));
}

TEST_F(GameServerTest, RepeatedWrongKeysCloseTheConnection) {
    GameClient c(url());
    ASSERT_TRUE(c.waitOpen());
    for (int i = 0; i < 5; ++i) c.send(initGame("guess" + std::to_string(i), "", "Eve", true));
    EXPECT_TRUE(pumpUntil([&] { return c.closed(); }));
    EXPECT_EQ(c.takeAll("error").size(), 5u);
}

TEST_F(GameServerTest, BadFramesGetAnErrorAndTheServerGoesOn) {
    Player bystander(url(), "Bo");
    ASSERT_TRUE(bystander.registers());
    GameClient c(url());
    ASSERT_TRUE(c.waitOpen());
    const std::string frames[] = {
        "not json",
        "[1,2,3]",
        "{}",
        R"({"cmd":5})",
        R"({"cmd":"nonsense","data":{"key":"k3y123"}})",
        R"({"cmd":"join","data":{"key":"k3y123"}})",            // not registered yet
        R"({"cmd":"init_game","pl_id":"../../x","data":{"key":"k3y123"}})",  // an id no server gives
        std::string(20000, '[') + std::string(20000, ']'),      // deep nesting
        "{\"cmd\":\"pg\"",                                      // cut short
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.substr(0, 40));
        c.send(f);
        EXPECT_TRUE(c.waitFor("error"));
    }
    ASSERT_TRUE(!c.closed());
    c.send(tableList(""));
    EXPECT_TRUE(c.waitFor("pg"));
    // A frame beyond the server's limit ends that connection only.
    c.send(std::string(70000, 'x'));
    EXPECT_TRUE(pumpUntil([&] { return c.closed(); }));
    bystander.send(tableList(bystander.id));
    EXPECT_TRUE(bystander.waitFor("pg"));
}

// ---- public tables ----

TEST_F(GameServerTest, TableListDescribesEveryTable) {
    Player p(url(), "Pat");
    ASSERT_TRUE(p.client.waitOpen());
    // A known player asks for the list before anything else.
    p.send(tableList("someone"));
    const Value* list = p.waitFor("pg");
    ASSERT_TRUE(list);
    const Value& tables = member(list, "list");
    ASSERT_TRUE(tables.IsArray());
    ASSERT_EQ(tables.Size(), 2u);
    std::set<std::string> ids;
    for (const auto& t : tables.GetArray()) {
        ids.insert(text(&t, "gm_id"));
        EXPECT_FALSE(text(&t, "name").empty());
        EXPECT_TRUE(member(&t, "s").IsBool());
        EXPECT_GE(integer(&t, "count"), 0);
        // A game's start in epoch seconds: the running one's, or the next one's at most a break
        // (under a second, counted up) from now.
        EXPECT_GE(integer(&t, "time"), serverStartedAt);
        EXPECT_LE(integer(&t, "time"), epochNow() + 1);
        EXPECT_GE(integer(&t, "balls"), 0);
    }
    EXPECT_EQ(ids.size(), 2u);
}

// One player through a table's whole game: join, ticket, numbers, claims, end, next game. On a
// busy machine the client may fall behind the server's pace; what it sees is judged by the order
// the server wrote in, never by the clock: the numbers before a verdict are those called when the
// claim was judged, and a "pgend" before it means the claim reached a game that had ended.
TEST_F(GameServerTest, PublicTableRunsWholeGamesInALoop) {
    // A slower pace, so that claims mostly reach the game in time.
    server.stop();
    ASSERT_TRUE(startServer({"--pace", "0.08"}));
    Player p(url(), "Pat");
    ASSERT_TRUE(p.registers());
    p.send(join("table1", true, p.id, p.name));
    const Value* joined = p.waitFor("join");
    ASSERT_TRUE(joined);
    EXPECT_EQ(text(joined, "status"), "ok");
    EXPECT_EQ(text(joined, "game_id"), "table1");
    EXPECT_EQ(text(joined, "pl_id"), p.id);
    EXPECT_EQ(idsOf(joined, "pls"), std::vector<std::string>{p.id});
    EXPECT_EQ(prizesOf(joined).size(), 10u);

    p.send(newTicket("table1", true, p.id));
    const Value* dealt = p.waitFor("newticket");
    ASSERT_TRUE(dealt);
    EXPECT_TRUE(nuvora::game_server::isWellFormed(ticketOf(dealt)));
    EXPECT_FALSE(text(dealt, "ticket_id").empty());
    // One ticket a game: asking again gives the same one, unless a game ended in between.
    p.send(newTicket("table1", true, p.id));
    const Value* again = p.waitFor("newticket");
    ASSERT_TRUE(again);
    if (!p.client.arrivedBetween("pgend", dealt, again)) {
        EXPECT_EQ(text(again, "ticket_id"), text(dealt, "ticket_id"));
    }

    // The ticket of the game that has just started, as the game asks on "pgstart". A reply that
    // comes after that game's end holds the next game's ticket: then it is asked again on the
    // next start.
    const Value* started = nullptr;
    const Value* current = nullptr;
    long long askedAt = 0;
    for (int tries = 0; tries < 3 && !current; ++tries) {
        started = p.waitFor("pgstart", 30000ms);  // a whole game may come first
        ASSERT_TRUE(started);
        EXPECT_TRUE(flag(started, "state"));
        p.client.skipTo(started);
        askedAt = epochNow();
        p.send(newTicket("table1", true, p.id));
        const Value* reply = p.waitFor("newticket");
        ASSERT_TRUE(reply);
        if (!p.client.arrivedBetween("pgend", started, reply)) current = reply;
    }
    ASSERT_TRUE(current) << "no game lasted from its start to the ticket's reply";
    const Ticket ticket = ticketOf(current);
    const std::string ticketId = text(current, "ticket_id");
    // What the server knew when it sent `reply`: the numbers it had called in this game, and
    // whether the game had ended.
    auto calledBefore = [&](const Value* reply) {
        std::set<int> numbers;
        for (const Value* m : p.client.between("num", started, reply))
            numbers.insert(std::atoi(text(&member(m, "data"), "num").c_str()));
        return numbers;
    };
    auto endedBefore = [&](const Value* reply) { return p.client.arrivedBetween("pgend", started, reply); };
    auto completesWith = [&](const std::string& code, const std::set<int>& numbers) {
        return nuvora::game_server::completes(ticket, code, [&](int x) { return numbers.count(x) > 0; });
    };

    // A claim before the ticket is complete first: refused (on a busy machine the numbers may
    // have run on far enough to complete it, and then it is won).
    std::set<std::string> claimed, won, late;
    p.send(claim("table1", p.id, "house"));
    const Value* first = p.waitFor("claimconf");
    ASSERT_TRUE(first);
    const bool houseDue = !endedBefore(first) && completesWith("house", calledBefore(first));
    EXPECT_EQ(flag(&member(first, "data"), "flag"), houseDue);
    EXPECT_EQ(text(&member(first, "data"), "pl_id"), p.id);
    EXPECT_EQ(text(&member(first, "data"), "bingo_name"), "Full House");
    if (houseDue) claimed = won = {"house"};

    // Then every kind as soon as the numbers seen so far complete it.
    std::set<int> called;
    const Value* end = nullptr;
    while (!end) {
        std::string which;
        const Value* m = p.client.waitForAny({"num", "pgend"}, which);
        ASSERT_TRUE(m) << "neither a number nor the end";
        if (which == "pgend") {
            end = m;
            break;
        }
        called.insert(std::atoi(text(&member(m, "data"), "num").c_str()));
        for (const auto& kind : nuvora::game_server::prizeKinds()) {
            if (claimed.count(kind.code) || !completesWith(kind.code, called)) continue;
            claimed.insert(kind.code);
            p.send(claim("table1", p.id, kind.code));
            const Value* verdict = p.waitFor("claimconf");
            ASSERT_TRUE(verdict);
            ASSERT_EQ(text(&member(verdict, "data"), "claim_id"), kind.code);
            const bool granted = flag(&member(verdict, "data"), "flag");
            if (endedBefore(verdict)) {  // always so for a claim on the ninetieth number
                EXPECT_FALSE(granted) << kind.code << " granted after its game ended";
                late.insert(kind.code);
                continue;
            }
            EXPECT_TRUE(granted) << kind.code << " completed but refused";
            if (!granted) continue;
            won.insert(kind.code);
            EXPECT_EQ(prizesOf(verdict)[kind.code], 0);
            EXPECT_TRUE(p.waitFor("prize"));
            if (won.size() == 1) {  // the same kind again: no prize left
                p.send(claim("table1", p.id, kind.code));
                EXPECT_FALSE(flag(&member(p.waitFor("claimconf"), "data"), "flag"));
            }
        }
    }
    EXPECT_TRUE(won.count("early5") || late.count("early5"))
        << "five numbers of a ticket are always called before the last";
    EXPECT_FALSE(flag(end, "state"));
    // Every prize won ends the game at once; otherwise all ninety numbers were called.
    EXPECT_EQ(flag(end, "bingo"), won.size() == 10);
    if (won.size() < 10) {
        EXPECT_EQ(called.size(), 90u);
    }
    // The next start, in epoch seconds: after this game's ticket was asked for, and at most the
    // break (under a second, counted up) after now.
    EXPECT_GT(integer(end, "time"), askedAt);
    EXPECT_LE(integer(end, "time"), epochNow() + 1);

    // The next game: a new ticket for it.
    ASSERT_TRUE(p.waitFor("pgstart", 30000ms));
    p.send(newTicket("table1", true, p.id));
    const Value* next = p.waitFor("newticket");
    ASSERT_TRUE(next);
    EXPECT_NE(text(next, "ticket_id"), ticketId);
    EXPECT_TRUE(nuvora::game_server::isWellFormed(ticketOf(next)));
}

TEST_F(GameServerTest, PlayersAtATableSeeEachOtherButNotEachOthersIds) {
    Player a(url(), "Ann"), b(url(), "Bob");
    ASSERT_TRUE(a.registers());
    ASSERT_TRUE(b.registers());
    a.send(join("table2", true, a.id, a.name));
    ASSERT_TRUE(a.waitFor("join"));
    b.send(join("table2", true, b.id, b.name));
    const Value* bJoined = b.waitFor("join");
    const Value* added = a.waitFor("add_pl");
    ASSERT_TRUE(bJoined && added);
    std::string bSeenByA = text(added, "pl_id");
    EXPECT_EQ(text(added, "pl_name"), "Bob");
    EXPECT_NE(bSeenByA, b.id);
    auto pls = idsOf(bJoined, "pls");
    ASSERT_EQ(pls.size(), 2u);
    EXPECT_EQ(std::count(pls.begin(), pls.end(), b.id), 1);
    EXPECT_EQ(std::count(pls.begin(), pls.end(), a.id), 0);

    // Chat goes to everybody at the table, under the sender's registered name; the sender's
    // own line comes back to it as well.
    b.send(chat("table2", "someone else", "hello table"));
    for (Player* p : {&a, &b}) {
        const Value* line = p->waitFor("msg");
        ASSERT_TRUE(line) << p->name;
        EXPECT_EQ(text(line, "pl_name"), "Bob");
        EXPECT_EQ(text(line, "msg"), "hello table");
    }
    pumpFor(50ms);
    EXPECT_TRUE(a.client.takeAll("msg").empty());  // once each
    EXPECT_TRUE(b.client.takeAll("msg").empty());

    // A claim is announced to everybody, under the claimant's public id.
    b.send(newTicket("table2", true, b.id));
    ASSERT_TRUE(b.waitFor("newticket"));
    b.send(claim("table2", b.id, "line1"));
    const Value* seen = a.waitFor("claim");
    ASSERT_TRUE(seen);
    EXPECT_EQ(text(&member(seen, "data"), "name"), "Bob");
    EXPECT_EQ(text(&member(seen, "data"), "pl_id"), bSeenByA);
    EXPECT_EQ(text(&member(b.waitFor("claimconf"), "data"), "pl_id"), b.id);
    EXPECT_EQ(text(&member(a.waitFor("claimconf"), "data"), "pl_id"), bSeenByA);

    // Someone else's id in a claim is refused.
    b.send(claim("table2", a.id, "line1"));
    EXPECT_EQ(text(b.waitFor("error"), "req"), "claim");

    b.send(leave(b.id, "table2"));
    EXPECT_EQ(text(a.waitFor("remove_pl"), "pl_id"), bSeenByA);
    // A connection that goes away leaves the table too.
    b.send(join("table2", true, b.id, b.name));
    ASSERT_TRUE(a.waitFor("add_pl"));
    b.client.socket().close();
    EXPECT_EQ(text(a.waitFor("remove_pl"), "pl_id"), bSeenByA);
}

// The players of a join's "pls", in order, each as (name, id).
using Row = std::vector<std::pair<std::string, std::string>>;
Row playersOf(const Value* joined) {
    Row out;
    const Value& list = member(joined, "pls");
    if (!list.IsArray()) return out;
    for (const auto& p : list.GetArray()) out.emplace_back(text(&p, "pl_name"), text(&p, "pl_id"));
    return out;
}

// A join lists the table in the order its players came, each under the name it has now and by
// its public id, but for the one who asks.
TEST_F(GameServerTest, AJoinListsTheTableInTheOrderItCameUnderTheNamesItHasNow) {
    const std::string cyName = "Cy \"the\" \xc3\xa9";
    Player ann(url(), "Ann"), bob(url(), "Bob"), cy(url(), cyName), dee(url(), "Dee"), eve(url(), "Eve");
    for (Player* p : {&ann, &bob, &cy, &dee, &eve}) ASSERT_TRUE(p->registers());
    auto joins = [&](Player& p) {
        p.send(join("table1", true, p.id, p.name));
        return playersOf(p.waitFor("join"));
    };
    EXPECT_EQ(joins(ann), (Row{{"Ann", ann.id}}));
    const Row bobSees = joins(bob);
    ASSERT_EQ(bobSees.size(), 2u);
    const std::string annShown = bobSees[0].second;
    EXPECT_NE(annShown, ann.id);
    EXPECT_EQ(bobSees, (Row{{"Ann", annShown}, {"Bob", bob.id}}));
    const std::string bobShown = text(ann.waitFor("add_pl"), "pl_id");
    EXPECT_EQ(joins(cy), (Row{{"Ann", annShown}, {"Bob", bobShown}, {cyName, cy.id}}));
    const std::string cyShown = text(ann.waitFor("add_pl"), "pl_id");

    // Bob takes another name: the next to come sees it; joining again, Bob finds himself where
    // he sat.
    bob.send(settings(bob.id, "Robert"));
    ASSERT_TRUE(bob.waitFor("settings"));
    EXPECT_EQ(joins(dee), (Row{{"Ann", annShown}, {"Robert", bobShown}, {cyName, cyShown}, {"Dee", dee.id}}));
    const std::string deeShown = text(ann.waitFor("add_pl"), "pl_id");
    EXPECT_EQ(joins(bob), (Row{{"Ann", annShown}, {"Robert", bob.id}, {cyName, cyShown}, {"Dee", deeShown}}));
    // Ann leaves: the next to come finds the others, in order.
    ann.send(leave(ann.id, "table1"));
    ASSERT_TRUE(bob.waitFor("remove_pl"));
    EXPECT_EQ(joins(eve), (Row{{"Robert", bobShown}, {cyName, cyShown}, {"Dee", deeShown}, {"Eve", eve.id}}));
}

// ---- games with friends ----

TEST_F(GameServerTest, AGameWithFriendsByPassCode) {
    Player host(url(), "Hal"), friend_(url(), "Fay");
    ASSERT_TRUE(host.registers("", false));
    ASSERT_TRUE(friend_.registers("", false));

    // Another player's pass code does not start anything.
    host.send(start(0, 1, friend_.code, host.id, ""));
    EXPECT_EQ(text(host.waitFor("error"), "req"), "start");

    host.send(start(0, 1, host.code, host.id, ""));
    const Value* started = host.waitFor("start");
    ASSERT_TRUE(started);
    std::string gameId = text(started, "game_id");
    EXPECT_EQ(text(started, "code"), host.code);
    EXPECT_FALSE(flag(started, "state"));  // waits for the host to resume
    const Value* fresh = host.waitFor("new_game");
    EXPECT_EQ(text(fresh, "game_id"), gameId);
    EXPECT_EQ(text(fresh, "host_pl_id"), host.id);
    host.send(newTicket(gameId, false, host.id));
    const Value* hostTicket = host.waitFor("newticket");
    EXPECT_TRUE(nuvora::game_server::isWellFormed(ticketOf(hostTicket)));
    auto offered = prizesOf(hostTicket);
    EXPECT_EQ(offered.size(), 9u);
    EXPECT_EQ(offered.count("early5"), 0u);

    friend_.send(join("999999" == host.code ? "999998" : "999999", false, friend_.id, friend_.name));
    const Value* wrong = friend_.waitFor("join");
    EXPECT_EQ(text(wrong, "status"), "error");
    EXPECT_FALSE(text(wrong, "msg").empty());

    friend_.send(join(host.code, false, friend_.id, friend_.name));
    const Value* joined = friend_.waitFor("join");
    ASSERT_TRUE(joined);
    EXPECT_EQ(text(joined, "status"), "ok");
    EXPECT_EQ(text(joined, "game_id"), gameId);
    std::string hostSeen = text(joined, "host_pl_id");
    EXPECT_FALSE(hostSeen.empty());
    EXPECT_NE(hostSeen, host.id);
    EXPECT_FALSE(flag(joined, "state"));
    EXPECT_TRUE(host.waitFor("add_pl"));
    friend_.send(newTicket(gameId, false, friend_.id));
    ASSERT_TRUE(friend_.waitFor("newticket"));

    // Paused: no numbers. Resumed: numbers, and the friend is told.
    pumpFor(100ms);
    EXPECT_TRUE(friend_.client.takeAll("num").empty());
    host.send(start(1, 0, host.code, host.id, gameId));
    EXPECT_TRUE(flag(host.waitFor("start"), "state"));
    EXPECT_TRUE(flag(friend_.waitFor("state"), "flag"));
    EXPECT_TRUE(friend_.waitFor("num"));
    EXPECT_TRUE(host.waitFor("num"));
    EXPECT_TRUE(host.client.takeAll("state").empty());

    // A kind the host did not offer is never won.
    friend_.send(claim(gameId, friend_.id, "early5"));
    EXPECT_FALSE(flag(&member(friend_.waitFor("claimconf"), "data"), "flag"));

    host.send(start(2, 0, host.code, host.id, gameId));
    EXPECT_FALSE(flag(host.waitFor("start"), "state"));
    const Value* paused = friend_.waitFor("state");
    EXPECT_FALSE(flag(paused, "flag"));
    // Numbers called before the pause came before its "state"; none comes after it.
    pumpFor(150ms);
    EXPECT_TRUE(friend_.client.between("num", paused, nullptr).empty());

    // A new pass code: the old one no longer joins.
    std::string oldCode = host.code;
    host.send(newKey(host.id));
    host.code = text(host.waitFor("newkey"), "code");
    EXPECT_NE(host.code, oldCode);
    Player late(url(), "Lee");
    ASSERT_TRUE(late.registers("", false));
    late.send(join(oldCode, false, late.id, late.name));
    EXPECT_EQ(text(late.waitFor("join"), "status"), "error");
    late.send(join(host.code, false, late.id, late.name));
    EXPECT_EQ(text(late.waitFor("join"), "status"), "ok");

    // Restart: a new game for everybody at the table.
    host.send(start(2, 1, host.code, host.id, gameId, "2"));
    std::string nextId = text(host.waitFor("start"), "game_id");
    EXPECT_NE(nextId, gameId);
    EXPECT_EQ(text(friend_.waitFor("new_game"), "game_id"), nextId);
    EXPECT_EQ(text(host.waitFor("new_game"), "game_id"), nextId);
    friend_.send(newTicket(nextId, false, friend_.id));
    const Value* again = friend_.waitFor("newticket");
    EXPECT_TRUE(member(again, "nums").IsArray() && member(again, "nums").Empty());
    EXPECT_EQ(prizesOf(again)["line1"], 2);
}

// A friends' game that has called all 90 numbers is over: a claim no longer wins (every ticket
// would complete every kind) and a player who comes only now is told of the end, not dealt a
// ticket; the host's new game deals again.
TEST_F(GameServerTest, AFriendsGameThatHasCalledEveryNumberIsOver) {
    const std::vector<std::string> kinds = {"line1", "line2", "line3", "house", "corner", "centercol",
                                            "safetytri", "early7", "early10"};
    Player host(url(), "Hal");
    ASSERT_TRUE(host.registers("", false));
    host.send(start(1, 1, host.code, host.id, "", "2"));
    std::string gameId = text(host.waitFor("start"), "game_id");
    host.send(newTicket(gameId, false, host.id));
    ASSERT_TRUE(host.waitFor("newticket"));
    const Value* end = host.waitFor("pgend");
    ASSERT_TRUE(end);
    EXPECT_FALSE(flag(end, "bingo"));
    EXPECT_EQ(integer(end, "time"), 0);
    EXPECT_EQ(host.client.takeAll("num").size(), 90u);

    // Claims on a ticket that had every number called, by its player and by one who came late.
    Player late(url(), "Lee");
    ASSERT_TRUE(late.registers("", false));
    late.send(join(host.code, false, late.id, late.name));
    const Value* joined = late.waitFor("join");
    EXPECT_EQ(text(joined, "game_id"), gameId);
    EXPECT_FALSE(flag(joined, "state"));
    late.send(newTicket(gameId, false, late.id));
    std::string which;
    const Value* answer = late.client.waitForAny({"newticket", "pgend"}, which);
    EXPECT_EQ(which, "pgend") << "no ticket is dealt in a game that is over";
    EXPECT_FALSE(flag(answer, "state"));
    for (Player* p : {&host, &late}) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(p->name + " claims " + kind);
            p->send(claim(gameId, p->id, kind));
            const Value* verdict = p->waitFor("claimconf");
            ASSERT_TRUE(verdict);
            EXPECT_FALSE(flag(&member(verdict, "data"), "flag"));
            EXPECT_EQ(prizesOf(verdict)[kind], 2);
        }
    }
    late.send(newTicket(gameId, false, late.id));
    EXPECT_TRUE(late.waitFor("pgend"));
    EXPECT_TRUE(late.client.takeAll("newticket").empty());

    // The host's new game deals tickets again.
    host.send(start(2, 1, host.code, host.id, gameId));
    std::string next = text(host.waitFor("start"), "game_id");
    EXPECT_EQ(text(late.waitFor("new_game"), "game_id"), next);
    late.send(newTicket(next, false, late.id));
    const Value* dealt = late.waitFor("newticket");
    EXPECT_TRUE(nuvora::game_server::isWellFormed(ticketOf(dealt)));
    EXPECT_TRUE(member(dealt, "nums").Empty());
}

// The table's running game as its list tells it: when it started (epoch seconds), or -1 when none
// runs. Two games of a table never start in the same second: a game and a break last longer.
long long runningSince(Player& p, const std::string& table) {
    p.send(tableList(p.id));
    const Value* list = p.waitFor("pg");
    const Value& tables = member(list, "list");
    if (!tables.IsArray()) return -1;
    for (const auto& t : tables.GetArray())
        if (text(&t, "gm_id") == table) return flag(&t, "s") ? integer(&t, "time") : -1;
    return -1;
}

TEST_F(GameServerTest, ReturningToAGameGivesBackTicketNumbersAndVerdicts) {
    // From the ticket to the return all must happen in one game; should a busy machine make the
    // game end on the way, the next one is played.
    server.stop();
    ASSERT_TRUE(startServer({"--pace", "0.1"}));
    for (int attempt = 0; attempt < 4; ++attempt) {
        Player p(url(), "Pat");
        ASSERT_TRUE(p.registers());
        p.send(join("table1", true, p.id, p.name));
        ASSERT_TRUE(p.waitFor("join"));
        ASSERT_TRUE(p.waitFor("num", 30000ms));
        const long long game = runningSince(p, "table1");
        p.send(newTicket("table1", true, p.id));
        const Value* dealt = p.waitFor("newticket");
        ASSERT_TRUE(dealt);
        p.send(claim("table1", p.id, "house"));
        ASSERT_TRUE(p.waitFor("claimconf"));

        Player back(url(), "Pat");
        ASSERT_TRUE(back.registers(p.id));
        back.send(join("table1", true, back.id, back.name));
        const Value* joined = back.waitFor("join");
        ASSERT_TRUE(joined);
        if (game < 0 || runningSince(back, "table1") != game) continue;  // that game ended meanwhile

        EXPECT_EQ(text(joined, "ticket_id"), text(dealt, "ticket_id"));
        EXPECT_EQ(ticketOf(joined), ticketOf(dealt));
        EXPECT_FALSE(member(joined, "nums").Empty());
        const Value& verdicts = member(joined, "bingogot");
        ASSERT_TRUE(verdicts.IsArray());
        ASSERT_EQ(verdicts.Size(), 1u);
        EXPECT_EQ(text(&verdicts[0], "claim_id"), "house");
        EXPECT_EQ(integer(&verdicts[0], "flag"), 2);
        return;
    }
    FAIL() << "no game lasted from a ticket to its player's return";
}

TEST_F(GameServerTest, ARestartedServerWithTheSameSeedDealsTheSameTicketAgain) {
    auto dealt = [this](std::string& ticketId) {
        Player p(url(), "Pat");
        if (!p.registers("pat-1")) return Ticket{};
        p.send(join("table1", true, p.id, p.name));
        if (!p.waitFor("join") || !p.waitFor("pgstart", 10000ms)) return Ticket{};
        p.send(newTicket("table1", true, p.id));
        const Value* t = p.waitFor("newticket");
        ticketId = text(t, "ticket_id");
        return ticketOf(t);
    };
    server.stop();
    ASSERT_TRUE(startServer({"--pace", "2", "--break", "2"}));
    std::string first, second;
    const Ticket before = dealt(first);
    server.stop();
    ASSERT_TRUE(startServer({"--pace", "2", "--break", "2"}));
    const Ticket after = dealt(second);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(second, first);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(nuvora::game_server::isWellFormed(after));
}

}  // namespace
