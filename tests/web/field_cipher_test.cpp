// The account fields' cipher and the service's URL-query reading, in-process.

#include <gtest/gtest.h>

#include "servers/web/field_cipher.h"
#include "servers/web/service.h"

namespace {

using nuvora::web_service::FieldCipher;
using nuvora::web_service::fromBase64;
using nuvora::web_service::queryParameter;
using nuvora::web_service::toBase64;

// Built on the first call and shared from then on. A test that needs a different key builds its
// own FieldCipher, so nothing here changes between tests.
const FieldCipher& cipher() {
    static const FieldCipher c("modulus-of-the-tests", "exponent-of-the-tests");
    return c;
}

TEST(FieldCipher, OpensWhatItSealsWhateverTheText) {
    // The text with a NUL inside passes its length, since a plain literal would end at the NUL and
    // only "a" would be tested.
    const std::string texts[] = {"", "alice", "x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80y", std::string("a\0b", 3),
                                 std::string(5000, 'z')};
    for (const auto& text : texts) {
        std::string sealed = cipher().seal(text);
        // version, nonce, text, tag
        EXPECT_EQ(fromBase64(sealed)->size(), 1 + 12 + text.size() + 16);
        // Line breaks inside a field are refused on opening, as the next test shows, so seal()
        // must not wrap its Base64.
        EXPECT_EQ(sealed.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(cipher().open(sealed), text);
    }
    EXPECT_NE(cipher().seal("alice"), cipher().seal("alice"));  // a fresh nonce each time
}

TEST(FieldCipher, RefusesWhatItDidNotSeal) {
    const std::string sealed = cipher().seal("secret");
    std::string raw = *fromBase64(sealed);
    // Flips the lowest bit of one raw byte and encodes the result again. "secret" seals to 1 + 12
    // + 6 + 16 = 35 bytes: the version at 0, the nonce at 1 to 12, the ciphertext at 13 to 18 and
    // the tag at 19 to 34. So 5, 14 and the last byte each hit a different part.
    auto flipped = [&](size_t at) {
        std::string r = raw;
        r[at] = static_cast<char>(r[at] ^ 1);
        return toBase64(r);
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // The smallest sealed field, that of an empty text, has 1 + 12 + 16 = 29 bytes, so the 28 kept
    // by "only a header" are one too few.
    const Case cases[] = {
        {"another key", FieldCipher("modulus-of-the-tests", "another exponent").seal("secret")},
        {"another version", flipped(0)},
        {"a changed nonce", flipped(5)},
        {"a changed ciphertext", flipped(14)},
        {"a changed tag", flipped(raw.size() - 1)},
        {"cut short", toBase64(raw.substr(0, raw.size() - 1))},
        {"only a header", toBase64(raw.substr(0, 28))},
        {"not Base64", "not base64!"},
        {"line breaks", sealed.substr(0, 8) + "\n" + sealed.substr(8)},
        {"plain text", "secret"},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(cipher().open(c.text).has_value()) << c.what;
}

// Unlike seal(), digest() gives the same result each time, so two values can be compared without
// opening either.
TEST(FieldCipher, DigestsDependOnKindValueAndKey) {
    const std::string d = cipher().digest("email", "a@b.c");
    EXPECT_EQ(d.size(), 64u);
    EXPECT_EQ(d, cipher().digest("email", "a@b.c"));
    EXPECT_NE(d, cipher().digest("user", "a@b.c"));
    EXPECT_NE(d, cipher().digest("email", "a@b.d"));
    EXPECT_NE(d, FieldCipher("other", "exponent-of-the-tests").digest("email", "a@b.c"));
}

TEST(FieldCipher, Base64IsStrict) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // An empty text decodes to an empty string, which is not the same as nullopt, the refusal.
    // "+/+/" holds the values 62, 63, 62, 63, whose 24 bits regroup into fb ff bf.
    const Case cases[] = {
        {"", std::string()},
        {"YQ==", std::string("a")},
        {"YWI=", std::string("ab")},
        {"YWJj", std::string("abc")},
        {"+/+/", std::string("\xfb\xff\xbf", 3)},
        {"YQ=", std::nullopt},    // not a multiple of four
        {"Y===", std::nullopt},   // three padding characters
        {"YQ=a", std::nullopt},   // padding in the middle
        {"Y Q==", std::nullopt},  // white space
        {"YQ-_", std::nullopt},   // the URL alphabet
    };
    for (const auto& c : cases) EXPECT_EQ(fromBase64(c.text), c.bytes) << c.text;
    EXPECT_EQ(toBase64("abcd"), "YWJjZA==");
}

TEST(QueryParameter, DecodesTheNamedValue) {
    struct Case {
        const char* query;
        std::optional<std::string> key;
    };
    // A plus sign means a space and %2B a plus sign. The name must match whole, so "mykey" and
    // "keys" are passed over. "key=" gives an empty value, while a missing key gives nullopt.
    const Case cases[] = {
        {"key=0123abcd", std::string("0123abcd")},
        {"a=1&key=%30%31x&b=2", std::string("01x")},
        {"key=a+b%2Bc", std::string("a b+c")},
        {"key=", std::string()},
        {"mykey=1&key=2", std::string("2")},
        {"key=%4", std::nullopt},   // cut escape
        {"key=%zz", std::nullopt},  // not hex
        {"keys=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(queryParameter(c.query, "key"), c.key) << c.query;
}

}  // namespace
