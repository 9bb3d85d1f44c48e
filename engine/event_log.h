#pragma once
// What happened in a run, in order: sounds played, Java calls, notifications posted, frames and
// requests sent. The headless driver writes it out as JSON lines; tests read it.
//
// Nothing is kept until a reader asks for it (startRecording): the driver when it runs a script,
// and the tests. A run on the phone asks for nothing, so it keeps no log that grows with the run.
//
// Memory holds only the newest events, kTailSize of them (tests shorten it). When the log was started with a file,
// each older event goes on to the file as its JSON line, so the file and the tail together are
// the whole run (writeJsonLines); without one, older events are dropped. events() is the tail: a
// reader that needs the whole of a long run reads writeJsonLines or the file.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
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
    // Events kept in memory: more than any test's run records.
    static constexpr size_t kTailSize = 20000;

    static EventLog& shared();
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Safe from any thread. Nothing happens while not recording.
    void record(std::string_view kind, std::vector<std::pair<std::string, std::string>> fields = {});
    // Both drop what was kept. With a file (created or emptied), older events go there; false
    // when it cannot be written, and the log then records without one.
    bool startRecording(const std::string& spillFile = {});
    void stopRecording();
    bool isRecording() const { return recording_.load(std::memory_order_relaxed); }
    // Every frame, from the engine thread: no lock.
    void setFrame(uint64_t frame) { frame_.store(frame, std::memory_order_relaxed); }
    // How many events memory holds; the older ones go to the file at the next record.
    void setTailSize(size_t events);
    // The events in memory, oldest first.
    std::vector<Event> events() const;
    size_t size() const;
    // Events written to the file so far, and dropped for want of one.
    size_t spilledCount() const;
    size_t droppedCount() const;
    // Empties the tail and the file.
    void clear();
    // The whole run: the file's lines, then the tail's. One compact JSON object per line:
    // {"frame":N,"kind":"...", <fields>...}
    void writeJsonLines(std::ostream& out) const;
    static std::string toJson(const Event& e);

private:
    // Under the lock: the tail back to its size, the oldest to the file.
    void trimTail();
    void closeFile();

    mutable std::mutex mutex_;
    std::atomic<bool> recording_{false};
    std::atomic<uint64_t> frame_{0};
    std::deque<Event> events_;
    size_t tailSize_ = kTailSize;
    std::string spillPath_;
    std::FILE* spill_ = nullptr;
    size_t spilled_ = 0, dropped_ = 0;
};

}  // namespace engine
