#include "engine/store.h"

#include <sqlite3.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/log.h"
#include "engine/store_watch.h"
#include "engine/utf8.h"

namespace engine {
namespace {

// Indexed by Value::index(), so the order must match the variant. The names are also stored in the
// file: renaming one makes readColumn() skip the values already saved under the old name.
constexpr const char* kTypeNames[] = {"int", "bool", "float", "double", "string"};
static_assert(std::size(kTypeNames) == std::variant_size_v<KeyValueStore::Value>);

// Merges lambdas into one visitor with an overload per type. An exact match wins, so a bool picks
// the bool lambda and does not turn into an int.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Shortest text that reads back to the same value.
template <class T>
std::string formatNumber(T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return {};
    return std::string(buf, end);
}

std::string_view trim(std::string_view s) {
    const char* space = " \t\r\n\f\v";
    size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(space);
    return s.substr(first, last - first + 1);
}

// The whole text as a number; "true" and "false" count as 1 and 0.
template <class T>
std::optional<T> parseNumber(std::string_view text) {
    text = trim(text);
    if (text == "true") return T(1);
    if (text == "false") return T(0);
    // from_chars takes no leading plus, so one is dropped: "+5" reads as 5. "+-5" keeps its plus
    // and is refused.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12abc". A number outside T's range gives an
    // error code and so counts as unreadable too.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

int doubleToInt(double d, int def) {
    if (std::isnan(d)) return def;
    // Casting a double outside the int range is undefined, so the ends are handled first: 3e9
    // becomes INT_MAX, while 2.9 reaches the cast and becomes 2.
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);  // cuts toward zero
}

float doubleToFloat(double d) {
    // Converting a finite double beyond the float range is undefined; say so explicitly.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX))
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

int toInt(const KeyValueStore::Value& v, int def) {
    return std::visit(Overloaded{
                          [](int i) { return i; },
                          [](bool b) { return b ? 1 : 0; },
                          [def](float f) { return doubleToInt(f, def); },
                          [def](double d) { return doubleToInt(d, def); },
                          [def](const std::string& s) {
                              auto d = parseNumber<double>(s);
                              return d ? doubleToInt(*d, def) : def;
                          },
                      },
                      v);
}

bool toBool(const KeyValueStore::Value& v, bool def) {
    // NaN compares unequal to 0 and would read as true, so it takes the default instead.
    auto fromDouble = [def](double d) { return std::isnan(d) ? def : d != 0; };
    return std::visit(Overloaded{
                          [](int i) { return i != 0; },
                          [](bool b) { return b; },
                          [&](float f) { return fromDouble(f); },
                          [&](double d) { return fromDouble(d); },
                          [&](const std::string& s) {
                              auto d = parseNumber<double>(s);
                              return d ? fromDouble(*d) : def;
                          },
                      },
                      v);
}

float toFloat(const KeyValueStore::Value& v, float def) {
    return std::visit(Overloaded{
                          [](int i) { return static_cast<float>(i); },
                          [](bool b) { return b ? 1.0f : 0.0f; },
                          [](float f) { return f; },
                          [](double d) { return doubleToFloat(d); },
                          [def](const std::string& s) {
                              auto d = parseNumber<double>(s);
                              if (!d) return def;
                              // Parsed as float directly where it fits, to round only once.
                              if (auto f = parseNumber<float>(s)) return *f;
                              return doubleToFloat(*d);
                          },
                      },
                      v);
}

double toDouble(const KeyValueStore::Value& v, double def) {
    return std::visit(Overloaded{
                          [](int i) { return static_cast<double>(i); },
                          [](bool b) { return b ? 1.0 : 0.0; },
                          [](float f) { return static_cast<double>(f); },
                          [](double d) { return d; },
                          [def](const std::string& s) { return parseNumber<double>(s).value_or(def); },
                      },
                      v);
}

std::string toString(const KeyValueStore::Value& v) {
    return std::visit(Overloaded{
                          [](int i) { return std::to_string(i); },
                          [](bool b) { return std::string(b ? "true" : "false"); },
                          [](float f) { return formatNumber(f); },
                          [](double d) { return formatNumber(d); },
                          [](const std::string& s) { return s; },
                      },
                      v);
}

// Same type and same bits: writing 0.0 over -0.0, or a NaN, still counts as a change.
bool sameValue(const KeyValueStore::Value& a, const KeyValueStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    if (auto* d = std::get_if<double>(&a)) return std::bit_cast<uint64_t>(*d) == std::bit_cast<uint64_t>(std::get<double>(b));
    return a == b;
}

// Rebuilds a value from column 2 of open()'s SELECT (key, type, value), led by the stored type
// name. An unknown name gives nullopt, and open() then logs and skips that row.
std::optional<KeyValueStore::Value> readColumn(sqlite3_stmt* stmt, std::string_view type) {
    int col = 2;
    if (type == "int") {
        sqlite3_int64 i = sqlite3_column_int64(stmt, col);
        return static_cast<int>(std::clamp<sqlite3_int64>(i, INT_MIN, INT_MAX));
    }
    if (type == "bool") return sqlite3_column_int64(stmt, col) != 0;
    // SQLite stores a NaN as NULL.
    bool null = sqlite3_column_type(stmt, col) == SQLITE_NULL;
    if (type == "float") return null ? std::nanf("") : doubleToFloat(sqlite3_column_double(stmt, col));
    if (type == "double") return null ? std::nan("") : sqlite3_column_double(stmt, col);
    if (type == "string") {
        // The text is fetched before its byte count, since the fetch may convert the column and
        // change the count. Using the count keeps zero bytes inside the string.
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
    }
    return std::nullopt;
}

}  // namespace

// The prepared statements that writePending() reuses for each commit. They belong to one
// connection and must be destroyed before sqlite3_close(), which refuses to close while statements
// remain.
struct KeyValueStore::Statements {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Statements() {
        // Finalizing a null statement does nothing, so a set that prepare() left half built can be
        // released the same way.
        for (auto* s : {upsert, erase, begin, commit, rollback}) sqlite3_finalize(s);
    }

