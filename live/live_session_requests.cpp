// Every request of the live game to the game server, member by member in its fixed order.

#include <array>

#include "app/game_data.h"
#include "app/jsonx.h"
#include "app/settings.h"
#include "live/live_session.h"

namespace {

gameData& player() { return *gameData::getData(); }

// The profile picture, or the default one on the upload server.
std::string picture() {
    const std::string& profile = player().strProfile;
    return profile.empty() ? AppSettings::shared().uploadServer + "/uploads/user.png" : profile;
}

rapidjson::Value textValue(const std::string& s, rapidjson::Document::AllocatorType& a) {
    return rapidjson::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
}

// The member "data" holding the access key.
void addKey(JSONX& json) {
    auto& a = json.GetAllocator();
    rapidjson::Value data(rapidjson::kObjectType);
    data.AddMember("key", textValue(AppSettings::shared().gameServerAccessKey, a), a);
    json.AddMember("data", data, a);
}

// Who the player is, for "join" and "settings".
void addProfile(JSONX& json, const std::string& playerId) {
    const gameData& p = player();
    json.add("pl_name", p.strPlName);
    json.add("mobile", p.strMobileNo);
    json.add("pl_id", playerId);
    json.add("sub_id", p.strSubscriber);
    json.add("pl_type", "pl");
    json.add("pic", picture());
}

// One prize setting of the host's "start".
struct prizeObj {
    std::string strId, strName, strCount;
    static prizeObj createObject(const std::string& name, const std::string& id, int count) {
        return {id, name, std::to_string(count)};
    }
};

struct HostPrize {
    const char* name;
    const char* id;
    int countIndex;  // into gameData::nPrizeCount
};
// Early5 is never offered to the server.
constexpr std::array<HostPrize, 9> kHostPrizes{{
    {"Line1", "line1", 0},
    {"Line2", "line2", 1},
    {"Line3", "line3", 2},
    {"Fullhouse", "house", 3},
    {"Corners", "corner", 4},
    {"Center Column", "centercol", 5},
    {"Safety Triangle", "safetytri", 6},
    {"Early 7", "early7", 7},
    {"Early 10", "early10", 8},
}};

}  // namespace

// --- Texts --------------------------------------------------------------------------------------

std::string LiveSession::initGameText() const {
    const gameData& p = player();
    JSONX json;
    json.add("game", kGameName);
    json.add("pl_name", p.strPlName);
    json.add("mobile", p.strMobileNo);
    json.add("pl_id", strPlayerId);
    json.add("game_id", strGameId);
    json.add("ticket_id", strTicketId);
    json.add("sub_id", p.strSubscriber);
    json.add("pic", picture());
    json.add("cmd", "init_game");
    json.add("pg", bPrivateGame ? "0" : "1");
    addKey(json);
    return json.getJSON();
}

// "pg" and "newkey": the player's id and the command, nothing else.
std::string LiveSession::playerCommandText(const char* cmd) const {
    JSONX json;
    json.add("game", kGameName);
    json.add("pl_id", strPlayerId);
    json.add("cmd", cmd);
    addKey(json);
    return json.getJSON();
}

std::string LiveSession::pgListText() const { return playerCommandText("pg"); }

std::string LiveSession::joinText(const std::string& code) const {
    JSONX json;
    json.add("code", code);
    json.add("pg", bPrivateGame ? "0" : "1");
    json.add("game", kGameName);
    addProfile(json, strPlayerId);
    json.add("cmd", "join");
    addKey(json);
    return json.getJSON();
}

std::string LiveSession::startText(int flag, int force) const {
    const gameData& p = player();
    JSONX json;
    json.addInt("flag", flag);
    json.addInt("force", force);
    json.add("code", p.strCode);
    json.add("game", kGameName);
    json.add("pl_id", strPlayerId);
    json.add("game_id", strGameId);
    json.add("ticket_id", strTicketId);
    json.add("cmd", "start");

    std::vector<prizeObj> prizes;
    for (const HostPrize& h : kHostPrizes)
        prizes.push_back(prizeObj::createObject(h.name, h.id, p.nPrizeCount[h.countIndex]));
    auto& a = json.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const prizeObj& prize : prizes) {
        rapidjson::Value o(rapidjson::kObjectType);
        o.AddMember("name", textValue(prize.strName, a), a);
        o.AddMember("id", textValue(prize.strId, a), a);
        o.AddMember("amount", "10", a);
        o.AddMember("count", textValue(prize.strCount, a), a);
        list.PushBack(o, a);
    }
    json.AddMember("prize", list, a);
    addKey(json);
    return json.getJSON();
}

