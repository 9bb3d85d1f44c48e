#pragma once
// Where the game's servers are and how to reach them. Filled by the caller (the game's settings
// file will fill it later); nothing here is a built-in address or key.

#include <chrono>
#include <string>

#include "engine/net/http.h"
#include "engine/net/tls.h"
#include "engine/net/websocket.h"

namespace engine::net {

struct NetSettings {
    std::string gameServerHost = "localhost";
    int gameServerPort = 9005;
    std::string accessKey;                            // the game server's access key
    std::string uploadServer = "https://localhost:9006";  // scheme and host, no trailing slash
    TlsSettings tls;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds requestTimeout{30000};

    std::string gameServerUrl() const {
        bool v6 = gameServerHost.find(':') != std::string::npos;
        return "wss://" + (v6 ? "[" + gameServerHost + "]" : gameServerHost) + ":" + std::to_string(gameServerPort);
    }
    // The access key never reaches the event log.
    WebSocketSettings webSocket() const {
        WebSocketSettings s;
        s.tls = tls;
        s.connectTimeout = connectTimeout;
        if (!accessKey.empty()) s.redactInLog.push_back(accessKey);
        return s;
    }
    HttpSettings http() const {
        HttpSettings s;
        s.tls = tls;
        s.connectTimeout = connectTimeout;
        s.timeout = requestTimeout;
        return s;
    }
};

}  // namespace engine::net