    bool prepare(sqlite3* db) {
        auto one = [db](const char* sql, sqlite3_stmt** out) {
            return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
        };
        // The kv table must exist by now, as SQLite resolves table names while preparing. The
        // chain stops at the first failure. The primary key makes the upsert replace a key's old
        // row.
        return one("INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)", &upsert) &&
               one("DELETE FROM kv WHERE key = ?1", &erase) && one("BEGIN", &begin) &&
               one("COMMIT", &commit) && one("ROLLBACK", &rollback);
    }
};

namespace {

// Runs a prepared statement to its end and makes it ready for the next use; keeps the error.
bool run(sqlite3_stmt* stmt, std::string& error) {
    int rc = sqlite3_step(stmt);
    bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    // Copied before the reset, as the message belongs to the connection and later calls can
    // replace it.
    if (!ok) error = sqlite3_errmsg(sqlite3_db_handle(stmt));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

bool bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text need not outlive this
    // call.
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool bindValue(sqlite3_stmt* stmt, int index, const KeyValueStore::Value& v) {
    int rc = std::visit(Overloaded{
                            [&](int i) { return sqlite3_bind_int64(stmt, index, i); },
                            [&](bool b) { return sqlite3_bind_int64(stmt, index, b ? 1 : 0); },
                            [&](float f) { return sqlite3_bind_double(stmt, index, f); },
                            [&](double d) { return sqlite3_bind_double(stmt, index, d); },
                            [&](const std::string& s) {
                                return bindText(stmt, index, s) ? SQLITE_OK : SQLITE_ERROR;
                            },
                        },
                        v);
    return rc == SQLITE_OK;
}

}  // namespace

KeyValueStore& KeyValueStore::shared() {
    static KeyValueStore store;
    return store;
}

KeyValueStore::KeyValueStore() = default;

KeyValueStore::~KeyValueStore() { close(); }

bool KeyValueStore::open(const std::string& dbFilePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    closeDatabase();
    if (dbFilePath.empty()) {
        log("store: no database file given, keeping values in memory");
        return false;
    }
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(dbFilePath).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) {
        log("store: cannot create %s (%s), keeping values in memory", parent.c_str(), ec.message().c_str());
        return false;
    }

