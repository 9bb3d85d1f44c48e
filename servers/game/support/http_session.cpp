#include "servers/game/support/http_session.h"

#include <array>
#include <memory>
#include <optional>
#include <type_traits>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace nuvora::server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using PlainStream = beast::tcp_stream;

constexpr std::chrono::seconds kStepTimeout{30};  // a body, an answer's write

// Errors of the bytes themselves, answered before closing; a connection that ends or times out
// mid-request is only closed.
bool isMalformed(const beast::error_code& ec) {
    const auto& httpErrors = http::make_error_code(http::error::end_of_stream).category();
    return ec.category() == httpErrors && ec != http::error::end_of_stream && ec != http::error::partial_message;
}

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

public:
    // `streamArgs`: the accepted socket, and the TLS context for a TLS stream.
    template <class... StreamArgs>
    explicit HttpSession(HttpHandlers handlers, StreamArgs&&... streamArgs)
        : stream_(std::forward<StreamArgs>(streamArgs)...), handlers_(std::move(handlers)) {}

    void start() {
        // The first head is due within the time from the connection on, the handshake included.
        lowest().expires_after(handlers_.headTimeout);
        if constexpr (kTls) {
            stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec) self->readRequest(true);
                                    });
        } else {
            readRequest(true);
        }
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void readRequest(bool first) {
        parser_.emplace();
        parser_->body_limit(handlers_.maxBody);
        if (!first) lowest().expires_after(handlers_.headTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec) return self->refuse(ec);
                                    self->readBody();
                                });
    }

    void readBody() {
        lowest().expires_after(kStepTimeout);
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->refuse(ec);
            self->answer(self->parser_->release());
        });
    }

    // What went wrong with a request: a body over the cap and bytes that are not HTTP are
    // answered, then the connection closes; anything else only closes it.
    void refuse(const beast::error_code& ec) {
        std::optional<HttpResponse> res;
        if (ec == http::error::body_limit)
            res = handlers_.tooLarge(parser_->release());
        else if (isMalformed(ec))
            res = handlers_.malformed(ec.message());
        if (!res) return shutDown();
        res->keep_alive(false);
        draining_ = true;
        write(std::move(*res));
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
        lowest().expires_after(kStepTimeout);
        http::async_write(stream_, response_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (!ec && self->draining_) return self->drain();
            if (ec || !self->response_.keep_alive()) return self->shutDown();
            self->readRequest(false);
        });
    }

    // After refusing a request part-way, read and drop what the client is still sending (for a
    // bounded time), so that closing does not reset the connection before it reads the answer.
    void drain() {
        if (!drainStarted_) {
            drainStarted_ = true;
            lowest().expires_after(std::chrono::seconds(5));
        }
        stream_.async_read_some(boost::asio::buffer(scratch_),
                                [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec) return self->shutDown();
                                    self->drain();
                                });
    }

    void shutDown() {
        beast::error_code ignored;
        if constexpr (kTls) {
            lowest().expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::error_code unused;
                self->lowest().socket().close(unused);
            });
        } else {
            lowest().socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
            lowest().socket().close(ignored);
        }
    }

    Stream stream_;
    HttpHandlers handlers_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpResponse response_;
    bool draining_ = false;
    bool drainStarted_ = false;
    std::array<char, 16384> scratch_{};
};

}  // namespace

void serveHttp(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls, HttpHandlers handlers) {
    if (tls)
        std::make_shared<HttpSession<TlsStream>>(std::move(handlers), std::move(socket), *tls)->start();
    else
        std::make_shared<HttpSession<PlainStream>>(std::move(handlers), std::move(socket))->start();
}

HttpResponse httpAnswer(unsigned version, bool keepAlive, int status, const char* server, const char* contentType,
                        std::string body) {
    HttpResponse res{static_cast<http::status>(status), version};
    res.set(http::field::server, server);
    res.set(http::field::content_type, contentType);
    res.keep_alive(keepAlive);
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
}

}  // namespace nuvora::server
