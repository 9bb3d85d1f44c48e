// The callbacks as the Java side makes them: Java threads calling the natives of Plovix, which
// the JVM finds in the game's shared library by their exported names, or, built with
// NUVORA_REGISTERED_NATIVES, in the desktop program's table registered on the class. The test's
// thread is the engine thread and runs the frames.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "live/chat_popup.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/jni/jvm.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "tests/jni/jvm_host.h"
#include "tests/support/callback_state.h"
#include "tests/support/deadline.h"
#include "tests/support/engine_fixture.h"
#ifdef NUVORA_REGISTERED_NATIVES
#include "desktop/java_side.h"
#endif

namespace {

using Lines = std::vector<std::string>;
using engine::jni::LocalRef;

// "x", e acute, euro sign, grinning face, NUL, "y": 2-, 3- and 4-byte UTF-8 and a NUL.
const std::string kSample("x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0y", 12);

// Raw JNI on the driver class, from the test's thread.
JNIEnv* env() { return jvmtest::mainEnv(); }

void failOnException(const char* what) {
    if (!env()->ExceptionCheck()) return;
    env()->ExceptionDescribe();
    FAIL() << "Java exception in " << what;
}

LocalRef<jclass> driver() {
    return LocalRef<jclass>(env(), env()->FindClass("com/qv/zk/CallbackDriver"));
}

jmethodID method(jclass cls, const char* name, const char* sig) {
    return env()->GetStaticMethodID(cls, name, sig);
}

// A Java string for a UTF-8 text, or null.
LocalRef<jstring> jtext(const std::optional<std::string>& s) {
    if (!s) return {};
    return engine::jni::newString(env(), *s);
}

struct Call {
    const char* callback;
    std::optional<std::string> a{}, b{}, c{};
    int n = 0;
    bool flag = false;
};

// Runs one callback on a new Java thread and waits for it; the result of ApiOnBackup, if any.
std::optional<std::string> callOnJavaThread(const Call& call) {
    auto cls = driver();
    jmethodID m = method(cls.get(), "callOnThread",
                         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                         "Ljava/lang/String;IZ)Ljava/lang/String;");
    auto name = engine::jni::newString(env(), call.callback);
    auto a = jtext(call.a), b = jtext(call.b), c = jtext(call.c);
    LocalRef<jstring> result(env(), static_cast<jstring>(env()->CallStaticObjectMethod(
                                        cls.get(), m, name.get(), a.get(), b.get(), c.get(),
                                        static_cast<jint>(call.n),
                                        static_cast<jboolean>(call.flag))));
    failOnException(call.callback);
    if (!result) return std::nullopt;
    return engine::jni::toString(env(), result.get());
}

void startReplies(int threads, int count, bool ordered) {
    auto cls = driver();
    env()->CallStaticVoidMethod(cls.get(), method(cls.get(), "startReplies", "(IIZ)V"), threads,
                                count, static_cast<jboolean>(ordered));
    failOnException("startReplies");
}

bool joinJavaThreads() {
    auto cls = driver();
    const bool ok =
        env()->CallStaticBooleanMethod(cls.get(), method(cls.get(), "join", "()Z")) == JNI_TRUE;
    failOnException("join");
    return ok;
}

class Callbacks : public testing_support::EngineTest {
protected:
    static void SetUpTestSuite() {
#ifdef NUVORA_REGISTERED_NATIVES
        // Linked into this program, where the JVM cannot find them by name.
        LocalRef<jclass> plovix(env(), env()->FindClass("com/qv/zk/Plovix"));
        std::string error;
        ASSERT_TRUE(desktop::registerCallbackNatives(env(), plovix.get(), error)) << error;
#else
        // Through a class of the app's class loader, as the app does: the natives of Plovix
        // are looked up in the libraries of that loader.
        auto cls = driver();
        auto path = engine::jni::newString(env(), NUVORA_SHARED_LIBRARY);
        env()->CallStaticVoidMethod(cls.get(), method(cls.get(), "load", "(Ljava/lang/String;)V"),
                                    path.get());
        failOnException("System.load");
#endif
    }

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(engine::jni::getJavaVM(), jvmtest::vm()) << "JNI_OnLoad did not run";
        engine::setLogToStderr(false);
        state_.emplace();
        heard_ = &state_->heard();
    }
    void TearDown() override {
        state_.reset();
        EngineTest::TearDown();
    }

