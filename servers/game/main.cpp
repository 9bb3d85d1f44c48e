// nuvora-game-server: the stand-in game server, a secure WebSocket endpoint on loopback.
//
//   nuvora-game-server --settings FILE | --name value ...    (--help lists the settings)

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
    server::ListenSettings listen;
    game_server::LobbySettings lobby;
    game_server::SessionLimits limits;
    unsigned short port = 9005;
    bool scripted = false;

    server::Settings settings(program);
    server::declareListenSettings(settings, listen);
    settings.text("access_key", lobby.accessKey, "the key every keyed request carries (required unless scripted)")
        .integer("port", port, 0, 65535, "port to listen on; 0 picks a free one")
        .seconds("pace", lobby.pace, 0.001, 3600, "seconds between two called numbers")
        .seconds("break", lobby.tableBreak, 0.001, 86400, "seconds between two games of a public table")
        .integer("tables", lobby.tables, 0, 100, "public tables")
        .integer("ping", lobby.pingSeconds, 1, 3600, "seconds told to clients; the server pings twice as often")
        .integer("public_prizes", lobby.publicPrizeCount, 0, 99, "prizes of each kind in a public table's game")
        .integer("numbers", lobby.numbersPerGame, 1, 90, "numbers a game calls before it ends")
        .integer("seed", lobby.seed, 0, 4294967295LL, "seed of draws and tickets; 0 for a random one")
        .seconds("idle", limits.idle, 1, 86400, "seconds of silence after which a connection is dropped")
        .seconds("key_timeout", limits.keyTimeout, 0.01, 3600,
                 "seconds a new connection has to show the access key before it is hung up")
        .integer("sessions", lobby.maxSessions, 1, 100000, "connections that have shown the key, at most")
        .integer("players", lobby.maxPlayers, 1, 1000000, "players known at once, at most")
        .integer("registrations", lobby.maxNewPlayersPerConnection, 1, 1000,
                 "new players one connection may register")
        .seconds("grace", lobby.grace, 0, 7 * 86400,
                 "seconds a player whose connection has gone is kept before it is forgotten")
        .flag("report_profiles", lobby.reportProfiles,
              "write each name and picture a player registers or sends to standard output")
        .flag("scripted", scripted, "no games: a test drives every frame through standard input and output");
    if (auto outcome = settings.parse(argc, argv); outcome != server::Settings::Outcome::Run)
        return server::exitStatus(outcome);
    if (!scripted && lobby.accessKey.empty()) {
        std::fprintf(stderr, "%s: the setting access_key is required (see --help)\n", program);
        return 2;
    }
    if (scripted) limits.keyTimeout = {};  // no keys there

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
    return server::serve(program, listen, io, tls, {{port, [&](asio::ip::tcp::socket socket) {
        std::make_shared<game_server::Session>(std::move(socket), tls, *hub, nextId++, limits)->start();
    }}});
}
