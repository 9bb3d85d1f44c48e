#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/store.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using Value = KeyValueStore::Value;

// Calls the setter that belongs to the type the variant holds, so a table of mixed values can be
// written in one loop.
void setValue(KeyValueStore& store, const std::string& key, const Value& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Compares exact types, so a bool cannot slip into setInt or a float into setDouble
            // through an implicit conversion.
            if constexpr (std::is_same_v<T, int>) store.setInt(key, x);
            else if constexpr (std::is_same_v<T, bool>) store.setBool(key, x);
            else if constexpr (std::is_same_v<T, float>) store.setFloat(key, x);
            else if constexpr (std::is_same_v<T, double>) store.setDouble(key, x);
            else store.setString(key, x);
        },
        v);
}

// Reads the key back as the type it was written with.
Value getAs(const KeyValueStore& store, const std::string& key, const Value& like) {
    // The case numbers are positions in Value's list of alternatives and must change with it. The
    // defaults differ from the sample values; for bool it is the opposite of the expected value,
    // so a missing key cannot pass for a stored one.
    switch (like.index()) {
        case 0: return store.getInt(key, -1);
        case 1: return store.getBool(key, !std::get<bool>(like));
        case 2: return store.getFloat(key, -1);
        case 3: return store.getDouble(key, -1);
        default: return store.getString(key, "missing");
    }
}

// Equal as stored: NaN equals NaN, -0.0 differs from 0.0.
bool sameBits(const Value& a, const Value& b) {
    // An int 1 and a bool true count as different, so a value that came back under another type
    // would fail.
    if (a.index() != b.index()) return false;
    // Comparing bits is needed because == gives the wrong answer twice here: NaN is unequal to
    // itself, and -0.0 equals 0.0.
    if (a.index() == 2) return std::bit_cast<uint32_t>(std::get<float>(a)) == std::bit_cast<uint32_t>(std::get<float>(b));
    if (a.index() == 3) return std::bit_cast<uint64_t>(std::get<double>(a)) == std::bit_cast<uint64_t>(std::get<double>(b));
    return a == b;
}

// Prepares a path but creates nothing, so open() has to make the folders itself.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterized tests contain slashes, which would otherwise split the name into
        // nested folders.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test processes running side by side out of each other's files. The
        // path is fixed before StoreKilledTest forks, so parent and child share it.
        dir_ = fs::path(::testing::TempDir()) / ("nuvora_store_" + std::to_string(getpid())) / name;
        fs::remove_all(dir_);
        path_ = (dir_ / "data" / "store.db").string();
    }
    void TearDown() override {
        // Taking an error code keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    std::string path_;
};

// Limits and awkward values for each type: signed zero, infinities, NaN, an empty string,
// multibyte text and a NUL inside a string, which needs the explicit length 3. The static vector
// outlives the call, so returning a reference is fine.
const std::vector<std::pair<std::string, Value>>& sampleValues() {
    static const std::vector<std::pair<std::string, Value>> values = {
        {"int.max", INT_MAX},
        {"int.min", INT_MIN},
        {"int.zero", 0},
        {"bool.true", true},
        {"bool.false", false},
        {"float.tenth", 0.1f},
        {"float.negzero", -0.0f},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"double.time", 1718000000.25},
        {"double.tiny", 1e-300},
        {"double.nan", std::numeric_limits<double>::quiet_NaN()},
        {"double.neginf", -std::numeric_limits<double>::infinity()},
        {"string.empty", std::string()},
        {"string.utf8", std::string("Spieler \xc3\xa4\xe2\x82\xac")},
        {"string.nul", std::string("a\0b", 3)},
        {"string.json", std::string("{\"r1\":[1,2,3]}")},
    };
    return values;
}

TEST_F(StoreTest, EveryTypeRoundTripsInMemoryAndThroughTheFile) {
    {
        // The block ends this store's life before the second one opens the file, so the values
        // below must come from disk.
        KeyValueStore store;
        ASSERT_TRUE(store.open(path_));
        for (const auto& [key, v] : sampleValues()) setValue(store, key, v);
        // Same connection: what is not committed yet is read back too.
        for (const auto& [key, v] : sampleValues()) EXPECT_TRUE(sameBits(getAs(store, key, v), v)) << key;
        store.commit();
        EXPECT_EQ(store.pendingCount(), 0u);
    }
    KeyValueStore reopened;
    ASSERT_TRUE(reopened.open(path_));
    for (const auto& [key, v] : sampleValues()) {
        EXPECT_TRUE(reopened.has(key)) << key;
        EXPECT_TRUE(sameBits(getAs(reopened, key, v), v)) << key;
    }
}

