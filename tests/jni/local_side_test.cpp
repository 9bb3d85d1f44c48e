// The stand-in as the desktop program runs it: with plovix.dataDir set it answers what no test
// answered from its settings, and calls back through the natives registered from the desktop
// program's table, as the app's ad, network and request threads do.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/java_invoke.h"
#include "desktop/java_side.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/jni/jvm.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "tests/jni/jvm_host.h"
#include "tests/support/callback_state.h"
#include "tests/support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using J = javaInvoke;
using engine::jni::LocalRef;

JNIEnv* env() { return jvmtest::mainEnv(); }

void check(const char* what) {
    if (!env()->ExceptionCheck()) return;
    env()->ExceptionDescribe();
    FAIL() << "Java exception in " << what;
}

void callSystem(const char* name, const char* sig, const std::string& key,
                const std::string* value) {
    LocalRef<jclass> system(env(), env()->FindClass("java/lang/System"));
    jmethodID m = env()->GetStaticMethodID(system.get(), name, sig);
    auto k = engine::jni::newString(env(), key);
    LocalRef<jobject> old;
    if (value) {
        auto v = engine::jni::newString(env(), *value);
        old = LocalRef<jobject>(env(), env()->CallStaticObjectMethod(system.get(), m, k.get(),
                                                                       v.get()));
    } else {
        old = LocalRef<jobject>(env(), env()->CallStaticObjectMethod(system.get(), m, k.get()));
    }
    check(name);
}

void setProperty(const std::string& key, const std::string& value) {
    callSystem("setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", key,
               &value);
}
void clearProperty(const std::string& key) {
    callSystem("clearProperty", "(Ljava/lang/String;)Ljava/lang/String;", key, nullptr);
}

void localSide(const char* method) {
    LocalRef<jclass> cls(env(), env()->FindClass("com/qv/zk/LocalSide"));
    ASSERT_TRUE(cls);
    env()->CallStaticVoidMethod(cls.get(), env()->GetStaticMethodID(cls.get(), method, "()V"));
    check(method);
}

class LocalSide : public testing_support::EngineTest {
protected:
    static void SetUpTestSuite() {
        LocalRef<jclass> plovix(env(), env()->FindClass("com/qv/zk/Plovix"));
        std::string error;
        ASSERT_TRUE(desktop::registerCallbackNatives(env(), plovix.get(), error)) << error;
        desktop::registerStandinNatives(env());
    }

    void SetUp() override {
        EngineTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "nuvora-local-side-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        engine::setLogToStderr(false);
        state_.emplace();
        heard_ = &state_->heard();
        jvmtest::reset();
        set("dataDir", dir_.string());
    }
    void TearDown() override {
        for (const auto& key : set_) clearProperty(key);
        localSide("reload");
        state_.reset();
        EngineTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A setting of the stand-in, as --java-option -Dplovix.KEY=VALUE gives it; counted anew.
    void set(const std::string& key, const std::string& value) {
        setProperty("plovix." + key, value);
        set_.push_back("plovix." + key);
        localSide("reload");
    }
    static void frame() { engine::Director::shared().stepFrame(); }
    static size_t pending() { return engine::MainQueue::shared().pendingCount(); }

    // The "java-side" events: each as its fields joined by '='.
    static Lines notes() {
        Lines out;
        for (const auto& e : engine::EventLog::shared().events()) {
            if (e.kind != "java-side") continue;
            std::string line;
            for (const auto& [k, v] : e.fields) line += (line.empty() ? "" : " ") + k + "=" + v;
            out.push_back(line);
        }
        return out;
    }

    fs::path dir_;
    std::vector<std::string> set_;
    std::optional<testing_support::CallbackState> state_;
    testing_support::NotificationRecorder* heard_ = nullptr;
};

TEST_F(LocalSide, AnswersHaveTheDefaultsOfAMachineWithoutAdsOrServices) {
    const std::string files = (dir_ / "java").string();
    EXPECT_EQ(J::getFileDir(), files);
    EXPECT_TRUE(fs::is_directory(files));
    EXPECT_EQ(J::isAppOpenAdEnabled(), 0);
    EXPECT_EQ(J::isAppOpenAd(), 0);
    EXPECT_EQ(J::QueryConsent(), "1");
    EXPECT_FALSE(J::isVideoAdAvailable());
    EXPECT_EQ(J::getRewardType(), 0);
    EXPECT_EQ(J::getRewardCoins(), 30);
    EXPECT_EQ(J::getRewardSpins(), 2);
    EXPECT_EQ(J::getOpenAds(), 0);
    // No key to keep a secret with: the cipher stays unanswered.
    EXPECT_EQ(J::Encrypt("plain", "m", "e"), "");
    EXPECT_EQ(J::Decrypt("cipher", "m", "e"), "");
    frame();
    EXPECT_EQ(heard_->lines(), Lines{});
}

TEST_F(LocalSide, SettingsComeFromSystemPropertiesOverThePropertiesFile) {
    fs::create_directories(dir_ / "java");
    std::ofstream(dir_ / "java" / "plovix.properties")
        << "# a local run\nQueryConsent=0\ngetRewardCoins=12\nisAppOpenAdEnabled=1\n";
    set("getRewardCoins", "45");
    EXPECT_EQ(J::QueryConsent(), "0");
    EXPECT_EQ(J::isAppOpenAdEnabled(), 1);
    EXPECT_EQ(J::getRewardCoins(), 45);

    // plovix.config names another file, and the files folder can be moved.
    std::ofstream(dir_ / "other.properties") << "QueryConsent=2\n";
    set("getFileDir", (dir_ / "files").string());
    setProperty("plovix.config", (dir_ / "other.properties").string());
    set_.push_back("plovix.config");
    localSide("reload");
    EXPECT_EQ(J::QueryConsent(), "2");
    EXPECT_EQ(J::isAppOpenAdEnabled(), 0);
    EXPECT_EQ(J::getFileDir(), (dir_ / "files").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "files"));
}

