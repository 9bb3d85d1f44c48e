// Who gets a log line: standard error from its lowest priority on, the sink and a capture always.

#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::LogLine;
using engine::LogPriority;

class LogTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine::setLogSink(nullptr);
        engine::setStderrLowestPriority(LogPriority::Verbose);
        engine::setLogToStderr(true);  // as every test starts
    }

    // The lines each listener got from one debug line and one tagged line of each priority.
    struct Heard {
        std::vector<std::string> sink, err;
    };
    static Heard logEveryPriority(bool withSink) {
        Heard heard;
        if (withSink) engine::setLogSink([&heard](const LogLine& l) { heard.sink.push_back(l.text); });
        testing::internal::CaptureStderr();
        engine::log("debug %d", 1);
        for (auto p : {LogPriority::Verbose, LogPriority::Info, LogPriority::Error})
            engine::logTagged(p, "T", "tagged %d", static_cast<int>(p));
        const std::string err = testing::internal::GetCapturedStderr();
        engine::setLogSink(nullptr);
        for (size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
            heard.err.push_back(err.substr(at, end - at));
        return heard;
    }
};

TEST_F(LogTest, EveryListenerGetsItsLinesWhateverTheOthersTake) {
    const std::vector<std::string> all = {"debug 1", "tagged 2", "tagged 4", "tagged 6"};
    struct Case {
        bool toStderr;
        LogPriority lowest;
        bool sink;
        std::vector<std::string> sinkGets, stderrGets;
    } cases[] = {
        {false, LogPriority::Verbose, false, {}, {}},
        {false, LogPriority::Error, true, all, {}},
        {true, LogPriority::Error, true, all, {"E/T: tagged 6"}},
        {true, LogPriority::Info, false, {}, {"I/T: tagged 4", "E/T: tagged 6"}},
        {true, LogPriority::Verbose, false, {},
         {"D: debug 1", "V/T: tagged 2", "I/T: tagged 4", "E/T: tagged 6"}},
        // Nobody listened above: the next listener still gets everything.
        {false, LogPriority::Verbose, true, all, {}},
    };
    for (const Case& c : cases) {
        engine::setLogToStderr(c.toStderr);
        engine::setStderrLowestPriority(c.lowest);
        const Heard heard = logEveryPriority(c.sink);
        const std::string what = std::string(c.toStderr ? "stderr" : "no stderr") + " from " +
                                 std::to_string(static_cast<int>(c.lowest)) + (c.sink ? ", a sink" : "");
        EXPECT_EQ(heard.sink, c.sinkGets) << what;
        EXPECT_EQ(heard.err, c.stderrGets) << what;
    }

    engine::setLogToStderr(false);
    {
        engine::LogCapture capture;
        engine::logTagged(LogPriority::Verbose, "T", "while captured");
        EXPECT_TRUE(capture.contains("while captured"));
    }
    engine::LogCapture later;
    engine::log("after the first capture ended");
    EXPECT_TRUE(later.contains("after the first capture ended"));
}

}  // namespace
