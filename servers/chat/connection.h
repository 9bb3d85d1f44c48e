#pragma once
// One client of the chat server: TLS, then lines both ways. Everything runs on the server's
// single io_context thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>

#include "servers/chat/lines.h"

namespace nuvora::chat_server {

struct ChatLimits {
    std::chrono::milliseconds handshake{10000};
    std::chrono::milliseconds joinTimeout{10000};  // from the connection on, to send the join
    std::chrono::milliseconds idle{600000};        // nothing read from the client nor written to it
    size_t maxLineBytes = 4096;                    // longer lines are dropped
    size_t maxQueuedBytes = 256 * 1024;            // a client that reads no more is dropped
    size_t maxClients = 500;                       // joined connections, both rooms together
};

class Connection;

class Hub {
public:
    virtual ~Hub() = default;
    virtual void received(const std::shared_ptr<Connection>& c, const std::string& line) = 0;
    // Once per connection that has started, however it ended.
    virtual void closed(const std::shared_ptr<Connection>& c) = 0;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Hub& hub, int room,
               uint64_t id, const ChatLimits& limits);

    void start();
    // Queues one line (with its "\n"); a client whose queue passes the bound is dropped.
    void send(const std::shared_ptr<const std::string>& line);
    // Hangs up; `why` goes to the log.
    void drop(const std::string& why);

    uint64_t id() const { return id_; }
    int room() const { return room_; }
    bool joined() const { return joined_; }
    void setJoined(bool joined) {
        joined_ = joined;
        everJoined_ = everJoined_ || joined;
    }

private:
    void readNext();
    void writeNext();
    void watch();
    void finish();

    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    Hub& hub_;
    int room_;
    uint64_t id_;
    ChatLimits limits_;
    boost::asio::steady_timer watchdog_;
    std::chrono::steady_clock::time_point started_, lastActive_;
    LineReader reader_;
    std::array<char, 16384> chunk_{};
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::vector<std::shared_ptr<const std::string>> writing_;  // the lines of the write in flight
    size_t queuedBytes_ = 0;                                    // both of the above
    bool secured_ = false;  // the TLS handshake is done
    bool joined_ = false;
    bool everJoined_ = false;  // a client that has left may join again without a deadline
    bool finished_ = false;
};

// What the server does goes to standard output, one line each (never a chat text).
void log(const std::string& line);

}  // namespace nuvora::chat_server
