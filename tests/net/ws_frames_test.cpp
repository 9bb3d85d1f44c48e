// WebSocket frames and the opening handshake as the game server reads and writes them, byte for
// byte (RFC 6455).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servers/game/ws_frames.h"
#include "servers/game/ws_handshake.h"

namespace {

using namespace nuvora::ws;
using Event = FrameReader::Event;

const Mask kMask = {0x37, 0xfa, 0x21, 0x3d};

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += static_cast<char>(b);
    return out;
}

// A client's frame with the FIN bit and opcode byte given as it is.
std::string rawFrame(int first, std::string_view payload, bool masked = true) {
    std::string out = frame(Opcode::Text, payload, masked ? &kMask : nullptr);
    out[0] = static_cast<char>(first);
    return out;
}

// Every event the reader gives for `input`, fed `step` bytes at a time (0: at once).
std::vector<Event> read(const std::string& input, size_t step = 0, size_t max = 1 << 20, bool masked = true) {
    FrameReader r(masked, max);
    std::vector<Event> out;
    for (size_t at = 0; at < input.size(); at += step ? step : input.size()) {
        r.feed(std::string_view(input).substr(at, step ? step : input.size()));
        while (auto e = r.next()) {
            Event copy = *e;
            out.push_back(copy);
            // Views go with the next call: keep what they show.
            out.back().why = std::string(e->data) + "|" + e->why;
            if (e->kind == Event::Failed) return out;
        }
    }
    return out;
}

TEST(WsFrames, HeadersAsTheRfcWritesThem) {
    // The RFC's own examples: "Hello" unmasked and masked with 37 fa 21 3d.
    EXPECT_EQ(frame(Opcode::Text, "Hello"), bytes({0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f}));
    EXPECT_EQ(frame(Opcode::Text, "Hello", &kMask),
              bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
    struct Case {
        size_t length;
        std::string head;
    };
    const Case cases[] = {
        {125, bytes({0x82, 125})},
        {126, bytes({0x82, 126, 0x00, 126})},
        {65535, bytes({0x82, 126, 0xff, 0xff})},
        {65536, bytes({0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string f = frame(Opcode::Binary, std::string(c.length, 'x'));
        EXPECT_EQ(f.substr(0, c.head.size()), c.head);
        EXPECT_EQ(f.size(), c.head.size() + c.length);
        // And back, whole or a byte at a time, masked as a client's.
        const std::string payload(c.length, 'y');
        for (size_t step : {size_t{0}, size_t{1}}) {
            auto events = read(frame(Opcode::Binary, payload, &kMask), step);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, Event::Binary);
            EXPECT_EQ(events[0].why, payload + "|");
        }
    }
    EXPECT_EQ(closePayload(1000, "bye"), bytes({0x03, 0xe8, 'b', 'y', 'e'}));
}

TEST(WsFrames, FragmentsJoinAroundControlFrames) {
    const std::string input = rawFrame(0x01, "Hel") + frame(Opcode::Ping, "p?", &kMask) + rawFrame(0x00, "l") +
                              rawFrame(0x80, "o") + frame(Opcode::Text, "\xc3\xa9", &kMask) +
                              frame(Opcode::Pong, "", &kMask) + frame(Opcode::Close, closePayload(1001, "away"), &kMask);
    for (size_t step : {size_t{0}, size_t{1}, size_t{5}}) {
        SCOPED_TRACE(step);
        auto events = read(input, step);
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[0].kind, Event::Ping);
        EXPECT_EQ(events[0].why, "p?|");
        EXPECT_EQ(events[1].kind, Event::Text);
        EXPECT_EQ(events[1].why, "Hello|");
        EXPECT_EQ(events[2].why, "\xc3\xa9|");
        EXPECT_EQ(events[3].kind, Event::Pong);
        EXPECT_EQ(events[4].kind, Event::Close);
        EXPECT_EQ(events[4].code, 1001);
        EXPECT_EQ(events[4].why, "away|");
    }
    auto bare = read(frame(Opcode::Close, "", &kMask));
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].code, kNoStatus);
}

