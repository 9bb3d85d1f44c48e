// The chat server's connection as the game drives it: the Java calls it makes, the join and leave
// it sends, and the two callbacks' work on the engine thread. Real Java threads and the exported
// functions are tested in tests/jni.

#include "live/chat_adapter.h"

#include <optional>

#include "live/chat_popup.h"
#include "support/callback_state.h"
#include "chat/chat_fixture.h"

namespace {

using chat_testing::Lines;

const std::string kJoin = R"({"gid":"bingo","pid":"","tid":"","ver":"1","pf":"and","cmd":"join"})";
const std::string kLeave = R"({"gid":"bingo","tid":"","pid":"","cmd":"unjointable"})";

class ChatAdapter : public chat_testing::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        state_.emplace();
        heard_ = &state_->heard();
    }
    void TearDown() override {
        state_.reset();
        ChatTest::TearDown();
    }
    // What the handed-over work posted at the next frame; nothing may come before it.
    Lines nextFrame() {
        EXPECT_EQ(heard_->lines(), Lines{}) << "heard before the frame";
        frames(1);
        Lines out = heard_->lines();
        EXPECT_EQ(heard_->offEngineThread(), 0u);
        heard_->clear();
        return out;
    }

    std::optional<testing_support::CallbackState> state_;
    testing_support::NotificationRecorder* heard_ = nullptr;
};

TEST_F(ChatAdapter, TheJoinAndTheLeaveAreTheGamesOwnTexts) {
    EXPECT_EQ(VxAdapter::joinMessage("", ""), kJoin);
    EXPECT_EQ(VxAdapter::leaveMessage("", ""), kLeave);
    // Ids are written as JSON strings, whatever they hold.
    EXPECT_EQ(VxAdapter::joinMessage("t\"1", "p\\2"),
              R"({"gid":"bingo","pid":"p\\2","tid":"t\"1","ver":"1","pf":"and","cmd":"join"})");
}

TEST_F(ChatAdapter, ConnectingPicksThePortOfTheModeAndTheHostOfTheSettings) {
    VxAdapter::gameServer = "chat.test";
    const struct {
        int mode;
        int port;
    } cases[] = {{0, 8890}, {1, 8892}, {2, 8890}, {-1, 8890}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        forgetJavaCalls();
        VxAdapter::connectServer(c.mode);
        EXPECT_EQ(VxAdapter::port, c.port);
        EXPECT_EQ(javaCalls(), Lines{"connectServer chat.test " + std::to_string(c.port)});
    }
}

TEST_F(ChatAdapter, WithTheChatOffNothingReachesTheJavaSideAndTheCallbacksDoNothing) {
    player().bShowChat = false;
    VxAdapter::connectServer(1);
    EXPECT_EQ(VxAdapter::port, 8892) << "the port follows the mode all the same";
    VxAdapter::sendData("x");
    VxAdapter::joinTable("", "");
    VxAdapter::unjoinTable("", "");
    player().nChatConnected = 1;
    VxAdapter::disconnectServer();
    EXPECT_EQ(player().nChatConnected, 1) << "a chat that is off is not disconnected either";
    EXPECT_EQ(javaCalls(), Lines{});

    player().nChatConnected = 0;
    VxAdapter::chatResponse("hello");
    VxAdapter::connectionStatus("1");
    EXPECT_EQ(nextFrame(), Lines{});
    EXPECT_EQ(player().nChatConnected, 0);
    EXPECT_EQ(javaCalls(), Lines{}) << "no join either";
    EXPECT_TRUE(MorvaChat::arrayText.empty());
}

TEST_F(ChatAdapter, DisconnectingSendsTheLeaveFirst) {
    player().nChatConnected = 1;
    VxAdapter::disconnectServer();
    EXPECT_EQ(player().nChatConnected, 0);
    EXPECT_EQ(javaCalls(), (Lines{"sendData " + kLeave, "disconnectServer"}));
}

TEST_F(ChatAdapter, TheStatusMarksTheConnectionAndAFirstOneJoins) {
    struct Step {
        std::string status;
        int connected;  // afterwards
        int joins;      // so far
    };
    const Step steps[] = {
        {"0", 0, 0},  // already disconnected: posted, nothing changes
        {"1", 1, 1},  {"1", 1, 1},  // a repeated "1" sends no second join
        {"2", 1, 1},  {"", 1, 1},   {"1 ", 1, 1},  // not exactly "0" or "1"
        {"0", 0, 1},  {"1", 1, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE("status '" + s.status + "'");
        VxAdapter::connectionStatus(s.status);
        EXPECT_EQ(nextFrame(), Lines{"connstatus=" + s.status});
        EXPECT_EQ(player().nChatConnected, s.connected);
        EXPECT_EQ(javaCalls(), Lines(static_cast<size_t>(s.joins), "sendData " + kJoin));
    }
}

TEST_F(ChatAdapter, ChatServerLinesPassWhileTheChatIsPublicAndOn) {
    VxAdapter::chatResponse("a");
    EXPECT_EQ(nextFrame(), Lines{"datarecvd=a"});

    MorvaChat::bPrivateMsg = 1;  // the live game is current
    VxAdapter::chatResponse("b");
    EXPECT_EQ(nextFrame(), Lines{});

    // Both are read when the work runs on the engine thread, not when the callback came.
    VxAdapter::chatResponse("c");
    MorvaChat::bPrivateMsg = 0;
    EXPECT_EQ(nextFrame(), Lines{"datarecvd=c"});
    VxAdapter::chatResponse("d");
    player().bShowChat = false;
    EXPECT_EQ(nextFrame(), Lines{});

    // The player state's observer put the lines that passed into the list.
    ASSERT_EQ(MorvaChat::arrayText.size(), 2u);
    EXPECT_EQ(MorvaChat::arrayText[0]->strText->value, "a");
    EXPECT_EQ(MorvaChat::arrayText[1]->strText->value, "c");
}

}  // namespace
