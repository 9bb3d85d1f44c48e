// The callbacks' work on the engine thread, entered through their converted-argument side.
// The exported JNI functions, real Java threads and the shared library are tested in tests/jni.

#include "app/java_callbacks.h"

#include <gtest/gtest.h>


#include <optional>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/main_queue.h"
#include "engine/store.h"
#include "support/engine_fixture.h"
#include "support/callback_state.h"
#include "support/temp_store.h"

namespace {

using engine::KeyValueStore;
using Lines = std::vector<std::string>;

// Each test runs against its own temporary store and a fresh callback state. Callbacks only queue
// work; a test then runs one frame through nextFrame() and compares what the recorder heard, as
// "name=value" lines, with the list it expects. The same tests read the player state and the store
// after the frame to see what the work changed.
class JavaCallbacks : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(tempStore.open("nuvora_callbacks_"));
        // Built only after the store is open, and held in an optional so that TearDown can end it
        // at a chosen moment.
        state_.emplace();
        heard_ = &state_->heard();
    }
    void TearDown() override {
        // The callback state has to go while the engine fixture is still up. Left to the member's
        // own destruction, it would outlive EngineTest::TearDown().
        state_.reset();
        EngineTest::TearDown();
    }
    static KeyValueStore& store() { return KeyValueStore::shared(); }
    static gameData& state() { return *gameData::getData(); }
    // What the handed-over work posted at the next frame; nothing may come before it.
    Lines nextFrame() {
        // Checked before the frame runs, so a callback that posted directly instead of queueing
        // its work fails here, in every test that uses this helper.
        EXPECT_EQ(heard_->lines(), Lines{}) << "heard before the frame";
        frames(1);
        Lines out = heard_->lines();
        EXPECT_EQ(heard_->offEngineThread(), 0u);
        // Cleared so that the next call returns only its own frame's lines; several tests call
        // this more than once.
        heard_->clear();
        return out;
    }

    testing_support::TempStore tempStore;
    std::optional<testing_support::CallbackState> state_;
    // Borrowed from state_, so it is valid only from SetUp until the reset in TearDown.
    testing_support::NotificationRecorder* heard_ = nullptr;
};

