/*
 * Checks the JSON text that JSONX builds, mostly by exact comparison, so member order, spacing and
 * escapes all count. Members go in through add and addInt, or through the inherited document calls
 * for other types, and getJSON returns the text. The escaping test also parses the result again to
 * show that no byte was lost.
 */
#include "app/jsonx.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

namespace {

TEST(Jsonx, MembersInCallOrderCompact) {
    JSONX j;
    EXPECT_EQ(j.getJSON(), "{}");
    j.add("game", "bingo");
    EXPECT_EQ(j.getJSON(), R"({"game":"bingo"})");
    // Adding goes on after getJSON was read; reading does not finish the object.
    j.addInt("count", -5);
    EXPECT_EQ(j.getJSON(), R"({"game":"bingo","count":-5})");
}

TEST(Jsonx, DuplicateNamesAreWrittenTwice) {
    JSONX j;
    j.add("a", "1");
    j.addInt("a", 2);
    EXPECT_EQ(j.getJSON(), R"({"a":"1","a":2})");
}

TEST(Jsonx, IntegerRange) {
    JSONX j;
    j.addInt("min", INT32_MIN);
    j.addInt("max", INT32_MAX);
    j.addInt("zero", 0);
    EXPECT_EQ(j.getJSON(), R"({"min":-2147483648,"max":2147483647,"zero":0})");
}

TEST(Jsonx, EscapesStringsAsStandardJson) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"line1\nline2\r\t", R"("line1\nline2\r\t")"},
        {"\b\f", R"("\b\f")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001F")"},
        {std::string("nul\0in", 6), R"("nul\u0000in")"},
        {"/slash/", R"("/slash/")"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb1", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb1\""},
    };
    for (const auto& c : cases) {
        JSONX j;
        j.add("v", c.in);
        EXPECT_EQ(j.getJSON(), "{\"v\":" + c.out + "}") << c.in;
        // And it reads back to the same bytes.
        rapidjson::Document d;
        d.Parse(j.getJSON().c_str());
        ASSERT_FALSE(d.HasParseError());
        // Built with the explicit length, because the row with the embedded NUL would otherwise be
        // cut to "nul".
        EXPECT_EQ(std::string(d["v"].GetString(), d["v"].GetStringLength()), c.in);
    }
}

TEST(Jsonx, NamesAreEscapedAndCopied) {
    JSONX j;
    {
        std::string name = "k\"ey";
        std::string value = "temporary";
        j.add(name, value);
        // Overwriting both strings after the call would show up in the output if the writer had
        // kept pointers to them.
        name.assign(20, 'x');
        value.assign(20, 'y');
    }
    EXPECT_EQ(j.getJSON(), R"({"k\"ey":"temporary"})");
}

TEST(Jsonx, OtherTypesThroughTheDocument) {
    JSONX j;
    j.add("cmd", "claim");
    auto& a = j.GetAllocator();
    rapidjson::Value data(rapidjson::kObjectType);
    data.AddMember("key", "k1", a);
    rapidjson::Value arr(rapidjson::kArrayType);
    arr.PushBack(1, a).PushBack(true, a);
    // "prize" is added before "data" although data was built first: the order of adding decides.
    // Both values draw on the document's own allocator, and AddMember moves them, leaving arr and
    // data null.
    j.AddMember("prize", arr, a);
    j.AddMember("data", data, a);
    EXPECT_EQ(j.getJSON(), R"({"cmd":"claim","prize":[1,true],"data":{"key":"k1"}})");
}

}  // namespace
