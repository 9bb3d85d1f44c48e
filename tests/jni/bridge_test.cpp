// The bridge against the Java stand-in in a real JVM.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "app/java_invoke.h"
#include "engine/event_log.h"
#include "engine/jni/jvm.h"
#include "engine/log.h"
#include "tests/jni/jvm_host.h"
#include "tests/support/engine_fixture.h"
#include "tests/jni/operations.h"

namespace {

using Call = std::vector<std::string>;

// "x", e acute, euro sign, grinning face, NUL, "y": the stand-in's SAMPLE in UTF-8.
const std::string kSample("x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0y", 12);

class Bridge : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Some tests provoke errors on purpose. Their lines stay off stderr but still reach log_.
        engine::setLogToStderr(false);
        jvmtest::reset();
    }

    // Keeps only the bridge's own lines, so that tests can compare the whole list without being
    // upset by other tags.
    std::vector<std::string> bridgeLog() const {
        std::vector<std::string> out;
        for (const auto& l : log_.lines())
            if (l.tag == "JavaInvoke") out.push_back(l.text);
        return out;
    }

    engine::LogCapture log_;
};

// Each operation reaches its Java method by name and signature, with its arguments in order.
TEST_F(Bridge, EveryOperationCallsItsJavaMethod) {
    for (const auto& op : jvmtest::operations()) {
        SCOPED_TRACE(op.javaMethod);
        // Both the call list and the shared event log are emptied for each operation, because
        // exactly one call and one event are expected from it.
        jvmtest::reset();
        engine::EventLog::shared().clear();
        op.run();
        Call expected{op.javaMethod};
        expected.insert(expected.end(), op.javaArgs.begin(), op.javaArgs.end());
        EXPECT_EQ(jvmtest::calls(), std::vector<Call>{expected});

        const auto events = engine::EventLog::shared().events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, "java");
        using Logged = jvmtest::Operation::Logged;
        std::vector<std::pair<std::string, std::string>> fields{{"method", op.javaMethod}};
        // Here only the size of the first argument may be logged; further arguments must not
        // appear at all, not even by length.
        if (op.logged == Logged::FirstLengthOnly) {
            fields.emplace_back("length", std::to_string(op.javaArgs[0].size()));
        } else {
            for (size_t i = 0; i < op.javaArgs.size(); ++i) {
                // Only the second argument is replaced by its length. The others keep the number
                // of their position, so three arguments give arg1, length, arg3.
                if (i == 1 && op.logged == Logged::SecondAsLength)
                    fields.emplace_back("length", std::to_string(op.javaArgs[i].size()));
                else
                    fields.emplace_back("arg" + std::to_string(i + 1), op.javaArgs[i]);
            }
        }
        EXPECT_EQ(events[0].fields, fields);
    }
    // Checked once after the loop: log_ is not cleared between operations, so a line from one of
    // them would still be here.
    EXPECT_EQ(bridgeLog(), std::vector<std::string>{});
}

TEST_F(Bridge, IntAndBooleanResultsPassAsTheyAre) {
    // Answers are given as text whatever the Java return type. The values 7 and -3 show that an
    // int is not reduced to 0 or 1.
    jvmtest::answer("isAppOpenAdEnabled", "7");
    jvmtest::answer("isAppOpenAd", "-3");
    EXPECT_EQ(javaInvoke::isAppOpenAdEnabled(), 7);
    EXPECT_EQ(javaInvoke::isAppOpenAd(), -3);
    jvmtest::answer("isVideoAd", "true");
    EXPECT_TRUE(javaInvoke::isVideoAdAvailable());
    jvmtest::answer("isVideoAd", "false");
    EXPECT_FALSE(javaInvoke::isVideoAdAvailable());
}

TEST_F(Bridge, RewardTextsAreReadAsLeadingIntegers) {
    struct Case {
        const char* answer;  // nullptr: Java returns null
        int expected;
    };
    // One optional sign, then digits up to the first other character. Unlike atoi(), leading
    // blanks are not skipped, so " 5" gives 0. A value out of range stops at the limit:
    // 99999999999 is above 2147483647 and gives INT_MAX.
    const Case cases[] = {
        {"45", 45},
        {"abc", 0},
        {"-12x", -12},    // leading digits only
        {"+7", 7},
        {"", 0},
        {nullptr, 0},
        {" 5", 0},        // does not begin with a number
        {"+-5", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "null");
        // Drops the answer of the case before. Without this the null case would still get the
        // empty text set just ahead of it.
        jvmtest::reset();
        if (c.answer) jvmtest::answer("getRewardCoins", c.answer);
        EXPECT_EQ(javaInvoke::getRewardCoins(), c.expected);
    }
    // The other three share the path; one answer each shows they read their own method.
    jvmtest::answer("getRewardType", "2");
    jvmtest::answer("getRewardSpins", "3");
    jvmtest::answer("getOpenAds", "1");
    EXPECT_EQ(javaInvoke::getRewardType(), 2);
    EXPECT_EQ(javaInvoke::getRewardSpins(), 3);
    EXPECT_EQ(javaInvoke::getOpenAds(), 1);
}

