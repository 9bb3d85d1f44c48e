#include "live/chat_adapter.h"

#include <utility>

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/jsonx.h"
#include "app/notification_names.h"
#include "engine/jni/jvm.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "live/chat_popup.h"

namespace {

struct AdapterState {
    std::string gameServer = "127.0.0.1";
    int port = VxAdapter::kPortMode0;
    std::string gameid = "bingo";
    std::string version = "1";
} adapter;


bool chatOn() { return gameData::getData()->bShowChat; }

}  // namespace

std::string& VxAdapter::gameServer = adapter.gameServer;
int& VxAdapter::port = adapter.port;
std::string& VxAdapter::gameid = adapter.gameid;
std::string& VxAdapter::version = adapter.version;

void VxAdapter::resetStatics() { adapter = {}; }

void VxAdapter::connectServer(int mode) {
    port = mode == 1 ? kPortMode1 : kPortMode0;
    if (!chatOn()) return;
    javaInvoke::connectServer(gameServer, port);
}

void VxAdapter::sendData(const std::string& text) {
    if (!chatOn()) return;
    javaInvoke::sendData(text);
}

void VxAdapter::joinTable(const std::string& tid, const std::string& pid) {
    sendData(joinMessage(tid, pid));
}

void VxAdapter::unjoinTable(const std::string& tid, const std::string& pid) {
    sendData(leaveMessage(tid, pid));
}

void VxAdapter::disconnectServer() {
    if (!chatOn()) return;
    gameData::getData()->nChatConnected = 0;
    // The leave has to go out before the Java side is told to disconnect, while there is still a
    // connection to carry it.
    unjoinTable("", "");
    javaInvoke::disconnectServer();
}

JNIEnv* VxAdapter::getJNIEnv() { return javaInvoke::getJNIEnv(); }

std::string VxAdapter::joinMessage(const std::string& tid, const std::string& pid) {
    JSONX json;
    json.add("gid", gameid);
    json.add("pid", pid);
    json.add("tid", tid);
    json.add("ver", version);
    json.add("pf", "and");
    json.add("cmd", "join");
    return json.getJSON();
}

std::string VxAdapter::leaveMessage(const std::string& tid, const std::string& pid) {
    JSONX json;
    json.add("gid", gameid);
    json.add("tid", tid);
    json.add("pid", pid);
    json.add("cmd", "unjointable");
    return json.getJSON();
}

void VxAdapter::chatResponse(std::string text) {
    engine::MainQueue::shared().post([text = std::move(text)] {
        // Inside a live game the chat is the table's: the chat server's lines are not shown.
        if (!chatOn() || MorvaChat::bPrivateMsg != 0) return;
        engine::NotificationCenter::shared().postNotification(notification::kDataReceived, text);
    });
}

void VxAdapter::connectionStatus(std::string status) {
    engine::MainQueue::shared().post([status = std::move(status)] {
        gameData* d = gameData::getData();
        if (!d->bShowChat) return;
        if (d->nChatConnected != 0 && status == "0") {
            d->nChatConnected = 0;
        } else if (d->nChatConnected == 0 && status == "1") {
            d->nChatConnected = 1;
            joinTable("", "");
        }
        engine::NotificationCenter::shared().postNotification(notification::kConnectionStatus,
                                                              status);
    });
}

// --- The exported functions: copy the text on the Java thread, nothing else ----------------------

extern "C" {

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiResponse(JNIEnv* env, jclass, jstring text) {
    // A jstring is a local reference, valid only on this thread during this call, so it is turned
    // into a std::string before the hand-over.
    VxAdapter::chatResponse(engine::jni::toString(env, text));
}

JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiConnectionStatus(JNIEnv* env, jclass,
                                                                 jstring status) {
    VxAdapter::connectionStatus(engine::jni::toString(env, status));
}

}  // extern "C"
