#pragma once
// HTTP(S) connections of a stand-in server: requests read one after the other, each answered
// before the next is read, with a cap on the body and time limits on every step. The reading and
// writing (Beast's and TLS's heavy templates) live in http_session.cpp alone.

#include <chrono>
#include <functional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace boost::asio::ssl {
class context;
}

namespace nuvora::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

struct HttpHandlers {
    // Answers a request by calling `reply` once, from any thread, now or later.
    std::function<void(HttpRequest&& request, std::function<void(HttpResponse)> reply)> answer;
    // The answer to a request whose body passed the cap (the connection closes after it).
    std::function<HttpResponse(const HttpRequest& head)> tooLarge;
    // The answer to bytes that are not an HTTP request (the connection closes after it); `why`
    // names what is wrong with them.
    std::function<HttpResponse(const std::string& why)> malformed;
    size_t maxBody = 1u << 20;
    // From the connection on (its TLS handshake included), and from each answer on, for the head
    // of the next request: a connection that sends none in time is closed, so that idle ones
    // cannot hold a server's connections.
    std::chrono::milliseconds headTimeout{5000};
};

// Serves the accepted connection until it ends, over TLS when `tls` is given.
void serveHttp(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls, HttpHandlers handlers);

// The common part of a stand-in's answer: status, server name, content type, body; kept alive
// when the request asks for it.
HttpResponse httpAnswer(unsigned version, bool keepAlive, int status, const char* server, const char* contentType,
                        std::string body);

}  // namespace nuvora::server
