/*
 * Keeps track of who is in which room and passes chat lines on. A parsed line joins, leaves or is
 * relayed, and a connection that ends is taken out of its room. The room maps and joinedCount_
 * have to change together, because the client limit covers both rooms with that one count.
 */
#include "servers/chat/hub.h"

#include <vector>

namespace nuvora::chat_server {

void Rooms::received(const std::shared_ptr<Connection>& c, const std::string& line) {
    auto& room = joined_[c->room()];
    std::string who = "connection " + std::to_string(c->id());
    Message m = readMessage(line);
    switch (m.kind) {
    case Message::Join:
        // A repeated join must not reach the count: the map would still hold one entry for it.
        if (c->joined()) return;
        if (joinedCount_ >= limits_.maxClients) return c->drop("the rooms are full");
        c->setJoined(true);
        room[c->id()] = c;
        joinedCount_++;
        log(who + " joined room " + std::to_string(c->room()));
        return;
    case Message::Leave:
        if (!c->joined()) return;
        c->setJoined(false);
        room.erase(c->id());
        joinedCount_--;
        log(who + " left room " + std::to_string(c->room()));
        return;
    case Message::Chat:
        // Texts are the players' own: only their length goes to the log.
        if (!c->joined()) return log(who + ": a chat line before joining, ignored");
        if (m.text.empty()) return;
        return relay(c->room(), m.text);
    case Message::Other:
        if (!line.empty()) log(who + ": a line of " + std::to_string(line.size()) + " bytes not understood, ignored");
        return;
    }
}

void Rooms::relay(int room, const std::string& text) {
    auto line = std::make_shared<const std::string>(relayedLine(text));
    // Sending may drop a client that reads too slowly, and with it its place in the room.
    std::vector<std::shared_ptr<Connection>> to;
    for (const auto& [id, c] : joined_[room]) to.push_back(c);
    for (const auto& c : to) c->send(line);
}

void Rooms::closed(const std::shared_ptr<Connection>& c) {
    // erase() returns 0 for a connection that never joined or has already left, so it is not
    // counted off twice.
    if (joined_[c->room()].erase(c->id())) joinedCount_--;
}

}  // namespace nuvora::chat_server