    static size_t pending() { return engine::MainQueue::shared().pendingCount(); }
    static void frame() { engine::Director::shared().stepFrame(); }

    // Everything heard so far must have been heard on this thread, the engine's.
    void expectAllOnEngineThread() const {
        EXPECT_EQ(heard_->offEngineThread(), 0u);
        for (const auto& h : heard_->heard()) EXPECT_EQ(h.thread, std::this_thread::get_id());
    }

    std::optional<testing_support::CallbackState> state_;
    testing_support::NotificationRecorder* heard_ = nullptr;
};

TEST_F(Callbacks, EachCallbackFromAJavaThreadIsPostedAtTheNextFrame) {
    gameData::getData()->bShowChat = true;
    struct Case {
        Call call;
        Lines posted;
    };
    const std::string sampleReply = javaCallbacks::httpResponsePayload("cmd", kSample);
    const Case cases[] = {
        {{"ApiLaunchMenuScreen", "closed"}, {"gotoMenuScreen=closed"}},
        {{"ApiLaunchMenuScreen", std::nullopt}, {"gotoMenuScreen="}},  // null reads as empty
        {{"ApiProfilePicResponse", "true"}, {"profilepic=true"}},
        {{"ApiFBLogindResponse", "sub", "Ann", "http://pic", 1}, {"fblogin=1"}},
        {{"ApiFBLogindResponse", std::nullopt, std::nullopt, std::nullopt, 0}, {"fblogin=0"}},
        {{"ApiMessage", "line", {}, {}, -1}, {"datarecvd=line"}},
        {{"ApiMessage", "line", {}, {}, 4}, {}},
        {{"ApiInAppAdResponse", "30", {}, {}, 1}, {"assigninappads=30"}},
        {{"ApiInAppAdResponse", "2", {}, {}, 2}, {"earnedReward_scratch=2"}},
        {{"ApiInAppAdResponse", "3", {}, {}, 3}, {"earnedReward_wheel=3"}},
        {{"ApiInAppAdResponse", std::nullopt, {}, {}, 3}, {"earnedReward_wheel="}},
        {{"ApiNetworkConnect", {}, {}, {}, 0, true}, {"networkconnection=1"}},
        {{"ApiNetworkConnect", {}, {}, {}, 0, false}, {"networkconnection=0"}},
        {{"ApiRankUpdate", "3"}, {"rankupdate=3"}},
        {{"ApiStartChallenge", std::nullopt}, {"challengestart"}},
        {{"ApiLoginResult", "u", "secret", "p", 0, true}, {"userloggedin=1"}},
        {{"ApiLoginResult", std::nullopt, std::nullopt, std::nullopt, 0, false},
         {"userloggedin=0"}},
        {{"ApiHTTPResponse", "cmd", kSample}, {"httpresponse=" + sampleReply}},
        {{"ApiHTTPResponse", std::nullopt, "{}"}, {R"(httpresponse={"data":"{}","command":""})"}},
        {{"ApiHTTPResponse", "cmd", ""}, {}},
        {{"ApiHTTPResponse", "cmd", std::nullopt}, {}},
        {{"ApiResponse", kSample}, {"datarecvd=" + kSample}},
        {{"ApiResponse", std::nullopt}, {"datarecvd="}},
        {{"ApiConnectionStatus", "1"}, {"connstatus=1"}},
        {{"ApiConnectionStatus", std::nullopt}, {"connstatus="}},
        // Ignored: nothing is handed over.
        {{"ApiScoreRestore", "x"}, {}},
        {{"ApiScoreUpdate", "x", {}, {}, 5}, {}},
        {{"ApiCoinUpdate", {}, {}, {}, 5}, {}},
        {{"ApiMiniGameDisabled", {}, {}, {}, 0, true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.callback);
        ASSERT_EQ(callOnJavaThread(c.call), std::nullopt);
        // The Java thread is back and nothing has happened yet.
        EXPECT_EQ(heard_->lines(), Lines{});
        frame();
        EXPECT_EQ(heard_->lines(), c.posted);
        expectAllOnEngineThread();
        EXPECT_EQ(pending(), 0u);
        heard_->clear();
    }
}

TEST_F(Callbacks, OnBackupAnswersAnEmptyStringAtOnce) {
    EXPECT_EQ(callOnJavaThread({"ApiOnBackup"}), std::optional<std::string>(""));
    EXPECT_EQ(pending(), 0u);
    frame();
    EXPECT_EQ(heard_->lines(), Lines{});
}

TEST_F(Callbacks, PlayerStateChangesOnTheEngineThreadOnly) {
    gameData* d = gameData::getData();
    d->strUid = "old";
    d->strSubscriber = "old";
    callOnJavaThread({"ApiFBLogindResponse", "sub-\xC3\xA9", "", "http://pic", 1});
    callOnJavaThread({"ApiLoginResult", "uid-1", "secret", "pid-1", 0, true});
    EXPECT_EQ(d->strSubscriber, "old");
    EXPECT_EQ(d->strUid, "old");
    EXPECT_EQ(pending(), 2u);
    frame();
    EXPECT_EQ(heard_->lines(), (Lines{"fblogin=1", "userloggedin=1"}));
    EXPECT_EQ(d->strSubscriber, "sub-\xC3\xA9");
    EXPECT_EQ(d->strPlName, "Player");  // an empty name is saved as "Player"
    EXPECT_EQ(d->strProfile, "http://pic");
    EXPECT_TRUE(d->bFBLogin);
    EXPECT_EQ(d->nLoginType, 1);
    EXPECT_EQ(d->strUid, "uid-1");
    EXPECT_EQ(d->strPid, "pid-1");
    expectAllOnEngineThread();
}

TEST_F(Callbacks, ChatLinesAreDroppedInPrivateMode) {
    gameData::getData()->bShowChat = true;
    MorvaChat::bPrivateMsg = 1;  // the live game is current
    callOnJavaThread({"ApiMessage", "a", {}, {}, -1});
    callOnJavaThread({"ApiResponse", "b"});
    frame();
    EXPECT_EQ(heard_->lines(), Lines{});
}

// The body of reply k of thread t, and its place in the order of arrival.
struct Reply {
    int thread, n, seq;
};

Reply readReply(const std::string& payload) {
    const httpReply r = httpReply::parse(payload);
    rapidjson::Document d;
    d.Parse(r.data.c_str());
    EXPECT_TRUE(d.IsObject()) << payload;
    if (!d.IsObject()) return {-1, -1, -1};
    EXPECT_EQ(r.command, "t" + std::to_string(d["t"].GetInt()));
    return {d["t"].GetInt(), d["n"].GetInt(), d["seq"].GetInt()};
}

class CallbackThreads : public Callbacks {
protected:
    std::vector<Reply> replies() const {
        std::vector<Reply> out;
        for (const auto& h : heard_->heard()) {
            EXPECT_EQ(h.name, "httpresponse");
            out.push_back(readReply(h.text.value_or("")));
        }
        return out;
    }

    // Frames run while the Java threads send, until every reply is heard (bounded).
    void runFramesUntilHeard(size_t expected) {
        const auto deadline = std::chrono::steady_clock::now() + testing_support::scaled(std::chrono::seconds(60));
        while (heard_->heard().size() < expected && std::chrono::steady_clock::now() < deadline)
            frame();
        ASSERT_TRUE(joinJavaThreads());
        frame();
        ASSERT_EQ(heard_->heard().size(), expected);
    }
};

TEST_F(CallbackThreads, TwoRepliesAtOnceArriveOneAfterTheOtherInArrivalOrder) {
    startReplies(2, 1, true);
    ASSERT_TRUE(joinJavaThreads());
    // Both Java threads are back; both replies wait for the engine thread.
    EXPECT_EQ(heard_->lines(), Lines{});
    EXPECT_EQ(pending(), 2u);
    frame();
    const auto got = replies();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].seq, 0);
    EXPECT_EQ(got[1].seq, 1);
    EXPECT_NE(got[0].thread, got[1].thread);
    expectAllOnEngineThread();
}

