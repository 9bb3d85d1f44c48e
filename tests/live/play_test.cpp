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
    int port = 0;
    Player player;

    void SetUp() override {
        dir = testing_support::uniqueTempDir("nuvora-play-");
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "data");
        // A free port for the server, chosen now; the game finds it in its settings.
        ASSERT_TRUE(startServer(0));
        port = server.port();
        server.stop();
        std::ofstream(dir / "data" / "nuvora.json")
            << R"({"gameServerHost":"127.0.0.1","gameServerPort":")" << port
            << R"(","gameServerAccessKey":")" << kKey << R"(","tlsCaFile":")"
            << nuvora::testing::netFile("server.crt") << R"("})";
    }
    void TearDown() override {
        server.stop();
        fs::remove_all(dir);
    }
    bool startServer(int at) {
        return server.start(nuvora::testing::gameServerProgram(),
                            {"--port", std::to_string(at), "--cert",
                             nuvora::testing::netFile("server.crt"), "--key",
                             nuvora::testing::netFile("server.key"), "--access_key", kKey,
                             "--tables", "1", "--pace", "0.25", "--break", "5", "--seed", "11",
                             "--public_prizes", "2"});
    }
    // From the launch to the menu.
    void toTheMenu() {
        ASSERT_TRUE(player.start(dir / "data"));
        ASSERT_TRUE(player.run("wait 2\ntap-image adclose1.png\nwait 4\ntap-image themecity.png\nwait 2"))
            << player.child.err();
        ASSERT_TRUE(player.showsName("BingoMenu"));
    }
    // The live button, the list, and the table once its game runs; the ticket dealt.
    void toATicket() {
        ASSERT_TRUE(player.run("tap-image playlive.png\nwait 2"));
        ASSERT_TRUE(player.showsName("BingoMain1"));
        ASSERT_TRUE(player.waitUntil([&] { return player.showsName("PGLayer"); }, 5));
        ASSERT_TRUE(player.waitUntil([&] { return player.showsText("Playing"); }, 10));
        ASSERT_TRUE(player.run("tap-text Playing\nwait 2"));
        ASSERT_TRUE(player.waitUntil([&] { return player.cells().size() == 15; }, 5));
        EXPECT_FALSE(player.showsName("PGLayer"));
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
    ASSERT_TRUE(startServer(port));

    // The list: the only table waits for its first game.
    ASSERT_TRUE(player.run("tap-image playlive.png\nwait 2"));
    ASSERT_TRUE(player.waitUntil([&] { return player.showsName("PGLayer"); }, 5));
    ASSERT_TRUE(player.showsText("Waiting"));
    ASSERT_TRUE(player.run("tap-text Waiting"));
    EXPECT_TRUE(player.showsText("Game is not started yet!"));

    // A second player sits at the table.
    nuvora::testing::GameClient bo("wss://127.0.0.1:" + std::to_string(port));
    const std::string boId = seatAnother(bo, "Bo");
    ASSERT_FALSE(boId.empty());

    ASSERT_TRUE(player.waitUntil([&] { return player.showsText("Playing"); }, 10));
    ASSERT_TRUE(player.run("tap-text Playing\nwait 2"));
    ASSERT_TRUE(player.waitUntil([&] { return player.cells().size() == 15; }, 5));
    EXPECT_EQ(player.stored("ticket"), ticketsAtStart - 1) << "one ticket taken";
    EXPECT_TRUE(player.showsText("Bo")) << "the second player is in the panel";

    // Numbers come; the player daubs the called ones and claims early five once it holds.
    ASSERT_TRUE(daubUntil(bo, 5, 40));
    // A false claim first: the third line is not complete.
    ASSERT_TRUE(player.run("tap-image call.png"));
    ASSERT_TRUE(player.run("tap-image line3.png"));
    EXPECT_TRUE(player.showsText("INVALID CALL!"));
    const int coins = player.stored("coin");
    ASSERT_TRUE(player.run("wait 3\ntap-image early5.png\nwait 1"));
    ASSERT_TRUE(player.waitUntil([&] { return player.stored("coin") > coins; }, 5))
        << "the valid claim was confirmed and credited";

    // The game ends, the next one counts down and deals the next ticket.
    const Value* end = bo.waitFor("pgend", 40s);
    ASSERT_TRUE(end);
    ASSERT_TRUE(player.waitUntil(
        [&] {
            return player.count([](const Shown& s) { return s.text.rfind("Next Game: ", 0) == 0; }) > 0;
        },
        5));
    ASSERT_TRUE(bo.waitFor("pgstart", 20s));
    ASSERT_TRUE(player.waitUntil([&] { return player.stored("ticket") == ticketsAtStart - 2; }, 5))
        << "the next game's ticket";

    // The second player leaves the table and the panel.
    bo.send(R"({"pl_id":")" + boId + R"(","game_id":"table1","ticket_id":"","cmd":"game_disconnect","pg":"1"})");
    EXPECT_TRUE(player.waitUntil([&] { return !player.showsText("Bo"); }, 5));
    EXPECT_EQ(player.child.wait(20s), 0) << player.child.err();
}

TEST_F(LivePlayTest, TheServerKilledAndRestartedInTheMiddleOfAGame) {
    toTheMenu();
    const int ticketsAtStart = player.stored("ticket");
    ASSERT_TRUE(startServer(port));
    toATicket();
    ASSERT_EQ(player.stored("ticket"), ticketsAtStart - 1);

    // Another player at the table hears the numbers called; the player daubs those.
    nuvora::testing::GameClient watcher("wss://127.0.0.1:" + std::to_string(port));
    ASSERT_FALSE(seatAnother(watcher, "W").empty());
    ASSERT_TRUE(daubUntil(watcher, 2, 30));
    std::set<int> daubs;
    for (const auto& [n, c] : player.cells())
        if (c.second) daubs.insert(n);
    ASSERT_GE(daubs.size(), 2u);

    server.kill();
    ASSERT_TRUE(player.waitUntil([&] { return player.showsName("NetworkErrorLayer"); }, 10));
    ASSERT_TRUE(player.run("wait 3"));
    EXPECT_EQ(player.count([](const Shown& s) { return s.name == "NetworkErrorLayer"; }), 1u)
        << "the popup opens once";

    ASSERT_TRUE(startServer(port));
    ASSERT_TRUE(player.run("tap-image closebutton.png\nwait 6"));
    EXPECT_FALSE(player.showsName("NetworkErrorLayer"));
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
        10))
        << "back at the table with the same ticket";
    EXPECT_EQ(player.stored("ticket"), ticketsAtStart - 1) << "no ticket taken twice";
    EXPECT_FALSE(player.showsName("PGLayer")) << "not sent back to the list";
    EXPECT_EQ(player.child.wait(20s), 0) << player.child.err();
}

}  // namespace
