#pragma once
// A bare client of the stand-in game server for protocol tests: the engine's WebSocket client
// with every incoming text frame parsed and kept, to be waited for by its "cmd".

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/net/websocket.h"

namespace nuvora::testing {

class GameClient : public engine::net::WebSocket::Delegate {
public:
    explicit GameClient(const std::string& url);
    ~GameClient() override;

    bool waitOpen(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void send(const std::string& text);

    // The oldest message with this "cmd" not taken yet; pumps the engine queue while waiting.
    // Null when none comes in time.
    const rapidjson::Value* waitFor(const std::string& cmd, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The oldest untaken message of any of these kinds; `which` gets its "cmd".
    const rapidjson::Value* waitForAny(const std::vector<std::string>& cmds, std::string& which,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Takes every message of the kind that has arrived so far.
    std::vector<const rapidjson::Value*> takeAll(const std::string& cmd);
    // Takes every message that arrived before `msg`, one returned by a wait.
    void skipTo(const rapidjson::Value* msg);
    // The messages of kind `cmd`, taken or not, that came after `first` (null: from the start) and
    // before `last` (null: up to now). The server writes in order, so this tells what it did
    // between two replies: the numbers it had called when it judged a claim, or a "pgend" showing
    // that the game had ended before the claim reached it.
    std::vector<const rapidjson::Value*> between(const std::string& cmd, const rapidjson::Value* first,
                                                 const rapidjson::Value* last) const;
    bool arrivedBetween(const std::string& cmd, const rapidjson::Value* first, const rapidjson::Value* last) const {
        return !between(cmd, first, last).empty();
    }
    bool closed() const { return closed_; }
    // Every text frame as it came, in order.
    const std::vector<std::string>& frames() const { return frames_; }
    engine::net::WebSocket& socket() { return ws_; }

    void onOpen(engine::net::WebSocket&) override { open_ = true; }
    void onMessage(engine::net::WebSocket&, const engine::net::WebSocket::Message& m) override;
    void onClose(engine::net::WebSocket&) override { closed_ = true; }
    void onError(engine::net::WebSocket&, engine::net::WebSocket::ErrorCode) override { closed_ = true; }

private:
    struct Received {
        rapidjson::Document doc;
        std::string cmd;
        bool taken = false;
    };
    const rapidjson::Value* take(const std::vector<std::string>& cmds, std::string* which = nullptr);

    engine::net::WebSocket ws_;
    std::deque<std::unique_ptr<Received>> received_;
    std::vector<std::string> frames_;
    bool open_ = false;
    bool closed_ = false;
};

// Members of a message, with empty or fallback values when missing.
std::string text(const rapidjson::Value* msg, const char* key);
long long integer(const rapidjson::Value* msg, const char* key, long long fallback = -1);
bool flag(const rapidjson::Value* msg, const char* key);
const rapidjson::Value& member(const rapidjson::Value* msg, const char* key);

}  // namespace nuvora::testing
