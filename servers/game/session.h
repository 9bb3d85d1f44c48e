#pragma once
// One client connection of the game server, as the games see it: frames out, messages in through
// the hub. How the bytes travel (TLS, WebSocket) is ws_session's. Everything runs on the server's
// single io_context thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nuvora::game_server {

class Session;

class Hub {
public:
    virtual ~Hub() = default;
    virtual void opened(const std::shared_ptr<Session>& session) = 0;
    virtual void received(const std::shared_ptr<Session>& session, const std::string& data, bool binary) = 0;
    // Once per opened session, however it ended; never from inside a call the hub made.
    virtual void closed(const std::shared_ptr<Session>& session) = 0;
};

struct SessionLimits {
    std::chrono::milliseconds handshake{10000};  // TLS and WebSocket, and a close handshake
    // Silence (not even a pong) after which the server hangs up; a ping goes at half of it.
    std::chrono::milliseconds idle{120000};
    // From the connection on: a client that has not shown the access key by then is hung up, so
    // that idle connections cannot hold the server. Zero for none.
    std::chrono::milliseconds keyTimeout{5000};
    size_t maxMessageBytes = 64 * 1024;
    // Bytes waiting for one client; a client that reads no more is dropped past it. Every player
    // at a table of thousands being seated at once waits for a few hundred KiB.
    size_t maxQueuedBytes = 4 << 20;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    // A frame's bytes, encoded once: a broadcast shares them with every connection it goes to.
    using Frame = std::shared_ptr<const std::string>;
    static Frame textFrame(std::string_view text);
    static Frame binaryFrame(std::string_view bytes);

    virtual ~Session() = default;

    virtual void send(const Frame& frame) = 0;
    void send(std::string_view text) { send(textFrame(text)); }
    // Close handshake after the frames queued so far.
    virtual void close() = 0;
    // Hangs up without a close handshake, as a crashed server would.
    virtual void drop() = 0;

    uint64_t id() const { return id_; }
    // The hub has seen the right access key: the connection may stay.
    void keyShown();
    bool keyAccepted() const { return keyAccepted_; }

    // Kept for the hub.
    std::string playerId;
    int keyRefusals = 0;
    int newPlayers = 0;  // players this connection has registered

protected:
    explicit Session(uint64_t id) : id_(id) {}
    // The key deadline is over.
    virtual void keyDeadlineGone() = 0;

private:
    uint64_t id_;
    bool keyAccepted_ = false;
};

}  // namespace nuvora::game_server