TEST_F(StoreTest, MissingKeysGiveTheCallersDefault) {
    KeyValueStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_FALSE(store.has("coin"));
    EXPECT_EQ(store.getInt("coin", 350), 350);
    EXPECT_EQ(store.getInt("coin"), 0);
    EXPECT_TRUE(store.getBool("sound", true));
    EXPECT_FALSE(store.getBool("sound"));
    EXPECT_EQ(store.getFloat("musicvol", 0.5f), 0.5f);
    EXPECT_EQ(store.getDouble("bonustime", 12.5), 12.5);
    EXPECT_EQ(store.getString("pl_name", "Player"), "Player");
    EXPECT_EQ(store.getString("pl_name"), "");
    // An empty stored string is a value, not a missing key.
    store.setString("pl_name", "");
    EXPECT_EQ(store.getString("pl_name", "Player"), "");
}

// Default means that the value has no truth value and getBool returns whatever the caller passed.
enum class B { False, True, Default };

// One stored value and what each getter must make of it.
struct ConversionCase {
    const char* name;
    Value stored;
    int asInt;  // kDefInt: the default
    B asBool;
    float asFloat;  // kDefFloat: the default
    double asDouble;
    std::string asString;
};

// No row converts to these numbers, so seeing one of them means the getter fell back to its
// default.
constexpr int kDefInt = -7;
constexpr float kDefFloat = -7.5f;
constexpr double kDefDouble = -7.25;
const float kInfF = std::numeric_limits<float>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(StoreTest, ReadingAnotherTypeConverts) {
    // Fractions are cut toward zero (-2.75 gives -2) and numbers too large for an int stop at its
    // limits (1e20 gives INT_MAX). Text must be a number as a whole, apart from spaces around it:
    // " 42 " gives 42, but "12abc" and "0x10" give the default. NaN has no int or bool form, so
    // those getters return the default as well. getString returns stored text unchanged, spaces
    // included.
    const ConversionCase cases[] = {
        {"int 5", 5, 5, B::True, 5.0f, 5.0, "5"},
        {"int 0", 0, 0, B::False, 0.0f, 0.0, "0"},
        {"int -3", -3, -3, B::True, -3.0f, -3.0, "-3"},
        {"bool true", true, 1, B::True, 1.0f, 1.0, "true"},
        {"bool false", false, 0, B::False, 0.0f, 0.0, "false"},
        {"float 2.75", 2.75f, 2, B::True, 2.75f, 2.75, "2.75"},
        {"float -2.75", -2.75f, -2, B::True, -2.75f, -2.75, "-2.75"},
        {"float 0.1", 0.1f, 0, B::True, 0.1f, static_cast<double>(0.1f), "0.1"},
        {"float 0", 0.0f, 0, B::False, 0.0f, 0.0, "0"},
        {"double 0.5", 0.5, 0, B::True, 0.5f, 0.5, "0.5"},
        {"double 1e20", 1e20, INT_MAX, B::True, 1e20f, 1e20, "1e+20"},
        {"double -1e300", -1e300, INT_MIN, B::True, -kInfF, -1e300, "-1e+300"},
        {"double time", 1718000000.75, 1718000000, B::True, 1718000000.75f, 1718000000.75, "1718000000.75"},
        {"double nan", kNaN, kDefInt, B::Default, std::nanf(""), kNaN, "nan"},
        {"string 42", std::string(" 42 "), 42, B::True, 42.0f, 42.0, " 42 "},
        {"string +5", std::string("+5"), 5, B::True, 5.0f, 5.0, "+5"},
        {"string 3.9", std::string("3.9"), 3, B::True, 3.9f, 3.9, "3.9"},
        {"string -3.9", std::string("-3.9"), -3, B::True, -3.9f, -3.9, "-3.9"},
        {"string 1e3", std::string("1e3"), 1000, B::True, 1000.0f, 1000.0, "1e3"},
        {"string 0", std::string("0"), 0, B::False, 0.0f, 0.0, "0"},
        {"string true", std::string("true"), 1, B::True, 1.0f, 1.0, "true"},
        {"string false", std::string("false"), 0, B::False, 0.0f, 0.0, "false"},
        {"string 1e40", std::string("1e40"), INT_MAX, B::True, kInfF, 1e40, "1e40"},
        {"string abc", std::string("abc"), kDefInt, B::Default, kDefFloat, kDefDouble, "abc"},
        {"string 12abc", std::string("12abc"), kDefInt, B::Default, kDefFloat, kDefDouble, "12abc"},
        {"string 0x10", std::string("0x10"), kDefInt, B::Default, kDefFloat, kDefDouble, "0x10"},
        {"string empty", std::string(), kDefInt, B::Default, kDefFloat, kDefDouble, ""},
    };
    KeyValueStore store;  // the rule is the same in memory and on file; memory is enough here
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setValue(store, "k", c.stored);
        EXPECT_EQ(store.getInt("k", kDefInt), c.asInt);
        // Reading with both defaults tells the three outcomes apart: True gives true twice, False
        // gives false twice, and Default gives false and then true, following the argument.
        bool wantFalseDefault = c.asBool == B::True;
        bool wantTrueDefault = c.asBool != B::False;
        EXPECT_EQ(store.getBool("k", false), wantFalseDefault);
        EXPECT_EQ(store.getBool("k", true), wantTrueDefault);
        float f = store.getFloat("k", kDefFloat);
        // NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
        if (std::isnan(c.asFloat)) EXPECT_TRUE(std::isnan(f)); else EXPECT_EQ(f, c.asFloat);
        double d = store.getDouble("k", kDefDouble);
        if (std::isnan(c.asDouble)) EXPECT_TRUE(std::isnan(d)); else EXPECT_EQ(d, c.asDouble);
        EXPECT_EQ(store.getString("k", "def"), c.asString);
    }
}

