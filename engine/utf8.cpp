/*
 * Reads and writes UTF-8 one code point at a time. next() is the only decoder: it moves the
 * caller's index past one sequence and returns the code point or kInvalid. forEach() runs it over
 * a whole text for most of the other functions, while truncate() calls it directly. The index
 * moves on at least one byte per call, even on bad input, so these loops end.
 */
#include "engine/utf8.h"

namespace engine::utf8 {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Walks the text by code points: fn(code point or kInvalid, its bytes).
template <class Fn>
void forEach(std::string_view text, Fn fn) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t c = next(text, i);
        fn(c, text.substr(start, i - start));
    }
}

}  // namespace

// Needs i < s.size(), as the first byte is read unchecked. The modified form differs in two ways:
// it takes a two-byte zero and surrogates written as three bytes.
char32_t next(std::string_view s, size_t& i, Form form) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const size_t n = s.size();
    const bool modified = form == Form::Modified;
    const unsigned char b0 = at(i);
    if (b0 < 0x80) {
        i += 1;
        return b0;
    }
    if (b0 >= 0xC0 && b0 <= 0xDF && i + 1 < n && isContinuation(at(i + 1))) {
        // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        const char32_t c = ((b0 & 0x1Fu) << 6) | (at(i + 1) & 0x3Fu);
        // Refuses a longer form than needed: C1 81 would be 0x41, which fits one byte.
        if (c >= 0x80 || (modified && c == 0)) {
            i += 2;
            return c;
        }
    } else if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < n && isContinuation(at(i + 1)) &&
               isContinuation(at(i + 2))) {
        const char32_t c = ((b0 & 0x0Fu) << 12) | ((at(i + 1) & 0x3Fu) << 6) | (at(i + 2) & 0x3Fu);
        if (c >= 0x800 && (modified || !isSurrogate(c))) {
            i += 3;
            return c;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && i + 3 < n && isContinuation(at(i + 1)) &&
               isContinuation(at(i + 2)) && isContinuation(at(i + 3))) {
        const char32_t c = ((b0 & 0x07u) << 18) | ((at(i + 1) & 0x3Fu) << 12) |
                           ((at(i + 2) & 0x3Fu) << 6) | (at(i + 3) & 0x3Fu);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            i += 4;
            return c;
        }
    }
    // Also reached when a range check above fails. Skipping just one byte lets reading resume
    // early: E2 82 41 gives two invalid results, then 'A'.
    i += 1;
    return kInvalid;
}

// Does no checking of its own; encode() replaces surrogates and values above 0x10FFFF first.
// U+20AC comes out as E2 82 AC.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    // Enough for any text, as there are never more code points than bytes.
    out.reserve(text.size());
    forEach(text, [&](char32_t c, std::string_view) { out += c == kInvalid ? kReplacement : c; });
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append(out, isSurrogate(c) || c > 0x10FFFF ? kReplacement : c);
    return out;
}

bool isValid(std::string_view text) {
    bool valid = true;
    forEach(text, [&](char32_t c, std::string_view) { valid = valid && c != kInvalid; });
    return valid;
}

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Valid sequences are copied byte for byte; each invalid byte gets its own replacement.
    forEach(text, [&](char32_t c, std::string_view bytes) {
        if (c == kInvalid)
            append(out, kReplacement);
        else
            out += bytes;
    });
    return out;
}

// An invalid byte counts as one, so the result equals the size of decode()'s.
size_t length(std::string_view text) {
    size_t n = 0;
    forEach(text, [&](char32_t, std::string_view) { ++n; });
    return n;
}

// Cuts between sequences, never inside one: "a" followed by C3 A9 with a limit of 2 gives "a",
// since the second sequence would end at 3.
std::string truncate(std::string_view text, size_t maxBytes) {
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        next(text, i);
        if (i > maxBytes) break;
        end = i;
    }
    return std::string(text.substr(0, end));
}

}  // namespace engine::utf8
