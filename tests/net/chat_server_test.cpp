// The stand-in chat server, spoken to as the game's Java side does: lines over TLS on loopback.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "net/support/pump.h"
#include "net/support/raw_clients.h"
#include "net/support/server_process.h"
#include "servers/game/json.h"
#include "support/deadline.h"

namespace {

using namespace nuvora::testing;
using nuvora::game_server::JsonOut;

// The game's own join and leave, as it sends them.
const std::string kJoin = R"({"gid":"bingo","pid":"","tid":"","ver":"1","pf":"and","cmd":"join"})";
const std::string kLeave = R"({"gid":"bingo","tid":"","pid":"","cmd":"unjointable"})";

// What the Java side's sendChatMsg(name, text) writes.
std::string chat(const std::string& text, const std::string& name = "Ann") {
    return JsonOut().str("cmd", "chat").str("name", name).str("msg", text).done();
}
// The same with `raw` put into the JSON text as it is (escapes, bytes that are not UTF-8).
std::string rawChat(const std::string& raw) { return R"({"cmd":"chat","name":"Ann","msg":")" + raw + "\"}"; }

class ChatServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startServer()); }

    bool startServer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--port", "0", "--port_mode1", "0", "--cert", netFile("server.crt"),
                                         "--key", netFile("server.key")};
        args.insert(args.end(), extra.begin(), extra.end());
        return server.start(chatServerProgram(), args);
    }

    // Waits for a line of the server's log that holds `fragment`, skipping others.
    bool logged(const std::string& fragment, std::chrono::milliseconds timeout = 10s) {
        return pumpUntil(
            [&] {
                while (auto line = server.popLine())
                    if (line->find(fragment) != std::string::npos) return true;
                return false;
            },
            timeout);
    }

    std::unique_ptr<LineClient> connect(int mode = 0, int receiveBuffer = 0) {
        auto c = std::make_unique<LineClient>(server.port(mode), receiveBuffer);
        EXPECT_TRUE(c->connected());
        return c;
    }
    // A client that has joined the room of `mode`, once the server has taken the join.
    std::unique_ptr<LineClient> joined(int mode = 0, int receiveBuffer = 0) {
        auto c = connect(mode, receiveBuffer);
        c->sendLine(kJoin);
        EXPECT_TRUE(logged("joined room " + std::to_string(mode)));
        return c;
    }

    ServerProcess server;
};

TEST_F(ChatServerTest, AChatLineGoesAsItsTextToEveryJoinedClientItsSenderToo) {
    auto ann = joined(), bob = joined(), cy = joined();
    ann->sendLine(chat("hello room"));
    for (auto* c : {ann.get(), bob.get(), cy.get()}) EXPECT_EQ(c->readLine(), "hello room");

    // "\r\n" ends a line as well; what comes back ends in "\n" alone.
    bob->sendRaw(chat("how are you?", "Bob") + "\r\n");
    for (auto* c : {ann.get(), bob.get(), cy.get()}) EXPECT_EQ(c->readLine(), "how are you?");

    // Several lines in one write, and one line over several writes.
    std::string two = chat("one") + "\n" + chat("two") + "\n";
    cy->sendRaw(two.substr(0, 10));
    cy->sendRaw(two.substr(10));
    for (auto* c : {ann.get(), bob.get(), cy.get()}) {
        EXPECT_EQ(c->readLine(), "one");
        EXPECT_EQ(c->readLine(), "two");
    }
}

TEST_F(ChatServerTest, ClientsThatHaveNotJoinedOrHaveLeftGetNothing) {
    auto ann = joined(), bob = joined();
    auto lurker = connect();
    bob->sendLine(kLeave);
    ASSERT_TRUE(logged("left room 0"));
    ann->sendLine(chat("for the room"));
    EXPECT_EQ(ann->readLine(), "for the room");
    EXPECT_TRUE(bob->silentFor(200ms));
    EXPECT_TRUE(lurker->silentFor(0ms));

    // Nor may they speak to the room.
    bob->sendLine(chat("from outside"));
    lurker->sendLine(chat("from outside too"));
    ASSERT_TRUE(logged("before joining"));
    ASSERT_TRUE(logged("before joining"));
    EXPECT_TRUE(ann->silentFor(100ms));

    // A client that has left may join again.
    bob->sendLine(kJoin);
    ASSERT_TRUE(logged("joined room 0"));
    ann->sendLine(chat("welcome back"));
    EXPECT_EQ(bob->readLine(), "welcome back");
}

