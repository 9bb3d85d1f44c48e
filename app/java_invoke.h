#pragma once
// Calls into the app's Java side: one static operation per static method of com.qv.zk.Plovix.
// Each call is synchronous. Without a Java VM, the class or the method, it logs under the tag
// "JavaInvoke" and returns the failure value (0, false, empty text, or nothing), which callers
// take as an ordinary answer. A Java exception thrown by the method is logged and cleared.

#include <jni.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/jni/jvm.h"

class javaInvoke {
public:
    // Environment, class and static method id of one lookup. The class is a global reference
    // that the lookup keeps: never delete it.
    using MethodInfo = engine::jni::StaticMethod;

    static constexpr const char* kClassName = "com/qv/zk/Plovix";

    // The calling thread's environment (a native thread is attached), or null.
    static JNIEnv* getJNIEnv();
    // Looks up a static method of kClassName; false (logged) when the environment, the class or
    // the method is missing.
    static bool getStaticMethodInfo(MethodInfo& info, const char* name, const char* signature);

    // Ads and video rewards
    // The answers of isAppOpenAd; any other: not known yet, ask again.
    enum AppOpenAdState { kAdNone = 0, kAdReady = 1 };
    // The kinds of showAd.
    enum AdKind { kInterstitialAd = 1, kAppOpenAd = 2 };
    static int isAppOpenAdEnabled();  // non-zero: app-open ads are on
    static int isAppOpenAd();         // an AppOpenAdState
    static void showAd(int kind);     // an AdKind
    static void showAds(int show);
    static bool isVideoAdAvailable();
    static void showVideoAd(int kind, int amount);
    static void showExitAd();
    static int getRewardType();
    static int getRewardCoins();
    static int getRewardSpins();
    static int getOpenAds();
    static void showCrossAd(int tag, int market);

    // Consent, pages, sharing
    static std::string QueryConsent();
    static void ShowConsent();
    static void showPrivacy();
    static void showFB();
    static void shareGameID(const std::string& code, int market);
    static void showAppDownload(const std::string& package, int market);
    static void showAppSharing(const std::string& title, const std::string& text, int market);
    static void showAppRating(const std::string& title, const std::string& package, int market);

    // Device, analytics, notifications
    static std::string getFileDir();
    static void getNetworkStatus();
    static void logFirebaseEvent(const std::string& name, const std::string& value);
    static void scheduledNotification1(int hours, int minutes);
    static void updateNotification(int on);

    // Cipher of stored and sent fields
    static std::string Encrypt(const std::string& text, const std::string& modulus,
                               const std::string& exponent);
    static std::string Decrypt(const std::string& text, const std::string& modulus,
                               const std::string& exponent);

    // Web-service transport: the reply comes back through the HTTP callback. The event log keeps
    // a request's path, its command and the body's length. A request whose reply carries account
    // fields or a player's id goes out Private: of every reply to that command the log keeps the
    // length.
    enum class Body { Logged, Private };
    // The call returns at once; the reply comes through the ApiHTTPResponse callback.
    static void executeHTTPRequest(const std::string& command, const std::string& path,
                                   const std::string& body, Body trace = Body::Logged);
    // Requests sent and not answered yet (a run on virtual time keeps real time meanwhile).
    // Any thread.
    static int webRequestsUnderWay();
    // A reply came (the ApiHTTPResponse callback, any thread).
    static void webRequestAnswered();
    // Whether a Private request of `command` went out in this run. Engine thread.
    static bool isPrivateCommand(const std::string& command);
    // Replaces every occurrence of a non-empty `from` in place, going on after each copy of `to`.
    static void replaceAll(std::string& text, const std::string& from, const std::string& to);

    // Chat
    static void sendChatMsg(const std::string& name, const std::string& text);
    static void connectServer(const std::string& host, int port);
    static void sendData(const std::string& text);
    static void disconnectServer();

    // Sees each call with its arguments in full before it is made. For tests, which check what a
    // request or a chat line carries (the event log keeps those by their length); unset on the
    // phone.
    using CallWatcher =
        std::function<void(const std::string& method, const std::vector<std::string>& args)>;
    static CallWatcher watcher;
    // The watcher unset.
    static void resetStatics();
};
