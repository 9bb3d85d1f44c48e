// The stand-in HTTPS servers (upload server and web service) as an attacker meets them: bytes that
// are not HTTP, connections that never send a request, more connections than they take.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/support/pump.h"
#include "net/support/raw_clients.h"
#include "net/support/server_programs.h"
#include "support/temp_dir.h"

namespace {

using namespace nuvora::testing;
namespace fs = std::filesystem;

// The servers that speak HTTPS.
std::vector<ServerProgram> programs(const fs::path& dir) {
    std::vector<ServerProgram> http;
    for (auto& p : serverPrograms(dir))
        if (!p.okTarget.empty()) http.push_back(std::move(p));
    return http;
}

class HttpServers : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::uniqueTempDir("nuvora-https-"); }
    void TearDown() override { fs::remove_all(dir); }

    static void start(ServerProcess& server, const ServerProgram& p, const std::vector<std::string>& settings) {
        ASSERT_TRUE(server.start(p.path, p.args(settings)));
    }
    // The status line of the answer to `request` on a connection of its own, "" when none came.
    static std::string statusOf(int port, const std::string& request) {
        LineClient c(port);
        if (!c.connected() || !c.sendRaw(request)) return "";
        std::string answer = c.readHttpAnswer().value_or("");
        return answer.substr(0, answer.find("\r\n"));
    }
    static std::string get(const std::string& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    }

    fs::path dir;
};

// Framing a server cannot trust to read is answered 400 with what is wrong, then the connection
// closes; the server goes on serving.
TEST_F(HttpServers, BytesThatAreNotAnHttpRequestGetABadRequestThatSaysWhy) {
    const std::string post = "POST /api/uploadfile HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a bare CR in a header", post + "X-Note: a\rb\r\nContent-Length: 0\r\n\r\n"},
        {"Content-Length with Transfer-Encoding", post + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"Transfer-Encoding with Content-Length", post + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n"},
        {"two Content-Lengths", post + "Content-Length: 4\r\nContent-Length: 5\r\n\r\nabcde"},
        {"a request line that is not one", "HELLO\r\n\r\n"},
    };
    for (const auto& p : programs(dir)) {
        ServerProcess server;
        start(server, p, {});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.what);
            LineClient client(server.port());
            ASSERT_TRUE(client.connected());
            ASSERT_TRUE(client.sendRaw(c.bytes));
            const std::string answer = client.readHttpAnswer().value_or("none");
            EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
            EXPECT_NE(answer.find("not an HTTP request: "), std::string::npos) << answer;
            EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
        }
        EXPECT_EQ(statusOf(server.port(), get(p.okTarget)), "HTTP/1.1 200 OK") << p.name;
    }
}

// Connections beyond the cap are closed at once; those that send no request head in time go,
// whether they send nothing or a head that never ends, and stop counting.
TEST_F(HttpServers, IdleConnectionsCannotHoldTheConnectionCap) {
    for (const auto& p : programs(dir)) {
        SCOPED_TRACE(p.name);
        {
            ServerProcess server;  // a head timeout far off: the cap alone is at work
            start(server, p, {"--max_connections", "4", "--head_timeout", "60"});
            Crowd crowd(server.port());
            crowd.stay(4, Crowd::Stage::Tls);
            ASSERT_TRUE(pumpUntil([&] { return crowd.reached() + crowd.failed() == 4; }));
            EXPECT_EQ(crowd.failed(), 0);
            EXPECT_EQ(statusOf(server.port(), get(p.okTarget)), "") << "a fifth connection is closed";
        }
        ServerProcess server;
        start(server, p, {"--max_connections", "4", "--head_timeout", "1"});
        Crowd crowd(server.port());
        crowd.stay(3, Crowd::Stage::Tls);
        LineClient trickler(server.port());
        ASSERT_TRUE(trickler.connected());
        ASSERT_TRUE(trickler.sendRaw("GET " + p.okTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        EXPECT_TRUE(pumpUntil([&] { return crowd.ended() + crowd.failed() == 3; }, 10s))
            << crowd.ended() << " ended, " << crowd.failed() << " failed";
        EXPECT_TRUE(trickler.endsWithin(10s));
        EXPECT_EQ(statusOf(server.port(), get(p.okTarget)), "HTTP/1.1 200 OK");
    }
}

}  // namespace
