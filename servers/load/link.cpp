#include "servers/load/link.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/write.hpp>

#include "servers/game/ws_handshake.h"

namespace nuvora::load {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Link::Link(asio::io_context& io, asio::ssl::context& tls, int port, Speak speak, Handlers handlers)
    : io_(io), stream_(io, tls), port_(port), speak_(speak), handlers_(std::move(handlers)) {
    stream_.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
}

void Link::start() {
    auto self = shared_from_this();
    tcp::endpoint to(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_));
    stream_.lowest_layer().async_connect(to, [self](boost::system::error_code ec) {
        if (ec) return self->end();
        boost::system::error_code ignored;
        self->stream_.lowest_layer().set_option(tcp::no_delay(true), ignored);
        self->stream_.async_handshake(asio::ssl::stream_base::client, [self](boost::system::error_code tls) {
            if (tls) return self->end();
            if (self->speak_ == Speak::WebSocket) {
                self->key_ = "bnV2b3JhIGxvYWQga2V5IQ==";  // any 16 bytes will do
                self->queued_ = ws::upgradeRequest("127.0.0.1", "/", self->key_);
                self->writeNext();
            } else {
                self->open_ = true;
                if (self->handlers_.opened) self->handlers_.opened(*self);
            }
            self->readNext();
        });
    });
}

void Link::readNext() {
    stream_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](boost::system::error_code ec, size_t n) {
        if (ec) return self->end();
        self->take(std::string_view(self->chunk_, n));
        if (!self->ended_) self->readNext();
    });
}

void Link::take(std::string_view bytes) {
    if (speak_ == Speak::Lines) {
        lineBuffer_.append(bytes);
        size_t from = 0;
        for (size_t nl; (nl = lineBuffer_.find('\n', from)) != std::string::npos; from = nl + 1)
            handlers_.received(*this, std::string_view(lineBuffer_).substr(from, nl - from));
        lineBuffer_.erase(0, from);
        return;
    }
    if (speak_ != Speak::WebSocket) return;
    if (!frames_) {
        head_.append(bytes);
        const size_t headEnd = head_.find("\r\n\r\n");
        if (headEnd == std::string::npos) return;
        if (head_.rfind("HTTP/1.1 101", 0) != 0 || head_.find(ws::acceptFor(key_)) == std::string::npos)
            return end();
        frames_.emplace(false, 64u << 20);
        frames_->feed(std::string_view(head_).substr(headEnd + 4));
        open_ = true;
        if (handlers_.opened) handlers_.opened(*this);
    } else {
        frames_->feed(bytes);
    }
    while (auto e = frames_->next()) {
        if (e->kind == ws::FrameReader::Event::Text) handlers_.received(*this, e->data);
        else if (e->kind == ws::FrameReader::Event::Ping) queued_ += ws::frame(ws::Opcode::Pong, e->data, nullptr);
        else if (e->kind == ws::FrameReader::Event::Close || e->kind == ws::FrameReader::Event::Failed) return end();
    }
    writeNext();
}

void Link::send(std::string_view text) {
    if (ended_) return;
    if (speak_ == Speak::WebSocket) {
        maskState_ = maskState_ * 1664525u + 1013904223u;
        const ws::Mask mask = {static_cast<uint8_t>(maskState_), static_cast<uint8_t>(maskState_ >> 8),
                               static_cast<uint8_t>(maskState_ >> 16), static_cast<uint8_t>(maskState_ >> 24)};
        ws::appendFrame(queued_, ws::Opcode::Text, text, &mask);
    } else {
        queued_.append(text);
        queued_ += '\n';
    }
    writeNext();
}

void Link::writeNext() {
    if (ended_ || queued_.empty() || !writing_.empty()) return;
    writing_.swap(queued_);
    asio::async_write(stream_, asio::buffer(writing_), [self = shared_from_this()](boost::system::error_code ec, size_t) {
        self->writing_.clear();
        if (ec) return self->end();
        self->writeNext();
    });
}

void Link::close() {
    boost::system::error_code ignored;
    stream_.lowest_layer().close(ignored);
}

void Link::end() {
    if (ended_) return;
    ended_ = true;
    open_ = false;
    close();
    if (handlers_.ended) handlers_.ended(*this);
}

}  // namespace nuvora::load