TEST_F(StoreTest, ChangesPersistAcrossCloseAndReopen) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path_));
        EXPECT_TRUE(fs::exists(dir_ / "data")) << "open creates the folders";
        store.setInt("coin", 350);
        store.setInt("gems", 15);
        store.setString("name", "User");
        store.commit();
        store.setInt("coin", 400);        // changed after a commit: close() commits it
        store.setString("gems", "many");  // a key may change its type
        store.remove("name");             // removed after it was committed
        store.setInt("tmp", 1);
        store.remove("tmp");  // set and removed in the same frame
        store.remove("never");
        // No commit() follows the changes above, so what the next store finds was written by
        // close().
        store.close();
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.getInt("coin"), 400) << "values stay readable after close";
    }
    KeyValueStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.getInt("coin"), 400);
    EXPECT_EQ(store.getString("gems"), "many");
    // "many" is not a number, so the default comes back; 15 here would mean the old int had
    // survived the change of type.
    EXPECT_EQ(store.getInt("gems", -1), -1);
    EXPECT_FALSE(store.has("name"));
    EXPECT_FALSE(store.has("tmp"));
    // Opening another file commits this one first.
    store.setInt("coin", 500);
    ASSERT_TRUE(store.open((dir_ / "other.db").string()));
    // The values of the first file must not carry over into the second.
    EXPECT_FALSE(store.has("coin"));
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.getInt("coin"), 500);
}

// Kill ends the process by a signal; Exit ends it through _exit. Neither closes the store first.
enum class Death { Kill, Exit };

class StoreKilledTest : public StoreTest, public ::testing::WithParamInterface<Death> {};

TEST_P(StoreKilledTest, AKilledProcessLosesOnlyWhatItHadNotCommitted) {
    // The child writes and dies, and the parent then opens the same file. Dying in a separate
    // process is the only way to lose the store's memory without running its cleanup.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyValueStore store;
        // Status 3 matches neither outcome the parent accepts, so a failed open in the child fails
        // the test.
        if (!store.open(path_)) _exit(3);
        store.setInt("coin", 350);
        store.setString("name", "User");
        store.setDouble("bonustime", 1718000000.5);
        store.commit();
        store.setInt("frame2", 1);
        store.commit();
        // The frame in which the process dies.
        store.setInt("coin", 999);
        store.setBool("lost", true);
        store.remove("name");
        if (GetParam() == Death::Kill) raise(SIGKILL);
        // _exit runs no destructors, so the store gets no chance to finish its work. It also keeps
        // the child from returning into the test runner and running on as a second copy.
        _exit(0);
    }
    int status = 0;
    // Waiting first makes sure the child is gone before the parent opens the file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (GetParam() == Death::Kill)
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    else
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path_));
    // 350 rather than 999, and a name that is still there, show that the last frame's change and
    // removal were both dropped.
    EXPECT_EQ(store.getInt("coin"), 350);
    EXPECT_EQ(store.getString("name"), "User");
    EXPECT_EQ(store.getDouble("bonustime"), 1718000000.5);
    EXPECT_EQ(store.getInt("frame2"), 1);
    EXPECT_FALSE(store.has("lost"));
}

