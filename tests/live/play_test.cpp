// The live game played end to end as a player plays it: the desktop program, headless and driven
// by its script commands, against the stand-in game server over TLS, with a second player at the
// same table; and the server killed and restarted in the middle of a game.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <rapidjson/document.h>

#include "net/support/game_client.h"
#include "net/support/pump.h"
#include "net/support/server_process.h"
#include "player_program.h"
#include "support/deadline.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using live_testing::Player;
using live_testing::Shown;
using namespace std::chrono_literals;
using rapidjson::Value;

constexpr const char* kKey = "k3ypl4";

// The numbers the second player has heard so far.
void hearNumbers(nuvora::testing::GameClient& c, std::set<int>& called) {
    for (const Value* m : c.takeAll("num")) {
        const Value& data = nuvora::testing::member(m, "data");
        if (data.IsObject() && data.HasMember("num") && data["num"].IsString())
            called.insert(std::atoi(data["num"].GetString()));
    }
}

class LivePlayTest : public ::testing::Test {
protected:
    fs::path dir;
    nuvora::testing::ServerProcess server;
    // The server's port, kept for its restart: outside the range the system hands out, so that
    // nothing else on the machine takes it while the server is down.
    const int port = nuvora::testing::restartablePort();
    Player player;

    void SetUp() override {
        ASSERT_NE(port, 0);
        dir = testing_support::uniqueTempDir("nuvora-play-");
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data" / "nuvora.json")
            << R"({"gameServerHost":"127.0.0.1","gameServerPort":")" << port
            << R"(","gameServerAccessKey":")" << kKey << R"(","tlsCaFile":")"
            << nuvora::testing::netFile("server.crt") << R"("})";
    }
    void TearDown() override {
        server.stop();
        fs::remove_all(dir);
    }
    // Short games, at a pace that follows the run's time factor (a number every 0.06 s and a
    // break of 1.5 s in a plain run, or under ./test on a quiet machine) so that a slow build or
    // machine keeps up; each table's first game starts after one break.
    bool startServer() {
        const double scale = testing_support::serverTimeScale();
        return server.startRetrying(
            nuvora::testing::gameServerProgram(),
            {"--port", std::to_string(port), "--cert", nuvora::testing::netFile("server.crt"), "--key",
             nuvora::testing::netFile("server.key"), "--access_key", kKey, "--tables", "1", "--pace",
             std::to_string(0.06 * scale), "--break", std::to_string(1.5 * scale), "--seed", "11",
             "--public_prizes", "2"});
    }
    // From the launch to the menu, each tap once its button can take it.
    void toTheMenu() {
        ASSERT_TRUE(player.start(dir / "data"));
        ASSERT_TRUE(player.tapImage("adclose1.png")) << player.child.err();
        ASSERT_TRUE(player.tapImage("themecity.png")) << player.child.err();
        ASSERT_TRUE(player.waitName("BingoMenu")) << player.child.err();
    }
    // The live button, the list, and the table once its game runs; the ticket dealt.
    void toATicket() {
        ASSERT_TRUE(player.tapImage("playlive.png"));
        ASSERT_TRUE(player.waitName("PGLayer"));
        ASSERT_TRUE(player.tapText("Playing"));
        ASSERT_TRUE(player.waitUntil([&] { return player.cells().size() == 15; }, 10));
        EXPECT_TRUE(player.waitUntil([&] { return !player.showsName("PGLayer"); }, 10)) << "the list closes";
    }
    // Daubs the numbers `listener` hears called until `enough` are daubed.
    bool daubUntil(nuvora::testing::GameClient& listener, int enough, int seconds) {
        std::set<int> called;
        int daubed = 0;
        return player.waitUntil(
            [&] {
                nuvora::testing::pumpFor(10ms);
                hearNumbers(listener, called);
                daubed += daubCalled(called);
                return daubed >= enough;
            },
            seconds);
    }
    // Daubs every number of the ticket that `called` holds; returns how many it daubed.
    int daubCalled(const std::set<int>& called) {
        int n = 0;
        for (const auto& [number, cell] : player.cells())
            if (called.count(number) && !cell.second) {
                EXPECT_TRUE(player.tap(cell.first));
                ++n;
            }
        return n;
    }
};

std::string request(const std::string& cmd, const std::string& extra) {
    return R"({"game":"nuvora","pl_name":"Bo","pl_id":"","cmd":")" + cmd + R"(","pg":"1",)" +
           extra + R"("data":{"key":")" + kKey + R"("}})";
}

// Another player, registered and seated at the table; its id, or "" when that failed.
std::string seatAnother(nuvora::testing::GameClient& c, const std::string& name) {
    if (!c.waitOpen()) return "";
    c.send(request("init_game", ""));
    const Value* reg = c.waitFor("init_game");
    const std::string id = nuvora::testing::text(reg, "pl_id");
    c.send(R"({"code":"table1","pg":"1","game":"nuvora","pl_name":")" + name + R"(","pl_id":")" +
           id + R"(","cmd":"join","data":{"key":")" + kKey + R"("}})");
    return c.waitFor("join") ? id : "";
}

