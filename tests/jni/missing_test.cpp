// The bridge in a real JVM whose class path lacks the Java side's class (run with an empty
// class path) or its methods (run with a class of that name that has none of them).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event_log.h"
#include "engine/log.h"
#include "tests/jni/jvm_host.h"
#include "tests/jni/operations.h"

namespace {

// Each operation gives its failure value and logs `expected(op)` alone, and still shows in the
// event log; nothing is left pending for the next call.
template <typename Expected>
void expectEveryOperationFails(Expected expected) {
    engine::setLogToStderr(false);
    for (const auto& op : jvmtest::operations()) {
        SCOPED_TRACE(op.javaMethod);
        engine::LogCapture log;
        engine::EventLog::shared().startRecording();
        EXPECT_EQ(op.run(), op.failure);
        std::vector<std::string> lines;
        for (const auto& l : log.lines()) {
            EXPECT_EQ(l.tag, "JavaInvoke");
            EXPECT_EQ(l.priority, engine::LogPriority::Debug);
            lines.push_back(l.text);
        }
        EXPECT_EQ(lines, std::vector<std::string>{expected(op)});
        ASSERT_EQ(engine::EventLog::shared().size(), 1u);
        EXPECT_FALSE(jvmtest::mainEnv()->ExceptionCheck());
    }
    engine::setLogToStderr(true);
}

TEST(MissingClass, EveryOperationFails) {
    expectEveryOperationFails([](const jvmtest::Operation&) {
        return std::string("Failed to find class of com/qv/zk/Plovix");
    });
}

TEST(MissingMethod, EveryOperationFails) {
    expectEveryOperationFails([](const jvmtest::Operation& op) {
        return std::string("Failed to find static method id of ") + op.javaMethod;
    });
}

}  // namespace

int main(int argc, char** argv) { return jvmtest::runWithJavaVM(argc, argv); }
