#pragma once
// One client connection of the game server: TLS, then the WebSocket handshake, then frames.
// Everything runs on the server's single io_context thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

namespace nuvora::game_server {

class Session;

class Hub {
public:
    virtual ~Hub() = default;
    virtual void opened(const std::shared_ptr<Session>& session) = 0;
    virtual void received(const std::shared_ptr<Session>& session, const std::string& data, bool binary) = 0;
    // Once per opened session, however it ended.
    virtual void closed(const std::shared_ptr<Session>& session) = 0;
};

struct SessionLimits {
    std::chrono::milliseconds handshake{10000};
    std::chrono::milliseconds idle{120000};  // silence (not even a pong) after which the server hangs up
    // From the connection on: a client that has not shown the access key by then is hung up, so
    // that idle connections cannot hold the server. Zero for none.
    std::chrono::milliseconds keyTimeout{5000};
    size_t maxMessageBytes = 64 * 1024;
    size_t maxQueuedFrames = 2000;  // a client that reads nothing is dropped
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Hub& hub, uint64_t id,
            const SessionLimits& limits);

    void start();
    void send(std::string data, bool binary = false);
    // Close handshake after the frames queued so far.
    void close();
    // Hangs up without a close handshake, as a crashed server would.
    void drop();

    uint64_t id() const { return id_; }
    bool isOpen() const { return open_; }
    // The hub has seen the right access key: the connection may stay.
    void keyShown();
    bool keyAccepted() const { return keyAccepted_; }

    // Kept for the hub.
    std::string playerId;
    int keyRefusals = 0;
    int newPlayers = 0;  // players this connection has registered

private:
    struct Frame {
        std::string data;
        enum Kind { Text, Binary, Close } kind;
    };

    void readNext();
    void writeNext();
    void finish();

    boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>> ws_;
    Hub& hub_;
    uint64_t id_;
    SessionLimits limits_;
    boost::beast::flat_buffer buffer_;
    boost::asio::steady_timer keyTimer_;
    std::deque<Frame> outbox_;
    bool keyAccepted_ = false;
    bool writing_ = false;
    bool open_ = false;
    bool finished_ = false;
};

}  // namespace nuvora::game_server
