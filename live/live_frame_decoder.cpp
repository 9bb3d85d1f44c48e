#include "live/live_frame_decoder.h"

#include <rapidjson/document.h>

#include "live/server_json.h"

using rapidjson::Value;

namespace {

constexpr int kDefaultPing = 31;
constexpr int kRows = 3;
constexpr int kColumns = 9;

// The object member `name`, or an empty object.
const Value& objectOf(const Value& m, const char* name) {
    static const Value empty(rapidjson::kObjectType);
    const Value* v = live_json::object(m, name);
    return v ? *v : empty;
}

std::vector<live::Prize> prizesOf(const Value& m) {
    std::vector<live::Prize> out;
    if (const Value* bingo = live_json::array(m, "bingo"))
        for (const Value& entry : bingo->GetArray())
            out.push_back({live_json::text(entry, "name"), live_json::text(entry, "id"),
                           live_json::text(entry, "count", "0"),
                           live_json::text(entry, "amount", "0")});
    return out;
}

std::vector<live::Player> playersOf(const Value& m) {
    std::vector<live::Player> out;
    if (const Value* players = live_json::array(m, "pls"))
        for (const Value& entry : players->GetArray())
            out.push_back({live_json::text(entry, "pl_name"), live_json::text(entry, "pl_id")});
    return out;
}

std::vector<std::vector<int>> rowsOf(const Value& m) {
    std::vector<std::vector<int>> rows;
    const Value* ticket = live_json::array(m, "ticket");
    for (rapidjson::SizeType r = 0; ticket && r < kRows && r < ticket->Size(); ++r) {
        std::vector<int>& row = rows.emplace_back();
        const std::string key = "r" + std::to_string(r + 1);
        const Value* cells = live_json::array((*ticket)[r], key.c_str());
        for (rapidjson::SizeType c = 0; cells && c < kColumns && c < cells->Size(); ++c)
            row.push_back(live_json::number(live_json::text((*cells)[c])));
    }
    return rows;
}

live::GameSnapshot snapshotOf(const Value& m) {
    live::GameSnapshot game;
    if (const Value* nums = live_json::array(m, "nums"))
        for (const Value& n : nums->GetArray()) game.nums.push_back(live_json::text(n));
    game.rows = rowsOf(m);
    game.prizes = prizesOf(m);
    if (const Value* got = live_json::array(m, "bingogot"))
        for (const Value& entry : got->GetArray())
            game.verdicts.push_back({live_json::text(entry, "claim_id"),
                                     static_cast<int>(live_json::count(entry, "flag", -1))});
    return game;
}

live::JoinReply joinOf(const Value& m) {
    live::JoinReply j;
    j.error = live_json::text(m, "status") == "error";
    j.message = live_json::text(m, "msg");
    j.gameId = live_json::text(m, "game_id");
    j.playerId = live_json::text(m, "pl_id");
    j.hostPlayerId = live_json::text(m, "host_pl_id");
    j.state = live_json::flag(m, "state");
    j.players = playersOf(m);
    j.game = snapshotOf(m);
    return j;
}

live::NumberCalled numberOf(const Value& m) {
    const Value* data = live_json::object(m, "data");
    const Value* num = data ? live_json::memberOf(*data, "num") : nullptr;
    if (!num || !num->IsString()) return {};
    return {live_json::text(*num)};
}

live::ClaimSettled settlementOf(const Value& m) {
    const Value& data = objectOf(m, "data");
    return {live_json::flag(data, "flag"),         live_json::text(data, "claim_id"),
            live_json::text(data, "name"),         live_json::text(data, "bingo_name"),
            live_json::text(data, "pl_id"),        prizesOf(m)};
}

live::TableList tablesOf(const Value& m) {
    live::TableList out;
    if (const Value* list = live_json::array(m, "list"))
        for (const Value& entry : list->GetArray())
            out.tables.push_back({live_json::text(entry, "name"), live_json::text(entry, "gm_id"),
                                  live_json::flag(entry, "s"),
                                  static_cast<int>(live_json::count(entry, "count", 0)),
                                  live_json::count(entry, "time", 0),
                                  static_cast<int>(live_json::count(entry, "balls", 0))});
    return out;
}

}  // namespace

live::LiveEvent LiveFrameDecoder::decode(std::string_view text) {
    live_json::SmallDocument parsed;
    const auto& doc = parsed.parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return live::Ignored{};
    const Value& m = doc;
    const std::string cmd = live_json::text(m, "cmd");

    if (cmd == "settings") return live::SettingsSaved{};
    if (cmd == "ping") return live::Ping{};
    if (cmd == "init" || cmd == "init_game")
        return live::Registered{cmd == "init_game", live_json::text(m, "pl_id"),
                                live_json::text(m, "code"),
                                live_json::count(m, "ping", kDefaultPing)};
    if (cmd == "join") return joinOf(m);
    if (cmd == "newkey") return live::NewKey{live_json::text(m, "code")};
    if (cmd == "start")
        return live::Started{live_json::text(m, "game_id"), live_json::text(m, "code"),
                             live_json::flag(m, "state")};
    if (cmd == "new_game")
        return live::NewGame{live_json::text(m, "game_id"), live_json::text(m, "host_pl_id")};
    if (cmd == "newticket")
        return live::TicketDealt{live_json::flag(m, "state"), live_json::text(m, "ticket_id"),
                                 snapshotOf(m)};
    if (cmd == "state") return live::RunState{live_json::flag(m, "flag")};
    if (cmd == "pgstart") return live::TableGameStarted{live_json::flag(m, "state")};
    if (cmd == "pgend")
        return live::TableGameEnded{live_json::flag(m, "state"), live_json::flag(m, "bingo"),
                                    live_json::count(m, "time", 0)};
    if (cmd == "num") return numberOf(m);
    if (cmd == "claim") {
        const Value& data = objectOf(m, "data");
        return live::ClaimMade{live_json::text(data, "claim_id"), live_json::text(data, "name"),
                               live_json::text(data, "bingo_name"),
                               live_json::text(data, "pl_id")};
    }
    if (cmd == "claimconf") return settlementOf(m);
    if (cmd == "prize") return live::PrizeCounts{prizesOf(m)};
    if (cmd == "msg") return live::TableLine{live_json::text(m, "pl_name"), live_json::text(m, "msg")};
    if (cmd == "add_pl")
        return live::PlayerJoined{{live_json::text(m, "pl_name"), live_json::text(m, "pl_id")}};
    if (cmd == "remove_pl") return live::PlayerLeft{live_json::text(m, "pl_id")};
    if (cmd == "pg") return tablesOf(m);
    if (cmd == "error") return live::ServerError{live_json::text(m, "req"), live_json::text(m, "msg")};
    return live::Ignored{};
}
