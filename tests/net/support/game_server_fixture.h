#pragma once
// The stand-in game server for protocol tests: the requests as the live game builds them, member
// for member, readers of the replies, a player on a connection of its own, and a fixture that
// runs the server on a free port.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "net/support/game_client.h"
#include "net/support/pump.h"
#include "net/support/server_process.h"
#include "servers/game/client_requests.h"
#include "servers/game/json.h"
#include "servers/game/rules.h"

namespace nuvora::testing {

using nuvora::game_server::JsonOut;
using nuvora::game_server::Ticket;
using rapidjson::Value;

inline const std::string kKey = "k3y123";

// ---- requests, member for member as the game sends them ----

using game_server::requests::initGame;

inline std::string tableList(const std::string& plId) {
    return JsonOut().str("game", "nuvora").str("pl_id", plId).str("cmd", "pg")
        .object("data").str("key", kKey).endObject().done();
}

inline std::string join(const std::string& code, bool atTable, const std::string& plId, const std::string& name) {
    return game_server::requests::join(kKey, code, atTable, plId, name);
}

inline std::string newTicket(const std::string& gameId, bool atTable, const std::string& plId) {
    return game_server::requests::newTicket(kKey, gameId, atTable, plId);
}

// The nine prizes the host offers, each kind `count` times (Early5 is never offered).
inline std::string start(int flag, int force, const std::string& code, const std::string& plId, const std::string& gameId,
                  const std::string& count = "1") {
    // Each row is the shown name, then the id. With count "2" the request still holds nine
    // entries, each with count "2" and amount "10", both sent as strings.
    const char* kinds[][2] = {{"Line1", "line1"},         {"Line2", "line2"},   {"Line3", "line3"},
                              {"Fullhouse", "house"},     {"Corners", "corner"}, {"Center Column", "centercol"},
                              {"Safety Triangle", "safetytri"}, {"Early 7", "early7"}, {"Early 10", "early10"}};
    JsonOut o;
    o.integer("flag", flag).integer("force", force).str("code", code).str("game", "nuvora").str("pl_id", plId)
        .str("game_id", gameId).str("ticket_id", "").str("cmd", "start").array("prize");
    for (auto& k : kinds)
        o.itemObject().str("name", k[0]).str("id", k[1]).str("amount", "10").str("count", count).endObject();
    o.endArray().object("data").str("key", kKey).endObject();
    return o.done();
}

using game_server::requests::chat;
using game_server::requests::claim;

inline std::string leave(const std::string& plId, const std::string& gameId) {
    return JsonOut().str("pl_id", plId).str("game_id", gameId).str("ticket_id", "").str("cmd", "game_disconnect")
        .str("pg", "1").done();
}

// A new name for the player, as the live-game settings screen sends it.
inline std::string settings(const std::string& plId, const std::string& name) {
    return JsonOut().str("game_id", "").str("game", "nuvora").str("pl_name", name).str("mobile", "").str("pl_id", plId)
        .str("sub_id", "").str("pl_type", "pl").str("pic", "").str("cmd", "settings")
        .object("data").str("key", kKey).endObject().done();
}

inline std::string newKey(const std::string& plId) {
    return JsonOut().str("game", "nuvora").str("pl_id", plId).str("cmd", "newkey")
        .object("data").str("key", kKey).endObject().done();
}

// ---- reading replies ----

inline Ticket ticketOf(const Value* msg) {
    Ticket t{};
    const Value& rows = member(msg, "ticket");
    // A ticket of the wrong shape gives a value-initialised Ticket, so callers see no error, only
    // an empty result.
    if (!rows.IsArray() || rows.Size() != 3) return t;
    for (rapidjson::SizeType r = 0; r < 3; ++r) {
        // Each row is wrapped in an object under its own name: rows[0] holds "r1", rows[1] holds
        // "r2", rows[2] holds "r3".
        const Value& row = member(&rows[r], ("r" + std::to_string(r + 1)).c_str());
        // A fresh Ticket is returned, not t, which may already hold the rows before this one.
        if (!row.IsArray() || row.Size() != 9) return Ticket{};
        // Cells are expected as strings: "45" becomes 45, while a cell of another type, such as a
        // bare number or null, becomes -1 and so stands out in a comparison.
        for (rapidjson::SizeType c = 0; c < 9; ++c) t[r][c] = row[c].IsString() ? std::atoi(row[c].GetString()) : -1;
    }
    return t;
}

// Prize code -> count left, from a "bingo" list.
inline std::map<std::string, int> prizesOf(const Value* msg) {
    std::map<std::string, int> out;
    const Value& list = member(msg, "bingo");
    // A missing list and an empty one look the same to the caller.
    if (!list.IsArray()) return out;
    // If an id occurs twice, the later entry replaces the earlier one.
    for (const auto& p : list.GetArray()) out[text(&p, "id")] = std::atoi(text(&p, "count").c_str());
    return out;
}

inline std::vector<std::string> idsOf(const Value* msg, const char* key) {
    std::vector<std::string> out;
    const Value& list = member(msg, key);
    if (!list.IsArray()) return out;
    // Keeps the order of the reply and any duplicates, so tests can check both.
    for (const auto& p : list.GetArray()) out.push_back(text(&p, "pl_id"));
    return out;
}

struct Player {
    GameClient client;
    std::string name, id, code;

    Player(const std::string& url, std::string playerName) : client(url), name(std::move(playerName)) {}

    // init_game with the right key; true when registered.
    bool registers(const std::string& wantedId = "", bool atTable = true) {
        // The request goes out only once the connection is open.
        if (!client.waitOpen()) return false;
        client.send(initGame(kKey, wantedId, name, atTable));
        const Value* r = client.waitFor("init_game");
        // The id is taken from the reply, not from wantedId, so a test can compare the two. When
        // no usable reply comes, whatever an earlier registration left here is overwritten too.
        id = text(r, "pl_id");
        code = text(r, "code");
        return r && !id.empty();
    }
    void send(const std::string& t) { client.send(t); }
    const Value* waitFor(const std::string& cmd, std::chrono::milliseconds timeout = 20000ms) {
        return client.waitFor(cmd, timeout);
    }
};

class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startServer()); }

    bool startServer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--port", "0", "--cert", netFile("server.crt"), "--key",
                                         netFile("server.key"), "--access_key", kKey, "--tables", "2",
                                         "--pace", "0.02", "--break", "0.3", "--seed", "7"};
        // Extra arguments follow the defaults. A test may call startServer again after SetUp:
        // ServerProcess::start stops the running server before it starts the next.
        args.insert(args.end(), extra.begin(), extra.end());
        // Taken before the launch, so it is not later than the moment the server began, and times
        // the server reports can be checked against it as a lower bound.
        serverStartedAt = std::time(nullptr);
        return server.start(gameServerProgram(), args);
    }
    // Port 0 in the arguments means the system picks one, so the address is known only after a
    // start and has to be asked for again after a restart.
    std::string url() const { return "wss://127.0.0.1:" + std::to_string(server.port()); }

    ServerProcess server;
    long long serverStartedAt = 0;  // epoch seconds
};

}  // namespace nuvora::testing