std::string LiveSession::newTicketText() const {
    JSONX json;
    json.add("game_id", strGameId);
    json.add("game", kGameName);
    json.add("pg", bPrivateGame ? "0" : "1");
    json.add("pl_id", strPlayerId);
    json.add("pl_type", "pl");
    json.add("cmd", "newticket");
    addKey(json);
    return json.getJSON();
}

std::string LiveSession::settingsText() const {
    JSONX json;
    json.add("game_id", strGameId);
    json.add("game", kGameName);
    addProfile(json, strPlayerId);
    json.add("cmd", "settings");
    addKey(json);
    return json.getJSON();
}

std::string LiveSession::newKeyText() const { return playerCommandText("newkey"); }

std::string LiveSession::tableMessageText(const std::string& text) const {
    JSONX json;
    json.add("game_id", strGameId);
    json.add("game", kGameName);
    json.add("cmd", "msg");
    json.add("pl_name", player().strPlName);
    json.add("msg", text);
    return json.getJSON();
}

std::string LiveSession::disconnectText(const std::string& gameId) const {
    JSONX json;
    json.add("pl_id", strPlayerId);
    json.add("game_id", gameId);
    json.add("ticket_id", strTicketId);
    json.add("cmd", "game_disconnect");
    json.add("pg", bPrivateGame ? "0" : "1");
    return json.getJSON();
}

std::string LiveSession::pongText() const {
    JSONX json;
    json.add("game_id", strGameId);
    json.add("game", kGameName);
    json.add("cmd", "pong");
    return json.getJSON();
}

std::string LiveSession::claimText(const std::string& code) const {
    JSONX json;
    json.add("game", kGameName);
    json.add("pg", bPrivateGame ? "0" : "1");
    json.add("game_id", strGameId);
    json.add("ticket_id", strTicketId);
    json.add("pl_name", player().strPlName);
    json.add("pl_type", "pl");
    json.add("cmd", "claim");
    auto& a = json.GetAllocator();
    rapidjson::Value data(rapidjson::kObjectType);
    data.AddMember("pl_id", textValue(strPlayerId, a), a);
    data.AddMember("claim_id", textValue(code, a), a);
    json.AddMember("data", data, a);
    return json.getJSON();
}

// --- Builders -----------------------------------------------------------------------------------

void LiveSession::request(const std::string& text) {
    bSessionWanted = true;
    send(text);
}

void LiveSession::initGame() { request(initGameText()); }

void LiveSession::getPGListRequest() { request(pgListText()); }

void LiveSession::JoinGame(const std::string& code) {
    if (bPrivateGame) strJoinCodeSent = code;
    request(joinText(code));
}

void LiveSession::StartNewGame(int flag, int force) { request(startText(flag, force)); }

void LiveSession::newTicketRequest() { request(newTicketText()); }

void LiveSession::changeSettings() { request(settingsText()); }

void LiveSession::newKeyRequest() { request(newKeyText()); }

void LiveSession::sendTableMessage(const std::string& text) {
    bSessionWanted = true;
    // A chat line never opens a connection.
    if (webSocket) send(tableMessageText(text));
}

void LiveSession::DisconnectGame(const std::string& gameId) { request(disconnectText(gameId)); }

void LiveSession::sendPong() {
    bSessionWanted = true;
    if (webSocket) send(pongText());
}

bool LiveSession::BingoClaim(const std::string& code) {
    if (!webSocket) return false;
    send(claimText(code));
    return true;
}

void LiveSession::changeTable(const std::string& gameId, const std::string& ticketId,
                              bool leaveOld) {
    // Numbers of the old game are no longer taken.
    bInGame = false;
    const std::string oldGameId = strGameId;
    strGameId = gameId;
    strTicketId = ticketId;
    if (leaveOld) DisconnectGame(oldGameId);
    initGame();
}
