#pragma once
// What both stand-in servers share: the TLS context from a certificate and key, a listening
// socket that announces its port on standard output, and unguessable names.

#include <functional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

namespace nuvora::server {

// TLS 1.2 or later with the given PEM certificate (chain) and private key.
bool makeServerTls(boost::asio::ssl::context& ctx, const std::string& certFile, const std::string& keyFile,
                   std::string& error);

// Accepts connections on bind:port (port 0 picks a free one) and hands each socket over.
// Once listening it prints "listening <port>" on standard output, which tests wait for.
class Listener {
public:
    using OnAccept = std::function<void(boost::asio::ip::tcp::socket)>;

    Listener(boost::asio::io_context& io, OnAccept onAccept) : acceptor_(io), onAccept_(std::move(onAccept)) {}
    bool listen(const std::string& bind, unsigned short port, std::string& error);
    unsigned short port() const { return port_; }

private:
    void acceptNext();

    boost::asio::ip::tcp::acceptor acceptor_;
    OnAccept onAccept_;
    unsigned short port_ = 0;
};

// Loads the certificate and key of the settings "cert" and "key" into `tls`, listens on the
// setting "bind" (127.0.0.1 by default) and `port`, and runs `io`. Returns the exit status.
class Settings;
int serve(const char* program, const Settings& settings, unsigned short port, boost::asio::io_context& io,
          boost::asio::ssl::context& tls, Listener::OnAccept onAccept);

// 2 * bytes lower-case hex digits from the system's secure random source.
std::string randomHex(size_t bytes);

// One line on standard output, flushed at once (tests read it through a pipe).
void announce(const std::string& line);

}  // namespace nuvora::server
