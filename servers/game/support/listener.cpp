#include "servers/game/support/listener.h"

#include "servers/game/support/codec.h"
#include "servers/game/support/settings.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <openssl/rand.h>
#include <openssl/ssl.h>

namespace nuvora::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

bool makeServerTls(asio::ssl::context& ctx, const std::string& certFile, const std::string& keyFile,
                   std::string& error) {
    SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
    boost::system::error_code ec;
    ctx.use_certificate_chain_file(certFile, ec);
    if (ec) {
        error = "cannot load certificate " + certFile + ": " + ec.message();
        return false;
    }
    ctx.use_private_key_file(keyFile, asio::ssl::context::pem, ec);
    if (ec) {
        error = "cannot load private key " + keyFile + ": " + ec.message();
        return false;
    }
    return true;
}

bool Listener::listen(const std::string& bind, unsigned short port, std::string& error) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(bind, ec);
    if (ec) {
        error = "bad bind address " + bind;
        return false;
    }
    tcp::endpoint endpoint(address, port);
    acceptor_.open(endpoint.protocol(), ec);
    // Each step runs only if the one before it succeeded, so `ec` still holds the first failure
    // below.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + bind + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    // Read back from the socket, because for port 0 the system has only now chosen the number.
    port_ = acceptor_.local_endpoint().port();
    acceptNext();
    return true;
}

void Listener::acceptNext() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            // Every answer goes out as soon as it is written: the servers write what they have
            // queued in one go, so Nagle's wait for an acknowledgement only delays a reply.
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            onAccept_(std::move(socket));
            return acceptNext();
        }
        // Out of descriptors or the like: accepting again at once would only spin.
        pause_.expires_after(std::chrono::milliseconds(50));
        pause_.async_wait([this](boost::system::error_code waited) {
            if (!waited) acceptNext();
        });
    });
}

void declareListenSettings(Settings& settings, ListenSettings& listen) {
    settings.required("cert", listen.cert, "PEM certificate (chain) of the server")
        .required("key", listen.key, "PEM private key of the certificate")
        .text("bind", listen.bind, "address to listen on");
}

int serve(const char* program, const ListenSettings& listen, asio::io_context& io, asio::ssl::context& tls,
          std::vector<Port> ports) {
    std::string error;
    std::vector<std::unique_ptr<Listener>> listeners;
    // Loaded before any port is opened, so a bad certificate or key leaves nothing listening.
    bool ok = makeServerTls(tls, listen.cert, listen.key, error);
    std::string line = "listening";
    for (auto& p : ports) {
        if (!ok) break;
        listeners.push_back(std::make_unique<Listener>(io, std::move(p.onAccept)));
        ok = listeners.back()->listen(listen.bind, p.number, error);
        line += " " + std::to_string(listeners.back()->port());
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    // Printed once every port is listening, so whoever reads the line can connect at once.
    announce(line);
    io.run();
    return 0;
}

std::string randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    // Going on after a failure could turn the zero-filled buffer into a predictable name, so the
    // process ends instead.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) std::abort();
    return toHex(raw);
}

void announce(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace nuvora::server
