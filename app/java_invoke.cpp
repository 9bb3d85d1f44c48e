#include "app/java_invoke.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <initializer_list>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/event_log.h"
#include "engine/log.h"

namespace {

using engine::LogPriority;
using engine::jni::LocalRef;

constexpr const char* kTag = "JavaInvoke";

// One argument as it crosses: a Java int or a Java String.
struct Arg {
    // Both constructors are implicit on purpose: a braced list such as {code, market} turns into
    // an argument list without naming the type.
    Arg(int v) : number(v) {}
    Arg(const std::string& s) : isText(true), text(s) {}
    bool isText = false;
    jint number = 0;
    // Only a view, so the string behind it has to outlive the call. The operations below pass
    // their own parameters or a local that lives until the call returns.
    std::string_view text;
};

std::string shown(const Arg& a) { return a.isText ? std::string(a.text) : std::to_string(a.number); }

// What the event log keeps of a call. Cipher calls carry secrets (plain text, key strings): only
// the text's length. A web request's body (account fields, passwords) and a chat line (what a
// player typed), the second argument: its length in its place, beside the other arguments.
enum class Trace { Args, LengthOnly, SecondAsLength };

// The recording test comes before any text is built, so a call costs little here when nothing is
// recorded.
void record(const char* method, std::initializer_list<Arg> args, Trace trace) {
    auto& log = engine::EventLog::shared();
    if (!log.isRecording()) return;
    std::vector<std::pair<std::string, std::string>> fields{{"method", method}};
    // Reads the first argument without a check, so this mode needs at least one. Encrypting
    // "hello" records length 5 and nothing of the two key texts.
    if (trace == Trace::LengthOnly) {
        fields.emplace_back("length", std::to_string(args.begin()->text.size()));
    } else {
        int n = 0;
        for (const Arg& a : args) {
            // Positions count from 1 and stay true when the second is replaced: a chat message
            // "hi" from "Ann" records arg1=Ann and length=2, and a web request records arg1,
            // length and arg3.
            if (++n == 2 && trace == Trace::SecondAsLength)
                fields.emplace_back("length", std::to_string(a.text.size()));
            else
                fields.emplace_back("arg" + std::to_string(n), shown(a));
        }
    }
    log.record("java", std::move(fields));
}

// The Java call itself; a text result stays a Java string until the exception check.
template <typename R>
auto callMethod(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) {
    // JNI has a separate entry point for each result type, and using one that does not fit the
    // method is undefined. The variants ending in A take an array, so any number of arguments goes
    // through the same code.
    if constexpr (std::is_void_v<R>) {
        env->CallStaticVoidMethodA(cls, id, args);
    } else if constexpr (std::is_same_v<R, int>) {
        return static_cast<int>(env->CallStaticIntMethodA(cls, id, args));
    } else if constexpr (std::is_same_v<R, bool>) {
        return env->CallStaticBooleanMethodA(cls, id, args) == JNI_TRUE;
    } else {
        static_assert(std::is_same_v<R, std::string>);
        // Not converted here, because reading the characters is itself a JNI call, which is not
        // allowed while an exception is pending.
        return LocalRef<jstring>(env,
                                 static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, args)));
    }
}

// Text arrives as a Java string reference and is copied out; an int or bool already has its final
// type and passes through.
template <typename R, typename Raw>
R convert(JNIEnv* env, const Raw& raw) {
    if constexpr (std::is_same_v<R, std::string>)
        return engine::jni::toString(env, raw.get());
    else
        return raw;
}

// The one path of every operation: record, look up, build the arguments, call, convert.
// The failure value is R{}: 0, false, an empty text; a void method tells whether it was called.
template <typename R>
using Result = std::conditional_t<std::is_void_v<R>, bool, R>;

template <typename R>
Result<R> call(const char* method, const char* signature, std::initializer_list<Arg> args = {},
               Trace trace = Trace::Args) {
    record(method, args, trace);
    if (javaInvoke::watcher) {
        std::vector<std::string> texts;
        for (const Arg& a : args) texts.push_back(shown(a));
        javaInvoke::watcher(method, texts);
    }
    javaInvoke::MethodInfo info;
    if (!javaInvoke::getStaticMethodInfo(info, method, signature)) return Result<R>();

    std::vector<LocalRef<jstring>> strings;
    strings.reserve(args.size());
    std::vector<jvalue> values;
    values.reserve(args.size());
    for (const Arg& a : args) {
        jvalue v{};
        if (a.isText) {
            strings.push_back(engine::jni::newString(info.env, a.text));
            if (!strings.back()) return Result<R>();  // out of memory in the VM
            v.l = strings.back().get();
        } else {
            v.i = a.number;
        }
        values.push_back(v);
    }

    if constexpr (std::is_void_v<R>) {
        callMethod<R>(info.env, info.cls, info.id, values.data());
        return !engine::jni::clearException(info.env, kTag, method);
    } else {
        auto raw = callMethod<R>(info.env, info.cls, info.id, values.data());
        if (engine::jni::clearException(info.env, kTag, method)) return R();
        return convert<R>(info.env, raw);
    }
}

