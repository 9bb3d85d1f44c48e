// An open connection's reading and writing, and its way out: the goodbye, a failure, the end.

#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/main_queue.h"
#include "engine/net/websocket_connection.h"

namespace engine::net {

namespace websocket = beast::websocket;
using websocket_detail::EventKind;

void WebSocket::Connection::send(std::string text) {
    asio::post(io_, [this, text = std::move(text)]() mutable {
        if (phase_ != Phase::Open) return;
        outbox_.push_back(std::move(text));
        if (!writing_) writeNext();
    });
}

void WebSocket::Connection::shutDown() {
    if (!thread_.joinable()) return;
    auto reached = std::make_shared<std::promise<void>>();
    auto done = std::make_shared<std::promise<void>>();
    auto closing = reached->get_future();
    auto finished = done->get_future();
    asio::post(io_, [this, reached, done] {
        reached->set_value();
        beginClose(done);
    });
    closing.wait_for(websocket_detail::kQueueBound);
    finished.wait_for(settings_.closeTimeout + std::chrono::milliseconds(100));
    work_.reset();
    io_.stop();
    thread_.join();
    state.store(State::Closed);
}

void WebSocket::Connection::post(Event ev) {
    MainQueue::shared().post([link = link_, ev = std::move(ev)]() mutable { deliver(link, ev); });
}

void WebSocket::Connection::closeSocket() {
    boost::system::error_code ec;
    beast::get_lowest_layer(*ws_).socket().close(ec);
}

void WebSocket::Connection::readNext() {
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

void WebSocket::Connection::writeNext() {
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

void WebSocket::Connection::fail(ErrorCode code, boost::system::error_code ec, std::string why) {
    if (phase_ == Phase::Ended || phase_ == Phase::Closing) return;
    if (timedOut_) code = ErrorCode::Timeout;
    if (why.empty()) why = ec.message();
    end(Event{EventKind::Error, {}, code, timedOut_ ? "no connection in time" : why});
}

void WebSocket::Connection::end(Event ev) {
    phase_ = Phase::Ended;
    state.store(State::Closed);
    deadline_.cancel();
    closeSocket();
    post(std::move(ev));
}

void WebSocket::Connection::beginClose(const Done& done) {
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

void WebSocket::Connection::sayGoodbye() {
    ws_->async_close(websocket::close_code::normal,
                     [this, done = std::exchange(goodbye_, nullptr)](boost::system::error_code) { closed(done); });
}

void WebSocket::Connection::closed(const Done& done) {
    phase_ = Phase::Ended;
    deadline_.cancel();
    closeSocket();
    done->set_value();
}

}  // namespace engine::net