TEST_F(LocalSide, AppOpenAdPollsFollowTheListAndItsLastAnswerRepeats) {
    set("isAppOpenAd", "2, 2,1");
    EXPECT_EQ(J::isAppOpenAd(), 2);
    EXPECT_EQ(J::isAppOpenAd(), 2);
    EXPECT_EQ(J::isAppOpenAd(), 1);
    EXPECT_EQ(J::isAppOpenAd(), 1);
}

TEST_F(LocalSide, TheAppOpenAdClosesIntoTheLaunchMenuCallback) {
    J::showAd(1);  // an interstitial: nothing comes back
    EXPECT_EQ(pending(), 0u);
    J::showAd(2);
    // Called back on an ad thread before showPlovix returned; the game hears it at the frame.
    EXPECT_EQ(pending(), 1u);
    EXPECT_EQ(heard_->lines(), Lines{});
    frame();
    EXPECT_EQ(heard_->lines(), Lines{"gotoMenuScreen=closed"});
    EXPECT_EQ(heard_->offEngineThread(), 0u);
}

TEST_F(LocalSide, AClosingDelayCallsBackLater) {
    set("appOpenAdCloseMs", "30");
    J::showAd(2);
    localSide("joinPending");
    frame();
    EXPECT_EQ(heard_->lines(), Lines{"gotoMenuScreen=closed"});
}

TEST_F(LocalSide, VideoRewardsComeOnlyWhenAVideoIsThere) {
    J::showVideoAd(1, 30);
    frame();
    EXPECT_EQ(heard_->lines(), Lines{});
    set("isVideoAd", "true");
    EXPECT_TRUE(J::isVideoAdAvailable());
    J::showVideoAd(1, 30);
    J::showVideoAd(3, 2);
    frame();
    EXPECT_EQ(heard_->lines(), (Lines{"assigninappads=30", "earnedReward_wheel=2"}));
}

TEST_F(LocalSide, NetworkStatusAnswersThroughTheNetworkCallback) {
    J::getNetworkStatus();
    frame();
    set("network", "0");
    J::getNetworkStatus();
    frame();
    EXPECT_EQ(heard_->lines(), (Lines{"networkconnection=1", "networkconnection=0"}));
}

TEST_F(LocalSide, ARequestIsAnsweredWithTheReplySetForItsCommand) {
    const std::string reply = R"({"status":"success","key":"AB\"C"})";
    set("reply.referralKey", reply);
    J::executeHTTPRequest("referralKey", "/users.svc/Rest/key", "{\"game\":\"bingo\"}");
    J::executeHTTPRequest("supportTicket", "/support", "{}");  // no reply set: none comes
    frame();
    EXPECT_EQ(heard_->lines(),
              Lines{"httpresponse=" + javaCallbacks::httpResponsePayload("referralKey", reply)});
}

TEST_F(LocalSide, AnswersAndCallbacksAreNotedInTheEventLog) {
    set("isAppOpenAd", "1");
    J::getFileDir();
    J::isAppOpenAd();
    J::showAd(2);
    J::showPrivacy();  // no answer, no note
    EXPECT_EQ(notes(), (Lines{"method=getFileDir answer=" + (dir_ / "java").string(),
                              "method=isAppOpenAd answer=1",
                              "callback=ApiLaunchMenuScreen args=closed"}));
    frame();
    EXPECT_EQ(heard_->lines(), Lines{"gotoMenuScreen=closed"});
}

TEST_F(LocalSide, AnAnswerSetByTheHostWins) {
    jvmtest::answer("QueryConsent", "7");
    EXPECT_EQ(J::QueryConsent(), "7");
    EXPECT_EQ(notes(), Lines{});
    EXPECT_EQ(jvmtest::calls(), (std::vector<std::vector<std::string>>{{"QueryConsent"}}));
}

}  // namespace
