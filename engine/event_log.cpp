#include "engine/event_log.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace engine {

EventLog& EventLog::shared() {
    static EventLog log;
    return log;
}

void EventLog::record(std::string_view kind, std::vector<std::pair<std::string, std::string>> fields) {
    if (!isRecording()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under the lock: stopRecording() may have cleared the log meanwhile.
    if (isRecording()) events_.push_back(Event{frame_.load(std::memory_order_relaxed), std::string(kind), std::move(fields)});
}

void EventLog::startRecording() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    recording_ = true;
}

void EventLog::stopRecording() {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = false;
    events_.clear();
    events_.shrink_to_fit();
}

std::vector<Event> EventLog::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

size_t EventLog::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

void EventLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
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
        w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
        w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
    }
    w.EndObject();
    return buf.GetString();
}

void EventLog::writeJsonLines(std::ostream& out) const {
    for (const auto& e : events()) out << toJson(e) << '\n';
}

}  // namespace engine
