#pragma once
// What happened in a run, in order: sounds played, Java calls, notifications posted, frames and
// requests sent. The headless driver writes it out as JSON lines; tests read it.
//
// Nothing is kept until a reader asks for it (startRecording): the driver when it runs a script,
// and the tests. A run on the phone asks for nothing, so it keeps no log that grows with the run.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct Event {
    uint64_t frame = 0;   // the engine frame during which it happened
    std::string kind;     // "sound", "music", "java", "notification", "ws-send", "http", ...
    std::vector<std::pair<std::string, std::string>> fields;  // string members, in order
};

class EventLog {
public:
    static EventLog& shared();

    // Safe from any thread. Nothing happens while not recording.
    void record(std::string_view kind, std::vector<std::pair<std::string, std::string>> fields = {});
    // Both drop what was kept.
    void startRecording();
    void stopRecording();
    bool isRecording() const { return recording_.load(std::memory_order_relaxed); }
    // Every frame, from the engine thread: no lock.
    void setFrame(uint64_t frame) { frame_.store(frame, std::memory_order_relaxed); }
    std::vector<Event> events() const;
    size_t size() const;
    void clear();
    // One compact JSON object per line: {"frame":N,"kind":"...", <fields>...}
    void writeJsonLines(std::ostream& out) const;
    static std::string toJson(const Event& e);

private:
    mutable std::mutex mutex_;
    std::atomic<bool> recording_{false};
    std::atomic<uint64_t> frame_{0};
    std::vector<Event> events_;
};

}  // namespace engine
