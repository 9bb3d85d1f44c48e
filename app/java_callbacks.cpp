#include "app/java_callbacks.h"

#include <rapidjson/document.h>

#include <utility>

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/jsonx.h"
#include "app/notification_names.h"
#include "engine/jni/jvm.h"
#include "engine/json_members.h"
#include "engine/main_queue.h"
#include "engine/notification.h"

// Starts empty, which chatPrivate reads as a public chat.
std::function<bool()> javaCallbacks::chatIsPrivate;

void javaCallbacks::resetStatics() { chatIsPrivate = nullptr; }

namespace {

// Everything after the conversion runs on the engine thread, at the next frame.
void onEngineThread(std::function<void()> fn) { engine::MainQueue::shared().post(std::move(fn)); }

// The closure keeps only the pointer of name, so it must still be valid at the next frame; the
// callers here pass string literals. The text is moved in because the caller's string is gone by
// then.
void postLater(const char* name, std::string text) {
    onEngineThread([name, text = std::move(text)] {
        engine::NotificationCenter::shared().postNotification(name, text);
    });
}

// The emptiness test comes first because calling an empty std::function throws.
bool chatPrivate() { return javaCallbacks::chatIsPrivate && javaCallbacks::chatIsPrivate(); }

}  // namespace

void javaCallbacks::launchMenuScreen(std::string text) {
    postLater(notification::kGotoMenuScreen, std::move(text));
}

void javaCallbacks::profilePicResponse(std::string text) {
    postLater(notification::kProfilePicture, std::move(text));
}

void javaCallbacks::fbLoginResponse(std::string subscriber, std::string name,
                                    std::string picture, int status) {
    onEngineThread([subscriber = std::move(subscriber), name = std::move(name),
                    picture = std::move(picture), status] {
        gameData* d = gameData::getData();
        // Whatever the status: a cancelled login clears what an earlier one left.
        d->strSubscriber = subscriber;
        d->strPlName = name;
        d->strProfile = picture;
        d->bFBLogin = status == kLoggedIn;
        d->nLoginType = status == kLoggedIn ? gameData::kSocialLogin : gameData::kNoLogin;
        d->save();
        engine::NotificationCenter::shared().postNotification(notification::kFacebookLogin,
                                                              std::to_string(status));
    });
}

void javaCallbacks::message(int id, std::string text) {
    onEngineThread([id, text = std::move(text)] {
        if (id != -1 || chatPrivate()) return;
        engine::NotificationCenter::shared().postNotification(notification::kDataReceived, text);
    });
}

void javaCallbacks::inAppAdResponse(std::string amount, int kind) {
    const char* name = kind == kWheelSpins     ? notification::kEarnedRewardWheel
                       : kind == kScratchCards ? notification::kEarnedRewardScratch
                                               : notification::kAssignInAppAds;
    postLater(name, std::move(amount));
}

void javaCallbacks::networkConnect(bool connected) {
    postLater(notification::kNetworkConnection, connected ? "1" : "0");
}

void javaCallbacks::rankUpdate(std::string text) {
    postLater(notification::kRankUpdate, std::move(text));
}

void javaCallbacks::startChallenge() {
    onEngineThread([] {
        gameData::getData()->save();
        engine::NotificationCenter::shared().postNotification(notification::kChallengeStart);
    });
}

void javaCallbacks::loginResult(std::string uid, std::string pid, bool ok) {
    onEngineThread([uid = std::move(uid), pid = std::move(pid), ok] {
        if (ok) {
            gameData* d = gameData::getData();
            d->strUid = uid;
            d->strPid = pid;
            d->save();
        }
        engine::NotificationCenter::shared().postNotification(notification::kUserLoggedIn,
                                                              ok ? "1" : "0");
    });
}

void javaCallbacks::httpResponse(std::string command, std::string body) {
    javaInvoke::webRequestAnswered();
    if (body.empty()) return;  // the requester is not told
    onEngineThread([command = std::move(command), body = std::move(body)] {
        auto& centre = engine::NotificationCenter::shared();
        // The reply to a Private request holds account fields: the event log keeps its length.
        if (javaInvoke::isPrivateCommand(command))
            centre.postPrivateNotification(notification::kHttpResponse,
                                           httpResponsePayload(command, body));
        else
            centre.postNotification(notification::kHttpResponse, httpResponsePayload(command, body));
    });
}

