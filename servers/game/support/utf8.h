#pragma once
// UTF-8 as WebSocket text frames and the game's lines need it (RFC 3629: no surrogates, no
// overlong forms, nothing above U+10FFFF). Text from clients passes through here before the
// server sends it on, since a receiver must fail its connection on a single bad byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace nuvora::server {

bool isValidUtf8(std::string_view text);
// Each maximal invalid sequence becomes one U+FFFD, as browsers decode.
std::string repairUtf8(std::string_view text);
// At most `maxBytes` bytes of valid UTF-8, never cut inside a character.
std::string cutUtf8(std::string_view text, size_t maxBytes);

}  // namespace nuvora::server
