#pragma once
// The public chat's connection, which the app's Java side holds: VxAdapter asks it to connect, to
// send a line and to disconnect, and writes the two messages the game sends the chat server
// itself (join once connected, leave before disconnecting). The chat server's answers come back
// through the two exported callbacks at the end of this file.
//
// Everything is gated by the player's chat switch ("bshowchat"): with the chat off no Java call
// is made and the callbacks do nothing.
//
// Threads: the operations run on the engine thread. The callbacks are called on Java threads;
// each copies its text there and hands the rest to the engine thread (engine::MainQueue), where
// the player state is read and changed and the notification is posted.

#include <jni.h>

#include <string>

class VxAdapter {
public:
    static constexpr int kPortMode0 = 8890;
    static constexpr int kPortMode1 = 8892;

    // One record in chat_adapter.cpp, reset with resetStatics.
    static std::string& gameServer;  // the chat server's host (the "chatHost" setting)
    static int& port;                // the port of the last connectServer
    static std::string& gameid;      // "bingo", sent as "gid"
    static std::string& version;     // "1", sent as "ver"
    // The statics back to how a run starts.
    static void resetStatics();

    // The port of `mode` (8892 for 1, 8890 otherwise) is set whatever the switch; then, with the
    // chat on, the Java side is asked to connect.
    static void connectServer(int mode);
    static void sendData(const std::string& text);
    static void joinTable(const std::string& tid, const std::string& pid);
    static void unjoinTable(const std::string& tid, const std::string& pid);
    // With the chat on: marks the chat disconnected, sends the leave, then asks the Java side to
    // disconnect.
    static void disconnectServer();
    static JNIEnv* getJNIEnv();

    // The two messages as the game sends them: compact JSON, every member a string.
    static std::string joinMessage(const std::string& tid, const std::string& pid);
    static std::string leaveMessage(const std::string& tid, const std::string& pid);

    // The callbacks' hand-over, for texts already copied: safe from any thread.
    // A chat text: "datarecvd" with it, while the chat is on and public.
    static void chatResponse(std::string text);
    // "1" connected, "0" disconnected: with the chat on, the connected flag follows (a first "1"
    // sends the join) and "connstatus" is posted with the status as it came.
    static void connectionStatus(std::string status);
};

// The exported entry points; the JVM finds them by these names.
extern "C" {
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiResponse(JNIEnv* env, jclass cls, jstring text);
JNIEXPORT void JNICALL Java_com_qv_zk_Plovix_ApiConnectionStatus(JNIEnv* env, jclass cls,
                                                                 jstring status);
}
