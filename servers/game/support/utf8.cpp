#include "servers/game/support/utf8.h"

namespace nuvora::server {
namespace {

// Length of the valid character at text[i], or 0; `prefix` then gets how many bytes at i form
// the longest start of one (at least 1), which is what one replacement character stands for.
size_t characterAt(std::string_view text, size_t i, size_t& prefix) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    prefix = 1;
    if (c < 0x80) return 1;
    size_t length;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) lo = 0xA0;       // overlong below U+0800
        else if (c == 0xED) hi = 0x9F;  // surrogates U+D800..U+DFFF
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) lo = 0x90;       // overlong below U+10000
        else if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) return 0;
        unsigned char b = byte(i + k);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
        prefix = k + 1;
    }
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    size_t prefix;
    for (size_t i = 0; i < text.size();) {
        size_t n = characterAt(text, i, prefix);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string repairUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t prefix;
    for (size_t i = 0; i < text.size();) {
        size_t n = characterAt(text, i, prefix);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += prefix;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string cutUtf8(std::string_view text, size_t maxBytes) {
    std::string valid = repairUtf8(text);
    if (valid.size() <= maxBytes) return valid;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(valid[cut]) & 0xC0) == 0x80) --cut;
    valid.resize(cut);
    return valid;
}

}  // namespace nuvora::server
