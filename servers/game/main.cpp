// nuvora-game-server: the stand-in game server, a secure WebSocket endpoint on loopback.
//
//   nuvora-game-server --settings FILE | --name value ...
//
// Settings: cert, key (PEM files, required), access_key (required unless scripted), port (9005;
// 0 picks a free one), bind (127.0.0.1), pace (seconds between numbers, 4), break (seconds between
// public games, 20), tables (3), ping (seconds, 31), public_prizes (1), seed (0 = random),
// idle (seconds of silence before a connection is dropped, 120), scripted (off).

#include <cstdio>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "servers/game/lobby.h"
#include "servers/game/scripted.h"
#include "servers/game/session.h"
#include "servers/game/support/listener.h"
#include "servers/game/support/settings.h"

namespace asio = boost::asio;
using namespace nuvora;

int main(int argc, char** argv) {
    const char* program = "nuvora-game-server";
    server::Settings settings({"settings", "cert", "key", "access_key", "port", "bind", "pace", "break",
                               "tables", "ping", "public_prizes", "seed", "idle", "scripted"});
    settings.parse(argc, argv);
    bool scripted = settings.flag("scripted");
    settings.require("cert");
    settings.require("key");
    if (!scripted) settings.require("access_key");

    game_server::LobbySettings lobby;
    lobby.accessKey = settings.text("access_key");
    lobby.pace = std::chrono::milliseconds(static_cast<long>(settings.number("pace", 4, 0.001, 3600) * 1000));
    lobby.tableBreak = std::chrono::milliseconds(static_cast<long>(settings.number("break", 20, 0.001, 86400) * 1000));
    lobby.tables = static_cast<int>(settings.integer("tables", 3, 0, 100));
    lobby.pingSeconds = static_cast<int>(settings.integer("ping", 31, 1, 3600));
    lobby.publicPrizeCount = static_cast<int>(settings.integer("public_prizes", 1, 0, 99));
    lobby.seed = static_cast<unsigned>(settings.integer("seed", 0, 0, 4294967295L));
    game_server::SessionLimits limits;
    limits.idle = std::chrono::seconds(settings.integer("idle", 120, 1, 86400));
    auto port = static_cast<unsigned short>(settings.integer("port", 9005, 0, 65535));
    if (!settings.report(program)) return 2;

    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    std::unique_ptr<game_server::Hub> hub;
    if (scripted) {
        auto s = std::make_unique<game_server::ScriptedHub>(io);
        s->readCommands();
        hub = std::move(s);
    } else {
        auto l = std::make_unique<game_server::Lobby>(io, lobby);
        l->start();
        hub = std::move(l);
    }

    uint64_t nextId = 1;
    return server::serve(program, settings, port, io, tls, [&](asio::ip::tcp::socket socket) {
        std::make_shared<game_server::Session>(std::move(socket), tls, *hub, nextId++, limits)->start();
    });
}
