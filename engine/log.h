#pragma once
// The engine's printf-style debug log and a stand-in for the platform's tagged log.
// Both write to standard error, from a lowest priority on; a sink (the desktop program's log
// file) gets every line, and tests can capture every line instead.

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

struct LogLine {
    LogPriority priority;
    std::string tag;   // "" for the engine's debug log
    std::string text;
};

// Engine debug log: printf-style, one line per call.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tagged platform log.
void logTagged(LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Every line goes to the sink too, when one is set (called one line at a time, from any thread).
using LogSink = std::function<void(const LogLine&)>;
void setLogSink(LogSink sink);
// Standard error: off for tests; otherwise lines from `lowest` on (every line by default).
void setLogToStderr(bool on);
void setStderrLowestPriority(LogPriority lowest);

// A line as the platform log shows it: "D/JavaInvoke: text", or "D: text" for the engine's
// debug log, which has no tag.
std::string formatLogLine(const LogLine& line);

// Records every line while alive; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
};

}  // namespace engine