// Runs the test once for each way to die and puts Kill or Exit in the test's name.
INSTANTIATE_TEST_SUITE_P(Store, StoreKilledTest, ::testing::Values(Death::Kill, Death::Exit),
                         [](const ::testing::TestParamInfo<Death>& p) { return p.param == Death::Kill ? "Kill" : "Exit"; });

// Reads the keys with plain SQLite, so a mistake the store makes both when writing and when
// reading cannot hide itself.
std::vector<std::string> rawKeys(const std::string& path) {
    sqlite3* db = nullptr;
    std::vector<std::string> keys;
    // The checks are EXPECT because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key FROM kv ORDER BY key", -1, &stmt, nullptr), SQLITE_OK);
    // Building each key from pointer and byte count keeps an empty key and would keep a NUL inside
    // one.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return keys;
}

TEST_F(StoreTest, KeysAndValuesThatLookLikeSqlAreStoredAsPlainData) {
    const std::vector<std::string> keys = {
        "x'); DROP TABLE kv; --",
        "it's",
        "\"quoted\"",
        "a' OR '1'='1",
        "%s%n",
        "",
        "key; DELETE FROM kv",
    };
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path_));
        // The value carries the same kind of text as the key, so both are tried as data.
        for (const auto& k : keys) store.setString(k, "value of " + k + "'); DROP TABLE kv; --");
        store.commit();
        // Pasted into a DELETE as SQL, this key would make the condition true for every row; the
        // other keys must still be there afterwards.
        store.remove("a' OR '1'='1");  // must delete that key only
        store.commit();
    }
    std::vector<std::string> expected;
    for (const auto& k : keys)
        if (k != "a' OR '1'='1") expected.push_back(k);
    // rawKeys returns the keys in the database's order, so the expected list is sorted to line up
    // with it.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rawKeys(path_), expected);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path_));
    for (const auto& k : expected) EXPECT_EQ(store.getString(k), "value of " + k + "'); DROP TABLE kv; --");
}

TEST_F(StoreTest, DumpJsonListsEveryKeySortedWithTypeAndValue) {
    KeyValueStore store;
    // Keys are set out of order, e first, so the sorted output cannot come from the order of
    // insertion.
    store.setString("e", "say \"hi\"\n");
    store.setDouble("d", kNaN);
    store.setFloat("c", 0.1f);
    store.setBool("b", true);
    store.setInt("a", -5);
    store.setDouble("f", 1718000000.25);
    // NaN becomes null because JSON has no NaN, and the float prints as 0.1 rather than with the
    // extra digits it has as a double.
    EXPECT_EQ(store.dumpJson(),
              "{\"a\":{\"type\":\"int\",\"value\":-5},"
              "\"b\":{\"type\":\"bool\",\"value\":true},"
              "\"c\":{\"type\":\"float\",\"value\":0.1},"
              "\"d\":{\"type\":\"double\",\"value\":null},"
              "\"e\":{\"type\":\"string\",\"value\":\"say \\\"hi\\\"\\n\"},"
              "\"f\":{\"type\":\"double\",\"value\":1718000000.25}}");
    // Parsing shows that the escaped quotes and newline form valid JSON, not only the expected
    // text.
    rapidjson::Document doc;
    doc.Parse(store.dumpJson().c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(doc.MemberCount(), 6u);

    KeyValueStore empty;
    EXPECT_EQ(empty.dumpJson(), "{}");
}

TEST_F(StoreTest, DumpJsonIsUtf8WhateverBytesTheFileHolds) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path_));
        store.setString("name", std::string("a\xff\xc3(\xc3\xa9\xed\xb0\x80", 9));  // stray, cut, é, surrogate
        store.setString(std::string("k\xfe", 2), "ok");
        store.commit();
    }
    KeyValueStore store;  // read back from the file, as a run after the damage would
    ASSERT_TRUE(store.open(path_));
    const std::string dump = store.dumpJson();
    EXPECT_EQ(dump, "{\"k\xef\xbf\xbd\":{\"type\":\"string\",\"value\":\"ok\"},"
                    "\"name\":{\"type\":\"string\",\"value\":"
                    "\"a\xef\xbf\xbd\xef\xbf\xbd(\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"}}");
    rapidjson::Document strict;
    strict.Parse<rapidjson::kParseValidateEncodingFlag>(dump.c_str());
    EXPECT_FALSE(strict.HasParseError());
    EXPECT_EQ(store.getString("name"), std::string("a\xff\xc3(\xc3\xa9\xed\xb0\x80", 9)) << "the value itself is kept";
}

