#pragma once
// A WebSocket listener that records what it is told, and the game server in scripted mode.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/websocket.h"
#include "net/support/server_process.h"

namespace nuvora::testing {

using engine::net::WebSocket;

class Recorder : public WebSocket::Delegate {
public:
    enum class Kind { Open, Message, Close, Error };
    struct Event {
        Kind kind;
        std::string data;
        bool binary = false;
        WebSocket::ErrorCode code{};
    };

    // Runs after each event is recorded; may delete the client.
    std::function<void(WebSocket&, const Event&)> then;
    std::vector<Event> events;

    void onOpen(WebSocket& ws) override { add(ws, Kind::Open); }
    void onMessage(WebSocket& ws, const WebSocket::Message& m) override { add(ws, Kind::Message, m.data, m.isBinary); }
    void onClose(WebSocket& ws) override { add(ws, Kind::Close); }
    void onError(WebSocket& ws, WebSocket::ErrorCode code) override { add(ws, Kind::Error, {}, false, code); }

    size_t count(Kind k) const;
    bool ended() const { return count(Kind::Close) + count(Kind::Error) > 0; }
    std::vector<std::string> texts() const;  // text messages, in order

private:
    void add(WebSocket& ws, Kind kind, std::string data = {}, bool binary = false, WebSocket::ErrorCode code = {});
};

// Settings that trust the stand-in's certificate.
engine::net::WebSocketSettings trustingSettings(const std::string& caName = "server.crt");

class ScriptedServer {
public:
    struct Line {
        std::string verb;  // "open", "text", "binary", "closed", "error"
        uint64_t id = 0;
        std::string payload;  // text unescaped, binary decoded
    };

    // Scripted game server with the named certificate ("server", "untrusted", "wronghost"), and
    // settings of the test's.
    bool start(const std::string& cert = "server", const std::vector<std::string>& settings = {});
    int port() const { return process.port(); }
    std::string url(const std::string& host = "127.0.0.1") const;

    // The next line of the server, pumping the engine's queue while waiting.
    std::optional<Line> next(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Skips lines until one with the verb comes.
    std::optional<Line> waitFor(const std::string& verb, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    void sendText(uint64_t id, const std::string& text);
    void sendBinary(uint64_t id, const std::string& bytes);
    void close(uint64_t id);
    void drop(uint64_t id);

    ServerProcess process;

private:
    std::optional<Line> nextBy(std::chrono::steady_clock::time_point until);
};

}  // namespace nuvora::testing
