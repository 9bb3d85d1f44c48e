#pragma once
// The stand-in as the desktop program runs it: with plovix.dataDir set it answers what no test
// answered from its settings, and calls back through the natives registered from the desktop
// program's table. Each test starts from a fresh data folder, player state and event log.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/callback_state.h"
#include "tests/support/engine_fixture.h"

namespace jvmtest {

void setProperty(const std::string& key, const std::string& value);
void clearProperty(const std::string& key);
// A static ()V of com.qv.zk.LocalSide ("reload", "joinPending").
void localSide(const char* method);

class LocalSideFixture : public testing_support::EngineTest {
protected:
    using Lines = std::vector<std::string>;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A setting of the stand-in, as --java-option -Dplovix.KEY=VALUE gives it; counted anew.
    void set(const std::string& key, const std::string& value);
    static void frame();
    static size_t pending();
    // Frames until `done` holds or the time is up; whether it held. For what a peer sends when
    // it likes: the wait is a bound, not a measure.
    static bool frameUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds bound = std::chrono::seconds(20));

    // The "java-side" events: each as its fields joined by '='.
    static Lines notes();

    std::filesystem::path dir_;
    std::vector<std::string> set_;
    std::optional<testing_support::CallbackState> state_;
    testing_support::NotificationRecorder* heard_ = nullptr;
};

}  // namespace jvmtest
