// The live game as players meet it, end to end: the desktop program, headless and driven by its
// script commands, against the stand-in game server over TLS; two programs where two players
// meet, the server stopped or not there, and the program killed (SIGKILL) in the middle of a
// round. The server runs small: one table, a fast pace and a short break.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "engine/store.h"
#include "net/support/server_process.h"
#include "player_program.h"
#include "support/deadline.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using live_testing::Player;
using live_testing::Shown;
using namespace std::chrono_literals;

constexpr const char* kKey = "pl4y3r";

class PlayersPlayTest : public ::testing::Test {
protected:
    fs::path dir;
    nuvora::testing::ServerProcess server;
    int port = 0;

    void SetUp() override {
        dir = testing_support::uniqueTempDir("nuvora-players-");
        ASSERT_FALSE(dir.empty());
        // A free port, chosen now, for a server that may start later.
        ASSERT_TRUE(startServer({}, 0));
        port = server.port();
        server.stop();
    }
    void TearDown() override {
        server.resume();
        server.stop();
        // A failed run keeps the players' folders (store, nuvora.log) for what they went through.
        if (HasFailure())
            std::cerr << "the players' data folders are kept in " << dir.string() << "\n";
        else
            fs::remove_all(dir);
    }
    // The stand-in server on the test's port, with `settings` over the small defaults. Its pace,
    // break and ping period follow the run's time factor (as given in a plain run, or under
    // ./test on a quiet machine), so that a slow build or machine keeps up with the numbers and
    // a program held up for a moment is not taken for a lost connection.
    bool startServer(const std::vector<std::string>& settings, int at = -1) {
        std::vector<std::string> args{"--port", std::to_string(at < 0 ? port : at), "--cert",
                                      nuvora::testing::netFile("server.crt"), "--key",
                                      nuvora::testing::netFile("server.key"), "--access_key", kKey,
                                      "--tables", "1", "--pace", "0.1", "--break", "1", "--seed",
                                      "11", "--ping", "2"};
        args.insert(args.end(), settings.begin(), settings.end());
        const double scale = testing_support::serverTimeScale();
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--pace" || args[i] == "--break")
                args[i + 1] = std::to_string(std::stod(args[i + 1]) * scale);
            else if (args[i] == "--ping")  // whole seconds
                args[i + 1] = std::to_string(static_cast<int>(std::ceil(std::stod(args[i + 1]) * scale)));
        return server.start(nuvora::testing::gameServerProgram(), args);
    }
    // A data folder for a player, with the game's settings for this server and, when given, the
    // tickets it holds.
    fs::path dataFor(const std::string& who, int tickets = -1) {
        const fs::path data = dir / who;
        fs::create_directories(data);
        std::ofstream(data / "nuvora.json")
            << R"({"gameServerHost":"127.0.0.1","gameServerPort":")" << port
            << R"(","gameServerAccessKey":")" << kKey << R"(","tlsCaFile":")"
            << nuvora::testing::netFile("server.crt") << R"("})";
        if (tickets >= 0) {
            engine::KeyValueStore store;
            EXPECT_TRUE(store.open((data / "store.sqlite3").string()));
            store.setInt("ticket", tickets);
            store.close();
        }
        return data;
    }
    // Runs the lines; a failure says what the program said on its way out.
    static ::testing::AssertionResult did(Player& player, const std::string& lines) {
        if (player.run(lines)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the program stopped: " << player.child.err();
    }
    // Runs the same lines on every player at once (the waits of each go by together), and
    // waits for each to have run them.
    static ::testing::AssertionResult together(const std::vector<Player*>& players,
                                               const std::string& lines) {
        for (Player* p : players) {
            std::istringstream in(lines);
            for (std::string line; std::getline(in, line);) p->child.writeLine(line);
            p->child.writeLine("echo @@" + std::to_string(++p->markers));
        }
        for (Player* p : players)
            for (const std::string marker = "@@" + std::to_string(p->markers);;) {
                const auto line = p->child.readLine(90s);
                if (!line) return ::testing::AssertionFailure() << "stopped: " << p->child.err();
                if (*line == marker) break;
            }
        return ::testing::AssertionSuccess();
    }
    // From the launch to the menu: the splash's poll and the screens' fades, frame by frame.
    static void toTheMenu(const std::vector<Player*>& players) {
        ASSERT_TRUE(together(players, "wait 0.2\ntap-image adclose1.png\nwait 2.8\n"
                                      "tap-image themecity.png\nwait 1.6"));
        for (Player* p : players) ASSERT_TRUE(p->showsName("BingoMenu"));
    }
    // The menu's live (public tables) or friends button, on to the live screen.
    static void toTheLiveScreen(Player& player, const char* button) {
        ASSERT_TRUE(did(player, std::string("tap-image ") + button));
        ASSERT_TRUE(player.waitUntil([&] { return player.showsName("BingoMain1"); }, 5));
        ASSERT_TRUE(did(player, "wait 0.6"));  // the end of the fade in
    }
    // At the table while its game plays, the ticket dealt.
    static void toATicket(Player& player) {
        toTheLiveScreen(player, "playlive.png");
        ASSERT_TRUE(player.waitUntil([&] { return player.showsText("Playing"); }, 10));
        ASSERT_TRUE(did(player, "tap-text Playing"));
        ASSERT_TRUE(player.waitUntil(
            [&] { return player.cells().size() == 15 && !player.showsName("PGLayer"); }, 5));
    }
    // The program ends cleanly when its script does (under the sanitizers: nothing leaked).
    static void ends(Player& player) { EXPECT_EQ(player.child.wait(20s), 0) << player.child.err(); }
    static std::set<int> daubs(Player& player) {
        std::set<int> out;
        for (const auto& [n, c] : player.cells())
            if (c.second) out.insert(n);
        return out;
    }
    // Empties the first edit box of the screen and types `text` into it.
    static void typeInto(Player& player, const std::string& text) {
        std::string erase;
        for (int i = 0; i < 20; ++i) erase += "key backspace\n";
        ASSERT_TRUE(did(player, "tap-image leaderboard/editbox1.png\n" + erase + "type " + text +
                                    "\nreturn"));
    }
};

