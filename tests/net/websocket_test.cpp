#include <gtest/gtest.h>


#include <memory>
#include <thread>

#include "engine/event_log.h"
#include "engine/main_queue.h"
#include "engine/net/settings.h"
#include "net/support/loopback.h"
#include "net/support/pump.h"
#include "net/support/ws_helpers.h"

namespace {

using namespace nuvora::testing;
using engine::net::WebSocket;
using Kind = Recorder::Kind;



class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests read the log from index 0, so recording has to begin before a test sends its first
        // frame.
        engine::EventLog::shared().startRecording();
        ASSERT_TRUE(server.start()) << "is the test environment prepared (scripts/prepare-test-env)?";
    }
    // By now the test's sockets are gone. Tasks they left on the shared queue run here instead of
    // during the next test.
    void TearDown() override { engine::MainQueue::shared().runPending(); }

    // Opens `ws` to the scripted server; returns the server's id of the connection.
    uint64_t openClient(WebSocket& ws, Recorder& rec) {
        // EXPECT is used instead of ASSERT in this helper because a gtest ASSERT returns without a
        // value, which a function returning an id cannot do.
        EXPECT_TRUE(ws.init(&rec, server.url(), {}, trustingSettings()));
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::Connecting);
        // The server's report comes first because it carries the id. The client's own Open event
        // needs pumping, and the server having opened does not mean the client has been told yet.
        auto open = server.waitFor("open");
        EXPECT_TRUE(open.has_value());
        EXPECT_TRUE(pumpUntil([&] { return rec.count(Kind::Open) == 1; }));
        // An id of 0 means the server never reported the connection; the expectation above has
        // already failed the test by then.
        return open ? open->id : 0;
    }

    ScriptedServer server;
};

TEST_F(WebSocketTest, SendsAndReceivesTextAndBinaryFramesOnTheEngineThread) {
    WebSocket ws;
    Recorder rec;
    std::vector<std::thread::id> threads;
    // Notes the thread of each callback for the check further down that all of them ran on the
    // thread that pumps.
    rec.then = [&](WebSocket&, const Recorder::Event&) { threads.push_back(std::this_thread::get_id()); };
    uint64_t id = openClient(ws, rec);
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::Open);

    const std::string request = R"({"cmd":"pg","data":{"key":"abc123"}})";
    ASSERT_TRUE(ws.send(request));
    auto got = server.waitFor("text");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->id, id);
    EXPECT_EQ(got->payload, request);

    server.sendText(id, "two\nlines");
    // The length is given because the data starts with a zero byte; built from the bare literal,
    // the string would end there and be empty.
    server.sendBinary(id, std::string("\x00\x01\xff", 3));
    ASSERT_TRUE(pumpUntil([&] { return rec.count(Kind::Message) == 2; }));
    // Index 0 is the Open event from openClient, so the two frames are at 1 and 2, in the order
    // the server sent them.
    EXPECT_EQ(rec.events[1].data, "two\nlines");
    EXPECT_FALSE(rec.events[1].binary);
    EXPECT_EQ(rec.events[2].data, std::string("\x00\x01\xff", 3));
    EXPECT_TRUE(rec.events[2].binary);
    for (auto t : threads) EXPECT_EQ(t, std::this_thread::get_id());

    auto sent = engine::EventLog::shared().events();
    // One entry for the single send: neither opening nor the two received frames add to the log.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "ws-send");
    EXPECT_EQ(sent[0].fields.at(0), (std::pair<std::string, std::string>{"text", request}));
}

