#pragma once
// The chat server's rooms: one per listening port. A chat line goes, as its bare text, to every
// client of the room that has joined and not left, its sender included. While a client of a room
// holds it up (connection.h), the room's connections keep what they read until it may go on.

#include <deque>
#include <map>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "servers/chat/connection.h"

namespace nuvora::chat_server {

class Rooms : public Hub {
public:
    static constexpr int kCount = 2;  // mode 0 and mode 1

    Rooms(boost::asio::io_context& io, const ChatLimits& limits) : io_(io), limits_(limits) {}

    void received(const std::shared_ptr<Connection>& c, const std::string& line) override;
    void closed(const std::shared_ptr<Connection>& c) override;
    bool mayRead(const std::shared_ptr<Connection>& c) override;
    void holding(const Connection& c, bool holds) override;

private:
    struct Room {
        std::map<uint64_t, std::shared_ptr<Connection>> joined;
        size_t holding = 0;  // clients holding it up
        std::deque<std::weak_ptr<Connection>> waiting;  // connections with lines to hand on, in turn
        bool resumeDue = false;
    };

    void relay(Room& room, const std::string& text);
    // Hands the room's waiting connections their turn, one after another, while it takes lines.
    void resumeWaiting(int room);

    boost::asio::io_context& io_;
    ChatLimits limits_;
    Room rooms_[kCount];
    size_t joinedCount_ = 0;
};

}  // namespace nuvora::chat_server