// Every callback once, in a row: all are posted at the next frame, in the order they came.
TEST_F(JavaCallbacks, EachPostsItsNotificationAtTheNextFrameInArrivalOrder) {
    javaCallbacks::launchMenuScreen("closed");
    javaCallbacks::profilePicResponse("true");
    javaCallbacks::fbLoginResponse("sub-1", "Ann", "http://pic", 1);
    javaCallbacks::message(-1, "hello");
    // The second argument picks the notification: 2 gives the scratch reward, 3 the wheel reward,
    // while both 1 and 0 end in assigninappads.
    javaCallbacks::inAppAdResponse("30", 1);
    javaCallbacks::inAppAdResponse("2", 2);
    javaCallbacks::inAppAdResponse("3", 3);
    javaCallbacks::inAppAdResponse("4", 0);
    // Down first, then up. Only work run in this order leaves bNetworkUp true at the end of the
    // test.
    javaCallbacks::networkConnect(false);
    javaCallbacks::networkConnect(true);
    javaCallbacks::rankUpdate("12");
    javaCallbacks::startChallenge();
    javaCallbacks::loginResult("u", "p", true);
    javaCallbacks::httpResponse("referralKey", R"({"status":"success"})");
    // One queued item for each of the fourteen calls, counted before the frame drains them.
    EXPECT_EQ(engine::MainQueue::shared().pendingCount(), 14u);
    EXPECT_EQ(nextFrame(),
              (Lines{"gotoMenuScreen=closed", "profilepic=true", "fblogin=1", "datarecvd=hello",
                     "assigninappads=30", "earnedReward_scratch=2", "earnedReward_wheel=3",
                     "assigninappads=4", "networkconnection=0", "networkconnection=1",
                     "rankupdate=12", "challengestart", "userloggedin=1",
                     R"(httpresponse={"data":"{\"status\":\"success\"}","command":"referralKey"})"}));
    // The player state's own observer heard the network come back.
    EXPECT_TRUE(state().bNetworkUp);
}

TEST_F(JavaCallbacks, SilentCases) {
    javaCallbacks::message(0, "not a chat line");
    javaCallbacks::message(7, "nor this");
    javaCallbacks::httpResponse("referralKey", "");  // an empty reply tells nobody
    // Three calls leave two items: one call is dropped before it reaches the queue, and the two
    // that are queued post nothing when they run.
    EXPECT_EQ(engine::MainQueue::shared().pendingCount(), 2u);
    EXPECT_EQ(nextFrame(), Lines{});
}

TEST_F(JavaCallbacks, NetworkDownReachesThePlayerState) {
    javaCallbacks::networkConnect(false);
    EXPECT_TRUE(state().bNetworkUp);  // not before the frame
    EXPECT_EQ(nextFrame(), Lines{"networkconnection=0"});
    EXPECT_FALSE(state().bNetworkUp);
}

TEST_F(JavaCallbacks, SocialLoginStoresItsStringsWhateverTheStatus) {
    struct Case {
        std::string subscriber, name, picture;
        int status;
        bool loggedIn;
        int loginType;
        std::string storedName;
    };
    // Only status 1 counts as a login. Every other status still overwrites the three strings but
    // leaves bFBLogin false and the login type 0. The rows share one player state, so the
    // cancelled row also shows that Ann's values do not survive it.
    const Case cases[] = {
        {"sub-1", "Ann", "http://pic/1", 1, true, 1, "Ann"},
        {"", "", "", 0, false, 0, "Player"},  // cancelled: overwritten, name back to "Player"
        {"sub-2", "Bo", "http://pic/2", 1, true, 1, "Bo"},
        {"sub-3", "Cy", "", 2, false, 0, "Cy"},  // error
        {"sub-4", "Di", "p", 7, false, 0, "Di"},
    };
    // A value no row expects, so the first row's 1 must have been written by the callback.
    state().nLoginType = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The subscriber differs from row to row, so comparing with the old one shows that nothing
        // was written before the frame.
        const std::string before = state().strSubscriber;
        javaCallbacks::fbLoginResponse(c.subscriber, c.name, c.picture, c.status);
        EXPECT_EQ(state().strSubscriber, before);  // not before the frame
        EXPECT_EQ(nextFrame(), Lines{"fblogin=" + std::to_string(c.status)});
        EXPECT_EQ(state().strSubscriber, c.subscriber);
        EXPECT_EQ(state().strPlName, c.storedName);
        EXPECT_EQ(state().strProfile, c.picture);
        EXPECT_EQ(state().bFBLogin, c.loggedIn);
        EXPECT_EQ(state().nLoginType, c.loginType);
        // Saved: the store holds it.
        EXPECT_EQ(store().getString("subscriber", "?"), c.subscriber);
        EXPECT_EQ(store().getString("pl_name", "?"), c.storedName);
        EXPECT_EQ(store().getString("profile", "?"), c.picture);
        // The fallback is the opposite of the expected value, so a key that was not saved fails
        // instead of passing by its default. "?" and -1 do the same for the other keys.
        EXPECT_EQ(store().getBool("bFBLogin", !c.loggedIn), c.loggedIn);
        EXPECT_EQ(store().getInt("logintype", -1), c.loginType);
    }
}

TEST_F(JavaCallbacks, LoginResultKeepsIdsOnlyWhenOk) {
    // Known old ids, so that a refused login can be seen to leave them in place rather than empty
    // them.
    state().strUid = "old-uid";
    state().strPid = "old-pid";
    javaCallbacks::loginResult("new-uid", "new-pid", false);
    EXPECT_EQ(nextFrame(), Lines{"userloggedin=0"});
    EXPECT_EQ(state().strUid, "old-uid");
    EXPECT_EQ(state().strPid, "old-pid");
    EXPECT_FALSE(store().has("uid"));  // nothing saved either

    javaCallbacks::loginResult("new-uid", "new-pid", true);
    EXPECT_EQ(state().strUid, "old-uid");  // not before the frame
    EXPECT_EQ(nextFrame(), Lines{"userloggedin=1"});
    EXPECT_EQ(state().strUid, "new-uid");
    EXPECT_EQ(state().strPid, "new-pid");
    EXPECT_EQ(store().getString("uid"), "new-uid");
    EXPECT_EQ(store().getString("pid"), "new-pid");
    // No password under any key.
    const std::string dump = store().dumpJson();
    EXPECT_EQ(dump.find("password"), std::string::npos);
}

TEST_F(JavaCallbacks, StartChallengeSavesThePlayerState) {
    state().nCoin = 777;
    // The coin key is absent beforehand, so the 777 read at the end can only come from the save
    // made by the callback's work.
    EXPECT_FALSE(store().has("coin"));
    javaCallbacks::startChallenge();
    EXPECT_EQ(nextFrame(), Lines{"challengestart"});
    EXPECT_EQ(store().getInt("coin"), 777);
}

// The Java side's own chat messages (id -1); the chat server's lines are the chat adapter's.
TEST_F(JavaCallbacks, ChatMessagesPassOnlyWhileTheChatIsPublic) {
    bool privateMode = false;
    // The lambda holds the local by reference, so later flips of privateMode count without setting
    // the hook again. It must not be called once this test body has ended.
    javaCallbacks::chatIsPrivate = [&] { return privateMode; };

    javaCallbacks::message(-1, "a");
    EXPECT_EQ(nextFrame(), Lines{"datarecvd=a"});

    privateMode = true;  // the live game is current
    javaCallbacks::message(-1, "c");
    EXPECT_EQ(nextFrame(), Lines{});

    // The private mode is read when the work runs, not when the callback came.
    javaCallbacks::message(-1, "e");
    // "e" was queued while the mode was private. It is heard only because the flag is read in the
    // frame; a check on arrival would have dropped it.
    privateMode = false;
    EXPECT_EQ(nextFrame(), Lines{"datarecvd=e"});

    // The chat switch does not gate them.
    state().bShowChat = false;
    javaCallbacks::message(-1, "g");
    EXPECT_EQ(nextFrame(), Lines{"datarecvd=g"});
}

// The payload is built and written compactly on the engine thread; every observer reads the
// body back byte for byte.
TEST_F(JavaCallbacks, ReplyBodiesComeBackUnchanged) {
    // Bodies that are hard to embed in JSON: quotes and backslashes, control characters, an
    // embedded NUL, multi-byte UTF-8, plain text and a lone quote. The NUL string passes its
    // length of 10, since building it from the literal alone would stop after "nul".
    const std::string bodies[] = {
        R"({"status":"success","msg":"say \"hi\" \\ C:\\dir"})",
        "line\nbreak\ttab\r\x01",
        std::string("nul\0inside", 10),
        "caf\xC3\xA9 \xF0\x9F\x98\x80",
        "not json at all",
        "\"",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        javaCallbacks::httpResponse("supportPost", body);
        frames(1);
        ASSERT_EQ(heard_->heard().size(), 1u);
        // Copied out before clear() empties the recorder that owns the text.
        const std::string payload = *heard_->heard()[0].text;
        heard_->clear();
        EXPECT_EQ(payload, javaCallbacks::httpResponsePayload("supportPost", body));
        // The second body contains a real line break, so this also shows that it was escaped
        // inside the string and not written raw.
        EXPECT_EQ(payload.find('\n'), std::string::npos);  // compact
        const httpReply reply = httpReply::parse(payload);
        EXPECT_EQ(reply.data, body);
        EXPECT_EQ(reply.command, "supportPost");
    }
}