TEST_F(WebSocketTest, TheGameServerSettingsReachTheServerAndKeepTheKeyOutOfTheLog) {
    engine::net::NetSettings net;
    // The URL and the socket settings both come from NetSettings here, so this covers the path
    // from the settings to a working connection, not just the socket.
    net.gameServerHost = "127.0.0.1";
    net.gameServerPort = server.port();
    net.accessKey = "k3y9zz";
    net.tls.caFile = netFile("server.crt");
    WebSocket ws;
    Recorder rec;
    ASSERT_TRUE(ws.init(&rec, net.gameServerUrl(), {}, net.webSocket()));
    ASSERT_TRUE(pumpUntil([&] { return rec.count(Kind::Open) == 1; }));
    ws.send(R"({"data":{"key":"k3y9zz"}})");
    auto got = server.waitFor("text");
    ASSERT_TRUE(got);
    // The server must get the real key, while the log entry for the same frame shows *** in its
    // place. Masking therefore may touch the logged copy but not the payload.
    EXPECT_EQ(got->payload, R"({"data":{"key":"k3y9zz"}})");
    EXPECT_EQ(engine::EventLog::shared().events().at(0).fields.at(0).second, R"({"data":{"key":"***"}})");

    // An IPv6 host needs brackets, as its own colons would otherwise run into the one before the
    // port. Only the string is checked; no connection is made.
    net.gameServerHost = "::1";
    EXPECT_EQ(net.gameServerUrl(), "wss://[::1]:" + std::to_string(server.port()));
}

TEST_F(WebSocketTest, CloseDeliversTheClosedCallbackBeforeItReturnsAndNothingAfter) {
    WebSocket ws;
    Recorder rec;
    uint64_t id = openClient(ws, rec);
    // A frame already on its way when the client closes is not delivered afterwards.
    server.sendText(id, "late");
    // Waits without pumping, so the frame has time to reach the client but its callback cannot
    // have run when close() is called.
    std::this_thread::sleep_for(100ms);

    ws.close();
    // Nothing has been pumped since close(), so the event must have been delivered inside the call
    // itself.
    EXPECT_EQ(rec.count(Kind::Close), 1u);
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::Closed);
    EXPECT_FALSE(ws.send("after"));
    // A second close must add no event; the total of two below would show it.
    ws.close();
    EXPECT_TRUE(server.waitFor("closed"));
    pumpFor(100ms);
    EXPECT_EQ(rec.events.size(), 2u);  // open, close
    EXPECT_EQ(rec.count(Kind::Message), 0u);
}

TEST_F(WebSocketTest, FramesSentBeforeCloseGoOutBeforeTheGoodbye) {
    WebSocket ws;
    Recorder rec;
    uint64_t id = openClient(ws, rec);
    // Sent back to back, the later ones still wait behind the first write when close comes.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ws.send("frame " + std::to_string(i)));
    ws.close();
    std::vector<std::string> got;
    for (auto line = server.next(); line && line->verb != "closed"; line = server.next()) {
        EXPECT_EQ(line->id, id);
        if (line->verb == "text") got.push_back(line->payload);
    }
    ASSERT_EQ(got.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(got[i], "frame " + std::to_string(i));
}

// The closed callback comes inside the call, as with close(); the goodbye does not: with the
// server stopped it cannot be answered, yet the call has returned, and once the server runs again
// it gets the frame sent before, then the goodbye.
TEST_F(WebSocketTest, CloseInBackgroundCallsBackAtOnceAndLeavesTheGoodbyeToItsThread) {
    Recorder rec;
    auto ws = std::make_unique<WebSocket>();
    rec.then = [&](WebSocket& reporter, const Recorder::Event& e) {
        if (e.kind == Kind::Close && &reporter == ws.get()) ws.reset();  // deleted inside
    };
    ASSERT_TRUE(ws->init(&rec, server.url(), {}, [] {
        auto s = trustingSettings();
        s.closeTimeout = std::chrono::seconds(60);
        return s;
    }()));
    auto open = server.waitFor("open");
    ASSERT_TRUE(open);
    ASSERT_TRUE(pumpUntil([&] { return rec.count(Kind::Open) == 1; }));

    server.process.pause();
    ASSERT_TRUE(ws->send("last words"));
    ws->closeInBackground();
    EXPECT_FALSE(ws) << "the closed callback ran inside the call";
    EXPECT_EQ(rec.count(Kind::Close), 1u);
    EXPECT_EQ(WebSocket::closingInBackground(), 1u) << "the goodbye waits for the stopped server";

    server.process.resume();
    auto said = server.waitFor("text");
    ASSERT_TRUE(said);
    EXPECT_EQ(said->payload, "last words");
    EXPECT_TRUE(server.waitFor("closed"));
    WebSocket::waitForBackgroundCloses();
    EXPECT_EQ(WebSocket::closingInBackground(), 0u);
    pumpFor(50ms);
    EXPECT_EQ(rec.events.size(), 2u) << "open, close, and nothing after";
}

TEST_F(WebSocketTest, CloseWhileConnectingIsAlsoSynchronous) {
    // A listener that gives no answer keeps the client in its connecting phase, so close() is sure
    // to meet a connection that has not opened.
    SilentListener silent;
    WebSocket ws;
    Recorder rec;
    ASSERT_TRUE(ws.init(&rec, "wss://127.0.0.1:" + std::to_string(silent.port()), {}, trustingSettings()));
    ws.close();
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, Kind::Close);
    // Gives a late result of the abandoned attempt the chance to show up as a second event.
    pumpFor(100ms);
    EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(WebSocketTest, ServerClosingIsAClosedCallback) {
    WebSocket ws;
    Recorder rec;
    uint64_t id = openClient(ws, rec);
    // Here the server ends the connection with a close handshake, so the client reports Close; the
    // next test drops it without one and gets Error.
    server.close(id);
    ASSERT_TRUE(pumpUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.events.back().kind, Kind::Close);
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::Closed);
}

