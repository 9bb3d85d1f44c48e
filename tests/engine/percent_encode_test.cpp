#include <gtest/gtest.h>

#include <string>

#include "engine/net/http.h"

namespace {

TEST(PercentEncode, EveryByteButTheUnreservedBecomesHexDigits) {
    const struct {
        std::string text;
        const char* encoded;
    } cases[] = {
        {"Ab12-x_y.z~", "Ab12-x_y.z~"},
        {"a b+c&d=e/f?g#h%", "a%20b%2Bc%26d%3De%2Ff%3Fg%23h%25"},
        {"\xC3\xA9\xFF", "%C3%A9%FF"},                // bytes, whatever their encoding
        {std::string("a\0b", 3), "a%00b"},            // a NUL does not end the text
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::net::percentEncode(c.text), c.encoded) << c.text;
}

}  // namespace
