// The stand-in's connections as the desktop program runs them: web-service requests over HTTPS
// and the chat line connection over TLS, against servers in the test's own JVM.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "engine/event_log.h"
#include "tests/jni/local_side_fixture.h"
#include "tests/jni/test_servers.h"

namespace {

using J = javaInvoke;
using jvmtest::netFile;

std::string address(int port) { return "https://127.0.0.1:" + std::to_string(port); }

// A string shorter than the prefix gives false and does not throw, since compare stops at the end
// of `s`.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// ---- Web-service requests ---------------------------------------------------------------------

class LocalWeb : public jvmtest::LocalSideFixture {
protected:
    // The base comes first: it makes the data folder and sets an unreachable `webService`, which
    // the tests then override. With server.crt as CA file, the certificate the server shows by
    // default is accepted.
    void SetUp() override {
        LocalSideFixture::SetUp();
        set("tlsCaFile", netFile("server.crt"));
    }
    jvmtest::TestHttpsServer server_;
};

TEST_F(LocalWeb, TheBodyIsPostedAndTheReplyComesBack) {
    set("webService", address(server_.start()));
    const std::string reply =
        "{\"status\":\"success\",\"name\":\"Zo\xC3\xAB \\\"Z\\\" \\\\ \xF0\x9F\x98\x80\"}";
    server_.answer(200, reply);
    const std::string body = "{\"user\":\"QUJDRA==\",\"note\":\"\xC3\xA9\xE2\x82\xAC\"}";
    J::executeHTTPRequest("login", "/users.svc/Rest/login", body);

    // The call returned at once; the reply comes from the request's thread, and the game hears
    // it at the next frame.
    jvmtest::localSide("joinPending");
    EXPECT_EQ(javaInvoke::webRequestsUnderWay(), 0);
    EXPECT_EQ(server_.count(), 1);
    EXPECT_EQ(server_.last("method"), "POST");
    EXPECT_EQ(server_.last("path"), "/users.svc/Rest/login");
    EXPECT_EQ(server_.last("type"), "application/json");
    EXPECT_EQ(server_.last("body"), body);
    frame();
    EXPECT_EQ(heard_->lines(),
              Lines{"httpresponse=" + javaCallbacks::httpResponsePayload("login", reply)});
    EXPECT_EQ(heard_->offEngineThread(), 0u);
    // Bodies and replies hold account fields: the log has the command and the lengths.
    EXPECT_EQ(notes(), (Lines{"request=login path=/users.svc/Rest/login length=" +
                                  std::to_string(body.size()),
                              "callback=ApiHTTPResponse args=login status=200 length=" +
                                  std::to_string(reply.size())}));
}

TEST_F(LocalWeb, AFailedRequestAnswersAnEmptyBody) {
    struct Case {
        const char* what;
        const char* serverCert;
        const char* caFile;  // of netFile, or a file that is not there
        int status = 200;
        int delayMs = 0;  // -1: the answer is held until the server stops
        bool stopped = false;  // refused: nothing listens
        const char* path = "/users.svc/Rest/profile";
        const char* told = "failed";  // the status noted, or its start
        bool reachesTheServer = false;
    };
    const Case cases[] = {
        {"refused", "server", "server.crt", 200, 0, true},
        {"a server error", "server", "server.crt", 500, 0, false, "/users.svc/Rest/profile", "500",
         true},
        {"not found", "server", "server.crt", 404, 0, false, "/users.svc/Rest/profile", "404",
         true},
        {"no answer in time", "server", "server.crt", 200, -1, false, "/users.svc/Rest/profile",
         "failed", true},
        {"a certificate for another host", "wronghost", "wronghost.crt"},
        {"an untrusted certificate", "untrusted", "server.crt"},
        {"no CA file", "server", "missing.crt"},
        {"a path that leaves the service", "server", "server.crt", 200, 0, false,
         "@127.0.0.2/users.svc/Rest/profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int port = server_.start(c.serverCert);
        server_.answer(c.status, R"({"status":"success"})", c.delayMs);
        if (c.stopped) server_.stop();
        set("webService", address(port));
        set("tlsCaFile", netFile(c.caFile));
        // A held answer never comes in time, however busy the machine; the others must fail for
        // their own cause, however long the handshake takes.
        set("webTimeoutMs", c.delayMs < 0 ? "1000" : "10000");
        engine::EventLog::shared().startRecording();
        heard_->clear();

        J::executeHTTPRequest("profile", c.path, "{}");
        jvmtest::localSide("joinPending");
        frame();
        EXPECT_EQ(heard_->lines(), Lines{});  // an empty body: the game hears nothing
        EXPECT_EQ(javaInvoke::webRequestsUnderWay(), 0) << "answered, if emptily";
        const Lines told = notes();
        ASSERT_EQ(told.size(), 2u);
        const std::string prefix = "callback=ApiHTTPResponse args=profile status=";
        ASSERT_TRUE(startsWith(told[1], prefix + c.told)) << told[1];
        EXPECT_EQ(told[1].substr(told[1].size() - 9), " length=0");
        if (c.reachesTheServer) {  // the server may still be reading a request given up on
            EXPECT_TRUE(frameUntil([&] { return server_.count() == 1; }));
        } else if (!c.stopped) {
            EXPECT_EQ(server_.count(), 0);
        }
        server_.stop();
    }
}

// The game's thread never waits on the service: a held answer comes after the call returned, and
// the request counts as under way until then (a headless run keeps real time meanwhile).
TEST_F(LocalWeb, ARequestIsAnsweredAfterTheCallReturns) {
    set("webService", address(server_.start()));
    server_.answer(200, R"({"status":"success"})", -1);
    J::executeHTTPRequest("profile", "/users.svc/Rest/profile", "{}");
    frame();
    EXPECT_EQ(heard_->lines(), Lines{});
    EXPECT_EQ(javaInvoke::webRequestsUnderWay(), 1);
    server_.release();
    jvmtest::localSide("joinPending");
    EXPECT_EQ(javaInvoke::webRequestsUnderWay(), 0);
    frame();
    EXPECT_EQ(heard_->lines(),
              Lines{"httpresponse=" + javaCallbacks::httpResponsePayload(
                                          "profile", R"({"status":"success"})")});
}

// The desktop program has the stand-in make its TLS context ready at the start. Nothing goes out
// before the game asks, and a request is checked against the CA file as it stands then, whatever
// the context was made ready for.
TEST_F(LocalWeb, WhatIsMadeReadyAheadKeepsTheChecksOfTheRequest) {
    struct Case {
        const char* what;
        const char* readyFor;   // the CA file when the stand-in started
        const char* askedWith;  // the CA file when the game asks
        bool answered;
    };
    const Case cases[] = {
        {"the same CA file", "server.crt", "server.crt", true},
        {"a CA file that trusts the server since", "wronghost.crt", "server.crt", true},
        {"a CA file that no longer trusts it", "server.crt", "wronghost.crt", false},
        {"no CA file at the start", "missing.crt", "server.crt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set("webService", address(server_.start()));
        server_.answer(200, R"({"status":"success"})");
        set("tlsCaFile", netFile(c.readyFor));
        heard_->clear();
        jvmtest::localSide("started");
        jvmtest::localSide("joinPending");
        EXPECT_EQ(server_.count(), 0) << "made ready, nothing sent";

        // Changed as a system property is, without a reload.
        jvmtest::setProperty("plovix.tlsCaFile", netFile(c.askedWith));
        J::executeHTTPRequest("profile", "/users.svc/Rest/profile", "{}");
        jvmtest::localSide("joinPending");
        frame();
        EXPECT_EQ(heard_->lines().size(), c.answered ? 1u : 0u);
        EXPECT_EQ(server_.count(), c.answered ? 1 : 0);
        server_.stop();
    }
}

// ---- The chat connection ----------------------------------------------------------------------

const std::string kJoin = R"({"gid":"bingo","pid":"","tid":"","ver":"1","pf":"and","cmd":"join"})";

class LocalChat : public jvmtest::LocalSideFixture {
protected:
    void SetUp() override {
        LocalSideFixture::SetUp();
        set("tlsCaFile", netFile("server.crt"));
        // The chat adapter joins once told of the connection, on the engine thread.
        gameData::getData()->bShowChat = true;
    }
    // Just the connection reports, without the chat lines between them; 11 is the length of
    // "connstatus=", so "connstatus=1" gives "1".
    Lines statuses() const {
        Lines out;
        for (const auto& l : heard_->lines())
            if (startsWith(l, "connstatus=")) out.push_back(l.substr(11));
        return out;
    }
    // Counts every notification, the connection status included: three chat lines after connecting
    // make 4.
    bool heardAtLeast(size_t n) const { return heard_->lines().size() >= n; }
    // next() gives "N:text" for a line that connection N sent and "N!" when that connection ended,
    // numbered from 1 after each start.
    jvmtest::TestLineServer server_;
};

TEST_F(LocalChat, LinesGoBothWaysUntilTheGameDisconnects) {
    J::connectServer("127.0.0.1", server_.start());
    // This frame delivers the connection status, and the join is sent in answer to it, so the join
    // is the first line the server gets.
    frame();
    EXPECT_EQ(statuses(), Lines{"1"});
    EXPECT_EQ(server_.next(), "1:" + kJoin);

    // Quotes, backslash, newline and tab must be escaped as JSON. The newline matters most, since
    // a raw one would split the message into two lines on the wire.
    J::sendChatMsg("Zo\xC3\xAB", "say \"hi\" \\ bonjour\nnow\t\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(server_.next(),
              "1:{\"cmd\":\"chat\",\"name\":\"Zo\xC3\xAB\",\"msg\":\"say \\\"hi\\\" \\\\ "
              "bonjour\\nnow\\t\xE2\x82\xAC\xF0\x9F\x98\x80\"}");
    J::sendData("two\nlines");  // one message, one line
    EXPECT_EQ(server_.next(), "1:two lines");

    // Three whole lines and a tail. The carriage return goes with its newline, and the tail is not
    // delivered because no newline ends it, so 4 notifications are expected: the status and three
    // lines.
    server_.send("Ann: good luck\nBob: crlf\r\n\xC3\xA9\xF0\x9F\x98\x80\nnot a whole line");
    ASSERT_TRUE(frameUntil([&] { return heardAtLeast(4); }));
    EXPECT_EQ(heard_->lines(), (Lines{"connstatus=1", "datarecvd=Ann: good luck",
                                      "datarecvd=Bob: crlf",
                                      "datarecvd=\xC3\xA9\xF0\x9F\x98\x80"}));
    EXPECT_EQ(heard_->offEngineThread(), 0u);

    J::disconnectServer();
    frame();
    EXPECT_EQ(statuses(), (Lines{"1", "0"}));
    EXPECT_EQ(server_.next(), "1!");
    // What players said is not in the log, only its length.
    for (const auto& note : notes()) {
        // One word from a line received and one from a message sent, so both directions are
        // checked.
        EXPECT_EQ(note.find("luck"), std::string::npos) << note;
        EXPECT_EQ(note.find("bonjour"), std::string::npos) << note;
    }
}

TEST_F(LocalChat, AnOverlongLineIsDroppedAndTheConnectionKept) {
    J::connectServer("127.0.0.1", server_.start());
    // 102,400 characters before the newline. The line after it shows that reading picked up again
    // at the right place, and the exact comparison below that no piece of the long line was passed
    // on.
    server_.send(std::string(100 * 1024, 'x') + "\nafter it\n");
    ASSERT_TRUE(frameUntil([&] { return heardAtLeast(2); }));
    EXPECT_EQ(heard_->lines(), (Lines{"connstatus=1", "datarecvd=after it"}));
}

TEST_F(LocalChat, TheServerClosingEndsTheConnectionOnce) {
    J::connectServer("127.0.0.1", server_.start());
    frame();
    EXPECT_EQ(server_.next(), "1:" + kJoin);
    server_.closeClients();
    // The close is noticed on a Java thread at a time of its own, so one frame might be too early.
    ASSERT_TRUE(frameUntil([&] { return statuses().size() == 2; }));
    // Nothing goes out while disconnected; closing what is closed tells nothing more.
    J::sendChatMsg("Ann", "anyone?");
    J::disconnectServer();
    frame();
    EXPECT_EQ(statuses(), (Lines{"1", "0"}));
    const Lines told = notes();
    // The note counts the whole JSON line that would have been sent, 43 bytes, and not the 7 of
    // the message.
    const std::string line = R"({"cmd":"chat","name":"Ann","msg":"anyone?"})";
    EXPECT_NE(std::find(told.begin(), told.end(),
                        "chat=dropped why=not connected kind=chat length=" +
                            std::to_string(line.size())),
              told.end());
}

TEST_F(LocalChat, AConnectionThatCannotBeMadeReportsZeroOnce) {
    struct Case {
        const char* what;
        const char* serverCert;
        const char* caFile;
        bool stopped = false;
    };
    const Case cases[] = {
        {"refused", "server", "server.crt", true},
        {"a certificate for another host", "wronghost", "wronghost.crt"},
        {"an untrusted certificate", "untrusted", "server.crt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The port is taken while the server runs, so the refused case has a real number to try
        // after the stop.
        const int port = server_.start(c.serverCert);
        if (c.stopped) server_.stop();
        set("tlsCaFile", netFile(c.caFile));
        heard_->clear();
        J::connectServer("127.0.0.1", port);
        frame();
        // One frame is enough: without `chatAsync` the attempt is over when connectServer returns.
        EXPECT_EQ(statuses(), Lines{"0"});
        // Had this gone out, the server would report a line before the "1!" expected below.
        J::sendData(kJoin);  // dropped: never connected
        if (!c.stopped) {
            EXPECT_EQ(server_.next(), "1!") << "the handshake failed, no line came";
        }
        server_.stop();
    }
}

TEST_F(LocalChat, ConnectingAgainClosesTheEarlierConnectionFirst) {
    const int port = server_.start();
    J::connectServer("127.0.0.1", port);
    frame();
    EXPECT_EQ(server_.next(), "1:" + kJoin);

    J::connectServer("127.0.0.1", port);
    frame();
    EXPECT_EQ(statuses(), (Lines{"1", "0", "1"}));
    // The end of the first connection and the join on the second reach the server independently,
    // so either may be seen first. Sorting puts "1!" before "2:"; a missing event becomes an empty
    // string and fails the comparison.
    std::vector<std::string> seen = {server_.next().value_or(""), server_.next().value_or("")};
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"1!", "2:" + kJoin}));

    // The prefix 2 in the answer shows that messages now go to the new connection.
    J::sendChatMsg("Ann", "hi");
    EXPECT_EQ(server_.next(), R"(2:{"cmd":"chat","name":"Ann","msg":"hi"})");
    EXPECT_EQ(server_.connections(), 2);
}

TEST_F(LocalChat, AnAsynchronousConnectionReportsLater) {
    set("chatAsync", "1");
    // The call may return before the connection is made, so the status is awaited over several
    // frames here, and again after disconnecting.
    J::connectServer("127.0.0.1", server_.start());
    ASSERT_TRUE(frameUntil([&] { return statuses() == Lines{"1"}; }));
    EXPECT_EQ(server_.next(), "1:" + kJoin);
    J::disconnectServer();
    ASSERT_TRUE(frameUntil([&] { return statuses() == (Lines{"1", "0"}); }));
}

}  // namespace
