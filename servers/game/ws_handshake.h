#pragma once
// The WebSocket opening handshake (RFC 6455): an HTTP/1.1 GET asking to upgrade, answered 101.
// No subprotocol and no extension is ever agreed on.

#include <cstddef>
#include <string>
#include <string_view>

namespace nuvora::ws {

// A server's answer to the bytes a client has sent so far.
struct Upgrade {
    enum Result { NeedMore, Accepted, Refused } result = NeedMore;
    std::string answer;   // the bytes to send: 101, or the refusal (close after it)
    size_t consumed = 0;  // bytes of the request's head; what follows are frames
};
Upgrade answerUpgrade(std::string_view received, size_t maxHeadBytes = 8192);

// A client's request, with `key` the Base64 of 16 random bytes.
std::string upgradeRequest(std::string_view host, std::string_view target, std::string_view key);
// The Sec-WebSocket-Accept that answers `key`.
std::string acceptFor(std::string_view key);

}  // namespace nuvora::ws
