#pragma once
// A fresh game with a player state on a store of its own, the chat switched on, and what the
// game asked of the Java side read back from the event log (no JVM: every call fails softly).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_data.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "support/engine_fixture.h"
#include "support/temp_store.h"

namespace chat_testing {

using Lines = std::vector<std::string>;

class ChatTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-chat-"));
        player().bShowChat = true;
    }

    static gameData& player() { return *gameData::getData(); }

    // Each Java call as "method arg1 arg2 ...", in order.
    static Lines javaCalls() {
        Lines out;
        for (const engine::Event& e : engine::EventLog::shared().events()) {
            if (e.kind != "java") continue;
            std::string call;
            for (const auto& [name, value] : e.fields) call += (call.empty() ? "" : " ") + value;
            out.push_back(call);
        }
        return out;
    }
    static void forgetJavaCalls() { engine::EventLog::shared().clear(); }

    testing_support::TempStore tempStore;
};

}  // namespace chat_testing
