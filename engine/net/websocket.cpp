#include "engine/net/websocket.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/main_queue.h"

namespace engine::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Engine-thread side of a client, shared with the callbacks in flight so that they can find out
// that the client has gone or has already reported its end.
struct WebSocket::Link {
    WebSocket* owner = nullptr;
    Delegate* delegate = nullptr;
    bool finished = false;  // closed or error delivered: nothing more goes to the delegate
};

namespace {

std::atomic<size_t> activeClientCount{0};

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
        size_t colon = authority.find(':');
        e.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (e.host.empty()) return std::nullopt;
    for (char c : e.host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '?' || c == '#') return std::nullopt;
    if (portText.empty() && authority.back() == ':') return std::nullopt;
    if (portText.empty()) {
        e.port = "443";
    } else {
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
            return std::nullopt;
        e.port = std::to_string(port);
    }
    boost::system::error_code ec;
    asio::ip::make_address(e.host, ec);
    e.hostIsIp = !ec;
    return e;
}

std::string redacted(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& s : secrets) {
        if (s.empty()) continue;
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 3))
            text.replace(at, s.size(), "***");
    }
    return text;
}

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

enum class EventKind { Open, Message, Close, Error };

struct Event {
    EventKind kind;
    WebSocket::Message message;
    WebSocket::ErrorCode code = WebSocket::ErrorCode::ConnectionLost;
    std::string text;
};

}  // namespace

// The network side: one io_context on a thread of its own. Everything below except the
// constructor, start(), send() and shutDown() runs on that thread.
class WebSocket::Connection {
public:
    Connection(std::shared_ptr<Link> link, Endpoint endpoint, const WebSocketSettings& settings)
        : link_(std::move(link)), endpoint_(std::move(endpoint)), settings_(settings) {}

    ~Connection() { shutDown(); }

    // Engine thread, before start(). False with a reason when the trust settings are unusable.
    bool setUp(std::string& error) {
        SSL_CTX_set_min_proto_version(ctx_.native_handle(), TLS1_2_VERSION);
        boost::system::error_code ec;
        ctx_.set_default_verify_paths(ec);
        if (!settings_.tls.caFile.empty()) {
            ctx_.load_verify_file(settings_.tls.caFile, ec);
            if (ec) {
                error = "cannot load CA file " + settings_.tls.caFile + ": " + ec.message();
                return false;
            }
        }
        if (!settings_.tls.verifyPeer) engine::log("WebSocket: peer verification is off");
        ctx_.set_verify_mode(settings_.tls.verifyPeer ? ssl::verify_peer : ssl::verify_none);
        ws_.emplace(io_, ctx_);
        SSL* native = ws_->next_layer().native_handle();
        if (!endpoint_.hostIsIp) SSL_set_tlsext_host_name(native, endpoint_.host.c_str());
        if (settings_.tls.verifyPeer) {
            X509_VERIFY_PARAM* param = SSL_get0_param(native);
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            int ok = endpoint_.hostIsIp
                         ? X509_VERIFY_PARAM_set1_ip_asc(param, endpoint_.host.c_str())
                         : X509_VERIFY_PARAM_set1_host(param, endpoint_.host.c_str(), endpoint_.host.size());
            if (ok != 1) {
                error = "cannot check host name " + endpoint_.host;
                return false;
            }
        }
        return true;
    }

    void start(std::vector<std::string> subprotocols) {
        thread_ = std::thread([this] { io_.run(); });
        asio::post(io_, [this, protocols = std::move(subprotocols)] { connect(protocols); });
    }

    void send(std::string text) {
        asio::post(io_, [this, text = std::move(text)]() mutable {
            if (phase_ != Phase::Open) return;
            outbox_.push_back(std::move(text));
            if (!writing_) writeNext();
        });
    }

    // Engine or background thread: says goodbye when open (bounded by closeTimeout), then stops
    // the thread.
    // Frames sent before are queued ahead of the goodbye and go out first: the bound starts
    // once the thread has got that far, which a busy machine may delay.
    void shutDown() {
        if (!thread_.joinable()) return;
        auto reached = std::make_shared<std::promise<void>>();
        auto done = std::make_shared<std::promise<void>>();
        auto closing = reached->get_future();
        auto finished = done->get_future();
        asio::post(io_, [this, reached, done] {
            reached->set_value();
            beginClose(done);
        });
        closing.wait_for(kQueueBound);
        finished.wait_for(settings_.closeTimeout + std::chrono::milliseconds(100));
        work_.reset();
        io_.stop();
        thread_.join();
        state.store(State::Closed);
    }

