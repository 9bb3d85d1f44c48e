#pragma once
// State for tests of the Java callbacks, over the engine fixture's fresh state: the test's thread
// is the engine thread with nothing left queued, and every notification the callbacks post is
// recorded until it goes.

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "engine/main_queue.h"
#include "support/notification_recorder.h"

namespace testing_support {

class CallbackState {
public:
    CallbackState() {
        engine::MainQueue::shared().setEngineThread(std::this_thread::get_id());
        engine::MainQueue::shared().runPending();
        heard_ = engine::create<NotificationRecorder>(std::vector<std::string>{
            "gotoMenuScreen", "profilepic", "fblogin", "datarecvd", "earnedReward_wheel",
            "earnedReward_scratch", "assigninappads", "networkconnection", "rankupdate",
            "challengestart", "userloggedin", "httpresponse", "connstatus"});
    }
    ~CallbackState() { heard_ = nullptr; }
    CallbackState(const CallbackState&) = delete;
    CallbackState& operator=(const CallbackState&) = delete;

    NotificationRecorder& heard() { return *heard_; }

private:
    engine::Ref<NotificationRecorder> heard_;
};

}  // namespace testing_support
