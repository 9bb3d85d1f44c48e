#pragma once
// State for tests of the Java callbacks: the test's thread is the engine thread with nothing left
// queued, the player state starts over, and every notification the callbacks post is recorded.
// Undone when it goes (the store is the test's business).

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "engine/main_queue.h"
#include "tests/support/notification_recorder.h"

namespace testing_support {

class CallbackState {
public:
    CallbackState() {
        gameData::resetInstance();
        engine::MainQueue::shared().setEngineThread(std::this_thread::get_id());
        engine::MainQueue::shared().runPending();
        heard_ = engine::create<NotificationRecorder>(std::vector<std::string>{
            "gotoMenuScreen", "profilepic", "fblogin", "datarecvd", "earnedReward_wheel",
            "earnedReward_scratch", "assigninappads", "networkconnection", "rankupdate",
            "challengestart", "userloggedin", "httpresponse", "connstatus"});
    }
    ~CallbackState() {
        heard_ = nullptr;
        javaCallbacks::chatIsPrivate = nullptr;
        javaCallbacks::chatJoinTable = nullptr;
        gameData::resetInstance();
    }
    CallbackState(const CallbackState&) = delete;
    CallbackState& operator=(const CallbackState&) = delete;

    NotificationRecorder& heard() { return *heard_; }

private:
    engine::Ref<NotificationRecorder> heard_;
};

}  // namespace testing_support
