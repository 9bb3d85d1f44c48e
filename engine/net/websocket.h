#pragma once
// Secure WebSocket client ("wss://host:port[/path]").
//
// The network work runs on a thread of the client's own; every callback is delivered on the
// engine thread through engine::MainQueue, at the next frame. All member functions are for the
// engine thread only.
//
// Lifetime: the owner deletes the client, also from inside its own callbacks. After the closed
// or error callback no other callback comes. close() is synchronous: the closed callback runs
// inside it, before it returns (unless a closed or error callback has already been delivered),
// and so does the goodbye, which may take closeTimeout. closeInBackground() keeps that order for
// the callback but hands the goodbye and the end of the network thread to a thread of the
// engine's own, so that the engine thread never waits for a peer; so does the end of a
// connection that the peer or the network ended.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/tls.h"

namespace engine::net {

struct WebSocketSettings {
    TlsSettings tls;
    // Resolve, connect, TLS and WebSocket handshakes together.
    std::chrono::milliseconds connectTimeout{10000};
    // How long close() may wait for the peer's answer to the close frame.
    std::chrono::milliseconds closeTimeout{500};
    // A larger incoming message ends the connection with ErrorCode::ConnectionLost.
    size_t maxMessageBytes = 1 << 20;
    // Texts replaced by "***" where a sent frame is recorded in the event log (access keys).
    std::vector<std::string> redactInLog;
};

class WebSocket {
public:
    enum class State { Connecting, Open, Closing, Closed };

    enum class ErrorCode {
        BadUrl = 1,          // not "wss://host[:port][/path]"
        TlsSetup = 2,        // the CA file could not be loaded
        ConnectFailed = 3,   // name not resolved, connection refused or unreachable
        TlsHandshake = 4,    // certificate not trusted, wrong host name, protocol failure
        Refused = 5,         // the server did not upgrade the connection to a WebSocket
        Timeout = 6,         // connectTimeout passed before the connection opened
        ConnectionLost = 7,  // the open connection failed without a close handshake
    };

    struct Message {
        std::string data;
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket& ws) = 0;
        virtual void onMessage(WebSocket& ws, const Message& message) = 0;
        // The connection has ended: the peer closed it, or close() was called.
        virtual void onClose(WebSocket& ws) = 0;
        virtual void onError(WebSocket& ws, ErrorCode code) = 0;
    };

    WebSocket();
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting; subprotocols are offered in order (none for an empty list). False when
    // the URL or the settings are unusable; the error callback then follows as well, so a caller
    // may ignore the result. Call once.
    bool init(Delegate* delegate, const std::string& url,
              const std::vector<std::string>& subprotocols = {},
              const WebSocketSettings& settings = {});

    // Queues one text frame; false (and nothing sent) unless the connection is open.
    bool send(const std::string& text);
    void close();
    // As close(), the closed callback included, without waiting: frames sent before still go
    // out, then the goodbye, on a thread of the engine's own. The owner may delete the client
    // inside the callback or at any time after.
    void closeInBackground();

    // What the network side knows; it may run ahead of the callbacks by a frame.
    State getReadyState() const;
    const std::string& url() const { return url_; }
    // Details of the last error callback, for the log.
    const std::string& errorText() const { return errorText_; }

    static const char* errorName(ErrorCode code);
    // Connections whose end was handed to the background and is still under way.
    static size_t closingInBackground();
    // Waits until every such end has come (tests, and a process that ends).
    static void waitForBackgroundCloses();
    // Clients between init and their end (closed or error reported, closed, or deleted): a run on
    // virtual time keeps real-time pace while any is under way.
    static size_t activeClients();

private:
    struct Link;
    class Connection;
    friend class Connection;

    void shutDown();
    // close() and closeInBackground(): the network side ends by `endNetworkSide`, then the
    // closed callback.
    void closeAnd(void (WebSocket::*endNetworkSide)());
    // The network side ends on the background thread; this client no longer waits for it.
    void handOver();
    // The client has ended: it no longer counts as under way (once).
    void finished();

    std::string url_;
    std::string errorText_;
    std::vector<std::string> redact_;
    std::shared_ptr<Link> link_;
    std::unique_ptr<Connection> connection_;
    bool counted_ = false;
};

}  // namespace engine::net