// The join screen closes, with the settings screen under it, as soon as the join is taken: the
// round the player is back at says so, after the wrong code's refusal as without it.
TEST_F(PlayersPlayTest, AFriendJoiningWithAWrongCodeThenTheRightOneIsToldItJoined) {
    ASSERT_TRUE(startServer({}));
    Player host, friendly;
    ASSERT_TRUE(host.start(dataFor("host")) && friendly.start(dataFor("friend")));
    toTheMenu({&host, &friendly});
    toTheLiveScreen(host, "playfriends.png");
    toTheLiveScreen(friendly, "playfriends.png");
    ASSERT_TRUE(host.waitUntil([&] { return host.storedText("code").size() == 6; }, 5));
    const std::string code = host.storedText("code");

    // The friend's first visit hosts a game of its own; the settings' join screen takes the codes.
    ASSERT_TRUE(friendly.waitUntil([&] { return friendly.showsName("ExitLayer"); }, 5));
    ASSERT_TRUE(did(friendly, "wait 0.5\ntap-image closebutton.png\nwait 0.2\n"
                              "tap-image mainsetting.png\nwait 0.3\ntap-image joingame.png\nwait 0.3"));
    typeInto(friendly, code == "000000" ? "000001" : "000000");
    ASSERT_TRUE(did(friendly, "tap-image join.png"));
    ASSERT_TRUE(friendly.waitUntil([&] { return friendly.showsText("Game not found!"); }, 5));
    EXPECT_TRUE(friendly.showsName("UserInfo")) << "the join screen stays for another code";

    typeInto(friendly, code);
    ASSERT_TRUE(did(friendly, "tap-image join.png"));
    EXPECT_TRUE(friendly.waitUntil(
        [&] {
            return friendly.showsText("Joined game successfully!") &&
                   friendly.showsName("BingoMain1") && !friendly.showsName("UserInfo");
        },
        8))
        << "the player reads it on the round";
    EXPECT_EQ(friendly.storedText("joingameid"), code);
    ends(friendly);
    ends(host);
}

