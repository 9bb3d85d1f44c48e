#pragma once
// WebSocket frames (RFC 6455) as bytes: what a server writes (unmasked) and reads (masked, from
// its clients), and the other way round for a client. No extension is ever agreed on, so the
// reserved bits must be clear. Encoded frames are plain strings, so that one broadcast can be
// encoded once and its bytes shared by every connection it goes to.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuvora::ws {

enum class Opcode : uint8_t { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

// Close codes.
constexpr uint16_t kNormalClose = 1000;
constexpr uint16_t kNoStatus = 1005;  // a close frame without a code (never sent)
constexpr uint16_t kProtocolError = 1002;
constexpr uint16_t kInvalidData = 1007;  // a text that is not UTF-8
constexpr uint16_t kTooBig = 1009;

using Mask = std::array<uint8_t, 4>;

// One whole frame (FIN set) appended to `out`; masked with `mask` when given (a client's).
void appendFrame(std::string& out, Opcode op, std::string_view payload, const Mask* mask = nullptr);
inline std::string frame(Opcode op, std::string_view payload, const Mask* mask = nullptr) {
    std::string out;
    appendFrame(out, op, payload, mask);
    return out;
}
// A close frame's payload: the code, then the reason.
std::string closePayload(uint16_t code, std::string_view reason = {});

// Cuts the bytes of one direction of a connection into messages and control frames: fragments
// joined, masks taken off, sizes bounded, texts checked for UTF-8.
class FrameReader {
public:
    struct Event {
        enum Kind { Text, Binary, Ping, Pong, Close, Failed } kind = Failed;
        // A message, a ping's or pong's payload, a close's reason. Valid until the next feed or
        // next.
        std::string_view data;
        uint16_t code = 0;  // Close: the peer's code (kNoStatus when none); Failed: the code to close with
        std::string why;    // Failed: what was wrong
    };

    // `masked`: the frames come from a client and must be masked (a server's must not be).
    FrameReader(bool masked, size_t maxMessageBytes) : masked_(masked), maxMessage_(maxMessageBytes) {}

    void feed(std::string_view bytes);
    // The next message or control frame; none until more bytes come. After a failure it is the
    // same failure for ever.
    std::optional<Event> next();

private:
    std::optional<Event> fail(uint16_t code, std::string why);
    std::optional<Event> message(Event::Kind kind, std::string_view data);
    std::optional<Event> control(Opcode op, std::string_view payload);

    bool masked_;
    size_t maxMessage_;
    std::string buffer_;
    size_t read_ = 0;  // bytes of `buffer_` already taken
    std::string fragments_;
    std::optional<Event::Kind> fragmented_;  // the kind of the message whose fragments are coming
    std::optional<Event> failed_;
};

}  // namespace nuvora::ws