TEST_F(LivePlayTest, AGameAtAPublicTableWithASecondPlayer) {
    toTheMenu();
    const int ticketsAtStart = player.stored("ticket");
    ASSERT_GT(ticketsAtStart, 1);
    ASSERT_TRUE(startServer());

    // A second player sits at the table.
    nuvora::testing::GameClient bo("wss://127.0.0.1:" + std::to_string(port));
    const std::string boId = seatAnother(bo, "Bo");
    ASSERT_FALSE(boId.empty());

    toATicket();
    EXPECT_EQ(player.stored("ticket"), ticketsAtStart - 1) << "one ticket taken";
    EXPECT_TRUE(player.waitUntil([&] { return player.showsText("Bo"); }, 10))
        << "the second player is in the panel";

    // A false claim as the game starts: the third line is not complete.
    ASSERT_TRUE(player.tapImage("call.png"));
    ASSERT_TRUE(player.tapImage("line3.png"));
    EXPECT_EQ(player.bubbleCount("INVALID CALL!"), 1u);

    // Numbers come; the player daubs the called ones and claims early five once it holds (taken
    // when the false claim's cells stop blinking, should they still).
    ASSERT_TRUE(daubUntil(bo, 5, 20));
    const int coins = player.stored("coin");
    ASSERT_TRUE(player.tapImage("early5.png"));
    ASSERT_TRUE(player.waitUntil([&] { return player.stored("coin") > coins; }, 10))
        << "the valid claim was confirmed and credited; the player was told: "
        << ::testing::PrintToString(player.bubbles());

    // The game ends, the next one counts down and deals the next ticket.
    ASSERT_TRUE(bo.waitFor("pgend", 20s));
    ASSERT_TRUE(player.waitUntil(
        [&] {
            return player.count([](const Shown& s) { return s.text.rfind("Next Game: ", 0) == 0; }) > 0;
        },
        10));
    ASSERT_TRUE(bo.waitFor("pgstart", 20s));
    ASSERT_TRUE(player.waitUntil([&] { return player.stored("ticket") == ticketsAtStart - 2; }, 10))
        << "the next game's ticket";

    // The second player leaves the table and the panel.
    bo.send(R"({"pl_id":")" + boId + R"(","game_id":"table1","ticket_id":"","cmd":"game_disconnect","pg":"1"})");
    EXPECT_TRUE(player.waitUntil([&] { return !player.showsText("Bo"); }, 10));
    EXPECT_EQ(player.child.wait(20s), 0) << player.child.err();
}

TEST_F(LivePlayTest, TheServerKilledAndRestartedInTheMiddleOfAGame) {
    toTheMenu();
    const int ticketsAtStart = player.stored("ticket");
    ASSERT_TRUE(startServer());
    toATicket();
    ASSERT_EQ(player.stored("ticket"), ticketsAtStart - 1);

    // Another player at the table hears the numbers called; the player daubs those.
    nuvora::testing::GameClient watcher("wss://127.0.0.1:" + std::to_string(port));
    ASSERT_FALSE(seatAnother(watcher, "W").empty());
    ASSERT_TRUE(daubUntil(watcher, 2, 20));
    std::set<int> daubs;
    for (const auto& [n, c] : player.cells())
        if (c.second) daubs.insert(n);
    ASSERT_GE(daubs.size(), 2u);

    server.kill();
    ASSERT_TRUE(player.waitName("NetworkErrorLayer"));
    // The popup stays, once, however long the server is away.
    ASSERT_TRUE(player.run("wait 1"));
    EXPECT_EQ(player.count([](const Shown& s) { return s.name == "NetworkErrorLayer"; }), 1u)
        << "the popup opens once";

    ASSERT_TRUE(startServer());
    ASSERT_TRUE(player.tapImage("closebutton.png"));
    // The restarted server deals the same ticket; its daubs stay only if its draw has got as far
    // as before (the same seed draws the same order), else the ticket starts clean and says so.
    ASSERT_TRUE(player.waitUntil(
        [&] {
            std::set<int> now;
            for (const auto& [n, c] : player.cells())
                if (c.second) now.insert(n);
            const bool clean = now.empty() &&
                player.bubbleCount("The game started again: your ticket is clean!") == 1;
            return (now == daubs || clean) && player.cells().size() == 15;
        },
        15))
        << "back at the table with the same ticket";
    EXPECT_FALSE(player.showsName("NetworkErrorLayer"));
    EXPECT_EQ(player.stored("ticket"), ticketsAtStart - 1) << "no ticket taken twice";
    EXPECT_FALSE(player.showsName("PGLayer")) << "not sent back to the list";
    EXPECT_EQ(player.child.wait(20s), 0) << player.child.err();
}

}  // namespace
