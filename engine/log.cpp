#include "engine/log.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// Log lines may come from network or Java threads, so the sink is guarded.
std::mutex gMutex;
LogSink gSink;
bool gToStderr = true;
LogPriority gStderrLowest = LogPriority::Verbose;
std::vector<LogLine>* gCapture = nullptr;
// The lowest priority that reaches anyone, so that a line nobody gets is not even formatted.
// Set under gMutex; read without it by the lines' callers.
std::atomic<int> gLowestHeard{static_cast<int>(LogPriority::Verbose)};

void updateLowestHeard() {
    int lowest = INT_MAX;
    if (gToStderr) lowest = static_cast<int>(gStderrLowest);
    if (gSink || gCapture) lowest = static_cast<int>(LogPriority::Verbose);
    gLowestHeard.store(lowest, std::memory_order_relaxed);
}

bool heard(LogPriority p) { return static_cast<int>(p) >= gLowestHeard.load(std::memory_order_relaxed); }

const char* priorityName(LogPriority p) {
    switch (p) {
        case LogPriority::Verbose: return "V";
        case LogPriority::Debug: return "D";
        case LogPriority::Info: return "I";
        case LogPriority::Warn: return "W";
        case LogPriority::Error: return "E";
    }
    return "?";
}

// The first pass only measures, on a copy, because vsnprintf uses up the va_list it reads. For
// "%d" with 42, n is 2, and the second pass writes 3 bytes, the terminator landing on the string's
// own. A format error or empty result gives an empty string.
std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

// The sink runs with gMutex held, so it must not log or call the setters here. The capture comes
// last because it takes the line by move.
void emit(LogLine line) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gToStderr && line.priority >= gStderrLowest)
        std::fprintf(stderr, "%s\n", formatLogLine(line).c_str());
    if (gSink) gSink(line);
    if (gCapture) gCapture->push_back(std::move(line));
}

}  // namespace

void log(const char* format, ...) {
    if (!heard(LogPriority::Debug)) return;
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    emit({LogPriority::Debug, "", std::move(text)});
}

void logTagged(LogPriority priority, const char* tag, const char* format, ...) {
    if (!heard(priority)) return;
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    emit({priority, tag ? tag : "", std::move(text)});
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
    updateLowestHeard();
}

void setLogToStderr(bool on) {
    std::lock_guard<std::mutex> lock(gMutex);
    gToStderr = on;
    updateLowestHeard();
}

void setStderrLowestPriority(LogPriority lowest) {
    std::lock_guard<std::mutex> lock(gMutex);
    gStderrLowest = lowest;
    updateLowestHeard();
}

std::string formatLogLine(const LogLine& line) {
    std::string out = priorityName(line.priority);
    if (!line.tag.empty()) out += "/" + line.tag;
    return out + ": " + line.text;
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(gMutex);
    gCapture = &lines_;
    updateLowestHeard();
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gCapture == &lines_) gCapture = nullptr;
    updateLowestHeard();
}

bool LogCapture::contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine
