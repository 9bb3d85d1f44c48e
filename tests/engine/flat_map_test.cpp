#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/flat_map.h"

namespace {

template <class M>
std::vector<std::pair<std::string, int>> entries(const M& m) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [k, v] : m) out.emplace_back(k, v);
    return out;
}

// Decimal keys as the game's records write them: text order, so "10" comes before "2".
TEST(FlatMap, KeepsTheOrderAndValuesOfAStdMapThroughWritesAndErases) {
    engine::FlatMap<std::string, int> flat;
    std::map<std::string, int> reference;
    const std::vector<std::pair<std::string, int>> writes = {
        {"5", 1}, {"10", 2}, {"0", 3}, {"2", 4}, {"0", 5}, {"90", 6}, {"", 7}, {"10", 8}, {"1", 9},
        {"\xC3\xA9", 10}, {"z", 11}, {"100", 12},  // bytes above 127 come after every digit
    };
    for (const auto& [k, v] : writes) {
        flat[k] = v;
        reference[k] = v;
        ASSERT_EQ(entries(flat), entries(reference)) << "after writing " << k;
    }
    for (const char* k : {"2", "missing", "0", ""}) {
        EXPECT_EQ(flat.erase(k), reference.erase(k)) << k;
        ASSERT_EQ(entries(flat), entries(reference)) << "after erasing " << k;
    }
    EXPECT_EQ(flat.size(), reference.size());
}

TEST(FlatMap, LooksUpWithoutMakingEntries) {
    engine::FlatMap<std::string, int> m;
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.find("1"), m.end());
    EXPECT_THROW(m.at("1"), std::out_of_range);
    EXPECT_TRUE(m.empty());

    EXPECT_EQ(m["3"], 0) << "a missing key reads as a new, value-initialised entry";
    m["1"] = 11;
    const auto& view = m;
    ASSERT_NE(view.find("1"), view.end());
    EXPECT_EQ(view.find("1")->second, 11);
    EXPECT_EQ(view.at("3"), 0);
    EXPECT_EQ(view.count("1"), 1u);
    EXPECT_EQ(view.count("2"), 0u);
    EXPECT_EQ(view.find("2"), view.end()) << "between two keys";
    EXPECT_EQ(view.find("4"), view.end()) << "after the last";

    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.find("1"), m.end());
}

}  // namespace