    sqlite3* db = nullptr;
    auto fail = [&](const char* what) {
        log("store: cannot %s %s (%s), keeping values in memory", what, dbFilePath.c_str(),
            db ? sqlite3_errmsg(db) : "out of memory");
        stmts_.reset();
        sqlite3_close(db);
        return false;
    };
    if (sqlite3_open_v2(dbFilePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail("open");
    sqlite3_extended_result_codes(db, 1);

    std::string journal;
    auto keepMode = [](void* out, int, char** values, char**) {
        if (values[0]) *static_cast<std::string*>(out) = values[0];
        return 0;
    };
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", keepMode, &journal, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("set up");
    if (journal != "wal") log("store: %s runs in journal mode %s, not wal", dbFilePath.c_str(), journal.c_str());

    stmts_ = std::make_unique<Statements>();
    if (!stmts_->prepare(db)) return fail("prepare statements for");

    decltype(values_) loaded;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &select, nullptr) != SQLITE_OK)
        return fail("read");
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string keyText(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        auto* type = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        std::string_view typeName = type ? type : "";
        if (auto value = readColumn(select, typeName))
            loaded.insert_or_assign(std::move(keyText), std::move(*value));
        else
            log("store: key %s has unknown type %s, skipped", keyText.c_str(), type ? type : "");
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return fail("read");

    db_ = db;
    path_ = dbFilePath;
    values_ = std::move(loaded);
    pending_.clear();
    commitFailing_ = false;
    changedAll();
    return true;
}

void KeyValueStore::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeDatabase();
}

void KeyValueStore::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeDatabase();
    values_.clear();
    pending_.clear();
    changedAll();
}

// Needs mutex_ held. Pending changes get one last write; if that fails they are logged and their
// marks dropped, so they live on only in values_.
void KeyValueStore::closeDatabase() {
    if (!db_) return;
    std::string error;
    if (!writePending(error))
        log("store: %zu changes could not be written to %s before closing (%s)", pending_.size(), path_.c_str(),
            error.c_str());
    stmts_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
    pending_.clear();
}

bool KeyValueStore::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return db_ != nullptr;
}

// Returns a copy, so the lock is released before the getters convert the value.
std::optional<KeyValueStore::Value> KeyValueStore::find(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

namespace {
// Uses the default for a missing key, and also passes it to the convert function for stored values
// that have no reading in the wanted type, such as "abc" as an int.
template <class T, class Convert>
T converted(const std::optional<KeyValueStore::Value>& v, const T& def, Convert convert) {
    return v ? convert(*v, def) : def;
}
}  // namespace

int KeyValueStore::getInt(const std::string& key, int def) const { return converted(find(key), def, toInt); }
bool KeyValueStore::getBool(const std::string& key, bool def) const { return converted(find(key), def, toBool); }
float KeyValueStore::getFloat(const std::string& key, float def) const {
    return converted(find(key), def, toFloat);
}
double KeyValueStore::getDouble(const std::string& key, double def) const {
    return converted(find(key), def, toDouble);
}
std::string KeyValueStore::getString(const std::string& key, const std::string& def) const {
    return converted(find(key), def, [](const Value& v, const std::string&) { return toString(v); });
}

void KeyValueStore::put(const std::string& key, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Saves write every value each time; unchanged ones cost the commit nothing.
        if (sameValue(it->second, value)) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    changed(key);
    if (db_) {
        pending_.insert_or_assign(key, true);
        dirty_.store(true, std::memory_order_release);
    }
}

void KeyValueStore::setInt(const std::string& key, int value) { put(key, value); }
void KeyValueStore::setBool(const std::string& key, bool value) { put(key, value); }
void KeyValueStore::setFloat(const std::string& key, float value) { put(key, value); }
void KeyValueStore::setDouble(const std::string& key, double value) { put(key, value); }
void KeyValueStore::setString(const std::string& key, const std::string& value) { put(key, value); }

bool KeyValueStore::has(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.count(key) != 0;
}

void KeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Memory holds the file plus the pending changes, so a key missing here is not in the file.
    if (!values_.erase(key)) return;
    changed(key);
    if (db_) {
        pending_.insert_or_assign(key, false);
        dirty_.store(true, std::memory_order_release);
    }
}

