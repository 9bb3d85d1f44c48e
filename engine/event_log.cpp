#include "engine/event_log.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace engine {

EventLog& EventLog::shared() {
    static EventLog log;
    return log;
}

EventLog::~EventLog() { closeFile(); }

void EventLog::record(std::string_view kind, std::vector<std::pair<std::string, std::string>> fields) {
    if (!isRecording()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under the lock: stopRecording() may have cleared the log meanwhile.
    if (!isRecording()) return;
    events_.push_back(Event{frame_.load(std::memory_order_relaxed), std::string(kind), std::move(fields)});
    trimTail();
}

void EventLog::trimTail() {
    while (events_.size() > tailSize_) {
        if (spill_) {
            const std::string line = toJson(events_.front());
            std::fwrite(line.data(), 1, line.size(), spill_);
            std::fputc('\n', spill_);
            ++spilled_;
        } else {
            ++dropped_;
        }
        events_.pop_front();
    }
}

bool EventLog::startRecording(const std::string& spillFile) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    closeFile();
    spilled_ = dropped_ = 0;
    bool ok = true;
    if (!spillFile.empty()) {
        spill_ = std::fopen(spillFile.c_str(), "w");
        ok = spill_ != nullptr;
        if (ok) spillPath_ = spillFile;
    }
    recording_ = true;
    return ok;
}

void EventLog::stopRecording() {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = false;
    events_.clear();
    events_.shrink_to_fit();
    closeFile();
}

void EventLog::closeFile() {
    if (spill_) std::fclose(spill_);
    spill_ = nullptr;
    spillPath_.clear();
}

void EventLog::setTailSize(size_t events) {
    std::lock_guard<std::mutex> lock(mutex_);
    tailSize_ = events;
}

std::vector<Event> EventLog::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {events_.begin(), events_.end()};
}

size_t EventLog::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

size_t EventLog::spilledCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return spilled_;
}

size_t EventLog::droppedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void EventLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    spilled_ = dropped_ = 0;
    if (spill_) spill_ = std::freopen(spillPath_.c_str(), "w", spill_);
    if (!spill_) spillPath_.clear();
}

std::string EventLog::toJson(const Event& e) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("frame");
    w.Uint64(e.frame);
    w.Key("kind");
    w.String(e.kind.c_str(), static_cast<rapidjson::SizeType>(e.kind.size()));
    for (const auto& [k, v] : e.fields) {
        // Lengths are passed so that a zero byte inside a string does not cut it short; the writer
        // escapes it.
        w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
        w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
    }
    w.EndObject();
    return buf.GetString();
}

void EventLog::writeJsonLines(std::ostream& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spill_) {
        std::fflush(spill_);
        if (std::FILE* in = std::fopen(spillPath_.c_str(), "r")) {
            char chunk[64 * 1024];
            for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
                out.write(chunk, static_cast<std::streamsize>(n));
            std::fclose(in);
        }
    }
    for (const auto& e : events_) out << toJson(e) << '\n';
}

}  // namespace engine
