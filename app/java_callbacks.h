#pragma once
// Answers from the app's Java side. The Java side calls the exported JNI functions at the end of
// this file on any of its threads. Each converts its arguments there (the only place its JNI
// environment is valid), hands the rest to the engine thread through engine::MainQueue and
// returns at once; player-state changes, saves and notifications happen on the engine thread at
// the next frame, in the order the callbacks arrived.
//
// The javaCallbacks operations are that hand-over for arguments already converted: safe from any
// thread, and what the JNI functions call.

#include <jni.h>

#include <functional>
#include <string>

namespace engine {
class Object;
}

class javaCallbacks {
public:
    // How a social login went (fbLoginResponse).
    enum SocialLoginStatus { kLoginCancelled = 0, kLoggedIn = 1, kLoginFailed = 2 };
    // What a video rewards (inAppAdResponse); any other kind is the menu's reward.
    enum VideoReward { kScratchCards = 2, kWheelSpins = 3 };

    static void launchMenuScreen(std::string text);                  // "gotoMenuScreen"
    static void profilePicResponse(std::string text);                // "profilepic"
    // status: a SocialLoginStatus. "fblogin"
    static void fbLoginResponse(std::string subscriber, std::string name, std::string picture,
                                int status);
    static void message(int id, std::string text);                   // "datarecvd"
    // kind: a VideoReward.
    static void inAppAdResponse(std::string amount, int kind);
    static void networkConnect(bool connected);                      // "networkconnection"
    static void rankUpdate(std::string text);                        // "rankupdate"
    static void startChallenge();                                    // "challengestart"
    // The password that comes along is never handed here. "userloggedin"
    static void loginResult(std::string uid, std::string pid, bool ok);
    static void httpResponse(std::string command, std::string body);  // "httpresponse"

    // The "httpresponse" payload: {"data":body,"command":command}, compact.
    static std::string httpResponsePayload(const std::string& command, const std::string& body);

    // Engine thread only, filled at launch: whether the chat is the live table's (the Java
    // side's chat messages are then dropped; public when unset). The chat server's own two
    // callbacks belong to the chat adapter (live/chat_adapter.h).
    static std::function<bool()> chatIsPrivate;
    // chatIsPrivate unset.
    static void resetStatics();
};

// A web-service reply as every "httpresponse" observer reads it.
struct httpReply {
    std::string command;  // empty when missing
    std::string data;     // the reply body; empty when missing

    // Reads the payload of an "httpresponse" notification; members that are missing or not
    // strings (or a payload that is not JSON) read as empty.
    static httpReply from(const engine::Object* payload);
    static httpReply parse(const std::string& payloadText);
    // The body parses as a JSON object whose "status" is the text "success".
    bool succeeded() const;
};

// The exported entry points; the JVM finds them by these names.
extern "C" {
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiLaunchMenuScreen(JNIEnv* env, jclass cls,
                                                                 jstring text);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiProfilePicResponse(JNIEnv* env, jclass cls,
                                                                   jstring text);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiFBLogindResponse(JNIEnv* env, jclass cls,
                                                                 jstring subscriber, jstring name,
                                                                 jstring picture, jint status);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiMessage(JNIEnv* env, jclass cls, jint id,
                                                        jstring text);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiInAppAdResponse(JNIEnv* env, jclass cls,
                                                                jstring amount, jint kind);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiNetworkConnect(JNIEnv* env, jclass cls,
                                                               jboolean connected);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiRankUpdate(JNIEnv* env, jclass cls, jstring text);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiStartChallenge(JNIEnv* env, jclass cls,
                                                               jstring text);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiLoginResult(JNIEnv* env, jclass cls, jstring uid,
                                                            jstring password, jstring pid,
                                                            jboolean ok);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiHTTPResponse(JNIEnv* env, jclass cls,
                                                             jstring command, jstring body);
JNIEXPORT jstring JNICALL Java_com_qv_zk_Plovix_ApiOnBackup(JNIEnv* env, jclass cls);
// Called by the Java side and ignored. Declared without the Java arguments: they are passed in
// registers or on the caller's stack, so a function that does not read them is safe to call.
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiScoreRestore(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiScoreUpdate(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiCoinUpdate(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiMiniGameDisabled(JNIEnv* env, jclass cls);
}