TEST_F(JavaCallbacks, PayloadMembersAreDataThenCommand) {
    EXPECT_EQ(javaCallbacks::httpResponsePayload("referralbonus", R"({"status":"fail"})"),
              R"({"data":"{\"status\":\"fail\"}","command":"referralbonus"})");
    // An empty command is still written as a member, not left out.
    EXPECT_EQ(javaCallbacks::httpResponsePayload("", "x"), R"({"data":"x","command":""})");
}

TEST(HttpReply, ReadsMembersWithDefaults) {
    struct Case {
        std::string payload, command, data;
    };
    // A member that is absent or not a string reads as empty, and so do both members when the
    // payload is an array, is not JSON or is empty. No row is reported as an error.
    const Case cases[] = {
        {R"({"data":"d","command":"c"})", "c", "d"},
        {R"({"command":"c"})", "c", ""},
        {R"({"data":"d"})", "", "d"},
        {R"({"data":5,"command":["c"]})", "", ""},
        {"[]", "", ""},
        {"not json", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const httpReply r = httpReply::parse(c.payload);
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.data, c.data);
    }
    // A null notification argument gives an empty reply, and a String object is parsed like the
    // plain text.
    EXPECT_EQ(httpReply::from(nullptr).command, "");
    auto s = engine::String::create(R"({"data":"d","command":"c"})");
    EXPECT_EQ(httpReply::from(s.get()).command, "c");
}

TEST(HttpReply, SucceedsExactlyOnStatusSuccess) {
    struct Case {
        std::string data;
        bool ok;
    };
    // The data must parse to an object whose "status" is exactly the string "success". Another
    // letter case, a number, another member name, or the bare word, quoted or not, all count as
    // failure.
    const Case cases[] = {
        {R"({"status":"success"})", true},
        {R"({"status":"success","key":"abc"})", true},
        {R"({"status":"Success"})", false},
        {R"({"status":"fail"})", false},
        {R"({"status":1})", false},
        {R"({"result":"success"})", false},
        {R"(["success"])", false},
        {R"("success")", false},
        {"success", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((httpReply{"cmd", c.data}.succeeded()), c.ok);
    }
}

}  // namespace
