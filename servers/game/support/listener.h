#pragma once
// What the stand-in servers share: the TLS context from a certificate and key, listening sockets
// that announce their ports on standard output, and unguessable names.

#include <functional>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace nuvora::server {

// TLS 1.2 or later with the given PEM certificate (chain) and private key.
bool makeServerTls(boost::asio::ssl::context& ctx, const std::string& certFile, const std::string& keyFile,
                   std::string& error);

// Accepts connections on bind:port (port 0 picks a free one) and hands each socket over.
class Listener {
public:
    using OnAccept = std::function<void(boost::asio::ip::tcp::socket)>;

    Listener(boost::asio::io_context& io, OnAccept onAccept)
        : acceptor_(io), pause_(io), onAccept_(std::move(onAccept)) {}
    bool listen(const std::string& bind, unsigned short port, std::string& error);
    unsigned short port() const { return port_; }

private:
    void acceptNext();

    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
    OnAccept onAccept_;
    unsigned short port_ = 0;
};

// The settings "cert", "key" (required) and "bind" of every stand-in server.
struct ListenSettings {
    std::string cert, key;
    std::string bind = "127.0.0.1";
};
class Settings;
void declareListenSettings(Settings& settings, ListenSettings& listen);

struct Port {
    unsigned short number;  // 0 picks a free one
    Listener::OnAccept onAccept;
};

// Loads the certificate and key into `tls`, listens on every port, prints "listening P1 P2 ..."
// on standard output (tests wait for it) and runs `io`. Returns the exit status.
int serve(const char* program, const ListenSettings& listen, boost::asio::io_context& io,
          boost::asio::ssl::context& tls, std::vector<Port> ports);

// 2 * bytes lower-case hex digits from the system's secure random source.
std::string randomHex(size_t bytes);

// One line on standard output, flushed at once (tests read it through a pipe).
void announce(const std::string& line);

}  // namespace nuvora::server
