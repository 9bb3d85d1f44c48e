#include "servers/chat/hub.h"

#include <vector>

#include <boost/asio/post.hpp>

namespace nuvora::chat_server {

void Rooms::received(const std::shared_ptr<Connection>& c, const std::string& line) {
    Room& room = rooms_[c->room()];
    std::string who = "connection " + std::to_string(c->id());
    Message m = readMessage(line);
    switch (m.kind) {
    case Message::Join:
        if (c->joined()) return;
        if (joinedCount_ >= limits_.maxClients) return c->drop("the rooms are full");
        c->setJoined(true);
        room.joined[c->id()] = c;
        joinedCount_++;
        log(who + " joined room " + std::to_string(c->room()));
        return;
    case Message::Leave:
        if (!c->joined()) return;
        c->setJoined(false);
        room.joined.erase(c->id());
        joinedCount_--;
        log(who + " left room " + std::to_string(c->room()));
        return;
    case Message::Chat:
        // Texts are the players' own: only their length goes to the log.
        if (!c->joined()) return log(who + ": a chat line before joining, ignored");
        if (m.text.empty()) return;
        return relay(room, m.text);
    case Message::Other:
        if (!line.empty()) log(who + ": a line of " + std::to_string(line.size()) + " bytes not understood, ignored");
        return;
    }
}

void Rooms::relay(Room& room, const std::string& text) {
    auto line = std::make_shared<const std::string>(relayedLine(text));
    // Sending may drop a client that reads too slowly, and with it its place in the room.
    std::vector<std::shared_ptr<Connection>> to;
    to.reserve(room.joined.size());
    for (const auto& [id, c] : room.joined) to.push_back(c);
    for (const auto& c : to) c->send(line);
}

void Rooms::closed(const std::shared_ptr<Connection>& c) {
    if (rooms_[c->room()].joined.erase(c->id())) joinedCount_--;
}

bool Rooms::mayRead(const std::shared_ptr<Connection>& c) {
    Room& room = rooms_[c->room()];
    if (room.holding == 0) return true;
    room.waiting.push_back(c);
    return false;
}

void Rooms::holding(const Connection& c, bool holds) {
    Room& room = rooms_[c.room()];
    if (holds) {
        room.holding++;
        return;
    }
    if (--room.holding > 0 || room.waiting.empty() || room.resumeDue) return;
    // Later: this runs inside a client's send or write, which must finish first.
    room.resumeDue = true;
    boost::asio::post(io_, [this, r = c.room()] { resumeWaiting(r); });
}

void Rooms::resumeWaiting(int index) {
    Room& room = rooms_[index];
    room.resumeDue = false;
    while (room.holding == 0 && !room.waiting.empty()) {
        std::shared_ptr<Connection> c = room.waiting.front().lock();
        room.waiting.pop_front();
        if (c) c->resume();
    }
}

}  // namespace nuvora::chat_server
