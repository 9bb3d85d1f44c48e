#pragma once
// One client connection of the load program: TCP with TLS, then nothing more, lines of text (the
// chat server) or WebSocket text frames (the game server). Runs on the thread of its io_context;
// its handlers run there too.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "servers/game/ws_frames.h"

namespace nuvora::load {

class Link : public std::enable_shared_from_this<Link> {
public:
    enum class Speak { Nothing, Lines, WebSocket };
    struct Handlers {
        std::function<void(Link&)> opened;                      // ready to speak
        std::function<void(Link&, std::string_view)> received;  // a line or a text message
        std::function<void(Link&)> ended;                       // by the server, or failed
    };

    Link(boost::asio::io_context& io, boost::asio::ssl::context& tls, int port, Speak speak, Handlers handlers);

    void start();
    // A line (its "\n" added) or a text frame; on the link's own thread.
    void send(std::string_view text);
    void close();
    bool isOpen() const { return open_; }
    bool hasEnded() const { return ended_; }
    boost::asio::io_context& io() { return io_; }

private:
    void readNext();
    void take(std::string_view bytes);
    void writeNext();
    void end();

    boost::asio::io_context& io_;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    int port_;
    Speak speak_;
    Handlers handlers_;
    std::string key_;
    std::string head_;  // the upgrade's answer, until it is whole
    std::optional<ws::FrameReader> frames_;
    std::string lineBuffer_;
    std::string queued_, writing_;
    char chunk_[65536];
    uint32_t maskState_ = 0x9e3779b9;
    bool open_ = false;
    bool ended_ = false;
};

}  // namespace nuvora::load
