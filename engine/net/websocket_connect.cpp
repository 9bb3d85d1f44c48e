// The way in of a connection: resolve, connect, TLS and WebSocket handshakes.

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "engine/log.h"
#include "engine/net/websocket_connection.h"

namespace engine::net {

namespace http = beast::http;
namespace websocket = beast::websocket;
using websocket_detail::EventKind;

bool WebSocket::Connection::setUp(std::string& error) {
    SSL_CTX_set_min_proto_version(ctx_.native_handle(), TLS1_2_VERSION);
    boost::system::error_code ec;
    ctx_.set_default_verify_paths(ec);
    if (!settings_.tls.caFile.empty()) {
        ctx_.load_verify_file(settings_.tls.caFile, ec);
        if (ec) {
            error = "cannot load CA file " + settings_.tls.caFile + ": " + ec.message();
            return false;
        }
    }
    if (!settings_.tls.verifyPeer) engine::log("WebSocket: peer verification is off");
    ctx_.set_verify_mode(settings_.tls.verifyPeer ? ssl::verify_peer : ssl::verify_none);
    ws_.emplace(io_, ctx_);
    SSL* native = ws_->next_layer().native_handle();
    if (!endpoint_.hostIsIp) SSL_set_tlsext_host_name(native, endpoint_.host.c_str());
    if (settings_.tls.verifyPeer) {
        X509_VERIFY_PARAM* param = SSL_get0_param(native);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        int ok = endpoint_.hostIsIp
                     ? X509_VERIFY_PARAM_set1_ip_asc(param, endpoint_.host.c_str())
                     : X509_VERIFY_PARAM_set1_host(param, endpoint_.host.c_str(), endpoint_.host.size());
        if (ok != 1) {
            error = "cannot check host name " + endpoint_.host;
            return false;
        }
    }
    return true;
}

void WebSocket::Connection::start(std::vector<std::string> subprotocols) {
    thread_ = std::thread([this] { io_.run(); });
    asio::post(io_, [this, protocols = std::move(subprotocols)] { connect(protocols); });
}

void WebSocket::Connection::connect(const std::vector<std::string>& subprotocols) {
    std::string offered;
    for (const auto& p : subprotocols) offered += (offered.empty() ? "" : ", ") + p;
    ws_->set_option(websocket::stream_base::decorator([offered](websocket::request_type& req) {
        req.set(http::field::user_agent, "nuvora-engine");
        if (!offered.empty()) req.set(http::field::sec_websocket_protocol, offered);
    }));
    ws_->set_option(websocket::stream_base::timeout{
        settings_.connectTimeout, websocket::stream_base::none(), false});
    ws_->read_message_max(settings_.maxMessageBytes);

    deadline_.expires_after(settings_.connectTimeout);
    deadline_.async_wait([this](boost::system::error_code ec) {
        if (ec || phase_ >= Phase::Open) return;
        timedOut_ = true;
        resolver_.cancel();
        closeSocket();
    });
    phase_ = Phase::Resolving;
    resolver_.async_resolve(endpoint_.host, endpoint_.port,
                            [this](boost::system::error_code ec, tcp::resolver::results_type results) {
                                if (ec) return fail(ErrorCode::ConnectFailed, ec);
                                phase_ = Phase::Connecting;
                                beast::get_lowest_layer(*ws_).async_connect(
                                    results, [this](boost::system::error_code ec2, const tcp::endpoint&) {
                                        if (ec2) return fail(ErrorCode::ConnectFailed, ec2);
                                        // A claim or a chat line goes out at once, not when
                                        // Nagle's algorithm has waited for more to send.
                                        boost::system::error_code ignored;
                                        beast::get_lowest_layer(*ws_).socket().set_option(
                                            tcp::no_delay(true), ignored);
                                        handshakeTls();
                                    });
                            });
}

void WebSocket::Connection::handshakeTls() {
    if (phase_ == Phase::Ended) return;
    phase_ = Phase::Tls;
    ws_->next_layer().async_handshake(ssl::stream_base::client, [this](boost::system::error_code ec) {
        if (ec) {
            long verdict = SSL_get_verify_result(ws_->next_layer().native_handle());
            std::string why = ec.message();
            if (verdict != X509_V_OK) why += std::string(": ") + X509_verify_cert_error_string(verdict);
            return fail(ErrorCode::TlsHandshake, ec, why);
        }
        phase_ = Phase::Upgrade;
        ws_->async_handshake(endpoint_.hostHeader(), endpoint_.target, [this](boost::system::error_code ec2) {
            if (ec2) return fail(ErrorCode::Refused, ec2);
            opened();
        });
    });
}

void WebSocket::Connection::opened() {
    deadline_.cancel();
    phase_ = Phase::Open;
    state.store(State::Open);
    post(Event{EventKind::Open, {}, {}, {}});
    readNext();
}

}  // namespace engine::net
