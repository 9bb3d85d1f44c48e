#include "engine/net/websocket.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <boost/asio/ip/address.hpp>

#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/net/websocket_connection.h"

namespace engine::net {

using websocket_detail::Endpoint;
using websocket_detail::Event;
using websocket_detail::EventKind;

namespace {

// Raised in init() and lowered once per client in finished(), which counted_ guards.
std::atomic<size_t> activeClientCount{0};

std::optional<Endpoint> parseWssUrl(const std::string& url) {
    const std::string scheme = "wss://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string rest = url.substr(scheme.size());
    size_t slash = rest.find('/');
    Endpoint e;
    e.target = slash == std::string::npos ? "/" : rest.substr(slash);
    std::string authority = rest.substr(0, slash);
    if (authority.find('@') != std::string::npos) return std::nullopt;
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        e.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        // Without brackets the first colon ends the host, so a bare "::1" leaves an empty host and
        // is refused below.
        size_t colon = authority.find(':');
        e.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (e.host.empty()) return std::nullopt;
    // Also catches a query or fragment written straight after the host, with no slash between. The
    // cast keeps bytes above 127 from counting as negative where char is signed.
    for (char c : e.host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '?' || c == '#') return std::nullopt;
    // A colon with no digits after it is an error, not a request for the default port.
    if (portText.empty() && authority.back() == ':') return std::nullopt;
    if (portText.empty()) {
        e.port = "443";
    } else {
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The number must use up the whole text and fit a port: "9005x", "0" and "70000" are all
        // refused.
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
            return std::nullopt;
        e.port = std::to_string(port);
    }
    // The parse only tells an IP literal from a name; a failure here is the normal case for a
    // name.
    boost::system::error_code ec;
    asio::ip::make_address(e.host, ec);
    e.hostIsIp = !ec;
    return e;
}

std::string redacted(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& s : secrets) {
        // An empty text matches at every position, so the loop below would never end.
        if (s.empty()) continue;
        // Searching resumes three characters on, just past the inserted "***", so the stars are
        // not searched again. Otherwise a secret of "*" would loop for ever.
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 3))
            text.replace(at, s.size(), "***");
    }
    return text;
}

// Ends of connections that the engine thread handed over, one after another on a thread of their
// own: a goodbye may wait for the peer for closeTimeout, and a thread's end for the machine,
// which no frame should.
// Ends of connections that the engine thread handed over, one after another on a thread of their
// own: a goodbye may wait for the peer for closeTimeout, and a thread's end for the machine,
// which no frame should.
class BackgroundEnds {
public:
    static BackgroundEnds& shared() {
        static BackgroundEnds instance;
        return instance;
    }
    ~BackgroundEnds() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void add(std::function<void()> end) {
        std::lock_guard<std::mutex> lock(mutex_);
        ends_.push_back(std::move(end));
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        changed_.notify_all();
    }
    size_t pending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return ends_.size() + running_;
    }
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ends_.empty() && running_ == 0; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !ends_.empty(); });
            if (ends_.empty()) return;  // stopping, with nothing left
            std::function<void()> end = std::move(ends_.front());
            ends_.pop_front();
            ++running_;
            lock.unlock();
            end();
            end = nullptr;  // what it holds goes here too, off the engine thread
            lock.lock();
            --running_;
            changed_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> ends_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace

WebSocket::Connection::Connection(std::shared_ptr<Link> link, Endpoint endpoint, const WebSocketSettings& settings)
    : link_(std::move(link)), endpoint_(std::move(endpoint)), settings_(settings) {}

WebSocket::Connection::~Connection() { shutDown(); }

