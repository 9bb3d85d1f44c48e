#pragma once
// One HTTP(S) connection of a stand-in server: requests read one after the other, each answered
// before the next is read, with a cap on the body and time limits on every step.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace nuvora::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using PlainStream = boost::beast::tcp_stream;

struct HttpHandlers {
    // Answers a request by calling `reply` once, from any thread, now or later.
    std::function<void(HttpRequest&& request, std::function<void(HttpResponse)> reply)> answer;
    // The answer to a request whose body passed the cap (the connection closes after it).
    std::function<HttpResponse(const HttpRequest& head)> tooLarge;
    size_t maxBody = 1u << 20;
};

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

public:
    // `streamArgs`: the accepted socket, and the TLS context for a TLS stream.
    template <class... StreamArgs>
    explicit HttpSession(HttpHandlers handlers, StreamArgs&&... streamArgs)
        : stream_(std::forward<StreamArgs>(streamArgs)...), handlers_(std::move(handlers)) {}

    void start() {
        if constexpr (kTls) {
            lowest().expires_after(std::chrono::seconds(10));
            stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](boost::beast::error_code ec) {
                                        if (!ec) self->readRequest();
                                    });
        } else {
            readRequest();
        }
    }

private:
    boost::beast::tcp_stream& lowest() { return boost::beast::get_lowest_layer(stream_); }

    void readRequest() {
        parser_.emplace();
        parser_->body_limit(handlers_.maxBody);
        lowest().expires_after(std::chrono::seconds(30));
        boost::beast::http::async_read(
            stream_, buffer_, *parser_, [self = this->shared_from_this()](boost::beast::error_code ec, size_t) {
                if (ec == boost::beast::http::error::body_limit) {
                    HttpResponse res = self->handlers_.tooLarge(self->parser_->release());
                    res.keep_alive(false);
                    self->draining_ = true;
                    return self->write(std::move(res));
                }
                if (ec) return self->shutDown();
                self->answer(self->parser_->release());
            });
    }

    void answer(HttpRequest req) {
        lowest().expires_never();  // the handler may take its time (a worker, a slow hash)
        handlers_.answer(std::move(req), [self = this->shared_from_this()](HttpResponse res) mutable {
            auto executor = self->stream_.get_executor();
            boost::asio::post(executor, [self = std::move(self), res = std::move(res)]() mutable {
                self->write(std::move(res));
            });
        });
    }

    void write(HttpResponse res) {
        response_ = std::move(res);
        lowest().expires_after(std::chrono::seconds(30));
        boost::beast::http::async_write(
            stream_, response_, [self = this->shared_from_this()](boost::beast::error_code ec, size_t) {
                if (!ec && self->draining_) return self->drain();
                if (ec || !self->response_.keep_alive()) return self->shutDown();
                self->readRequest();
            });
    }

    // After refusing a body part-way, read and drop what the client is still sending (for a
    // bounded time), so that closing does not reset the connection before it reads the answer.
    void drain() {
        if (!drainStarted_) {
            drainStarted_ = true;
            lowest().expires_after(std::chrono::seconds(5));
        }
        stream_.async_read_some(boost::asio::buffer(scratch_),
                                [self = this->shared_from_this()](boost::beast::error_code ec, size_t) {
                                    if (ec) return self->shutDown();
                                    self->drain();
                                });
    }

    void shutDown() {
        boost::beast::error_code ignored;
        if constexpr (kTls) {
            lowest().expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](boost::beast::error_code) {
                boost::beast::error_code unused;
                self->lowest().socket().close(unused);
            });
        } else {
            lowest().socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
            lowest().socket().close(ignored);
        }
    }

    Stream stream_;
    HttpHandlers handlers_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    HttpResponse response_;
    bool draining_ = false;
    bool drainStarted_ = false;
    std::array<char, 16384> scratch_{};
};

}  // namespace nuvora::server
