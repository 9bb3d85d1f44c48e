#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace engine;

TEST(Utf8, IllFormedBytesReadOneByOneAsReplacementCharacters) {
    struct Case {
        const char* bytes;
        std::u32string chars;
    } cases[] = {
        {"h\xC3\xA9", U"h\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},                 // the last code point
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                       // overlong '/'
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},             // overlong in three bytes
        {"\xF0\x80\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},   // and in four
        {"\xC0\x80", U"\uFFFD\uFFFD"},                       // NUL is only JNI's
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},             // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},   // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // no five-byte forms
        {"\xE2\x82", U"\uFFFD\uFFFD"},                       // cut short at the end
        {"\xE2\x82" "A", U"\uFFFD\uFFFDA"},                  // cut short before the next
        {"\x80" "a", U"\uFFFDa"},                            // a lone continuation
        {"a\xFF" "b", U"a\uFFFDb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::decode(c.bytes), c.chars) << c.bytes;
        EXPECT_EQ(utf8::length(c.bytes), c.chars.size()) << c.bytes;
        EXPECT_EQ(utf8::isValid(c.bytes), c.chars.find(U'\uFFFD') == std::u32string::npos) << c.bytes;
        EXPECT_EQ(utf8::sanitize(c.bytes), utf8::encode(c.chars)) << c.bytes;
        EXPECT_TRUE(utf8::isValid(utf8::sanitize(c.bytes)));
    }
    EXPECT_EQ(utf8::encode(U"\xD800x\x110000"), "\xEF\xBF\xBDx\xEF\xBF\xBD") << "no surrogates out";
    EXPECT_EQ(utf8::decode(""), U"");
}

TEST(Utf8, TextIsCutBetweenCharactersWithinTheLimit) {
    struct Case {
        const char* text;
        size_t maxBytes;
        const char* cut;
    } cases[] = {
        {"Player1", 8, "Player1"},                        // shorter: as it is
        {"Player12", 8, "Player12"},                      // exactly the limit
        {"Player123", 8, "Player12"},
        {"Caf\xC3\xA9" "Bar!", 8, "Caf\xC3\xA9" "Bar"},
        {"Playe\xC3\xA9" "x", 6, "Playe"},                 // not inside the two bytes of é
        {"Pla\xF0\x9F\x98\x80yer", 6, "Pla"},             // nor inside an emoji
        {"Pla\xF0\x9F\x98\x80yer", 7, "Pla\xF0\x9F\x98\x80"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 8, "\xE2\x82\xAC\xE2\x82\xAC"},
        {"ab\xFF" "cd", 3, "ab\xFF"},                     // an ill-formed byte is a unit
        {"abc", 0, ""},
        {"", 8, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::truncate(c.text, c.maxBytes), c.cut) << c.text;
    // What a name or a chat line from outside gets: repaired, then cut.
    EXPECT_EQ(utf8::truncate(utf8::sanitize("Ann\xFF\xFFie"), 8), "Ann\xEF\xBF\xBD");
}

TEST(Utf8, TheModifiedFormReadsJniNulsAndSurrogates) {
    size_t i = 0;
    EXPECT_EQ(utf8::next("\xC0\x80", i, utf8::Form::Modified), U'\0');
    EXPECT_EQ(i, 2u);
    i = 0;
    EXPECT_EQ(utf8::next("\xED\xA0\x80", i, utf8::Form::Modified), 0xD800u);
    EXPECT_EQ(i, 3u);
    i = 0;
    EXPECT_EQ(utf8::next("\xED\xA0\x80", i), utf8::kInvalid);
    EXPECT_EQ(i, 1u) << "an ill-formed byte moves one byte on";
}

}  // namespace