TEST_F(ChatServerTest, TheTwoPortsAreRoomsOfTheirOwn) {
    ASSERT_NE(server.port(0), server.port(1));
    auto zero = joined(0), one = joined(1);
    zero->sendLine(chat("in room zero"));
    EXPECT_EQ(zero->readLine(), "in room zero");
    one->sendLine(chat("in room one"));
    EXPECT_EQ(one->readLine(), "in room one");
    EXPECT_TRUE(zero->silentFor(150ms));
    EXPECT_TRUE(one->silentFor(0ms));
}

TEST_F(ChatServerTest, TextsComeBackAsOneLineOfValidUtf8) {
    auto ann = joined(), bob = joined();
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string raw;  // inside the JSON string
        std::string relayed;
    };
    const Case cases[] = {
        {"plain UTF-8", "caf\xC3\xA9 \xF0\x9F\x8E\xB2", "caf\xC3\xA9 \xF0\x9F\x8E\xB2"},
        {"a byte that starts nothing", "a\xFF" "b", "a" + fffd + "b"},
        {"a character cut short", "a\xC3", "a" + fffd},
        {"an overlong form", "\xC0\xAF", fffd + fffd},
        {"a lone surrogate escape", "x\\udc00", "x" + fffd + fffd + fffd},
        {"escaped line breaks", "one\\ntwo\\r\\nthree", "one two  three"},
        {"only line breaks", "\\n", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ann->sendLine(rawChat(c.raw));
        for (auto* client : {ann.get(), bob.get()}) {
            auto line = client->readLine();
            ASSERT_TRUE(line);
            EXPECT_EQ(*line, c.relayed);
            EXPECT_TRUE(strictUtf8(*line));
        }
    }

    // An empty text is not relayed.
    ann->sendLine(chat(""));
    ann->sendLine(chat("after the empty one"));
    EXPECT_EQ(bob->readLine(), "after the empty one");
}

TEST_F(ChatServerTest, ALineOverTheLimitIsDroppedAndTheConnectionKept) {
    auto ann = joined(), bob = joined();
    const size_t frame = chat("").size();  // the line around an empty text
    std::string atLimit(4096 - frame, 'a'), overLimit(4097 - frame, 'b');

    ann->sendLine(chat(atLimit));
    EXPECT_EQ(bob->readLine(), atLimit);
    ann->sendRaw(chat(atLimit) + "\r\n");  // the "\r" is no part of the line
    EXPECT_EQ(bob->readLine(), atLimit);

    // Over the limit, in two writes, then a short line.
    std::string tooLong = chat(overLimit) + "\n";
    ann->sendRaw(tooLong.substr(0, 3000));
    ann->sendRaw(tooLong.substr(3000) + chat("short") + "\n");
    EXPECT_TRUE(logged("over the limit"));
    EXPECT_EQ(bob->readLine(), "short");
    EXPECT_EQ(ann->readLine(), atLimit);
    EXPECT_EQ(ann->readLine(), atLimit);
    EXPECT_EQ(ann->readLine(), "short");
    EXPECT_FALSE(ann->ended());
}

// The sleeper holds the room up only until it has taken nothing for the stall time; then it is
// dropped past its queue's bound, while the reader goes on.
TEST_F(ChatServerTest, AClientThatDoesNotReadIsDroppedAndHoldsTheOthersUpOnlyBriefly) {
    server.stop();
    ASSERT_TRUE(startServer({"--max_queue", "65536", "--stall", "0.5"}));
    auto sleeper = joined(0, 4096);  // never reads, and its socket takes little
    auto ann = joined();
    std::string text(3900, 'z');
    int sent = 0, dropped = -1;
    // Batches of lines that the sender's own socket can take whole, each read back by the
    // sender, until the sleeper is gone (with a bound, in case it never is).
    while (dropped < 0 && sent < 5000) {
        for (int i = 0; i < 30; ++i) ann->sendLine(chat(std::to_string(sent++) + text));
        for (int i = sent - 30; i < sent; ++i) ASSERT_EQ(ann->readLine(), std::to_string(i) + text);
        while (auto line = server.popLine())
            if (line->find("reads too slowly") != std::string::npos) dropped = sent;
    }
    ASSERT_GE(dropped, 0) << "still there after " << sent << " lines";
    EXPECT_TRUE(sleeper->endsWithin(10s));
    ann->sendLine(chat("still here"));
    EXPECT_EQ(ann->readLine(), "still here");
}

