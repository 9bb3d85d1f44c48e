#include "servers/game/support/listener.h"

#include "servers/game/support/codec.h"
#include "servers/game/support/settings.h"

#include <cstdio>
#include <cstdlib>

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
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + bind + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    port_ = acceptor_.local_endpoint().port();
    announce("listening " + std::to_string(port_));
    acceptNext();
    return true;
}

void Listener::acceptNext() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) onAccept_(std::move(socket));
        acceptNext();
    });
}

int serve(const char* program, const Settings& settings, unsigned short port, asio::io_context& io,
          asio::ssl::context& tls, Listener::OnAccept onAccept) {
    std::string error;
    Listener listener(io, std::move(onAccept));
    if (!makeServerTls(tls, settings.text("cert"), settings.text("key"), error) ||
        !listener.listen(settings.text("bind", "127.0.0.1"), port, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    io.run();
    return 0;
}

std::string randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) std::abort();
    return toHex(raw);
}

void announce(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace nuvora::server
