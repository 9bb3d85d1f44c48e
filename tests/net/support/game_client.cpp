/*
 * Collects the text frames of a game server connection and hands them to tests by their "cmd".
 * Frames arrive in onMessage while the engine queue is pumped, and the waiting calls then pick the
 * oldest match and mark it as taken. Taken messages stay in the list, so between can look back
 * over the whole exchange, and the returned pointers remain valid as long as the client lives.
 */
#include "net/support/game_client.h"

#include <algorithm>

#include "engine/main_queue.h"
#include "net/support/pump.h"
#include "net/support/ws_helpers.h"
#include "servers/game/json.h"

namespace nuvora::testing {

GameClient::GameClient(const std::string& url) { ws_.init(this, url, {}, trustingSettings()); }

GameClient::~GameClient() = default;

bool GameClient::waitOpen(std::chrono::milliseconds timeout) {
    // A close or error also ends the wait, so a refused connection fails at once and not after the
    // full time-out.
    return pumpUntil([this] { return open_ || closed_; }, timeout) && open_;
}

void GameClient::send(const std::string& text) { ws_.send(text); }

void GameClient::onMessage(engine::net::WebSocket&, const engine::net::WebSocket::Message& m) {
    if (m.isBinary) return;
    frames_.push_back(m.data);
    auto r = std::make_unique<Received>();
    r->doc.Parse(m.data.c_str());
    r->cmd = game_server::textOf(r->doc, "cmd");
    received_.push_back(std::move(r));
}

// Goes by order of arrival, not by the order of `cmds`. `which` is written only on a match, so it
// keeps its old value after a time-out.
const rapidjson::Value* GameClient::take(const std::vector<std::string>& cmds, std::string* which) {
    for (auto& r : received_) {
        if (r->taken || std::find(cmds.begin(), cmds.end(), r->cmd) == cmds.end()) continue;
        r->taken = true;
        if (which) *which = r->cmd;
        return &r->doc;
    }
    return nullptr;
}

const rapidjson::Value* GameClient::waitFor(const std::string& cmd, std::chrono::milliseconds timeout) {
    std::string which;
    return waitForAny({cmd}, which, timeout);
}

const rapidjson::Value* GameClient::waitForAny(const std::vector<std::string>& cmds, std::string& which,
                                               std::chrono::milliseconds timeout) {
    const rapidjson::Value* found = nullptr;
    pumpUntil([&] { return (found = take(cmds, &which)) != nullptr; }, timeout);
    return found;
}

std::vector<const rapidjson::Value*> GameClient::takeAll(const std::string& cmd) {
    // Delivers what is already queued without waiting for more.
    engine::MainQueue::shared().runPending();
    std::vector<const rapidjson::Value*> out;
    while (const auto* v = take({cmd})) out.push_back(v);
    return out;
}

// Messages are compared by address, so `msg` must come from this client; any other pointer, null
// included, marks everything as taken. `msg` itself is left as it is.
void GameClient::skipTo(const rapidjson::Value* msg) {
    for (auto& r : received_) {
        if (&r->doc == msg) return;
        r->taken = true;
    }
}

// Both ends are left out, which the order of the three checks in the loop ensures: for A, n1, n2,
// B it gives n1 and n2. The result is empty if `first` is not found or `last` comes before it.
std::vector<const rapidjson::Value*> GameClient::between(const std::string& cmd, const rapidjson::Value* first,
                                                      const rapidjson::Value* last) const {
    std::vector<const rapidjson::Value*> out;
    bool after = first == nullptr;
    for (const auto& r : received_) {
        if (&r->doc == last) break;
        if (after && r->cmd == cmd) out.push_back(&r->doc);
        if (&r->doc == first) after = true;
    }
    return out;
}

std::string text(const rapidjson::Value* msg, const char* key) { return msg ? game_server::textOf(*msg, key) : ""; }

long long integer(const rapidjson::Value* msg, const char* key, long long fallback) {
    return msg ? game_server::intOf(*msg, key, fallback) : fallback;
}

bool flag(const rapidjson::Value* msg, const char* key) {
    const rapidjson::Value* v = msg ? game_server::memberOf(*msg, key) : nullptr;
    // Only a JSON true counts; a 1 or the text "true" gives false.
    return v && v->IsBool() && v->GetBool();
}

const rapidjson::Value& member(const rapidjson::Value* msg, const char* key) {
    // One shared null value, static so that the returned reference stays valid when the member is
    // missing.
    static const rapidjson::Value none;
    const rapidjson::Value* v = msg ? game_server::memberOf(*msg, key) : nullptr;
    return v ? *v : none;
}

}  // namespace nuvora::testing