void KeyValueStore::addWatch(StoreWatch& watch) {
    std::lock_guard<std::mutex> lock(mutex_);
    watches_.push_back(&watch);
}

void KeyValueStore::removeWatch(StoreWatch& watch) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(watches_, &watch);
}

void KeyValueStore::changed(const std::string& key) {
    for (StoreWatch* watch : watches_) watch->mark(key);
}

void KeyValueStore::changedAll() {
    for (StoreWatch* watch : watches_) watch->markAll();
}

void KeyValueStore::commit() {
    // Most frames write nothing: no lock for them.
    if (!dirty_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_ || pending_.empty()) {
        dirty_.store(false, std::memory_order_relaxed);
        return;
    }
    size_t count = pending_.size();
    std::string error;
    if (writePending(error)) {
        if (commitFailing_) log("store: writing to %s works again (%zu changes written)", path_.c_str(), count);
        commitFailing_ = false;
    } else if (!commitFailing_) {
        // Retried every frame; one line for the whole run of failures.
        log("store: cannot write to %s (%s); keeping %zu changes in memory and retrying", path_.c_str(),
            error.c_str(), count);
        commitFailing_ = true;
    }
}

bool KeyValueStore::writePending(std::string& error) {
    if (pending_.empty()) return true;
    auto& s = *stmts_;
    bool ok = run(s.begin, error);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
        const auto& [key, present] = *it;
        sqlite3_stmt* stmt = present ? s.upsert : s.erase;
        ok = bindText(stmt, 1, key);
        if (ok && present) {
            const Value& v = values_.at(key);
            ok = bindText(stmt, 2, kTypeNames[v.index()]) && bindValue(stmt, 3, v);
        }
        if (!ok) {
            error = "cannot bind " + key;
            sqlite3_clear_bindings(stmt);
            break;
        }
        ok = run(stmt, error);
    }
    if (ok) ok = run(s.commit, error);
    if (!ok) {
        std::string ignored;
        if (!sqlite3_get_autocommit(db_)) run(s.rollback, ignored);
        return false;
    }
    pending_.clear();
    dirty_.store(false, std::memory_order_relaxed);
    return true;
}

size_t KeyValueStore::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

std::string KeyValueStore::dumpJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    auto number = [&w](auto x) {
        if (!std::isfinite(x)) return w.Null();
        std::string text = formatNumber(x);
        return w.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
    };
    // A damaged file can hold any bytes; the dump is JSON, so each one that is not UTF-8 is U+FFFD.
    auto text = [](const std::string& s) { return utf8::isValid(s) ? s : utf8::sanitize(s); };
    std::vector<const std::pair<const std::string, Value>*> sorted;
    sorted.reserve(values_.size());
    for (const auto& entry : values_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    w.StartObject();
    for (const auto* entry : sorted) {
        const auto& [storedKey, v] = *entry;
        const std::string key = text(storedKey);
        w.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        w.StartObject();
        w.Key("type");
        w.String(kTypeNames[v.index()]);
        w.Key("value");
        std::visit(Overloaded{
                       [&](int i) { w.Int(i); },
                       [&](bool b) { w.Bool(b); },
                       [&](float f) { number(f); },
                       [&](double d) { number(d); },
                       [&](const std::string& stored) {
                           const std::string s = text(stored);
                           w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
                       },
                   },
                   v);
        w.EndObject();
    }
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace engine
