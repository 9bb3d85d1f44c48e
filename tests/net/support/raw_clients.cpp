#include "net/support/raw_clients.h"

#include <iconv.h>

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net/support/server_process.h"
#include "support/deadline.h"

namespace nuvora::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

asio::ssl::context trustingTheSetUp() {
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(netFile("server.crt"));
    // Without verify_peer a handshake would succeed with any certificate, and the file loaded
    // above would have no effect.
    tls.set_verify_mode(asio::ssl::verify_peer);
    return tls;
}

tcp::endpoint loopback(int port) { return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}; }

}  // namespace

bool strictUtf8(const std::string& text) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = text;
    // One input byte yields at most one character, and each takes 4 bytes in UTF-32, so the output
    // cannot run out of room.
    std::vector<char> out(4 * text.size() + 4);
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv reports both an invalid sequence and one cut off at the end as -1, so "é" without its
    // second byte is refused.
    return r != static_cast<size_t>(-1) && inLeft == 0;
}

// ---- Crowd ----

struct Crowd::Connection {
    Connection(asio::io_context& io, asio::ssl::context& tls) : ws(io, tls) {}
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
    beast::flat_buffer buffer;
    char scratch[4096];
};

Crowd::Crowd(int port) : port_(port), tls_(trustingTheSetUp()) {
    // The work guard must exist before the thread starts, or run() would find nothing to do and
    // return at once.
    work_.emplace(io_.get_executor());
    thread_ = std::thread([this] { io_.run(); });
}

Crowd::~Crowd() {
    // Stopping abandons the pending operations, so the join does not wait for connections that are
    // still held.
    io_.stop();
    thread_.join();
}

void Crowd::stay(int count, Stage stage) {
    asio::post(io_, [this, count, stage] {
        // With stay(120, stage) on an idle crowd, 50 start here and 70 wait; each one that reaches
        // its stage or fails starts the next through stayNext.
        toStay_.insert(toStay_.end(), count, stage);
        while (stayingUnderWay_ < kAtOnce && !toStay_.empty()) stayNext();
    });
}

void Crowd::stayNext() {
    if (toStay_.empty()) return;
    auto c = std::make_shared<Connection>(io_, tls_);
    // Kept until the crowd is destroyed, so this side does not close a connection just because its
    // last handler has finished.
    staying_.push_back(c);
    stayingUnderWay_++;
    run(c, toStay_.front(), false);
    toStay_.pop_front();
}

void Crowd::connectAndDrop(int count, int atOnce) {
    asio::post(io_, [this, count, atOnce] {
        toDrop_ += count;
        // Starts up to atOnce chains; each finished connection calls dropNext again, which keeps
        // the number under way constant until toDrop_ is reached.
        for (int i = 0; i < atOnce; ++i) dropNext();
    });
}

void Crowd::dropNext() {
    if (dropStarted_ >= toDrop_) return;
    // The counter runs on across calls: connections 0, 1, 2 stop at Tcp, Tls, WebSocket, and
    // number 3 is Tcp again.
    auto stage = static_cast<Stage>(dropStarted_++ % 3);
    run(std::make_shared<Connection>(io_, tls_), stage, true);
}

void Crowd::run(const std::shared_ptr<Connection>& c, Stage stage, bool drop) {
    auto& lowest = beast::get_lowest_layer(c->ws);
    lowest.expires_after(testing_support::scaled(std::chrono::seconds(10)));
    lowest.async_connect(loopback(port_), [this, c, stage, drop](beast::error_code ec) {
        advance(c, stage, drop, ec ? -1 : static_cast<int>(Stage::Tcp));
    });
}

// `done` is the stage just reached, or -1 when the last step failed.
void Crowd::advance(const std::shared_ptr<Connection>& c, Stage stage, bool drop, int done) {
    // For the WebSocket stage, done goes 0, 1, 2 and ends here at 2; for Tcp it ends at 0 without
    // any handshake.
    if (done < 0 || done == static_cast<int>(stage)) {
        // A connection to be dropped that fails is counted in failed_ and, below, in dropped_ as
        // well.
        if (done < 0) failed_++;
        if (drop) {
            beast::error_code ignored;
            beast::get_lowest_layer(c->ws).socket().close(ignored);
            dropped_++;
            return dropNext();
        }
        if (done >= 0) {
            reached_++;
            hold(c, stage);
        }
        // The slot is freed on failure too, otherwise the queue would stall once 50 had failed.
        stayingUnderWay_--;
        return stayNext();
    }
    // Builds the handler for the next step, with the stage to report if that step succeeds.
    auto next = [this, c, stage, drop](int reached) {
        return [this, c, stage, drop, reached](beast::error_code ec) { advance(c, stage, drop, ec ? -1 : reached); };
    };
    if (done == static_cast<int>(Stage::Tcp))
        c->ws.next_layer().async_handshake(asio::ssl::stream_base::client, next(static_cast<int>(Stage::Tls)));
    else
        c->ws.async_handshake("127.0.0.1", "/", next(static_cast<int>(Stage::WebSocket)));
}