// A first visit to "Play with friends" hosts a game and deals its ticket; the player then joins a
// friend's game: the first ticket, whose game never called a number, is given back.
TEST_F(PlayersPlayTest, AFirstVisitorWhoJoinsAFriendPaysOneTicketInAll) {
    ASSERT_TRUE(startServer({}));
    Player host, friendly;
    ASSERT_TRUE(host.start(dataFor("host", 5)) && friendly.start(dataFor("friend", 5)));
    toTheMenu({&host, &friendly});
    toTheLiveScreen(host, "playfriends.png");
    toTheLiveScreen(friendly, "playfriends.png");
    ASSERT_TRUE(host.waitUntil([&] { return host.storedText("code").size() == 6; }, 5));
    const std::string code = host.storedText("code");
    ASSERT_TRUE(friendly.waitUntil([&] { return friendly.stored("ticket") == 4; }, 5))
        << "the ticket of the game it hosts";

    ASSERT_TRUE(friendly.waitUntil([&] { return friendly.showsName("ExitLayer"); }, 5));
    ASSERT_TRUE(did(friendly, "wait 0.5\ntap-image joingame.png\nwait 0.3"));
    typeInto(friendly, code);
    ASSERT_TRUE(did(friendly, "tap-image join.png"));
    ASSERT_TRUE(friendly.waitUntil([&] { return friendly.showsName("ExitLayer"); }, 5))
        << "the new game's notice";
    ASSERT_TRUE(did(friendly, "wait 0.5\ntap-image oknormal.png"));
    ASSERT_TRUE(friendly.waitUntil([&] { return friendly.cells().size() == 15; }, 5));
    ASSERT_TRUE(did(friendly, "wait 0.5"));
    EXPECT_EQ(friendly.stored("ticket"), 4) << "the hosted game's ticket came back";
    ends(friendly);
    ends(host);
}

// Entered with its last ticket: a game at the table takes it, the next one is watched without one.
TEST_F(PlayersPlayTest, APlayerWithOneTicketWatchesTheNextGameWithoutOne) {
    ASSERT_TRUE(startServer({"--pace", "0.05"}));
    Player player;
    ASSERT_TRUE(player.start(dataFor("player", 1)));
    toTheMenu({&player});
    ASSERT_TRUE(did(player, "tap-image nonormal.png\nwait 0.3"));  // no tickets bought
    toATicket(player);
    EXPECT_EQ(player.stored("ticket"), 0);

    ASSERT_TRUE(player.waitUntil(
        [&] { return player.bubbleCount("Tickets are not sufficient!") == 1; }, 10))
        << "the next game, at balance 0";
    EXPECT_TRUE(player.cells().empty()) << "no ticket dealt";
    const size_t heard = player.calledNumbers().size();
    EXPECT_TRUE(player.waitUntil([&] { return player.calledNumbers().size() > heard + 3; }, 3))
        << "the game is watched";
    EXPECT_TRUE(player.cells().empty());
    EXPECT_EQ(player.stored("ticket"), 0);
    ends(player);
}

// A list that still says "Playing" for a game that has just ended seats the player in the break
// before the next one, whose ticket it is dealt and pays for. That game's start keeps it, though
// the balance is now zero: the ticket is the player's, paid once, not taken away.
TEST_F(PlayersPlayTest, ATicketPaidInTheBreakBeforeAGameIsKeptWhenTheGameStarts) {
    ASSERT_TRUE(startServer({"--pace", "0.15", "--numbers", "6", "--break", "2"}));
    Player watcher, newcomer;
    ASSERT_TRUE(watcher.start(dataFor("watcher")) && newcomer.start(dataFor("newcomer", 1)));
    toTheMenu({&watcher, &newcomer});
    ASSERT_TRUE(did(newcomer, "tap-image nonormal.png\nwait 0.3"));
    toTheLiveScreen(newcomer, "playlive.png");
    ASSERT_TRUE(newcomer.waitUntil([&] { return newcomer.showsText("Playing"); }, 10));
    // The watcher at the table sees that game end; the newcomer's list has not heard of it.
    toATicket(watcher);
    ASSERT_TRUE(watcher.waitUntil(
        [&] { return watcher.count([](const Shown& s) { return s.text.rfind("Next Game: ", 0) == 0; }) > 0; },
        10))
        << "the game's end, and the break before the next";
    ASSERT_TRUE(did(newcomer, "tap-text Playing"));
    ASSERT_TRUE(newcomer.waitUntil(
        [&] { return newcomer.cells().size() == 15 && !newcomer.showsName("PGLayer"); }, 5));
    const auto cells = newcomer.cells();
    EXPECT_EQ(newcomer.stored("ticket"), 0);
    const size_t heard = newcomer.calledNumbers().size();
    ASSERT_TRUE(newcomer.waitUntil([&] { return newcomer.calledNumbers().size() > heard; }, 10))
        << "the next game plays";
    EXPECT_EQ(newcomer.bubbleCount("Tickets are not sufficient!"), 0u);
    EXPECT_EQ(newcomer.cells().size(), 15u) << "the ticket stays";
    for (const auto& [number, cell] : newcomer.cells()) EXPECT_EQ(cells.count(number), 1u) << number;
    EXPECT_EQ(newcomer.stored("ticket"), 0) << "paid once";
    ends(newcomer);
    ends(watcher);
}

