// The stand-in as the desktop program runs it: answers from its settings, callbacks through the
// natives registered from the desktop program's table, as the app's ad, network and request
// threads make them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/java_invoke.h"
#include "tests/jni/jvm_host.h"
#include "tests/jni/local_side_fixture.h"

namespace {

namespace fs = std::filesystem;
using J = javaInvoke;
using jvmtest::localSide;
using jvmtest::setProperty;

class LocalSide : public jvmtest::LocalSideFixture {};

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
    // Without a key pair there is no cipher.
    EXPECT_EQ(J::Encrypt("plain", "", ""), "");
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
    // No reply set: the service is asked, and with no service there nothing comes.
    J::executeHTTPRequest("supportTicket", "/support", "{}");
    frame();
    EXPECT_EQ(heard_->lines(),
              Lines{"httpresponse=" + javaCallbacks::httpResponsePayload("referralKey", reply)});
}

TEST_F(LocalSide, AnswersAndCallbacksAreNotedInTheEventLog) {
    set("isAppOpenAd", "1");
    J::getFileDir();
    J::isAppOpenAd();
    J::showAd(2);
    J::showAds(1);  // no answer, no note
    EXPECT_EQ(notes(), (Lines{"method=getFileDir answer=" + (dir_ / "java").string(),
                              "method=isAppOpenAd answer=1",
                              "callback=ApiLaunchMenuScreen args=closed"}));
    frame();
    EXPECT_EQ(heard_->lines(), Lines{"gotoMenuScreen=closed"});
}

// What a player would see open (a page, a share sheet, a notification) is noted with its
// arguments, though nothing comes back.
TEST_F(LocalSide, PagesSharesAndNotificationsAreNoted) {
    J::showAppSharing("Share", "Play with me", 1);
    J::showAppDownload("com.example.cards", 1);
    J::ShowConsent();
    J::updateNotification(0);
    J::showPrivacy();
    J::shareGameID("AB12CD", 1);
    J::showAppRating("Rate us", "com.example.tickets", 1);
    J::scheduledNotification1(5, 42);
    EXPECT_EQ(notes(), (Lines{"method=showAppSharing arg1=Share arg2=Play with me arg3=1",
                              "method=showAppDownload arg1=com.example.cards arg2=1",
                              "method=ShowConsent",
                              "method=setBonusNotification arg1=0",
                              "method=showPrivacy",
                              "method=shareGameID arg1=AB12CD arg2=1",
                              "method=showAppRating arg1=Rate us arg2=com.example.tickets arg3=1",
                              "method=scheduledNotification1 arg1=5 arg2=42"}));
    frame();
    EXPECT_EQ(heard_->lines(), Lines{});
}

TEST_F(LocalSide, AnAnswerSetByTheHostWins) {
    jvmtest::answer("QueryConsent", "7");
    EXPECT_EQ(J::QueryConsent(), "7");
    EXPECT_EQ(notes(), Lines{});
    EXPECT_EQ(jvmtest::calls(), (std::vector<std::vector<std::string>>{{"QueryConsent"}}));
}

}  // namespace
