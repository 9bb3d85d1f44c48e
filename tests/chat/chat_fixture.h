#pragma once
// A fresh game with a player state on a store of its own, the chat switched on, and what the
// game asked of the Java side, in full (no JVM: every call fails softly).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "engine/log.h"
#include "support/engine_fixture.h"
#include "support/java_calls.h"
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
        calls_.emplace();
    }
    void TearDown() override {
        calls_.reset();
        EngineTest::TearDown();
    }

    static gameData& player() { return *gameData::getData(); }

    // Each Java call as "method arg1 arg2 ...", in order.
    Lines javaCalls() const { return calls_->lines(); }
    void forgetJavaCalls() { calls_->clear(); }

    testing_support::TempStore tempStore;
    std::optional<testing_support::JavaCallRecorder> calls_;
};

}  // namespace chat_testing
