#pragma once
// The chat server's rooms: one per listening port. A chat line goes, as its bare text, to every
// client of the room that has joined and not left, its sender included.

#include <map>
#include <memory>
#include <string>

#include "servers/chat/connection.h"

namespace nuvora::chat_server {

class Rooms : public Hub {
public:
    static constexpr int kCount = 2;  // mode 0 and mode 1

    explicit Rooms(const ChatLimits& limits) : limits_(limits) {}

    void received(const std::shared_ptr<Connection>& c, const std::string& line) override;
    void closed(const std::shared_ptr<Connection>& c) override;

private:
    void relay(int room, const std::string& text);

    ChatLimits limits_;
    std::map<uint64_t, std::shared_ptr<Connection>> joined_[kCount];
    size_t joinedCount_ = 0;
};

}  // namespace nuvora::chat_server