// Under one lock on the Java side each reply's sequence number is its arrival: the engine thread
// hears them in exactly that order, while it runs frames.
TEST_F(CallbackThreads, OrderedRepliesWhileFramesRunKeepTheirArrivalOrder) {
    constexpr int kThreads = 3, kEach = 200;
    startReplies(kThreads, kEach, true);
    runFramesUntilHeard(kThreads * kEach);
    const auto got = replies();
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].seq, static_cast<int>(i));
    expectAllOnEngineThread();
}

// Racing threads: every reply arrives once, each thread's in the order it sent them.
TEST_F(CallbackThreads, RacingRepliesWhileFramesRunArriveOnceEachInOrderPerThread) {
    constexpr int kThreads = 4, kEach = 250;
    startReplies(kThreads, kEach, false);
    runFramesUntilHeard(kThreads * kEach);
    std::map<int, int> next;  // thread -> the n expected next
    for (const auto& r : replies()) {
        ASSERT_GE(r.thread, 0);
        ASSERT_LT(r.thread, kThreads);
        ASSERT_EQ(r.n, next[r.thread]) << "thread " << r.thread;
        ++next[r.thread];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
    expectAllOnEngineThread();
}

// The chat connection's threads: a status thread and reader threads race into the game. Each
// status and line is handled once on the engine thread, in the order its thread sent it: every
// "1" after a "0" joins again, and every line joins the chat list.
TEST_F(CallbackThreads, ChatStatusesAndLinesFromRacingThreadsReachTheListInOrder) {
    constexpr int kThreads = 4, kEach = 60, kToggles = 20;
    gameData::getData()->bShowChat = true;
    auto cls = driver();
    env()->CallStaticVoidMethod(cls.get(), method(cls.get(), "startChat", "(III)V"), kThreads,
                                kEach, kToggles);
    failOnException("startChat");
    runFramesUntilHeard((kThreads - 1) * kEach + 2 * kToggles + 1);

    Lines statuses;
    for (const auto& h : heard_->heard())
        if (h.name == "connstatus") statuses.push_back(h.text.value_or("?"));
    ASSERT_EQ(statuses.size(), 2u * kToggles + 1);
    for (size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], i % 2 ? "0" : "1");
    EXPECT_EQ(gameData::getData()->nChatConnected, 1);
    int joins = 0;
    for (const auto& e : engine::EventLog::shared().events())
        if (e.kind == "java" && e.fields.at(0).second == "sendData") ++joins;
    EXPECT_EQ(joins, kToggles + 1);

    std::map<int, int> next;  // thread -> the line expected next
    for (const auto& item : MorvaChat::arrayText) {
        const std::string& line = item->strText->value;
        const size_t colon = line.find(':');
        ASSERT_EQ(line[0], 't') << line;
        const int t = std::stoi(line.substr(1, colon - 1));
        ASSERT_EQ(std::stoi(line.substr(colon + 1)), next[t]) << line;
        ++next[t];
    }
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
    EXPECT_EQ(MorvaChat::nMessages, (kThreads - 1) * kEach);
    expectAllOnEngineThread();
}

}  // namespace

#ifdef NUVORA_REGISTERED_NATIVES
int main(int argc, char** argv) { return jvmtest::runWithJavaVM(argc, argv, false); }
#else
int main(int argc, char** argv) { return jvmtest::runWithJavaVM(argc, argv, true); }
#endif