void WebSocket::Connection::deliver(const std::shared_ptr<Link>& link, Event& ev) {
    WebSocket* ws = link->owner;
    if (!ws || link->finished) return;
    Delegate* delegate = link->delegate;
    switch (ev.kind) {
        case EventKind::Open:
            if (delegate) delegate->onOpen(*ws);
            break;
        case EventKind::Message:
            if (delegate) delegate->onMessage(*ws, ev.message);
            break;
        case EventKind::Close:
        case EventKind::Error:
            link->finished = true;
            ws->finished();
            ws->handOver();  // the thread has nothing left to do but end
            if (ev.kind == EventKind::Error) {
                ws->errorText_ = ev.text;
                engine::log("WebSocket %s: %s (%s)", errorName(ev.code), ev.text.c_str(),
                            ws->url_.c_str());
                if (delegate) delegate->onError(*ws, ev.code);
            } else if (delegate) {
                delegate->onClose(*ws);
            }
            break;  // the delegate may have deleted the client: touch nothing more
    }
}

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    // Comes first, so events posted up to the join are dropped. Deleting the client therefore
    // calls no onClose().
    if (link_) link_->owner = nullptr;
    shutDown();
    finished();
}

size_t WebSocket::activeClients() { return activeClientCount.load(); }

void WebSocket::finished() {
    if (!counted_) return;
    counted_ = false;
    --activeClientCount;
}

bool WebSocket::init(Delegate* delegate, const std::string& url, const std::vector<std::string>& subprotocols,
                     const WebSocketSettings& settings) {
    // The link is kept after the end, so a used client cannot be started again.
    if (link_) return false;
    url_ = url;
    redact_ = settings.redactInLog;
    link_ = std::make_shared<Link>();
    link_->owner = this;
    link_->delegate = delegate;
    counted_ = true;
    ++activeClientCount;

    // The error is queued rather than reported directly, so the delegate is not called before
    // init() returns. The client counts as active until then.
    auto refuse = [&](ErrorCode code, std::string why) {
        MainQueue::shared().post([link = link_, ev = Event{EventKind::Error, {}, code, std::move(why)}]() mutable {
            Connection::deliver(link, ev);
        });
        return false;
    };
    auto endpoint = parseWssUrl(url);
    if (!endpoint) return refuse(ErrorCode::BadUrl, "not a wss://host:port URL");
    auto connection = std::make_unique<Connection>(link_, *endpoint, settings);
    std::string why;
    if (!connection->setUp(why)) return refuse(ErrorCode::TlsSetup, why);
    connection_ = std::move(connection);
    connection_->start(subprotocols);
    return true;
}

bool WebSocket::send(const std::string& text) {
    if (getReadyState() != State::Open) return false;
    // Only the logged copy is redacted; the text itself is sent unchanged.
    EventLog::shared().record("ws-send", {{"text", redacted(text, redact_)}});
    connection_->send(text);
    return true;
}

void WebSocket::close() { closeAnd(&WebSocket::shutDown); }

void WebSocket::closeInBackground() { closeAnd(&WebSocket::handOver); }

void WebSocket::closeAnd(void (WebSocket::*endNetworkSide)()) {
    if (!link_ || link_->finished) return;
    if (connection_) connection_->state.store(State::Closing);
    (this->*endNetworkSide)();
    link_->finished = true;
    finished();
    if (link_->delegate) link_->delegate->onClose(*this);
}

void WebSocket::handOver() {
    if (!connection_) return;
    std::shared_ptr<Connection> ending(std::move(connection_));
    BackgroundEnds::shared().add([ending] { ending->shutDown(); });
}

size_t WebSocket::closingInBackground() { return BackgroundEnds::shared().pending(); }

void WebSocket::waitForBackgroundCloses() { BackgroundEnds::shared().waitIdle(); }

WebSocket::State WebSocket::getReadyState() const {
    if (connection_) return connection_->state.load();
    // Without a connection, init() either was not called or was refused. A refused client reads as
    // Connecting until its error is delivered.
    return link_ && !link_->finished ? State::Connecting : State::Closed;
}

void WebSocket::shutDown() {
    if (connection_) connection_->shutDown();
}

const char* WebSocket::errorName(ErrorCode code) {
    switch (code) {
        case ErrorCode::BadUrl: return "bad URL";
        case ErrorCode::TlsSetup: return "TLS set-up failed";
        case ErrorCode::ConnectFailed: return "connection failed";
        case ErrorCode::TlsHandshake: return "TLS handshake failed";
        case ErrorCode::Refused: return "WebSocket handshake refused";
        case ErrorCode::Timeout: return "connection timed out";
        case ErrorCode::ConnectionLost: return "connection lost";
    }
    return "error";
}

}  // namespace engine::net