    static void deliver(const std::shared_ptr<Link>& link, Event& ev) {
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

    std::atomic<State> state{State::Connecting};

private:
    enum class Phase { Resolving, Connecting, Tls, Upgrade, Open, Closing, Ended };
    using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    void post(Event ev) {
        MainQueue::shared().post([link = link_, ev = std::move(ev)]() mutable { deliver(link, ev); });
    }

    void closeSocket() {
        boost::system::error_code ec;
        beast::get_lowest_layer(*ws_).socket().close(ec);
    }

    void connect(const std::vector<std::string>& subprotocols) {
        std::string offered;
        for (const auto& p : subprotocols) offered += (offered.empty() ? "" : ", ") + p;
        ws_->set_option(websocket::stream_base::decorator([offered](websocket::request_type& req) {
            req.set(http::field::user_agent, "nuvora-engine");
            if (!offered.empty()) req.set(http::field::sec_websocket_protocol, offered);
        }));
        ws_->set_option(websocket::stream_base::timeout{
            settings_.connectTimeout, websocket::stream_base::none(), false});
        ws_->read_message_max(settings_.maxMessageBytes);

        deadline_.expires_after(settings_.connectTimeout);
        deadline_.async_wait([this](boost::system::error_code ec) {
            if (ec || phase_ >= Phase::Open) return;
            timedOut_ = true;
            resolver_.cancel();
            closeSocket();
        });
        phase_ = Phase::Resolving;
        resolver_.async_resolve(endpoint_.host, endpoint_.port,
                                [this](boost::system::error_code ec, tcp::resolver::results_type results) {
                                    if (ec) return fail(ErrorCode::ConnectFailed, ec);
                                    phase_ = Phase::Connecting;
                                    beast::get_lowest_layer(*ws_).async_connect(
                                        results, [this](boost::system::error_code ec2, const tcp::endpoint&) {
                                            if (ec2) return fail(ErrorCode::ConnectFailed, ec2);
                                            handshakeTls();
                                        });
                                });
    }

    void handshakeTls() {
        if (phase_ == Phase::Ended) return;
        phase_ = Phase::Tls;
        ws_->next_layer().async_handshake(ssl::stream_base::client, [this](boost::system::error_code ec) {
            if (ec) {
                long verdict = SSL_get_verify_result(ws_->next_layer().native_handle());
                std::string why = ec.message();
                if (verdict != X509_V_OK) why += std::string(": ") + X509_verify_cert_error_string(verdict);
                return fail(ErrorCode::TlsHandshake, ec, why);
            }
            phase_ = Phase::Upgrade;
            ws_->async_handshake(endpoint_.hostHeader(), endpoint_.target,
                                 [this](boost::system::error_code ec2) {
                                     if (ec2) return fail(ErrorCode::Refused, ec2);
                                     opened();
                                 });
        });
    }

    void opened() {
        deadline_.cancel();
        phase_ = Phase::Open;
        state.store(State::Open);
        post(Event{EventKind::Open, {}, {}, {}});
        readNext();
    }

    void readNext() {
        ws_->async_read(buffer_, [this](boost::system::error_code ec, size_t) {
            if (ec) {
                if (phase_ == Phase::Closing || phase_ == Phase::Ended) return;
                if (ec == websocket::error::closed) return end(Event{EventKind::Close, {}, {}, {}});
                return fail(ErrorCode::ConnectionLost, ec);
            }
            Event ev{EventKind::Message, {beast::buffers_to_string(buffer_.data()), ws_->got_binary()}, {}, {}};
            buffer_.consume(buffer_.size());
            post(std::move(ev));
            readNext();
        });
    }

    void writeNext() {
        writing_ = true;
        ws_->text(true);
        ws_->async_write(asio::buffer(outbox_.front()), [this](boost::system::error_code ec, size_t) {
            writing_ = false;
            if (ec) {
                if (phase_ == Phase::Open) fail(ErrorCode::ConnectionLost, ec);
                if (phase_ == Phase::Closing && goodbye_) closed(std::exchange(goodbye_, nullptr));
                return;
            }
            outbox_.pop_front();
            if (!outbox_.empty() && (phase_ == Phase::Open || phase_ == Phase::Closing)) return writeNext();
            if (phase_ == Phase::Closing && goodbye_) sayGoodbye();
        });
    }

    void fail(ErrorCode code, boost::system::error_code ec, std::string why = {}) {
        if (phase_ == Phase::Ended || phase_ == Phase::Closing) return;
        if (timedOut_) code = ErrorCode::Timeout;
        if (why.empty()) why = ec.message();
        end(Event{EventKind::Error, {}, code, timedOut_ ? "no connection in time" : why});
    }

    void end(Event ev) {
        phase_ = Phase::Ended;
        state.store(State::Closed);
        deadline_.cancel();
        closeSocket();
        post(std::move(ev));
    }

    void beginClose(const std::shared_ptr<std::promise<void>>& done) {
        if (phase_ != Phase::Open) {
            if (phase_ != Phase::Ended) {
                phase_ = Phase::Ended;
                resolver_.cancel();
                deadline_.cancel();
                closeSocket();
            }
            done->set_value();
            return;
        }
        phase_ = Phase::Closing;
        deadline_.expires_after(settings_.closeTimeout);
        deadline_.async_wait([this](boost::system::error_code ec) {
            if (!ec) closeSocket();
        });
        // What was sent before the close goes out first.
        goodbye_ = done;
        if (!writing_) sayGoodbye();
    }

    void sayGoodbye() {
        ws_->async_close(websocket::close_code::normal,
                         [this, done = std::exchange(goodbye_, nullptr)](boost::system::error_code) { closed(done); });
    }

    void closed(const std::shared_ptr<std::promise<void>>& done) {
        phase_ = Phase::Ended;
        deadline_.cancel();
        closeSocket();
        done->set_value();
    }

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
    std::shared_ptr<std::promise<void>> goodbye_;  // set while the outbox drains before the close
    bool timedOut_ = false;
    Phase phase_ = Phase::Resolving;
    std::thread thread_;
};

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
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
    if (link_) return false;
    url_ = url;
    redact_ = settings.redactInLog;
    link_ = std::make_shared<Link>();
    link_->owner = this;
    link_->delegate = delegate;
    counted_ = true;
    ++activeClientCount;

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