TEST_F(Bridge, TextResults) {
    EXPECT_EQ(javaInvoke::QueryConsent(), "");  // null from Java
    jvmtest::answer("QueryConsent", "0");
    jvmtest::answer("getFileDir", "/data/user/0/files");
    // With fixed answers for Encrypt and Decrypt, this test covers the passing of texts and not
    // the cipher.
    jvmtest::answer("Encrypt", "Q0lQSEVS");
    jvmtest::answer("Decrypt", "plain");
    EXPECT_EQ(javaInvoke::QueryConsent(), "0");
    EXPECT_EQ(javaInvoke::getFileDir(), "/data/user/0/files");
    EXPECT_EQ(javaInvoke::Encrypt("plain", "m", "e"), "Q0lQSEVS");
    EXPECT_EQ(javaInvoke::Decrypt("Q0lQSEVS", "m", "e"), "plain");
}

// Outside the BMP and NUL, both ways, checked against the text Java itself holds.
TEST_F(Bridge, TextOutsideTheBmpRoundTrips) {
    jvmtest::answerSample("QueryConsent");
    // The sample has 1 + 2 + 3 + 4 + 1 + 1 = 12 bytes. JNI's modified UTF-8 would write the emoji
    // as two surrogates of 3 bytes and NUL as 2 bytes, 15 in all, so its plain UTF functions would
    // not give this text.
    EXPECT_EQ(javaInvoke::QueryConsent(), kSample);
    javaInvoke::sendData(kSample);
    // The comparison is made on the Java side; two conversions that were wrong in matching ways
    // could not pass it.
    EXPECT_TRUE(jvmtest::standinFlag("lastArgIsSample"));
}

TEST_F(Bridge, SecretsAndTypedTextStayOutOfTheEventLog) {
    javaInvoke::Encrypt("hunter22", "MODULUS-TEXT", "EXPONENT-TEXT");
    javaInvoke::Decrypt("CIPHER", "MODULUS-TEXT", "EXPONENT-TEXT");
    javaInvoke::executeHTTPRequest("login", "/users.svc/Rest/login",
                                   R"({"email":"ann@example.org","password":"hunter22"})");
    javaInvoke::sendChatMsg("Ann", "my hunter22 is");
    const auto events = engine::EventLog::shared().events();
    // Must stop the test on a mismatch, since events 2 and 3 are read by index below. They stand
    // in call order: Encrypt, Decrypt, the request, the chat message.
    ASSERT_EQ(events.size(), 4u);
    for (const auto& e : events) {
        const std::string json = engine::EventLog::toJson(e);
        EXPECT_EQ(json.find("hunter22"), std::string::npos) << json;
        EXPECT_EQ(json.find("ann@"), std::string::npos) << json;
        EXPECT_EQ(json.find("MODULUS"), std::string::npos) << json;
        EXPECT_EQ(json.find("EXPONENT"), std::string::npos) << json;
    }
    // What a reader of the log needs is still there: which request, where to, and the sender.
    EXPECT_EQ(events[2].fields, (std::vector<std::pair<std::string, std::string>>{
                                    {"method", "ExecuteRequest"},
                                    {"arg1", "/users.svc/Rest/login"},
                                    {"length", "49"},
                                    {"arg3", "login"}}));
    EXPECT_EQ(events[3].fields, (std::vector<std::pair<std::string, std::string>>{
                                    {"method", "sendChatMsg"}, {"arg1", "Ann"}, {"length", "14"}}));
}

