#include "live/live_ticket_record.h"

#include <algorithm>

#include <rapidjson/document.h>

#include "app/jsonx.h"
#include "engine/json_members.h"
#include "engine/store.h"

namespace {

// Stored by the game itself, but read as outside input all the same: a store can be damaged.
constexpr size_t kMostNumbers = 90;
constexpr size_t kMostDaubs = 15;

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
    JSONX json;
    json.add("game_id", gameId);
    json.add("ticket_id", ticketId);
    auto& a = json.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const std::string& n : nums)
        list.PushBack(rapidjson::Value(n.data(), static_cast<rapidjson::SizeType>(n.size()), a), a);
    json.AddMember("nums", list, a);
    rapidjson::Value marks(rapidjson::kArrayType);
    for (int n : daubs) marks.PushBack(n, a);
    json.AddMember("nt", marks, a);
    engine::KeyValueStore::shared().setString(kKey, json.getJSON());
}

void LiveTicketRecord::called(const std::string& number) {
    if (std::find(nums.begin(), nums.end(), number) == nums.end()) nums.push_back(number);
}

void LiveTicketRecord::daubed(int number, bool on) {
    const auto at = std::find(daubs.begin(), daubs.end(), number);
    if (on && at == daubs.end()) daubs.push_back(number);
    if (!on && at != daubs.end()) daubs.erase(at);
}