// Reads until the server ends the connection.
void Crowd::hold(const std::shared_ptr<Connection>& c, Stage stage) {
    // Lifts the limit set in run, which would otherwise cut off a quiet connection after 10
    // seconds.
    beast::get_lowest_layer(c->ws).expires_never();
    auto again = [this, c, stage](beast::error_code ec, size_t) {
        if (ec) {
            ended_++;
            return;
        }
        // The data is not looked at; clearing keeps the buffer from growing over a long stay.
        c->buffer.clear();
        hold(c, stage);
    };
    if (stage == Stage::WebSocket) c->ws.async_read(c->buffer, again);
    else if (stage == Stage::Tls) c->ws.next_layer().async_read_some(asio::buffer(c->scratch), again);
    else beast::get_lowest_layer(c->ws).socket().async_read_some(asio::buffer(c->scratch), again);
}

// ---- LineClient ----

LineClient::LineClient(int port, int receiveBuffer)
    : tls_(trustingTheSetUp()), stream_(io_, tls_) {
    auto& socket = beast::get_lowest_layer(stream_).socket();
    beast::error_code ec;
    // Opened by hand so that the receive buffer is set before connecting, when TCP settles its
    // window scaling.
    socket.open(tcp::v4(), ec);
    if (receiveBuffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer), ec);
    beast::error_code result = asio::error::operation_aborted;
    // The handlers refer to locals, which works because runFor returns only after they have run.
    runFor(10s, [&] {
        beast::get_lowest_layer(stream_).async_connect(loopback(port), [&](beast::error_code connected) {
            if (connected) {
                result = connected;
                return;
            }
            stream_.async_handshake(asio::ssl::stream_base::client, [&](beast::error_code shaken) { result = shaken; });
        });
    });
    connected_ = !result;
}

LineClient::~LineClient() {
    beast::error_code ignored;
    // Closes the socket directly, without a TLS goodbye to the server.
    beast::get_lowest_layer(stream_).socket().close(ignored);
}

// Runs what `start` began until it ends or the time is up; then it is cancelled (its handler
// sees operation_aborted).
template <class Start>
bool LineClient::runFor(std::chrono::milliseconds timeout, Start start) {
    start();
    io_.restart();
    io_.run_for(timeout);
    // The context counts as stopped only when it ran out of work, meaning the operation finished;
    // after a timeout it does not.
    if (io_.stopped()) return true;
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().cancel(ignored);
    io_.restart();
    // Lets the cancelled handler run now, while the caller's variables it writes to still exist.
    io_.run();
    return false;
}

bool LineClient::sendRaw(const std::string& bytes, std::chrono::milliseconds timeout) {
    if (!connected_ || ended_) return false;
    beast::error_code result = asio::error::operation_aborted;
    runFor(testing_support::scaled(timeout), [&] {
        asio::async_write(stream_, asio::buffer(bytes), [&](beast::error_code ec, size_t) { result = ec; });
    });
    return !result;
}

std::optional<std::string> LineClient::readLine(std::chrono::milliseconds timeout) {
    return readLineBy(std::chrono::steady_clock::now() + testing_support::scaled(timeout));
}

std::optional<std::string> LineClient::readLineBy(std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (size_t nl = pending_.find('\n'); nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        if (!readMore(until)) return std::nullopt;
    }
}

bool LineClient::readMore(std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!connected_ || ended_ || left.count() <= 0) return false;
    char chunk[16384];
    size_t got = 0;
    beast::error_code result;
    runFor(left, [&] {
        stream_.async_read_some(asio::buffer(chunk), [&](beast::error_code ec, size_t n) {
            result = ec;
            got = n;
        });
    });
    pending_.append(chunk, got);
    if (result == asio::error::operation_aborted) return false;
    if (result) ended_ = true;
    return true;
}

bool LineClient::endsWithin(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + testing_support::scaled(timeout);
    while (!ended_ && std::chrono::steady_clock::now() < until) {
        readLineBy(until);
        pending_.clear();
    }
    return ended_;
}

std::string LineClient::readSome(std::chrono::milliseconds timeout) {
    if (pending_.empty()) readMore(std::chrono::steady_clock::now() + testing_support::scaled(timeout));
    return std::exchange(pending_, {});
}

std::optional<std::string> LineClient::readBytesBy(size_t count, std::chrono::steady_clock::time_point until) {
    while (pending_.size() < count)
        if (!readMore(until)) return std::nullopt;
    std::string out = pending_.substr(0, count);
    pending_.erase(0, count);
    return out;
}

std::optional<std::string> LineClient::readHttpAnswer(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + testing_support::scaled(timeout);
    std::string head;
    size_t length = 0;
    for (;;) {
        auto line = readLineBy(until);
        if (!line) return std::nullopt;
        head += *line + "\n";
        if (*line == "\r" || line->empty()) break;
        std::string lower = *line;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string field = "content-length:";
        if (lower.rfind(field, 0) == 0) length = std::strtoul(line->c_str() + field.size(), nullptr, 10);
    }
    auto body = readBytesBy(length, until);
    if (!body) return std::nullopt;
    return head + *body;
}

}  // namespace nuvora::testing
