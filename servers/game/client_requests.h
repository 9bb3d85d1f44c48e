#pragma once
// The game server's requests as the live game builds them, member for member, for the tests and
// the load program. `key` is the access key; requests without one carry none.

#include <string>

#include "servers/game/json.h"

namespace nuvora::game_server::requests {

inline JsonOut& withKey(JsonOut& o, const std::string& key) { return o.object("data").str("key", key).endObject(); }

inline std::string initGame(const std::string& key, const std::string& plId, const std::string& name, bool atTable) {
    JsonOut o;
    o.str("game", "nuvora").str("pl_name", name).str("mobile", "").str("pl_id", plId).str("game_id", "")
        .str("ticket_id", "").str("sub_id", "").str("pic", "https://127.0.0.1/uploads/user.png")
        .str("cmd", "init_game").str("pg", atTable ? "1" : "0");
    return withKey(o, key).done();
}

inline std::string join(const std::string& key, const std::string& code, bool atTable, const std::string& plId,
                        const std::string& name) {
    JsonOut o;
    o.str("code", code).str("pg", atTable ? "1" : "0").str("game", "nuvora").str("pl_name", name)
        .str("mobile", "").str("pl_id", plId).str("sub_id", "").str("pl_type", "pl").str("pic", "").str("cmd", "join");
    return withKey(o, key).done();
}

inline std::string newTicket(const std::string& key, const std::string& gameId, bool atTable, const std::string& plId) {
    JsonOut o;
    o.str("game_id", gameId).str("game", "nuvora").str("pg", atTable ? "1" : "0").str("pl_id", plId)
        .str("pl_type", "pl").str("cmd", "newticket");
    return withKey(o, key).done();
}

inline std::string claim(const std::string& gameId, const std::string& plId, const std::string& code) {
    return JsonOut().str("game", "nuvora").str("pg", "1").str("game_id", gameId).str("ticket_id", "")
        .str("pl_name", "").str("pl_type", "pl").str("cmd", "claim")
        .object("data").str("pl_id", plId).str("claim_id", code).endObject().done();
}

inline std::string chat(const std::string& gameId, const std::string& name, const std::string& line) {
    return JsonOut().str("game_id", gameId).str("game", "nuvora").str("cmd", "msg").str("pl_name", name)
        .str("msg", line).done();
}

}  // namespace nuvora::game_server::requests
