#pragma once
// A game server's connection over the wire: TLS, the WebSocket upgrade, then frames both ways.
// What is queued goes out in one write; pings are answered, a silent client is pinged, then hung
// up; a close handshake ends with TLS's own.

#include <cstdint>
#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "servers/game/session.h"

namespace boost::asio::ssl {
class context;
}

namespace nuvora::game_server {

// Starts serving an accepted connection; the hub hears of it once it is open.
void startSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Hub& hub, uint64_t id,
                  const SessionLimits& limits);

}  // namespace nuvora::game_server
