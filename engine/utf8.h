#pragma once
// UTF-8 text: reading code points, writing them, and repairing or cutting text that comes from
// outside (players' names, chat, server replies).
//
// Ill-formed input (a stray or missing continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut short) is read one byte at a time: each such byte is one invalid
// unit, which decoding and repairing turn into U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

constexpr char32_t kReplacement = 0xFFFD;
// What next() gives for an ill-formed byte.
constexpr char32_t kInvalid = 0xFFFFFFFF;

enum class Form {
    Standard,
    // JNI's byte form of Java strings: NUL as C0 80, and surrogates read as code points.
    Modified,
};

// The code point at byte i, which moves past it; kInvalid (moving one byte) for an ill-formed
// byte. i must be inside the text.
char32_t next(std::string_view text, size_t& i, Form form = Form::Standard);
// The bytes of one code point; surrogate values are written too (the modified form needs them).
void append(std::string& out, char32_t c);

// Code points of a text; each ill-formed byte reads as U+FFFD.
std::u32string decode(std::string_view text);
// UTF-8 of code points; surrogates and values past U+10FFFF become U+FFFD.
std::string encode(std::u32string_view text);

bool isValid(std::string_view text);
// The text with each ill-formed byte replaced by U+FFFD.
std::string sanitize(std::string_view text);
// Characters, an ill-formed byte counting as one.
size_t length(std::string_view text);
// The longest start of the text that fits in maxBytes and ends between two characters (an
// ill-formed byte counts as a character of its own).
std::string truncate(std::string_view text, size_t maxBytes);

}  // namespace engine::utf8
