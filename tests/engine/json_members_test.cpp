/*
 * Checks the helpers that read members from parsed JSON: a member that is missing, has the wrong
 * type or does not fit the requested type gives the caller's default, never a converted or cut-off
 * value.
 */
#include "engine/json_members.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {
using namespace engine::json;

rapidjson::Document parse(const char* text) {
    rapidjson::Document doc;
    doc.Parse(text);
    return doc;
}

TEST(JsonMembers, MissingOrWronglyTypedMembersTakeTheDefault) {
    const auto doc = parse(R"({"name":"Ann","n":7,"neg":-3,"f":2.5,"flag":true,"nul":null,)"
                           R"("big":4294967296,"huge":18446744073709551615,"arr":[1],"obj":{}})");
    ASSERT_FALSE(doc.HasParseError());
    // One row per member with what the readers must return for it. The defaults passed below, such
    // as -1, 9 and a dash, differ from the values stored in the document, so a fallback cannot be
    // mistaken for a real result.
    struct Case {
        const char* member;
        std::string text;
        long long wide;
        int narrow;
        unsigned short small;
        bool flag;
    } cases[] = {
        // member  text   long long    int  unsigned short  bool
        {"name", "Ann", -1, -1, 9, false},
        {"n", "-", 7, 7, 7, false},
        {"neg", "-", -3, -3, 9, false},  // no negatives in an unsigned type
        {"f", "-", -1, -1, 9, false},    // not a whole number
        {"flag", "-", -1, -1, 9, true},  // a bool is not a number
        {"nul", "-", -1, -1, 9, false},
        {"big", "-", 4294967296LL, -1, 9, false},  // past int
        {"huge", "-", -1, -1, 9, false},           // past long long
        {"arr", "-", -1, -1, 9, false},
        {"obj", "-", -1, -1, 9, false},
        {"none", "-", -1, -1, 9, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textOf(doc, c.member, "-"), c.text) << c.member;
        EXPECT_EQ(intOf(doc, c.member, -1), c.wide) << c.member;
        EXPECT_EQ(intOf<int>(doc, c.member, -1), c.narrow) << c.member;
        EXPECT_EQ(intOf<unsigned short>(doc, c.member, 9), c.small) << c.member;
        EXPECT_EQ(boolOf(doc, c.member, false), c.flag) << c.member;
    }
    // 2^64 - 1 overflows long long but fits here, so the range check depends on the requested
    // type.
    EXPECT_EQ(intOf<uint64_t>(doc, "huge", 0), UINT64_MAX);
    EXPECT_EQ(textOf(doc, "none"), "") << "the default default is empty";
}

TEST(JsonMembers, ANonObjectHasNoMembers) {
    // Member lookup in rapidjson requires an object, so these values have to be turned away before
    // it.
    for (const char* text : {"[1,2]", R"("name")", "3", "null"}) {
        const auto doc = parse(text);
        ASSERT_FALSE(doc.HasParseError()) << text;
        EXPECT_EQ(memberOf(doc, "name"), nullptr) << text;
        EXPECT_EQ(textOf(doc, "name", "d"), "d") << text;
        EXPECT_EQ(intOf(doc, "name", 5), 5) << text;
    }
}

TEST(JsonMembers, TextKeepsEmbeddedNuls) {
    const auto doc = parse(R"({"t":"a\u0000b"})");
    // The length 3 is needed because a string built from the literal alone would stop at the NUL,
    // as would textOf() if it ignored the stored length.
    EXPECT_EQ(textOf(doc, "t"), std::string("a\0b", 3));
}

}  // namespace
