#include "live/live_ticket_record.h"

#include <algorithm>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/json_members.h"
#include "engine/store.h"

namespace {

// Stored by the game itself, but read as outside input all the same: a store can be damaged.
constexpr size_t kMostNumbers = 90;
constexpr size_t kMostDaubs = 15;
// Room for a whole round's record, so that the text is not grown while it is written.
constexpr size_t kTextBytes = 1024;

}  // namespace

LiveTicketRecord LiveTicketRecord::load() {
    LiveTicketRecord record;
    const std::string text = engine::KeyValueStore::shared().getString(kKey);
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return record;
    record.gameId = engine::json::textOf(doc, "game_id");
    record.ticketId = engine::json::textOf(doc, "ticket_id");
    if (const rapidjson::Value* nums = engine::json::memberOf(doc, "nums"); nums && nums->IsArray())
        for (const rapidjson::Value& n : nums->GetArray())
            if (n.IsString() && record.nums.size() < kMostNumbers) record.called(n.GetString());
    if (const rapidjson::Value* nt = engine::json::memberOf(doc, "nt"); nt && nt->IsArray())
        for (const rapidjson::Value& n : nt->GetArray())
            if (n.IsInt() && record.daubs.size() < kMostDaubs) record.daubs.push_back(n.GetInt());
    return record;
}

void LiveTicketRecord::save() const {
    // Written straight to text, in the members' order, without building a document first: the
    // record is saved with every number called.
    rapidjson::StringBuffer buffer(nullptr, kTextBytes);
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    const auto text = [&w](const std::string& s) {
        w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    };
    w.StartObject();
    w.Key("game_id");
    text(gameId);
    w.Key("ticket_id");
    text(ticketId);
    w.Key("nums");
    w.StartArray();
    for (const std::string& n : nums) text(n);
    w.EndArray();
    w.Key("nt");
    w.StartArray();
    for (int n : daubs) w.Int(n);
    w.EndArray();
    w.EndObject();
    engine::KeyValueStore::shared().setString(kKey, std::string(buffer.GetString(), buffer.GetSize()));
}

void LiveTicketRecord::called(const std::string& number) {
    if (std::find(nums.begin(), nums.end(), number) == nums.end()) nums.push_back(number);
}

void LiveTicketRecord::daubed(int number, bool on) {
    const auto at = std::find(daubs.begin(), daubs.end(), number);
    if (on && at == daubs.end()) daubs.push_back(number);
    if (!on && at != daubs.end()) daubs.erase(at);
}
