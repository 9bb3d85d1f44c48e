#include "servers/chat/connection.h"

#include <boost/asio/write.hpp>

#include "servers/game/support/listener.h"

namespace nuvora::chat_server {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {
// A write takes the lines queued, up to this much together (a line is never split).
constexpr size_t kWriteChunk = 64 * 1024;
}  // namespace

void log(const std::string& line) { server::announce(line); }

Connection::Connection(asio::ip::tcp::socket socket, asio::ssl::context& tls, Hub& hub, int room, uint64_t id,
                       const ChatLimits& limits)
    : stream_(std::move(socket), tls),
      hub_(hub),
      room_(room),
      id_(id),
      limits_(limits),
      watchdog_(stream_.get_executor()),
      reader_(limits.maxLineBytes) {}

void Connection::start() {
    started_ = lastActive_ = lastTaken_ = Clock::now();
    watch();
    stream_.async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return self->finish();  // not a TLS client we trust to talk to: nothing to report
        self->secured_ = true;
        self->watch();  // now the join deadline
        self->readNext();
        self->writeNext();
    });
}

// One timer for the deadlines: the handshake, the join, silence both ways, and how long a client
// that takes nothing may hold its room up.
void Connection::watch() {
    const auto now = Clock::now();
    Clock::time_point due = !secured_ ? started_ + limits_.handshake
                            : !everJoined_ ? std::min(started_ + limits_.joinTimeout, lastActive_ + limits_.idle)
                                           : lastActive_ + limits_.idle;
    if (now >= due) return drop(!secured_ ? "no TLS handshake in time" : !everJoined_ ? "no join in time" : "idle");
    if (holding_) {
        if (now >= lastTaken_ + limits_.stall) judgeHolding();
        if (holding_) due = std::min(due, lastTaken_ + limits_.stall);
    }
    watchdog_.expires_at(due);
    watchdog_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (!ec && !self->finished_) self->watch();
    });
}

void Connection::readNext() {
    if (reading_ || finished_) return;
    reading_ = true;
    stream_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](boost::system::error_code ec, size_t n) {
        self->reading_ = false;
        if (ec) return self->finish();
        self->lastActive_ = Clock::now();
        self->held_.append(self->chunk_.data(), n);
        if (self->takeHeld()) self->readNext();
    });
}

bool Connection::takeHeld() {
    auto self = shared_from_this();
    size_t from = 0;
    while (from < held_.size() && !finished_) {
        if (!hub_.mayRead(self)) break;  // the room calls resume() when it takes lines again
        const size_t nl = held_.find('\n', from);
        const size_t to = nl == std::string::npos ? held_.size() : nl + 1;
        reader_.feed(
            std::string_view(held_).substr(from, to - from),
            [&](std::string&& line) {
                if (!finished_) hub_.received(self, line);
            },
            [&] { log("connection " + std::to_string(id_) + ": a line over the limit, dropped"); });
        from = to;
    }
    held_.erase(0, from);
    return held_.empty() && !finished_;
}

void Connection::resume() {
    if (takeHeld()) readNext();
}

void Connection::send(const std::shared_ptr<const std::string>& line) {
    if (finished_) return;
    if (queuedBytes_ + line->size() > limits_.maxQueuedBytes) return drop("reads too slowly");
    if (queuedBytes_ == 0) lastTaken_ = Clock::now();  // it waits for this one from now on
    queue_.push_back(line);
    queuedBytes_ += line->size();
    judgeHolding();
    if (secured_) writeNext();
}

void Connection::writeNext() {
    if (finished_ || queue_.empty() || !writing_.empty()) return;
    while (!queue_.empty() && (writing_.empty() || writing_.size() + queue_.front()->size() <= kWriteChunk)) {
        writing_ += *queue_.front();
        queue_.pop_front();
    }
    asio::async_write(stream_, asio::buffer(writing_), [self = shared_from_this()](boost::system::error_code ec, size_t) {
        self->queuedBytes_ -= self->writing_.size();
        // A quiet client keeps no buffer of its last burst.
        if (self->queue_.empty()) self->writing_ = std::string();
        self->writing_.clear();
        if (ec) return self->finish();
        self->lastActive_ = self->lastTaken_ = Clock::now();
        self->judgeHolding();
        self->writeNext();
    });
}

// Behind by more than half the bound, it holds its room up until it is down to a quarter, or
// until it has taken nothing for the stall time.
void Connection::judgeHolding() {
    const bool stalled = queuedBytes_ > 0 && Clock::now() >= lastTaken_ + limits_.stall;
    const bool holds = !finished_ && !stalled &&
                       queuedBytes_ > (holding_ ? limits_.maxQueuedBytes / 4 : limits_.maxQueuedBytes / 2);
    if (holds == holding_) return;
    holding_ = holds;
    hub_.holding(*this, holds);
    if (holds) watch();
}

void Connection::drop(const std::string& why) {
    if (finished_) return;
    log("connection " + std::to_string(id_) + " dropped: " + why);
    finish();
}

void Connection::finish() {
    if (finished_) return;
    finished_ = true;
    watchdog_.cancel();
    boost::system::error_code ignored;
    stream_.lowest_layer().close(ignored);
    queue_.clear();  // a write in flight keeps its own lines until it ends
    held_.clear();
    judgeHolding();
    hub_.closed(shared_from_this());
}

}  // namespace nuvora::chat_server
