// The Java side's chat connection against the stand-in chat server, both as the desktop program
// runs them: the lines one writes are the lines the other reads, in both directions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "net/support/raw_clients.h"
#include "net/support/server_process.h"
#include "tests/jni/jvm_host.h"
#include "tests/jni/local_side_fixture.h"

namespace {

using J = javaInvoke;
using nuvora::testing::LineClient;
using nuvora::testing::ServerProcess;

const std::string kJoin = R"({"gid":"bingo","pid":"","tid":"","ver":"1","pf":"and","cmd":"join"})";
const std::string kLeave = R"({"gid":"bingo","tid":"","pid":"","cmd":"unjointable"})";
const std::string kFffd = "\xEF\xBF\xBD";

class JavaChatServer : public jvmtest::LocalSideFixture {
protected:
    void SetUp() override {
        LocalSideFixture::SetUp();
        set("tlsCaFile", nuvora::testing::netFile("server.crt"));
        // The chat adapter joins once told of the connection, on the engine thread.
        gameData::getData()->bShowChat = true;
        ASSERT_TRUE(server_.start(nuvora::testing::chatServerProgram(),
                                  {"--port", "0", "--port_mode1", "0", "--cert",
                                   nuvora::testing::netFile("server.crt"), "--key",
                                   nuvora::testing::netFile("server.key")}));
    }
    void TearDown() override {
        J::disconnectServer();
        frame();
        LocalSideFixture::TearDown();
        server_.stop();
    }

    // Waits for a line of the server's log that holds `fragment`, skipping others.
    bool logged(const std::string& fragment) {
        return frameUntil([&] {
            while (auto line = server_.popLine())
                if (line->find(fragment) != std::string::npos) return true;
            return false;
        });
    }
    // A raw client that has joined the room of `mode`.
    std::unique_ptr<LineClient> peer(int mode) {
        auto c = std::make_unique<LineClient>(server_.port(mode));
        EXPECT_TRUE(c->connected());
        c->sendLine(kJoin);
        EXPECT_TRUE(logged("joined room " + std::to_string(mode)));
        return c;
    }
    // The chat texts the game has heard so far.
    Lines received() const {
        Lines out;
        for (const auto& l : heard_->lines())
            if (l.rfind("datarecvd=", 0) == 0) out.push_back(l.substr(10));
        return out;
    }

    ServerProcess server_;
};

TEST_F(JavaChatServer, LinesGoBothWaysAsTheGameTypesAndReadsThem) {
    J::connectServer("127.0.0.1", server_.port(0));
    // The join the game sends once connected is the one the server knows.
    ASSERT_TRUE(logged("joined room 0"));
    auto bob = peer(0);

    // A typed line comes back to its sender and reaches the other player as one line.
    J::sendChatMsg("Zo\xC3\xAB", "caf\xC3\xA9 \"two\"\nlines \xF0\x9F\x8E\xB2");
    const std::string typed = "caf\xC3\xA9 \"two\" lines \xF0\x9F\x8E\xB2";
    EXPECT_EQ(bob->readLine(), typed);
    ASSERT_TRUE(frameUntil([&] { return !received().empty(); }));
    EXPECT_EQ(received(), Lines{typed});

    // The other player's bytes that are no UTF-8 reach the game repaired, never cut.
    bob->sendLine(R"({"cmd":"chat","name":"Bob","msg":"a)" "\xC3" R"( b\udc00"})");
    ASSERT_TRUE(frameUntil([&] { return received().size() == 2; }));
    EXPECT_EQ(received()[1], "a" + kFffd + " b" + kFffd + kFffd + kFffd);
    EXPECT_EQ(bob->readLine(), received()[1]);

    // Once the game has left and hung up, the room goes on without it.
    J::sendData(kLeave);
    J::disconnectServer();
    ASSERT_TRUE(logged("left room 0"));
    bob->sendLine(R"({"cmd":"chat","name":"Bob","msg":"anyone?"})");
    EXPECT_EQ(bob->readLine(), "anyone?");
    frame();
    EXPECT_EQ(received().size(), 2u);
}

TEST_F(JavaChatServer, TheGameHearsOnlyTheRoomOfItsPort) {
    J::connectServer("127.0.0.1", server_.port(1));
    ASSERT_TRUE(logged("joined room 1"));
    auto zero = peer(0), one = peer(1);
    zero->sendLine(R"({"cmd":"chat","name":"Zed","msg":"in room zero"})");
    EXPECT_EQ(zero->readLine(), "in room zero");
    one->sendLine(R"({"cmd":"chat","name":"Una","msg":"in room one"})");
    EXPECT_EQ(one->readLine(), "in room one");
    ASSERT_TRUE(frameUntil([&] { return !received().empty(); }));
    EXPECT_EQ(received(), Lines{"in room one"});
}

}  // namespace

int main(int argc, char** argv) { return jvmtest::runWithJavaVM(argc, argv, false); }
