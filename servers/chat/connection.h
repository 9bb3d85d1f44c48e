#pragma once
// One client of the chat server: TLS, then lines both ways. Everything runs on the server's
// single io_context thread.
//
// A client that falls behind holds its room: while more than half of `maxQueuedBytes` waits for
// it, the room reads no more lines, so that a flood goes at the pace of the clients' reading and
// no reader is dropped for the server's own backlog. A client that has taken nothing for `stall`
// holds the room no longer; its queue then grows past `maxQueuedBytes` and it is dropped.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>

#include "servers/chat/lines.h"

namespace nuvora::chat_server {

struct ChatLimits {
    std::chrono::milliseconds handshake{10000};
    std::chrono::milliseconds joinTimeout{10000};  // from the connection on, to send the join
    std::chrono::milliseconds idle{600000};        // nothing read from the client nor written to it
    std::chrono::milliseconds stall{5000};         // lines waiting and none taken: the client holds nobody up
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
    // Whether the connection's room takes lines now; when not, the hub calls `resume` later.
    virtual bool mayRead(const std::shared_ptr<Connection>& c) = 0;
    // The connection started or stopped holding its room up.
    virtual void holding(const Connection& c, bool holds) = 0;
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
    // Its room takes lines again: the lines read and held go on, then reading does.
    void resume();

    uint64_t id() const { return id_; }
    int room() const { return room_; }
    bool joined() const { return joined_; }
    void setJoined(bool joined) {
        joined_ = joined;
        everJoined_ = everJoined_ || joined;
    }

private:
    void readNext();
    // Hands the held bytes on line by line while the room takes them; true when all went.
    bool takeHeld();
    void writeNext();
    void judgeHolding();
    void watch();
    void finish();

    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    Hub& hub_;
    int room_;
    uint64_t id_;
    ChatLimits limits_;
    boost::asio::steady_timer watchdog_;
    std::chrono::steady_clock::time_point started_, lastActive_, lastTaken_;
    LineReader reader_;
    std::array<char, 16384> chunk_{};
    std::string held_;  // read, not yet handed on: the room was full
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::string writing_;      // the lines of the write in flight, together
    size_t queuedBytes_ = 0;   // both of the above
    bool secured_ = false;  // the TLS handshake is done
    bool reading_ = false;  // a read is under way
    bool joined_ = false;
    bool everJoined_ = false;  // a client that has left may join again without a deadline
    bool holding_ = false;     // it holds its room up
    bool finished_ = false;
};

// What the server does goes to standard output, one line each (never a chat text).
void log(const std::string& line);

}  // namespace nuvora::chat_server
