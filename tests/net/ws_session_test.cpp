// The game server's WebSocket connections, spoken to frame by frame as no well-behaved client
// would: pings, frames that break the protocol, close handshakes, silence.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/support/raw_clients.h"
#include "net/support/ws_helpers.h"
#include "servers/game/ws_frames.h"
#include "servers/game/ws_handshake.h"
#include "support/deadline.h"

namespace {

using namespace nuvora::testing;
using namespace nuvora::ws;
using Event = FrameReader::Event;

const Mask kMask = {9, 8, 7, 6};

// A raw client of the scripted server: the upgrade, then frames both ways.
class RawPeer {
public:
    explicit RawPeer(int port) : client_(port) {
        ok_ = client_.connected() &&
              client_.sendRaw(upgradeRequest("127.0.0.1", "/", "cmF3IHBlZXIga2V5IDEyMw==")) &&
              client_.readHttpAnswer().value_or("").rfind("HTTP/1.1 101", 0) == 0;
    }
    bool ok() const { return ok_; }
    bool send(Opcode op, std::string_view payload) { return client_.sendRaw(frame(op, payload, &kMask)); }
    bool sendRaw(const std::string& bytes) { return client_.sendRaw(bytes); }
    // The next frame from the server, its payload kept in `data`; none when none comes in time.
    std::optional<Event> next(std::string& data, std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + testing_support::scaled(timeout);
        for (;;) {
            if (auto e = reader_.next()) {
                data = std::string(e->data);
                return e;
            }
            if (client_.ended() || std::chrono::steady_clock::now() > until) return std::nullopt;
            reader_.feed(client_.readSome(100ms));
        }
    }
    bool endsWithin(std::chrono::milliseconds timeout) { return client_.endsWithin(timeout); }

private:
    LineClient client_;
    FrameReader reader_{false, 1 << 20};
    bool ok_ = false;
};

class WsSessionTest : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& settings = {}) { ASSERT_TRUE(server.start("server", settings)); }
    ScriptedServer server;
};

TEST_F(WsSessionTest, APingIsAnsweredAndAMessageInFragmentsArrivesWhole) {
    start();
    RawPeer peer(server.port());
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(server.waitFor("open"));
    ASSERT_TRUE(peer.send(Opcode::Ping, "are you there"));
    std::string data;
    auto pong = peer.next(data);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->kind, Event::Pong);
    EXPECT_EQ(data, "are you there");

    std::string first = frame(Opcode::Text, "two ", &kMask), second = frame(Opcode::Text, "halves", &kMask);
    first[0] = 0x01;   // text, more to come
    second[0] = static_cast<char>(0x80);  // continuation, the last
    ASSERT_TRUE(peer.sendRaw(first + frame(Opcode::Ping, "", &kMask) + second));
    auto line = server.waitFor("text");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->payload, "two halves");
}

// Each fault on a connection of its own: the server closes with the fault's code, then hangs up,
// and the connection is reported closed.
TEST_F(WsSessionTest, FramesThatBreakTheProtocolCloseWithTheirCode) {
    start({"--port", "0"});
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t code;
    };
    const Case cases[] = {
        {"an unmasked frame", frame(Opcode::Text, "x"), kProtocolError},
        {"a text that is not UTF-8", frame(Opcode::Text, "\xc0\xaf", &kMask), kInvalidData},
        // Refused by its head: the rest never needs to come.
        {"a message over the limit", frame(Opcode::Binary, std::string(70 * 1024, 'b'), &kMask).substr(0, 100),
         kTooBig},
        {"a close code no peer sends", frame(Opcode::Close, closePayload(1006), &kMask), kProtocolError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer(server.port());
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(server.waitFor("open"));
        ASSERT_TRUE(peer.sendRaw(c.bytes));
        std::string data;
        auto closed = peer.next(data);
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->kind, Event::Close);
        EXPECT_EQ(closed->code, c.code);
        EXPECT_TRUE(peer.endsWithin(5s));
        EXPECT_TRUE(server.waitFor("closed"));
    }
}

TEST_F(WsSessionTest, AClientsCloseIsAnsweredWithItsCode) {
    start();
    RawPeer peer(server.port());
    ASSERT_TRUE(peer.ok());
    auto open = server.waitFor("open");
    ASSERT_TRUE(open);
    server.sendText(open->id, "before the goodbye");
    std::string data;
    ASSERT_TRUE(peer.next(data));
    EXPECT_EQ(data, "before the goodbye");
    ASSERT_TRUE(peer.send(Opcode::Close, closePayload(1001, "going")));
    auto answer = peer.next(data);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Event::Close);
    EXPECT_EQ(answer->code, 1001);
    EXPECT_TRUE(peer.endsWithin(5s));
    EXPECT_TRUE(server.waitFor("closed"));
}

// A client that says nothing is pinged at half the idle time and hung up at the whole of it; one
// that answers the pings stays.
TEST_F(WsSessionTest, SilenceIsPingedThenHungUp) {
    start({"--idle", "1"});
    RawPeer quiet(server.port()), answering(server.port());
    ASSERT_TRUE(quiet.ok() && answering.ok());
    std::string data;
    auto ping = quiet.next(data, 3s);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->kind, Event::Ping);
    EXPECT_TRUE(quiet.endsWithin(5s));
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < until) {
        auto e = answering.next(data, 200ms);
        if (e && e->kind == Event::Ping) {
            ASSERT_TRUE(answering.send(Opcode::Pong, data));
        }
    }
    EXPECT_TRUE(answering.send(Opcode::Text, "still here"));
    std::optional<ScriptedServer::Line> line;
    while ((line = server.next()) && line->verb != "text") {
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(line->payload, "still here");
}

}  // namespace