// A throwing method gives the failure value, is logged once, and leaves nothing pending.
TEST_F(Bridge, JavaExceptionIsLoggedAndCleared) {
    struct Case {
        const char* method;
        std::function<std::string()> run;
        std::string failure;
    };
    // The failure value is 0, false or an empty text, by return type. showAds() returns nothing,
    // so its lambda gives a fixed empty text and only the log and the pending state are tested.
    const Case cases[] = {
        {"isAppOpenAd", [] { return std::to_string(javaInvoke::isAppOpenAd()); }, "0"},
        {"isVideoAd", [] { return javaInvoke::isVideoAdAvailable() ? "true" : "false"; }, "false"},
        {"getRewardCoins", [] { return std::to_string(javaInvoke::getRewardCoins()); }, "0"},
        {"Encrypt", [] { return javaInvoke::Encrypt("a", "b", "c"); }, ""},
        {"showAds", [] { javaInvoke::showAds(1); return std::string(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        jvmtest::reset();
        log_.clear();
        // First sets an answer unlike the failure value, "true" against false and "1" against the
        // rest, so that a result ignoring the exception would be noticed.
        jvmtest::answer(c.method, c.failure == "false" ? "true" : "1");
        jvmtest::throwFrom(c.method, "boom");
        EXPECT_EQ(c.run(), c.failure);
        // JNI leaves an exception pending until it is cleared, and few JNI functions may be called
        // before that.
        EXPECT_FALSE(jvmtest::mainEnv()->ExceptionCheck());
        EXPECT_EQ(bridgeLog(), std::vector<std::string>{std::string("Java exception in ") +
                                                        c.method +
                                                        ": java.lang.IllegalStateException: boom"});
        // The next call runs normally (under -Xcheck:jni a pending exception would be fatal).
        jvmtest::answer("getFileDir", "/files");
        EXPECT_EQ(javaInvoke::getFileDir(), "/files");
    }
}

TEST_F(Bridge, WrongSignatureIsNotFound) {
    javaInvoke::MethodInfo info;
    EXPECT_TRUE(javaInvoke::getStaticMethodInfo(info, "showCrossAd", "(II)V"));
    EXPECT_NE(info.env, nullptr);
    EXPECT_NE(info.cls, nullptr);
    EXPECT_NE(info.id, nullptr);
    EXPECT_EQ(bridgeLog(), std::vector<std::string>{});

    // The same info is used again on purpose: it still holds the id found above, and a failed
    // lookup has to set that to null.
    EXPECT_FALSE(javaInvoke::getStaticMethodInfo(info, "showCrossAd", "(I)V"));
    EXPECT_EQ(info.id, nullptr);
    EXPECT_EQ(bridgeLog(),
              std::vector<std::string>{"Failed to find static method id of showCrossAd"});
    // A failed GetStaticMethodID raises NoSuchMethodError in the VM, so the lookup must clear it
    // as well as return false.
    EXPECT_FALSE(jvmtest::mainEnv()->ExceptionCheck());
}

// A native thread is attached for its calls and detached when it ends.
TEST_F(Bridge, NativeThreadIsAttachedAndDetachedAtExit) {
    bool aliveInside = false;
    std::thread t([&] {
        javaInvoke::showAds(1);
        // Read inside the thread, right after its call, while the thread is still running. The
        // same flag is read again after join(), when it must have turned false.
        aliveInside = jvmtest::standinFlag("lastCallerAlive");
    });
    t.join();
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(jvmtest::calls(), (std::vector<Call>{{"showAds", "1"}}));
    EXPECT_FALSE(jvmtest::standinFlag("lastCallerAlive"));
}

// A thread the Java side attached (as its own threads are) keeps its attachment.
TEST_F(Bridge, JavaThreadKeepsItsOwnAttachment) {
    // Starts as a failure: an ASSERT in the lambda leaves only the lambda, and the check after
    // join() then fails too.
    jint detached = JNI_ERR;
    std::thread t([&] {
        void* env = nullptr;
        ASSERT_EQ(jvmtest::vm()->AttachCurrentThread(&env, nullptr), JNI_OK);
        // The thread is attached already, so the bridge must hand back the environment of that
        // attachment.
        EXPECT_EQ(javaInvoke::getJNIEnv(), env);
        javaInvoke::showFB();
        detached = jvmtest::vm()->DetachCurrentThread();
    });
    t.join();
    EXPECT_EQ(detached, JNI_OK);
    EXPECT_EQ(jvmtest::calls(), (std::vector<Call>{{"showFB"}}));
}

}  // namespace

// The tests need a running Java VM, so the start of the program is left to the host instead of
// calling RUN_ALL_TESTS() here.
int main(int argc, char** argv) { return jvmtest::runWithJavaVM(argc, argv); }
