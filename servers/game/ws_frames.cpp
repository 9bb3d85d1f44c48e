#include "servers/game/ws_frames.h"

#include "engine/utf8.h"

namespace nuvora::ws {

namespace {

constexpr size_t kMaxControlPayload = 125;

bool isControl(uint8_t op) { return op >= 0x8; }

// Codes a peer may send; the rest are reserved or only for reports.
bool isSendableCloseCode(uint16_t code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

}  // namespace

void appendFrame(std::string& out, Opcode op, std::string_view payload, const Mask* mask) {
    const uint8_t maskBit = mask ? 0x80 : 0;
    const uint64_t n = payload.size();
    out += static_cast<char>(0x80 | static_cast<uint8_t>(op));
    if (n < 126) {
        out += static_cast<char>(maskBit | n);
    } else if (n <= 0xFFFF) {
        out += static_cast<char>(maskBit | 126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    } else {
        out += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
    }
    if (!mask) {
        out.append(payload);
        return;
    }
    out.append(reinterpret_cast<const char*>(mask->data()), mask->size());
    const size_t start = out.size();
    out.append(payload);
    for (size_t i = 0; i < n; ++i) out[start + i] = static_cast<char>(out[start + i] ^ (*mask)[i % 4]);
}

std::string closePayload(uint16_t code, std::string_view reason) {
    std::string out;
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    out.append(reason.substr(0, kMaxControlPayload - 2));
    return out;
}

void FrameReader::feed(std::string_view bytes) {
    if (failed_) return;
    if (read_ > 0 && read_ * 2 >= buffer_.size()) {
        buffer_.erase(0, read_);
        read_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<FrameReader::Event> FrameReader::next() {
    if (failed_) return failed_;
    for (;;) {
        const auto* p = reinterpret_cast<const uint8_t*>(buffer_.data()) + read_;
        const size_t have = buffer_.size() - read_;
        if (have < 2) return std::nullopt;
        const bool fin = p[0] & 0x80;
        const uint8_t op = p[0] & 0x0F;
        const bool masked = p[1] & 0x80;
        if (p[0] & 0x70) return fail(kProtocolError, "reserved bits set");
        if (masked != masked_) return fail(kProtocolError, masked_ ? "a client's frame not masked" : "a masked frame");
        size_t head = 2;
        uint64_t length = p[1] & 0x7F;
        if (length >= 126) {
            const size_t bytes = length == 126 ? 2 : 8;
            if (have < 2 + bytes) return std::nullopt;
            length = 0;
            for (size_t i = 0; i < bytes; ++i) length = (length << 8) | p[2 + i];
            if (length >> 63) return fail(kProtocolError, "a length past 2^63");
            head += bytes;
        }
        if (isControl(op)) {
            if (op > static_cast<uint8_t>(Opcode::Pong)) return fail(kProtocolError, "an unknown opcode");
            if (!fin || length > kMaxControlPayload) return fail(kProtocolError, "a control frame fragmented or too long");
        } else if (op > static_cast<uint8_t>(Opcode::Binary)) {
            return fail(kProtocolError, "an unknown opcode");
        } else {
            const size_t sofar = fragmented_ && op == static_cast<uint8_t>(Opcode::Continuation) ? fragments_.size() : 0;
            if (length > maxMessage_ - sofar) return fail(kTooBig, "a message over the limit");
        }
        if (masked) head += 4;
        if (have < head || have - head < length) return std::nullopt;

        char* payload = buffer_.data() + read_ + head;
        if (masked)
            for (size_t i = 0; i < length; ++i) payload[i] = static_cast<char>(payload[i] ^ p[head - 4 + i % 4]);
        const std::string_view data(payload, static_cast<size_t>(length));
        read_ += head + static_cast<size_t>(length);

        if (isControl(op)) return control(static_cast<Opcode>(op), data);
        if (op == static_cast<uint8_t>(Opcode::Continuation)) {
            if (!fragmented_) return fail(kProtocolError, "a continuation without a message");
            fragments_.append(data);
            if (!fin) continue;
            const Event::Kind kind = *fragmented_;
            fragmented_.reset();
            return message(kind, fragments_);
        }
        if (fragmented_) return fail(kProtocolError, "a new message inside a fragmented one");
        const Event::Kind kind = op == static_cast<uint8_t>(Opcode::Text) ? Event::Text : Event::Binary;
        if (fin) return message(kind, data);
        fragmented_ = kind;
        fragments_.assign(data);
    }
}

std::optional<FrameReader::Event> FrameReader::message(Event::Kind kind, std::string_view data) {
    if (kind == Event::Text && !engine::utf8::isValid(data)) return fail(kInvalidData, "a text that is not UTF-8");
    Event e;
    e.kind = kind;
    e.data = data;
    return e;
}

std::optional<FrameReader::Event> FrameReader::control(Opcode op, std::string_view payload) {
    Event e;
    e.data = payload;
    if (op == Opcode::Ping) {
        e.kind = Event::Ping;
    } else if (op == Opcode::Pong) {
        e.kind = Event::Pong;
    } else {
        e.kind = Event::Close;
        e.code = kNoStatus;
        if (payload.size() == 1) return fail(kProtocolError, "a close code cut short");
        if (payload.size() >= 2) {
            e.code = static_cast<uint16_t>((static_cast<uint8_t>(payload[0]) << 8) | static_cast<uint8_t>(payload[1]));
            e.data = payload.substr(2);
            if (!isSendableCloseCode(e.code)) return fail(kProtocolError, "a close code no peer may send");
            if (!engine::utf8::isValid(e.data)) return fail(kInvalidData, "a close reason that is not UTF-8");
        }
    }
    return e;
}

std::optional<FrameReader::Event> FrameReader::fail(uint16_t code, std::string why) {
    Event e;
    e.kind = Event::Failed;
    e.code = code;
    e.why = std::move(why);
    failed_ = e;
    buffer_.clear();
    read_ = 0;
    return failed_;
}

}  // namespace nuvora::ws