TEST_F(StoreTest, AnUnopenedStoreWorksInMemory) {
    KeyValueStore store;
    EXPECT_FALSE(store.isOpen());
    store.setInt("coin", 10);
    // Without a file, commit() still clears the pending changes, so they do not pile up in a store
    // that stays in memory.
    store.commit();
    EXPECT_EQ(store.getInt("coin"), 10);
    EXPECT_EQ(store.pendingCount(), 0u);
    store.remove("coin");
    EXPECT_FALSE(store.has("coin"));
    store.close();

    // A file that cannot be opened: logged, and the store goes on in memory with its values.
    fs::create_directories(dir_);
    // A plain file stands where a folder is needed, so the folders for the database cannot be
    // made.
    std::ofstream(dir_ / "plain-file") << "x";
    store.setInt("gems", 15);
    engine::LogCapture capture;
    EXPECT_FALSE(store.open((dir_ / "plain-file" / "sub" / "store.db").string()));
    EXPECT_TRUE(capture.contains("keeping values in memory"));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.getInt("gems"), 15);
    store.setInt("gems", 16);
    EXPECT_EQ(store.getInt("gems"), 16);

    // Not a database at all.
    std::ofstream(dir_ / "junk.db") << std::string(4096, 'j');
    // Clears the first failure's message; otherwise the check below would pass on it.
    capture.clear();
    // This path can be opened as a file, but its content lacks SQLite's header, so the failure
    // comes at a later step than the one above.
    EXPECT_FALSE(store.open((dir_ / "junk.db").string()));
    EXPECT_TRUE(capture.contains("keeping values in memory"));
    EXPECT_EQ(store.getInt("gems"), 16);
}

// Another connection holds the write lock: the frame's commit fails, nothing is lost, and a later
// commit writes it. Stands in for a full disk, which fails the same way.
TEST_F(StoreTest, AFailedCommitKeepsItsChangesForTheNextCommit) {
    KeyValueStore store;
    ASSERT_TRUE(store.open(path_));
    store.setInt("coin", 1);
    store.commit();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything; a plain BEGIN would
    // take no lock yet.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    engine::LogCapture capture;
    store.setInt("coin", 2);
    store.setString("name", "User");
    store.remove("gone");
    store.commit();
    EXPECT_TRUE(capture.contains("cannot write"));
    // The two are coin and name. Removing "gone", a key that was not stored, leaves nothing to
    // write.
    EXPECT_EQ(store.pendingCount(), 2u);
    EXPECT_EQ(store.getInt("coin"), 2);
    // Empties the capture so that the next check sees only what the second failing commit logs.
    capture.clear();
    store.commit();  // still locked: retried quietly
    EXPECT_FALSE(capture.contains("cannot write"));

    // Ending the transaction frees the write lock, so the next commit can go through.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    store.commit();
    EXPECT_TRUE(capture.contains("works again"));
    EXPECT_EQ(store.pendingCount(), 0u);

    // Reads through a second store, since the first would answer from its own values even if the
    // file had missed them.
    KeyValueStore reopened;
    ASSERT_TRUE(reopened.open(path_));
    EXPECT_EQ(reopened.getInt("coin"), 2);
    EXPECT_EQ(reopened.getString("name"), "User");
}

TEST_F(StoreTest, TheFileRunsInWalMode) {
    KeyValueStore store;
    ASSERT_TRUE(store.open(path_));
    store.setInt("coin", 1);
    store.commit();
    // Checked while the store is open, because SQLite normally deletes this file when the last
    // connection closes.
    EXPECT_TRUE(fs::exists(path_ + "-wal"));
    sqlite3* db = nullptr;
    // WAL mode is recorded in the database file, so a new connection that sets nothing reports it
    // too.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

}  // namespace