// The server going away without a close handshake is an error.
TEST_F(WebSocketTest, ServerGoneIsAnError) {
    for (bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "process killed" : "connection dropped");
        // Each round has its own server because one of them kills the process.
        ScriptedServer gone;
        ASSERT_TRUE(gone.start());
        WebSocket ws;
        Recorder rec;
        ws.init(&rec, gone.url(), {}, trustingSettings());
        auto open = gone.waitFor("open");
        ASSERT_TRUE(open);
        ASSERT_TRUE(pumpUntil([&] { return rec.count(Kind::Open) == 1; }));
        if (crash)
            gone.process.kill();
        else
            gone.drop(open->id);
        ASSERT_TRUE(pumpUntil([&] { return rec.ended(); }));
        EXPECT_EQ(rec.events.back().kind, Kind::Error);
        EXPECT_EQ(rec.events.back().code, WebSocket::ErrorCode::ConnectionLost);
        EXPECT_FALSE(ws.errorText().empty());
    }
}

TEST_F(WebSocketTest, ListenerMayDeleteTheClientInsideItsCallbacks) {
    struct Case {
        const char* name;
        std::function<void(WebSocket&, uint64_t)> end;  // how the connection ends
    };
    const Case cases[] = {
        {"inside close()", [](WebSocket& ws, uint64_t) { ws.close(); }},
        {"server closes", [this](WebSocket&, uint64_t id) { server.close(id); }},
        {"server drops", [this](WebSocket&, uint64_t id) { server.drop(id); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        auto* ws = new WebSocket;
        rec.then = [&](WebSocket& reporter, const Recorder::Event& e) {
            // The Open event passes through here too and must leave the client alive, since
            // openClient and the end step still use it.
            if (e.kind == Kind::Close || e.kind == Kind::Error) {
                EXPECT_EQ(&reporter, ws);
                delete ws;
                ws = nullptr;
            }
        };
        uint64_t id = openClient(*ws, rec);
        // In the first case the client is deleted while its own close() is still on the stack, so
        // close() must not touch its members after calling the listener.
        c.end(*ws, id);
        ASSERT_TRUE(pumpUntil([&] { return ws == nullptr; }));
        pumpFor(50ms);
        // Whichever way the connection ended, there is one final event: Close for the two closes,
        // Error for the drop. The pumping above would bring out a second.
        EXPECT_EQ(rec.count(Kind::Close) + rec.count(Kind::Error), 1u);
    }
    // And on a connection that never opened.
    Recorder rec;
    auto* ws = new WebSocket;
    rec.then = [&](WebSocket&, const Recorder::Event&) {
        delete ws;
        ws = nullptr;
    };
    ws->init(&rec, "wss://127.0.0.1:" + std::to_string(closedLoopbackPort()), {}, trustingSettings());
    ASSERT_TRUE(pumpUntil([&] { return ws == nullptr; }));
    EXPECT_EQ(rec.events.at(0).code, WebSocket::ErrorCode::ConnectFailed);
}

TEST_F(WebSocketTest, DeletingAnOpenClientDropsItsPendingCallbacks) {
    Recorder rec;
    auto ws = std::make_unique<WebSocket>();
    uint64_t id = openClient(*ws, rec);
    server.sendText(id, "in flight");
    std::this_thread::sleep_for(100ms);
    // Destroys the client without close(): the listener gets neither the waiting message nor a
    // Close event, yet the server still sees the connection end.
    ws.reset();
    EXPECT_TRUE(server.waitFor("closed"));
    pumpFor(50ms);
    EXPECT_EQ(rec.events.size(), 1u);  // only the open
}

TEST_F(WebSocketTest, ConnectionsThatCannotBeMadeReportTheirCause) {
    SilentListener silent;
    struct Case {
        const char* name;
        std::string url;
        std::string ca;  // trust file; empty for the system's store only
        WebSocket::ErrorCode code;
        // False for causes found before any connection is tried, such as a bad URL or an
        // unreadable CA file. The Error event is expected in those cases as well.
        bool initOk;
    };
    const std::string port = std::to_string(server.port());
    const Case cases[] = {
        {"nothing listens", "wss://127.0.0.1:" + std::to_string(closedLoopbackPort()), "server.crt",
         WebSocket::ErrorCode::ConnectFailed, true},
        {"no answer in time", "wss://127.0.0.1:" + std::to_string(silent.port()), "server.crt",
         WebSocket::ErrorCode::Timeout, true},
        {"certificate not trusted", "wss://127.0.0.1:" + port, "", WebSocket::ErrorCode::TlsHandshake, true},
        {"missing CA file", "wss://127.0.0.1:" + port, "missing.crt", WebSocket::ErrorCode::TlsSetup, false},
        {"plain ws", "ws://127.0.0.1:" + port, "server.crt", WebSocket::ErrorCode::BadUrl, false},
        {"no host", "wss://:" + port, "server.crt", WebSocket::ErrorCode::BadUrl, false},
        {"port 0", "wss://127.0.0.1:0", "server.crt", WebSocket::ErrorCode::BadUrl, false},
        {"port too large", "wss://127.0.0.1:65536", "server.crt", WebSocket::ErrorCode::BadUrl, false},
        {"user info", "wss://me@127.0.0.1:" + port, "server.crt", WebSocket::ErrorCode::BadUrl, false},
        {"open bracket", "wss://[::1:" + port, "server.crt", WebSocket::ErrorCode::BadUrl, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = trustingSettings(c.ca);
        // An empty name must leave no trust file at all, so that the server's certificate is
        // unknown to the client.
        if (c.ca.empty()) settings.tls.caFile.clear();
        // Only the silent listener is waited out; the others must fail for their own cause,
        // however long a busy machine takes over the handshake.
        settings.connectTimeout = c.code == WebSocket::ErrorCode::Timeout ? 300ms : 10000ms;
        WebSocket ws;
        Recorder rec;
        EXPECT_EQ(ws.init(&rec, c.url, {}, settings), c.initOk);
        ASSERT_TRUE(pumpUntil([&] { return rec.ended(); }));
        ASSERT_EQ(rec.events.size(), 1u);
        EXPECT_EQ(rec.events[0].kind, Kind::Error);
        EXPECT_EQ(rec.events[0].code, c.code) << ws.errorText();
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::Closed);
        EXPECT_FALSE(ws.send("x"));
    }
    pumpFor(50ms);
    auto line = server.process.popLine();
    // rfind with position 0 matches only at the start of the line, so this is a prefix test;
    // having no line at all also passes.
    EXPECT_FALSE(line && line->rfind("open", 0) == 0) << "a refused handshake must not open";
}

TEST_F(WebSocketTest, CertificatesAreCheckedForTrustAndHostName) {
    // server.crt names localhost and 127.0.0.1; untrusted.crt names them too but nobody trusts
    // it; wronghost.crt is trusted here but names another host.
    ScriptedServer untrusted, wrongHost;
    ASSERT_TRUE(untrusted.start("untrusted"));
    ASSERT_TRUE(wrongHost.start("wronghost"));
    struct Case {
        std::string url;
        std::string ca;
        // A piece of the expected error text, which tells an untrusted certificate from a wrong
        // host name, as both give the code TlsHandshake.
        const char* refusal;  // nullptr: opens
    };
    const Case cases[] = {
        {server.url("localhost"), "server.crt", nullptr},
        {server.url("127.0.0.1"), "server.crt", nullptr},
        {untrusted.url("localhost"), "server.crt", "self-signed certificate"},
        {wrongHost.url("127.0.0.1"), "wronghost.crt", "mismatch"},
        {wrongHost.url("localhost"), "wronghost.crt", "mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " trusting " + c.ca);
        WebSocket ws;
        Recorder rec;
        ws.init(&rec, c.url, {}, trustingSettings(c.ca));
        // Waits for the first event of either kind, because a connection that opens does not end
        // by itself.
        ASSERT_TRUE(pumpUntil([&] { return !rec.events.empty(); }));
        if (!c.refusal) {
            EXPECT_EQ(rec.events[0].kind, Kind::Open);
            continue;
        }
        EXPECT_EQ(rec.events[0].kind, Kind::Error);
        EXPECT_EQ(rec.events[0].code, WebSocket::ErrorCode::TlsHandshake);
        EXPECT_NE(ws.errorText().find(c.refusal), std::string::npos) << ws.errorText();
    }
    pumpFor(50ms);
    // The fixture's server is left out, since the first two cases do open on it.
    for (auto* s : {&untrusted, &wrongHost}) {
        auto line = s->process.popLine();
        EXPECT_FALSE(line && line->rfind("open", 0) == 0) << "a refused handshake must not open";
    }
}

TEST(WebSocketRefused, AServerThatDoesNotUpgradeIsRefused) {
    ServerProcess web;
    // This server shows the certificate the client trusts, so the TLS handshake passes and the
    // refusal can only come from the missing upgrade. Port 0 lets the system choose a free port,
    // read back with port().
    ASSERT_TRUE(web.start(uploadServerProgram(), {"--port", "0", "--cert", netFile("server.crt"), "--key",
                                                  netFile("server.key"), "--dir", testEnv() + "/net/uploads"}));
    WebSocket ws;
    Recorder rec;
    ws.init(&rec, "wss://127.0.0.1:" + std::to_string(web.port()) + "/uploads/", {}, trustingSettings());
    ASSERT_TRUE(pumpUntil([&] { return rec.ended(); }));
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].code, WebSocket::ErrorCode::Refused);
}

TEST(WebSocketIpv6, OpensOnIpv6Loopback) {
    ServerProcess server;
    // Binding to ::1 fails on machines without IPv6, so a server that does not start skips the
    // test instead of failing it.
    if (!server.start(gameServerProgram(), {"--scripted", "on", "--port", "0", "--bind", "::1", "--cert",
                                            netFile("server.crt"), "--key", netFile("server.key")}))
        GTEST_SKIP() << "no IPv6 loopback here";
    WebSocket ws;
    Recorder rec;
    ws.init(&rec, "wss://[::1]:" + std::to_string(server.port()), {}, trustingSettings());
    ASSERT_TRUE(pumpUntil([&] { return !rec.events.empty(); }));
    EXPECT_EQ(rec.events[0].kind, Kind::Open);
}

}  // namespace