// Every client sends a burst at once, far more than a client's queue holds; each reads all the
// time: the room goes at the readers' pace, and no reader is dropped for the server's backlog.
TEST_F(ChatServerTest, AFloodOfLinesReachesEveryClientThatReads) {
    server.stop();
    ASSERT_TRUE(startServer({"--max_queue", "16384"}));
    constexpr int kClients = 24, kLines = 40;
    std::vector<std::unique_ptr<LineClient>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(joined());
    std::vector<int> got(kClients, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            std::string burst;
            for (int k = 0; k < kLines; ++k) burst += chat("client " + std::to_string(i) + " line " + std::to_string(k) +
                                                          " " + std::string(400, 'w')) + "\n";
            if (!clients[i]->sendRaw(burst, 30s)) return;
            while (got[i] < kClients * kLines && clients[i]->readLine(10s)) ++got[i];
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kClients; ++i) EXPECT_EQ(got[i], kClients * kLines) << "client " << i;
    while (auto line = server.popLine()) EXPECT_EQ(line->find("dropped"), std::string::npos) << *line;
}

TEST_F(ChatServerTest, LinesItDoesNotUnderstandAreIgnored) {
    auto ann = joined(), bob = joined();
    const std::string lines[] = {
        "not json",
        "[1,2]",
        "{}",
        R"({"cmd":5})",
        R"({"cmd":"dance"})",
        R"({"cmd":"chat","name":"Ann"})",  // no text
        R"({"cmd":"chat","msg":7})",
        std::string(2000, '[') + std::string(2000, ']'),  // deep, but within the line limit
        std::string("\x00\xFF\x01", 3),
        "{\"cmd\":\"chat\",\"msg\":\"cut",
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.substr(0, 20));
        ann->sendLine(l);
        EXPECT_TRUE(logged("not understood"));
    }
    ann->sendLine("");  // a blank line is passed over
    ann->sendLine(chat("still talking"));
    EXPECT_EQ(bob->readLine(), "still talking");
    EXPECT_EQ(ann->readLine(), "still talking");
}

TEST_F(ChatServerTest, IdleConnectionsAndConnectionsBeyondTheCapGo) {
    // Each limit on a server of its own: on a busy machine another limit's clock could run out
    // while the clients are still being set up.
    server.stop();
    ASSERT_TRUE(startServer({"--join_timeout", "0.3"}));
    // Connections that never join go after the join timeout, even if they talk.
    auto mute = connect(), talker = connect();
    talker->sendLine(R"({"cmd":"dance"})");
    EXPECT_TRUE(mute->endsWithin(5s));
    EXPECT_TRUE(talker->endsWithin(5s));
    EXPECT_TRUE(logged("no join in time"));

    // Two joined clients fill the cap, which counts joined ones only; a third one's join ends it.
    server.stop();
    ASSERT_TRUE(startServer({"--clients", "2"}));
    {
        auto ann = joined(), bob = joined();
        auto late = connect(1);
        late->sendLine(kJoin);
        EXPECT_TRUE(late->endsWithin(5s));
        EXPECT_TRUE(logged("the rooms are full"));
    }

    // Silence both ways for the idle time: a client that keeps talking stays, a quiet one goes.
    // The time follows the run's factor: on a loaded machine the server can be held up for
    // longer than a second between reading the talker's lines.
    server.stop();
    const double idle = testing_support::serverTimeScale();
    ASSERT_TRUE(startServer({"--idle", std::to_string(idle)}));
    auto ann = joined(), bob = joined();
    const auto until = std::chrono::steady_clock::now() + testing_support::scaled(10s);
    while (!bob->ended() && std::chrono::steady_clock::now() < until) {
        ann->sendLine(R"({"cmd":"ping"})");  // ignored, but heard
        bob->endsWithin(100ms);
    }
    EXPECT_TRUE(bob->ended());
    EXPECT_TRUE(logged("dropped: idle"));
    ann->sendLine(chat("alone now"));
    EXPECT_EQ(ann->readLine(), "alone now");
}

}  // namespace