TEST_F(PlayersPlayTest, AGameStartedWithTheServerDownSaysSoAndFindsTheServerOnceItIsUp) {
    Player player;
    ASSERT_TRUE(player.start(dataFor("player")));
    toTheMenu({&player});
    toTheLiveScreen(player, "playlive.png");
    ASSERT_TRUE(player.waitUntil([&] { return player.showsName("NetworkErrorLayer"); }, 5));
    EXPECT_TRUE(player.showsText("Game: Disconnected"));

    ASSERT_TRUE(startServer({}));
    ASSERT_TRUE(did(player, "tap-image closebutton.png\nwait 0.5"));
    EXPECT_TRUE(player.showsText("Game: Reconnecting"));
    EXPECT_TRUE(player.waitUntil([&] { return player.showsName("PGLayer"); }, 8))
        << "the table list, once connected";
    ends(player);
}

// Killed (SIGKILL) with a ticket and two daubs, started again on its folder: the table deals the
// same ticket, which is not paid again, and the daubs are back.
TEST_F(PlayersPlayTest, APlayerKilledInTheMiddleOfARoundComesBackToItsTicketAndDaubs) {
    ASSERT_TRUE(startServer({"--pace", "0.25"}));
    const fs::path data = dataFor("player", 5);
    Player first;
    ASSERT_TRUE(first.start(data));
    toTheMenu({&first});
    toATicket(first);
    ASSERT_EQ(first.stored("ticket"), 4);
    const auto cells = first.cells();
    ASSERT_TRUE(first.tap(cells.begin()->second.first));
    ASSERT_TRUE(first.tap(std::next(cells.begin())->second.first));
    const std::set<int> before = daubs(first);
    ASSERT_EQ(before.size(), 2u);
    first.child.kill();

    Player again;
    ASSERT_TRUE(again.start(data));
    toTheMenu({&again});
    toATicket(again);
    EXPECT_TRUE(again.waitUntil([&] { return daubs(again) == before; }, 3));
    EXPECT_EQ(again.stored("ticket"), 4) << "not paid twice";
    ends(again);
}

// The host's connection lost while its game plays (the server stopped for longer than the
// watchdog's period): back, it is in its game again, and its pause button tells the game's run
// state as the server last gave it.
TEST_F(PlayersPlayTest, AHostBackFromALossIsInItsGameAgainWithItsRunState) {
    ASSERT_TRUE(startServer({"--pace", "0.2", "--ping", "1"}));
    Player host;
    ASSERT_TRUE(host.start(dataFor("host")));
    toTheMenu({&host});
    toTheLiveScreen(host, "playfriends.png");
    ASSERT_TRUE(host.waitUntil([&] { return host.showsName("ExitLayer"); }, 5));
    ASSERT_TRUE(did(host, "wait 0.5\ntap-image closebutton.png\nwait 0.2\ntap-image resume_game.png"));
    ASSERT_TRUE(host.waitUntil([&] { return host.calledNumbers().size() >= 2; }, 5));

    server.pause();
    ASSERT_TRUE(host.waitUntil([&] { return host.showsName("NetworkErrorLayer"); }, 5));
    server.resume();
    const size_t heard = host.calledNumbers().size();
    // Closing the popup, then the settings screen, which asks for the connection at once.
    ASSERT_TRUE(did(host, "tap-image closebutton.png\nwait 0.2\ntap-image mainsetting.png\n"
                          "wait 0.5\ntap-image closeprofile.png"));
    EXPECT_TRUE(host.waitUntil([&] { return host.calledNumbers().size() > heard + 2; }, 5))
        << "numbers again: back in the game";
    EXPECT_TRUE(host.showsName("BingoMain1"));
    ASSERT_TRUE(did(host, "tap-image pause_game.png")) << "the button of a game that plays";
    EXPECT_TRUE(host.waitUntil([&] { return host.showsText("Game: Paused"); }, 5));
    ends(host);
}

}  // namespace
