#include "servers/game/ws_handshake.h"

#include <openssl/evp.h>

#include <cctype>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace nuvora::ws {

namespace {

namespace http = boost::beast::http;

bool hasToken(boost::beast::string_view list, std::string_view token) {
    for (auto t : http::token_list(list))
        if (boost::beast::iequals(t, boost::beast::string_view(token.data(), token.size()))) return true;
    return false;
}

// 16 bytes in Base64: 22 digits of the alphabet and "==".
bool isKey(boost::beast::string_view key) {
    if (key.size() != 24 || key.substr(22) != "==") return false;
    for (char c : key.substr(0, 22))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
    return true;
}

std::string refusal(const char* status, const std::string& why, const char* extra = "") {
    return std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\nContent-Type: text/plain\r\n" + extra +
           "Content-Length: " + std::to_string(why.size()) + "\r\n\r\n" + why;
}

}  // namespace

Upgrade answerUpgrade(std::string_view received, size_t maxHeadBytes) {
    Upgrade u;
    http::request_parser<http::empty_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(maxHeadBytes));
    parser.eager(false);
    boost::system::error_code ec;
    const size_t used = parser.put(boost::asio::buffer(received.data(), received.size()), ec);
    if (ec == http::error::need_more) {
        if (received.size() <= maxHeadBytes) return u;
        ec = http::error::header_limit;
    }
    u.result = Upgrade::Refused;
    if (ec || !parser.is_header_done()) {
        u.answer = refusal("400 Bad Request", "not an HTTP request: " + ec.message());
        return u;
    }
    const auto& req = parser.get();
    const auto key = req[http::field::sec_websocket_key];
    if (req.method() != http::verb::get || req.version() < 11 || !hasToken(req[http::field::connection], "upgrade") ||
        !hasToken(req[http::field::upgrade], "websocket") || !isKey(key)) {
        u.answer = refusal("400 Bad Request", "not a WebSocket upgrade");
        return u;
    }
    if (req[http::field::sec_websocket_version] != "13") {
        u.answer = refusal("426 Upgrade Required", "WebSocket version 13 only", "Sec-WebSocket-Version: 13\r\n");
        return u;
    }
    u.result = Upgrade::Accepted;
    u.consumed = used;
    u.answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: " + acceptFor({key.data(), key.size()}) + "\r\n\r\n";
    return u;
}

std::string upgradeRequest(std::string_view host, std::string_view target, std::string_view key) {
    std::string out = "GET ";
    out.append(target).append(" HTTP/1.1\r\nHost: ").append(host);
    out.append("\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: ");
    out.append(key).append("\r\n\r\n");
    return out;
}

std::string acceptFor(std::string_view key) {
    static const std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string joined(key);
    joined.append(kGuid);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(joined.data(), joined.size(), digest, &size, EVP_sha1(), nullptr);
    unsigned char out[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(out, digest, static_cast<int>(size));
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

}  // namespace nuvora::ws