std::string javaCallbacks::httpResponsePayload(const std::string& command,
                                               const std::string& body) {
    // The body goes in as a text value, not as nested JSON. A body of {"status":"success"}
    // therefore has to be parsed a second time after the payload, which succeeded does.
    JSONX json;
    json.add("data", body);
    json.add("command", command);
    return json.getJSON();
}

httpReply httpReply::from(const engine::Object* payload) {
    // A dynamic_cast of null gives null, so a missing payload and one of another type both end as
    // an empty reply.
    const auto* text = dynamic_cast<const engine::String*>(payload);
    return text ? parse(text->value) : httpReply{};
}

httpReply httpReply::parse(const std::string& payloadText) {
    rapidjson::Document doc;
    doc.Parse(payloadText.data(), payloadText.size());
    if (doc.HasParseError() || !doc.IsObject()) return {};
    // The order follows the members of httpReply, command then data, although the payload is
    // written with data first.
    return {engine::json::textOf(doc, "command"), engine::json::textOf(doc, "data")};
}

// Parses the body anew at each call. An empty body is a parse error and so counts as failure, and
// the comparison is exact: "Success" does not pass.
bool httpReply::succeeded() const {
    rapidjson::Document doc;
    doc.Parse(data.data(), data.size());
    return !doc.HasParseError() && engine::json::textOf(doc, "status") == "success";
}

// --- The exported functions: convert on the calling thread, nothing else -----------------------

using engine::jni::toString;

extern "C" {

// JNI builds this name from the Java package, class and method, so renaming any of them on one
// side alone breaks the link.
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiLaunchMenuScreen(JNIEnv* env, jclass,
                                                                 jstring text) {
    javaCallbacks::launchMenuScreen(toString(env, text));
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiProfilePicResponse(JNIEnv* env, jclass,
                                                                   jstring text) {
    javaCallbacks::profilePicResponse(toString(env, text));
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiFBLogindResponse(JNIEnv* env, jclass,
                                                                 jstring subscriber, jstring name,
                                                                 jstring picture, jint status) {
    javaCallbacks::fbLoginResponse(toString(env, subscriber), toString(env, name),
                                   toString(env, picture), status);
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiMessage(JNIEnv* env, jclass, jint id,
                                                        jstring text) {
    javaCallbacks::message(id, toString(env, text));
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiInAppAdResponse(JNIEnv* env, jclass,
                                                                jstring amount, jint kind) {
    javaCallbacks::inAppAdResponse(toString(env, amount), kind);
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiNetworkConnect(JNIEnv*, jclass,
                                                               jboolean connected) {
    javaCallbacks::networkConnect(connected == JNI_TRUE);
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiRankUpdate(JNIEnv* env, jclass, jstring text) {
    javaCallbacks::rankUpdate(toString(env, text));
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiStartChallenge(JNIEnv*, jclass, jstring) {
    javaCallbacks::startChallenge();
}

// The unnamed password parameter has to keep its place: without it, pid and ok would be read from
// the wrong arguments.
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiLoginResult(JNIEnv* env, jclass, jstring uid,
                                                            jstring /*password: not kept*/,
                                                            jstring pid, jboolean ok) {
    javaCallbacks::loginResult(toString(env, uid), toString(env, pid), ok == JNI_TRUE);
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiHTTPResponse(JNIEnv* env, jclass,
                                                             jstring command, jstring body) {
    javaCallbacks::httpResponse(toString(env, command), toString(env, body));
}

// Java receives an empty string, not null. The new local reference is handed to the JVM, which
// frees it.
JNIEXPORT jstring JNICALL Java_com_qv_zk_Plovix_ApiOnBackup(JNIEnv* env, jclass) {
    return env->NewStringUTF("");
}

// These bodies do nothing but must exist: Java gets an UnsatisfiedLinkError when it calls a native
// method that has no function behind it.
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiScoreRestore(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiScoreUpdate(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiCoinUpdate(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiMiniGameDisabled(JNIEnv*, jclass) {}

}  // extern "C"
