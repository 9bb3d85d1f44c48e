#pragma once
// The network side of engine::net::WebSocket, for its own sources only: one io_context on a
// thread of its own. Its members are defined by role in three files, so that no one file builds
// all of Boost.Beast's templates: websocket.cpp (the client, the hand-over to the engine
// thread), websocket_connect.cpp (resolve, connect, TLS and WebSocket handshakes) and
// websocket_io.cpp (reading, writing, closing).

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "engine/net/websocket.h"

namespace engine::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Engine-thread side of a client, shared with the callbacks in flight so that they can find out
// that the client has gone or has already reported its end.
struct WebSocket::Link {
    WebSocket* owner = nullptr;
    Delegate* delegate = nullptr;
    bool finished = false;  // closed or error delivered: nothing more goes to the delegate
};

namespace websocket_detail {

// How long closing waits for the connection's thread to reach the goodbye; it only takes this
// long when the machine keeps that thread from running.
constexpr std::chrono::seconds kQueueBound{10};

struct Endpoint {
    std::string host;  // without brackets
    std::string port;
    std::string target;
    bool hostIsIp = false;
    std::string hostHeader() const {
        bool v6 = host.find(':') != std::string::npos;
        return (v6 ? "[" + host + "]" : host) + ":" + port;
    }
};

enum class EventKind { Open, Message, Close, Error };

struct Event {
    EventKind kind;
    WebSocket::Message message;
    WebSocket::ErrorCode code = WebSocket::ErrorCode::ConnectionLost;
    std::string text;
};

}  // namespace websocket_detail

// Everything below except the constructor, setUp(), start(), send(), shutDown() and deliver()
// runs on the connection's thread.
class WebSocket::Connection {
public:
    using Endpoint = websocket_detail::Endpoint;
    using Event = websocket_detail::Event;

    Connection(std::shared_ptr<Link> link, Endpoint endpoint, const WebSocketSettings& settings);
    ~Connection();

    // Engine thread, before start(). False with a reason when the trust settings are unusable.
    bool setUp(std::string& error);
    void start(std::vector<std::string> subprotocols);
    void send(std::string text);
    // Engine or background thread: says goodbye when open (bounded by closeTimeout), then stops
    // the thread. Frames sent before are queued ahead of the goodbye and go out first: the bound
    // starts once the thread has got that far, which a busy machine may delay.
    void shutDown();

    // Engine thread: hands an event to the client's delegate, unless the client has gone or has
    // already reported its end.
    static void deliver(const std::shared_ptr<Link>& link, Event& ev);

    std::atomic<State> state{State::Connecting};

private:
    enum class Phase { Resolving, Connecting, Tls, Upgrade, Open, Closing, Ended };
    using Stream = beast::websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
    using Done = std::shared_ptr<std::promise<void>>;

    void post(Event ev);
    void closeSocket();
    // websocket_connect.cpp
    void connect(const std::vector<std::string>& subprotocols);
    void handshakeTls();
    void opened();
    // websocket_io.cpp
    void readNext();
    void writeNext();
    void fail(ErrorCode code, boost::system::error_code ec, std::string why = {});
    void end(Event ev);
    void beginClose(const Done& done);
    void sayGoodbye();
    void closed(const Done& done);

    std::shared_ptr<Link> link_;
    Endpoint endpoint_;
    WebSocketSettings settings_;

    // Declared first so that it is destroyed last, after everything that uses it.
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
    ssl::context ctx_{ssl::context::tls_client};
    tcp::resolver resolver_{io_};
    std::optional<Stream> ws_;
    asio::steady_timer deadline_{io_};
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    bool writing_ = false;
    Done goodbye_;  // set while the outbox drains before the close
    bool timedOut_ = false;
    Phase phase_ = Phase::Resolving;
    std::thread thread_;
};

}  // namespace engine::net