// Leading decimal digits with an optional sign; 0 when the text does not start with a number,
// clamped to the int range.
int leadingInt(std::string_view text) {
    // from_chars accepts a minus but not a plus, so a leading plus is stepped over by hand.
    size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
    // Without this, "+-5" would be read as -5 once the plus is skipped; it gives 0.
    if (start == 1 && text.size() > 1 && text[1] == '-') return 0;
    long long value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // Stops at the first character that is not a digit: "25 coins" gives 25. Leading blanks are
    // not skipped, so " 7" gives 0, as does an empty text.
    auto [end, ec] = std::from_chars(first, last, value);
    // Too large even for long long, in which case from_chars leaves value at 0, so the sign is
    // taken from the text itself.
    if (ec == std::errc::result_out_of_range) {
        const bool negative = first != last && *first == '-';
        return negative ? INT_MIN : INT_MAX;
    }
    if (ec != std::errc()) return 0;
    // "3000000000" fits a long long but not an int, and comes back as 2147483647.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// JNI signature of a method that takes nothing and returns a String. The reward getters use it
// too, as Java answers them with a number in text form.
constexpr const char* kNoArgsText = "()Ljava/lang/String;";
constexpr const char* kCipher =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";

}  // namespace

javaInvoke::CallWatcher javaInvoke::watcher;

void javaInvoke::resetStatics() { watcher = nullptr; }

// Every failure comes back as null after a log line, and getStaticMethodInfo turns that into
// false.
JNIEnv* javaInvoke::getJNIEnv() {
    using engine::jni::EnvStatus;
    const engine::jni::EnvResult r = engine::jni::acquireEnv();
    switch (r.status) {
        case EnvStatus::Ok:
            return r.env;
        case EnvStatus::NoVM:
            engine::logTagged(LogPriority::Debug, kTag, "Java VM is not available");
            break;
        case EnvStatus::AttachFailed:
            engine::logTagged(LogPriority::Debug, kTag,
                              "Failed to get the environment using AttachCurrentThread()");
            break;
        case EnvStatus::VersionUnsupported:
            engine::logTagged(LogPriority::Debug, kTag, "JNI interface version 1.4 not supported");
            // An unsupported version is also a failed GetEnv, so it logs both lines.
            [[fallthrough]];
        case EnvStatus::GetEnvFailed:
            engine::logTagged(LogPriority::Debug, kTag,
                              "Failed to get the environment using GetEnv()");
            break;
    }
    return nullptr;
}

bool javaInvoke::getStaticMethodInfo(MethodInfo& info, const char* name, const char* signature) {
    // Cleared first, so a reused info holds nothing from an earlier lookup if the environment is
    // missing.
    info = {};
    JNIEnv* env = getJNIEnv();
    if (!env) return false;
    switch (engine::jni::findStaticMethod(env, kClassName, name, signature, info)) {
        case engine::jni::LookupStatus::Ok:
            return true;
        case engine::jni::LookupStatus::NoClass:
            engine::logTagged(LogPriority::Debug, kTag, "Failed to find class of %s", kClassName);
            return false;
        case engine::jni::LookupStatus::NoMethod:
            engine::logTagged(LogPriority::Debug, kTag, "Failed to find static method id of %s",
                              name);
            return false;
    }
    return false;
}

int javaInvoke::isAppOpenAdEnabled() { return call<int>("isAppOpenAdEnabled", "()I"); }
int javaInvoke::isAppOpenAd() { return call<int>("isAppOpenAd", "()I"); }
// The lookup goes by the string, not by the C++ name. The two differ here, in showExitAd and in
// updateNotification, so a rename in Java has to be followed in the string.
void javaInvoke::showAd(int kind) { call<void>("showPlovix", "(I)V", {kind}); }
void javaInvoke::showAds(int show) { call<void>("showAds", "(I)V", {show}); }
bool javaInvoke::isVideoAdAvailable() { return call<bool>("isVideoAd", "()Z"); }
void javaInvoke::showVideoAd(int kind, int amount) {
    call<void>("showVideoAd", "(II)V", {kind, amount});
}
void javaInvoke::showExitAd() { call<void>("showPauseAds", "()V"); }
int javaInvoke::getRewardType() {
    // A failed call gives an empty text and so 0, which the caller cannot tell from a real 0. The
    // other getters built on leadingInt behave the same way.
    return leadingInt(call<std::string>("getRewardType", kNoArgsText));
}
int javaInvoke::getRewardCoins() {
    return leadingInt(call<std::string>("getRewardCoins", kNoArgsText));
}
int javaInvoke::getRewardSpins() {
    return leadingInt(call<std::string>("getRewardSpins", kNoArgsText));
}
int javaInvoke::getOpenAds() { return leadingInt(call<std::string>("getOpenAds", kNoArgsText)); }
void javaInvoke::showCrossAd(int tag, int market) {
    call<void>("showCrossAd", "(II)V", {tag, market});
}