// What a peer may not send fails the connection with the code to close it with; nothing after it
// is read.
TEST(WsFrames, WhatBreaksTheProtocolFailsWithItsCode) {
    std::string longLength = bytes({0x82, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0}) + std::string(4, '\0');
    struct Case {
        const char* what;
        std::string input;
        uint16_t code;
    };
    const Case cases[] = {
        {"a reserved bit", rawFrame(0xc1, "x"), kProtocolError},
        {"a client's frame unmasked", frame(Opcode::Text, "x"), kProtocolError},
        {"an unknown data opcode", rawFrame(0x83, "x"), kProtocolError},
        {"an unknown control opcode", rawFrame(0x8b, "x"), kProtocolError},
        {"a fragmented ping", rawFrame(0x09, "x"), kProtocolError},
        {"a ping of 126 bytes", frame(Opcode::Ping, std::string(126, 'p'), &kMask), kProtocolError},
        {"a continuation first", rawFrame(0x80, "x"), kProtocolError},
        {"a message inside a fragmented one", rawFrame(0x01, "a") + rawFrame(0x81, "b"), kProtocolError},
        {"a length with its top bit", longLength, kProtocolError},
        {"a message over the limit", frame(Opcode::Binary, std::string(101, 'b'), &kMask), kTooBig},
        {"fragments over the limit", rawFrame(0x02, std::string(60, 'b')) + rawFrame(0x80, std::string(41, 'b')), kTooBig},
        {"a text that is not UTF-8", frame(Opcode::Text, "a\xff", &kMask), kInvalidData},
        {"a surrogate in a text", frame(Opcode::Text, "\xed\xb0\x80", &kMask), kInvalidData},
        {"a character split over fragments, cut", rawFrame(0x01, "\xc3") + rawFrame(0x80, "x"), kInvalidData},
        {"a close code cut short", frame(Opcode::Close, "\x03", &kMask), kProtocolError},
        {"a close code for reports only", frame(Opcode::Close, closePayload(1005), &kMask), kProtocolError},
        {"a close code below the range", frame(Opcode::Close, closePayload(999), &kMask), kProtocolError},
        {"a close reason not UTF-8", frame(Opcode::Close, closePayload(1000, "\xff"), &kMask), kInvalidData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto events = read(c.input + frame(Opcode::Text, "after", &kMask), 0, 100);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, Event::Failed);
        EXPECT_EQ(events.back().code, c.code);
        for (const auto& e : events) EXPECT_NE(e.why, "after|");
    }
    // A server's frames come unmasked, and only so.
    EXPECT_EQ(read(frame(Opcode::Text, "ok"), 0, 100, false).at(0).kind, Event::Text);
    EXPECT_EQ(read(frame(Opcode::Text, "ok", &kMask), 0, 100, false).at(0).kind, Event::Failed);
    // A split character whose fragments make it whole is fine.
    EXPECT_EQ(read(rawFrame(0x01, "\xc3") + rawFrame(0x80, "\xa9")).at(0).why, "\xc3\xa9|");
}

std::string request(const std::string& extra, const std::string& line = "GET /chat HTTP/1.1") {
    return line + "\r\nHost: server.example.com\r\n" + extra + "\r\n";
}
const std::string kUpgrade =
    "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Version: 13\r\n";
const std::string kKey = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

TEST(WsHandshake, AnUpgradeIsAnsweredWithTheKeysAcceptAndWhatFollowsIsLeft) {
    EXPECT_EQ(acceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");  // the RFC's example
    const std::string head = request(kUpgrade + kKey);
    const std::string frames = frame(Opcode::Text, "x", &kMask);
    EXPECT_EQ(answerUpgrade(head.substr(0, head.size() - 1)).result, Upgrade::NeedMore);
    Upgrade u = answerUpgrade(head + frames);
    ASSERT_EQ(u.result, Upgrade::Accepted);
    EXPECT_EQ(u.consumed, head.size());
    EXPECT_EQ(u.answer,
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    // What the load program and tests send is taken.
    EXPECT_EQ(answerUpgrade(upgradeRequest("127.0.0.1", "/", "bnV2b3JhIGxvYWQga2V5IQ==")).result, Upgrade::Accepted);
}

TEST(WsHandshake, WhatIsNoUpgradeIsRefusedWithAnAnswer) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    const Case cases[] = {
        {"a POST", request(kUpgrade + kKey, "POST /chat HTTP/1.1"), "HTTP/1.1 400"},
        {"HTTP/1.0", request(kUpgrade + kKey, "GET /chat HTTP/1.0"), "HTTP/1.1 400"},
        {"no Upgrade", request("Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n" + kKey), "HTTP/1.1 400"},
        {"no key", request(kUpgrade), "HTTP/1.1 400"},
        {"a key of 15 bytes", request(kUpgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=\r\n"), "HTTP/1.1 400"},
        {"another version", request("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 8\r\n" + kKey),
         "HTTP/1.1 426"},
        {"not HTTP", "\x16\x03\x01 hello\r\n\r\n", "HTTP/1.1 400"},
        {"a head past the limit", request(kUpgrade + kKey + "X-Pad: " + std::string(9000, 'p') + "\r\n"),
         "HTTP/1.1 400"},
        {"a head that never ends", "GET / HTTP/1.1\r\nX-Pad: " + std::string(9000, 'p'), "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Upgrade u = answerUpgrade(c.bytes);
        EXPECT_EQ(u.result, Upgrade::Refused);
        EXPECT_EQ(u.answer.rfind(c.status, 0), 0u) << u.answer;
        EXPECT_NE(u.answer.find("Connection: close"), std::string::npos);
    }
}

}  // namespace
