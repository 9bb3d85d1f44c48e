/*
 * Runs one WebSocket connection over TLS: two handshakes, then one read at a time, each message
 * going to the hub. Outgoing frames wait in outbox_, and writeNext sends them singly. Pending
 * handlers hold a shared_ptr that keeps the session alive. The flags and queue have no lock, so
 * calls must come from the thread that runs the handlers.
 */
#include "servers/game/session.h"

namespace nuvora::game_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

Session::Session(asio::ip::tcp::socket socket, asio::ssl::context& tls, Hub& hub, uint64_t id,
                 const SessionLimits& limits)
    : ws_(std::move(socket), tls), hub_(hub), id_(id), limits_(limits), keyTimer_(ws_.get_executor()) {}

void Session::start() {
    auto self = shared_from_this();
    // Armed before the handshakes, so their time counts towards the key timeout too.
    if (limits_.keyTimeout.count() > 0) {
        keyTimer_.expires_after(limits_.keyTimeout);
        keyTimer_.async_wait([self](beast::error_code ec) {
            // The flag is tested as well because cancel cannot recall a handler already queued
            // when the key arrives.
            if (!ec && !self->keyAccepted_) self->drop();
        });
    }
    beast::get_lowest_layer(ws_).expires_after(limits_.handshake);
    ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
        if (ec) return;  // not a TLS client we trust to talk to: nothing to report
        // The WebSocket stream has its own timeouts from here on; the TCP deadline left running
        // would cut the connection.
        beast::get_lowest_layer(self->ws_).expires_never();
        websocket::stream_base::timeout t{self->limits_.handshake, self->limits_.idle, true};
        self->ws_.set_option(t);
        self->ws_.read_message_max(self->limits_.maxMessageBytes);
        self->ws_.async_accept([self](beast::error_code ec2) {
            if (ec2) return;
            // Set before the hub hears of the session, so a send from inside opened can start
            // writing at once.
            self->open_ = true;
            self->hub_.opened(self);
            self->readNext();
            if (!self->outbox_.empty() && !self->writing_) self->writeNext();
        });
    });
}

void Session::readNext() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, size_t) {
        if (ec) return self->finish();
        std::string data = beast::buffers_to_string(self->buffer_.data());
        self->buffer_.consume(self->buffer_.size());
        self->hub_.received(self, data, self->ws_.got_binary());
        // The hub may have dropped the session while handling the message.
        if (!self->finished_) self->readNext();
    });
}

void Session::keyShown() {
    keyAccepted_ = true;
    keyTimer_.cancel();
}

void Session::send(std::string data, bool binary) {
    if (finished_) return;
    // The count includes the frame being written. A peer that reads too slowly is hung up on
    // instead of letting the queue grow.
    if (outbox_.size() >= limits_.maxQueuedFrames) return drop();
    outbox_.push_back({std::move(data), binary ? Frame::Binary : Frame::Text});
    if (open_ && !writing_) writeNext();
}

void Session::close() {
    if (finished_) return;
    // Queued like any frame, so what was sent before it still goes out first.
    outbox_.push_back({{}, Frame::Close});
    if (open_ && !writing_) writeNext();
}

void Session::drop() {
    if (finished_) return;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    finish();
}

void Session::writeNext() {
    if (outbox_.empty() || finished_) return;
    writing_ = true;
    auto self = shared_from_this();
    Frame& f = outbox_.front();
    if (f.kind == Frame::Close) {
        ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
            self->writing_ = false;
            self->finish();
        });
        return;
    }
    ws_.binary(f.kind == Frame::Binary);
    // The write reads straight from the queued frame, which is why it is popped only on
    // completion.
    ws_.async_write(asio::buffer(f.data), [self](beast::error_code ec, size_t) {
        self->writing_ = false;
        if (ec) self->finish();
        if (self->finished_) {
            self->outbox_.clear();
            return;
        }
        self->outbox_.pop_front();
        self->writeNext();
    });
}

void Session::finish() {
    if (finished_) return;
    // Set before the hub is told, so a send or drop it makes from closed returns at once.
    finished_ = true;
    keyTimer_.cancel();
    if (!writing_) outbox_.clear();  // else the write in flight still reads its frame
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
    // The hub hears closed only for a session it was told had opened.
    if (open_) {
        open_ = false;
        hub_.closed(shared_from_this());
    }
}

}  // namespace nuvora::game_server
