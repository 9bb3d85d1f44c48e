// nuvora-chat-server: the stand-in chat server, lines of UTF-8 text over TLS, one room on each
// of its two ports (the game's modes 0 and 1).
//
//   nuvora-chat-server --settings FILE | --name value ...    (--help lists the settings)

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "servers/chat/connection.h"
#include "servers/chat/hub.h"
#include "servers/game/support/listener.h"
#include "servers/game/support/settings.h"

namespace asio = boost::asio;
using namespace nuvora;

int main(int argc, char** argv) {
    const char* program = "nuvora-chat-server";
    server::ListenSettings listen;
    chat_server::ChatLimits limits;
    unsigned short ports[chat_server::Rooms::kCount] = {8890, 8892};

    server::Settings settings(program);
    server::declareListenSettings(settings, listen);
    settings.integer("port", ports[0], 0, 65535, "port of the room of mode 0; 0 picks a free one")
        .integer("port_mode1", ports[1], 0, 65535, "port of the room of mode 1; 0 picks a free one")
        .integer("max_line", limits.maxLineBytes, 16, 1 << 20, "longest line in bytes; longer ones are dropped")
        .integer("max_queue", limits.maxQueuedBytes, 1024, 1LL << 30,
                 "bytes waiting for one client, at most; a client that reads no more is dropped")
        .integer("clients", limits.maxClients, 1, 100000, "joined clients, both rooms together, at most")
        .seconds("join_timeout", limits.joinTimeout, 0.01, 3600,
                 "seconds a new connection has to send the join before it is hung up")
        .seconds("idle", limits.idle, 1, 86400, "seconds with nothing read nor written after which a client is dropped")
        .seconds("handshake", limits.handshake, 0.01, 3600, "seconds for the TLS handshake")
        .seconds("stall", limits.stall, 0.01, 3600,
                 "seconds a client that takes none of the lines waiting for it may hold its room up");
    if (auto outcome = settings.parse(argc, argv); outcome != server::Settings::Outcome::Run)
        return server::exitStatus(outcome);

    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    chat_server::Rooms rooms(io, limits);
    uint64_t nextId = 1;
    std::vector<server::Port> listening;
    for (int room = 0; room < chat_server::Rooms::kCount; ++room) {
        listening.push_back({ports[room], [&, room](asio::ip::tcp::socket socket) {
            std::make_shared<chat_server::Connection>(std::move(socket), tls, rooms, room, nextId++, limits)->start();
        }});
    }
    return server::serve(program, listen, io, tls, std::move(listening));
}