std::string javaInvoke::QueryConsent() { return call<std::string>("QueryConsent", kNoArgsText); }
void javaInvoke::ShowConsent() { call<void>("ShowConsent", "()V"); }
void javaInvoke::showPrivacy() { call<void>("showPrivacy", "()V"); }
void javaInvoke::showFB() { call<void>("showFB", "()V"); }
void javaInvoke::shareGameID(const std::string& code, int market) {
    call<void>("shareGameID", "(Ljava/lang/String;I)V", {code, market});
}
void javaInvoke::showAppDownload(const std::string& package, int market) {
    call<void>("showAppDownload", "(Ljava/lang/String;I)V", {package, market});
}
void javaInvoke::showAppSharing(const std::string& title, const std::string& text, int market) {
    call<void>("showAppSharing", "(Ljava/lang/String;Ljava/lang/String;I)V", {title, text, market});
}
void javaInvoke::showAppRating(const std::string& title, const std::string& package, int market) {
    call<void>("showAppRating", "(Ljava/lang/String;Ljava/lang/String;I)V",
               {title, package, market});
}

std::string javaInvoke::getFileDir() { return call<std::string>("getFileDir", kNoArgsText); }
void javaInvoke::getNetworkStatus() { call<void>("getNetworkStatus", "()V"); }
void javaInvoke::logFirebaseEvent(const std::string& name, const std::string& value) {
    call<void>("logFirebaseEvent", "(Ljava/lang/String;Ljava/lang/String;)V", {name, value});
}
void javaInvoke::scheduledNotification1(int hours, int minutes) {
    call<void>("scheduledNotification1", "(II)V", {hours, minutes});
}
void javaInvoke::updateNotification(int on) { call<void>("setBonusNotification", "(I)V", {on}); }

std::string javaInvoke::Encrypt(const std::string& text, const std::string& modulus,
                                const std::string& exponent) {
    return call<std::string>("Encrypt", kCipher, {text, modulus, exponent}, Trace::LengthOnly);
}
std::string javaInvoke::Decrypt(const std::string& text, const std::string& modulus,
                                const std::string& exponent) {
    return call<std::string>("Decrypt", kCipher, {text, modulus, exponent}, Trace::LengthOnly);
}

namespace {
// Requests the Java side has not answered yet.
std::atomic<int> webRequests{0};

// A static inside a function is built on first use, so the set is ready however early the first
// request comes.
std::set<std::string>& privateCommands() {
    static std::set<std::string> commands;
    return commands;
}
}  // namespace

void javaInvoke::executeHTTPRequest(const std::string& command, const std::string& path,
                                    const std::string& body, Body trace) {
    std::string cleaned = body;
    replaceAll(cleaned, "\n", "");
    if (trace == Body::Private) privateCommands().insert(command);
    // Counted before the call: a reply may come back before it returns.
    webRequests.fetch_add(1);
    // The Java side takes path, body, command, and answers from a thread of its own.
    if (!call<void>("ExecuteRequest", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                    {path, cleaned, command}, Trace::SecondAsLength))
        webRequestAnswered();
}

int javaInvoke::webRequestsUnderWay() { return webRequests.load(); }

void javaInvoke::webRequestAnswered() {
    int under = webRequests.load();
    while (under > 0 && !webRequests.compare_exchange_weak(under, under - 1)) {
    }
}

bool javaInvoke::isPrivateCommand(const std::string& command) {
    return privateCommands().count(command) > 0;
}

void javaInvoke::replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty text is found at every position, so the loop below would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" turns "aba" into "aabaa".
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

void javaInvoke::sendChatMsg(const std::string& name, const std::string& text) {
    // The name is recorded as it is; only the typed line is reduced to its length.
    call<void>("sendChatMsg", "(Ljava/lang/String;Ljava/lang/String;)V", {name, text},
               Trace::SecondAsLength);
}
// With no result to return, a failed lookup or a Java exception ends inside call and the caller is
// not told. The same holds for the other void operations.
void javaInvoke::connectServer(const std::string& host, int port) {
    call<void>("connectServer", "(Ljava/lang/String;I)V", {host, port});
}
void javaInvoke::sendData(const std::string& text) {
    call<void>("sendData", "(Ljava/lang/String;)V", {text});
}
void javaInvoke::disconnectServer() { call<void>("disconnectServer", "()V"); }
