/*
 * Serves one chat client over TLS. After the handshake, a read loop cuts the incoming bytes into
 * lines for the hub, while send() queues outgoing lines that are written in batches. Each pending
 * operation holds a shared_ptr to the connection, so it must be owned by one before start() is
 * called. Errors and missed deadlines end in finish(), which takes effect once and tells the hub.
 */
#include "servers/chat/connection.h"

#include <boost/asio/write.hpp>

#include "servers/game/support/listener.h"

namespace nuvora::chat_server {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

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
    started_ = lastActive_ = Clock::now();
    watch();
    stream_.async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return self->finish();  // not a TLS client we trust to talk to: nothing to report
        self->secured_ = true;
        self->watch();  // now the join deadline
        self->readNext();
        self->writeNext();
    });
}

// One timer for the three deadlines: the handshake, the join, and silence both ways.
void Connection::watch() {
    // Reads and writes only move lastActive_, not the timer. With an idle limit of 60 s and
    // activity at 50 s, the wake-up at 60 s finds the new deadline of 110 s and waits again.
    Clock::time_point due = !secured_ ? started_ + limits_.handshake
                            : !everJoined_ ? std::min(started_ + limits_.joinTimeout, lastActive_ + limits_.idle)
                                           : lastActive_ + limits_.idle;
    if (Clock::now() >= due) {
        return drop(!secured_ ? "no TLS handshake in time" : !everJoined_ ? "no join in time" : "idle");
    }
    // Setting a new expiry cancels the earlier wait, whose handler then gets an error and stops,
    // so just one wait goes on.
    watchdog_.expires_at(due);
    watchdog_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (!ec && !self->finished_) self->watch();
    });
}

void Connection::readNext() {
    stream_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](boost::system::error_code ec, size_t n) {
        if (ec) return self->finish();
        self->lastActive_ = Clock::now();
        self->reader_.feed(
            std::string_view(self->chunk_.data(), n),
            [&](std::string&& line) {
                // One chunk can hold several lines, and handling one may close the connection; the
                // rest are then skipped.
                if (!self->finished_) self->hub_.received(self, line);
            },
            [&] { log("connection " + std::to_string(self->id_) + ": a line over the limit, dropped"); });
        if (!self->finished_) self->readNext();
    });
}

void Connection::send(const std::shared_ptr<const std::string>& line) {
    if (finished_) return;
    // queuedBytes_ includes the lines being written, so a stalled write counts too. drop() calls
    // hub_.closed() before send() returns, so a hub that loops over its connections must allow for
    // that.
    if (queuedBytes_ + line->size() > limits_.maxQueuedBytes) return drop("reads too slowly");
    queue_.push_back(line);
    queuedBytes_ += line->size();
    // Before the handshake ends lines only collect; start() then sends them.
    if (secured_ && writing_.empty()) writeNext();
}

void Connection::writeNext() {
    // A non-empty writing_ marks a write in progress; two writes on one stream must not overlap.
    if (finished_ || queue_.empty() || !writing_.empty()) return;
    std::vector<asio::const_buffer> buffers;
    while (!queue_.empty() && writing_.size() < 64) {
        // The buffers only point at the text, so writing_ must own the lines until the write
        // completes.
        writing_.push_back(std::move(queue_.front()));
        queue_.pop_front();
        buffers.push_back(asio::buffer(*writing_.back()));
    }
    asio::async_write(stream_, buffers, [self = shared_from_this()](boost::system::error_code ec, size_t) {
        for (const auto& l : self->writing_) self->queuedBytes_ -= l->size();
        self->writing_.clear();
        if (ec) return self->finish();
        self->lastActive_ = Clock::now();
        self->writeNext();
    });
}

void Connection::drop(const std::string& why) {
    if (finished_) return;
    log("connection " + std::to_string(id_) + " dropped: " + why);
    finish();
}

void Connection::finish() {
    if (finished_) return;
    // Set first: closing the socket makes pending operations fail, and their handlers call
    // finish() again.
    finished_ = true;
    watchdog_.cancel();
    boost::system::error_code ignored;
    stream_.lowest_layer().close(ignored);
    queue_.clear();  // a write in flight keeps its own lines until it ends
    hub_.closed(shared_from_this());
}

}  // namespace nuvora::chat_server
