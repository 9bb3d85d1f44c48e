/*
 * Pairs each bridge call with sample arguments, the arguments Java must receive and the result
 * that stands for a call that could not be made. The closures turn results of different types into
 * text, so a test can loop over the whole table, run each entry and compare strings. The table is
 * built at the first request and then shared read-only by reference. What an entry expects in Java
 * follows from the literals inside its own closure, so the two have to be changed together.
 */
#include "tests/jni/operations.h"

#include "app/java_invoke.h"

namespace jvmtest {
namespace {

// The overloads follow the C++ result type, which is why one failure value is "0" and another
// "false".
std::string text(int v) { return std::to_string(v); }
// A `const char*` would land here and come out as "true", because pointer to bool is a built-in
// conversion and std::string needs a constructor. Pass a std::string for text.
std::string text(bool v) { return v ? "true" : "false"; }
std::string text(std::string v) { return v; }

// A void operation, run for its effect.
template <typename F>
std::function<std::string()> effect(F f) {
    // The callable is captured by copy, as the closure is kept in a static table and outlives the
    // argument. The empty result equals the failure text of the void entries, so for them `run()
    // == failure` holds whether or not the call was made; the log lines or the calls Java received
    // tell the two apart.
    return [f] {
        f();
        return std::string();
    };
}

}  // namespace

// The Java name is not a unique key: "ExecuteRequest" stands here twice. It can also differ from
// the C++ name, as with showAd and "showPlovix" or showExitAd and "showPauseAds".
const std::vector<Operation>& operations() {
    using J = javaInvoke;
    // A function-local static is built once, on first use, even when threads race for it, and does
    // not depend on the order in which other globals are set up. An entry that leaves out the last
    // field gets Logged::Args.
    static const std::vector<Operation> all = {
        {"isAppOpenAdEnabled", [] { return text(J::isAppOpenAdEnabled()); }, {}, "0"},
        {"isAppOpenAd", [] { return text(J::isAppOpenAd()); }, {}, "0"},
        {"showPlovix", effect([] { J::showAd(2); }), {"2"}, ""},
        {"showAds", effect([] { J::showAds(1); }), {"1"}, ""},
        {"isVideoAd", [] { return text(J::isVideoAdAvailable()); }, {}, "false"},
        {"showVideoAd", effect([] { J::showVideoAd(3, 25); }), {"3", "25"}, ""},
        {"showPauseAds", effect([] { J::showExitAd(); }), {}, ""},
        {"getRewardType", [] { return text(J::getRewardType()); }, {}, "0"},
        {"getRewardCoins", [] { return text(J::getRewardCoins()); }, {}, "0"},
        {"getRewardSpins", [] { return text(J::getRewardSpins()); }, {}, "0"},
        {"getOpenAds", [] { return text(J::getOpenAds()); }, {}, "0"},
        {"showCrossAd", effect([] { J::showCrossAd(4, 1); }), {"4", "1"}, ""},
        {"QueryConsent", [] { return text(J::QueryConsent()); }, {}, ""},
        {"ShowConsent", effect([] { J::ShowConsent(); }), {}, ""},
        {"showPrivacy", effect([] { J::showPrivacy(); }), {}, ""},
        {"showFB", effect([] { J::showFB(); }), {}, ""},
        {"shareGameID", effect([] { J::shareGameID("AB12CD", 1); }), {"AB12CD", "1"}, ""},
        {"showAppDownload", effect([] { J::showAppDownload("com.example.cards", 1); }),
         {"com.example.cards", "1"}, ""},
        {"showAppSharing", effect([] { J::showAppSharing("Share", "Play with me", 1); }),
         {"Share", "Play with me", "1"}, ""},
        {"showAppRating", effect([] { J::showAppRating("Rate us", "com.example.tickets", 1); }),
         {"Rate us", "com.example.tickets", "1"}, ""},
        {"getFileDir", [] { return text(J::getFileDir()); }, {}, ""},
        {"getNetworkStatus", effect([] { J::getNetworkStatus(); }), {}, ""},
        {"logFirebaseEvent", effect([] { J::logFirebaseEvent("game_type", "offline"); }),
         {"game_type", "offline"}, ""},
        {"scheduledNotification1", effect([] { J::scheduledNotification1(5, 42); }), {"5", "42"},
         ""},
        {"setBonusNotification", effect([] { J::updateNotification(0); }), {"0"}, ""},
        {"Encrypt", [] { return text(J::Encrypt("secret", "modulus", "exponent")); },
         {"secret", "modulus", "exponent"}, "", Operation::Logged::FirstLengthOnly},
        {"Decrypt", [] { return text(J::Decrypt("c2VjcmV0", "modulus", "exponent")); },
         {"c2VjcmV0", "modulus", "exponent"}, "", Operation::Logged::FirstLengthOnly},
        // The body loses its newlines, and Java takes path, body, command.
        {"ExecuteRequest",
         effect([] {
             // The sample body has nine characters, two of them newlines; the seven that remain
             // are what Java must see.
             J::executeHTTPRequest("referralKey", "/users.svc/Rest/key", "{\n\"a\":1\n}");
         }),
         {"/users.svc/Rest/key", "{\"a\":1}", "referralKey"}, "", Operation::Logged::SecondAsLength},
        // A request whose replies are private too: its body is kept by length all the same.
        {"ExecuteRequest",
         effect([] {
             // This body has no newline, so it must arrive unchanged and only the order of the
             // arguments differs.
             J::executeHTTPRequest("login", "/users.svc/Rest/valid1", "{\"uid\":\"c2Vh\"}",
                                   J::Body::Private);
         }),
         {"/users.svc/Rest/valid1", "{\"uid\":\"c2Vh\"}", "login"}, "", Operation::Logged::SecondAsLength},
        {"sendChatMsg", effect([] { J::sendChatMsg("Player", "hello all"); }),
         {"Player", "hello all"}, "", Operation::Logged::SecondAsLength},
        {"connectServer", effect([] { J::connectServer("127.0.0.1", 8890); }),
         {"127.0.0.1", "8890"}, ""},
        {"sendData", effect([] { J::sendData("{\"cmd\":\"join\"}"); }), {"{\"cmd\":\"join\"}"}, ""},
        {"disconnectServer", effect([] { J::disconnectServer(); }), {}, ""},
    };
    return all;
}

}  // namespace jvmtest
