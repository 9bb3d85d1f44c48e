#pragma once
// The persistent key-value store: typed values, one key per value, in an SQLite file.
//
// Every value lives in memory and, once open() has succeeded, in the file too. Setters only
// change memory and mark the key; commit() writes the marked keys in one transaction. The engine
// calls commit() once at the end of every frame, and close() commits, so a save of many values
// costs a frame nothing and a crash loses at most the writes of the current frame. The file runs
// in WAL mode with synchronous=NORMAL: a committed frame survives the process being killed.
//
// An unopened store works in memory only, so tests and tools without a data folder still run.
// Errors (cannot open, disk full, locked) go to engine::log; the store then keeps working in
// memory, and a failed commit keeps its changes marked so that the next commit writes them.
//
// Reading a key stored as another type converts:
//   int, bool, float, double between each other: bool is 0 or 1; a number is true when not 0;
//     to int, a fraction is cut toward zero and clamped to the int range; to float, a double
//     beyond the float range becomes +-infinity. NaN gives the caller's default for int and bool.
//   string to a number: the whole text (spaces around it allowed) must be a decimal number,
//     "true" or "false"; anything else gives the caller's default.
//   number to string: int in decimal, bool "true"/"false", float and double in the shortest form
//     that reads back to the same value ("0.1", "1e+20", "inf", "nan").
//
// Used on the engine thread; calls are also safe from other threads.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class StoreWatch;

class KeyValueStore {
public:
    // Types in variant order; their names ("int", "bool", ...) are stored with the value.
    using Value = std::variant<int, bool, float, double, std::string>;

    static KeyValueStore& shared();

    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creating it and its folders) the database file and loads every value from it,
    // replacing what is in memory. An open file is committed and closed first. On failure the
    // store stays in memory with its current values and returns false.
    bool open(const std::string& dbFilePath);
    // Commits and closes the file; the values stay readable in memory.
    void close();
    // Commits and closes the file, then forgets every value: an empty store in memory.
    void reset();
    bool isOpen() const;

    int getInt(const std::string& key, int def = 0) const;
    bool getBool(const std::string& key, bool def = false) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    double getDouble(const std::string& key, double def = 0.0) const;
    std::string getString(const std::string& key, const std::string& def = {}) const;

    void setInt(const std::string& key, int value);
    void setBool(const std::string& key, bool value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);

    // The value as stored, of its own type; nothing for a missing key.
    std::optional<Value> find(const std::string& key) const;
    bool has(const std::string& key) const;
    void remove(const std::string& key);

    // Writes every change since the last commit in one transaction. Cheap when nothing changed.
    void commit();
    // Changes not yet written to the file (all changes while unopened are never written).
    size_t pendingCount() const;

    // {"key":{"type":"int","value":5},...} sorted by key; non-finite numbers as null.
    std::string dumpJson() const;

    // Marked with every change from now on (store_watch.h); remove it before it goes away.
    void addWatch(StoreWatch& watch);
    void removeWatch(StoreWatch& watch);

private:
    struct Statements;

    void put(const std::string& key, Value value);
    bool writePending(std::string& error);
    void closeDatabase();
    void changed(const std::string& key);
    void changedAll();

    mutable std::mutex mutex_;
    // By hash: a lookup on a cold cache reads a bucket and a node, not a path down a tree.
    std::unordered_map<std::string, Value> values_;
    // Keys changed since the last good commit; a key that was removed maps to false.
    std::map<std::string, bool, std::less<>> pending_;
    // Set with every change kept for the file, so that a frame without one skips the lock.
    std::atomic<bool> dirty_{false};
    sqlite3* db_ = nullptr;
    std::vector<StoreWatch*> watches_;
    std::unique_ptr<Statements> stmts_;
    std::string path_;
    bool commitFailing_ = false;  // log a run of failed commits once, and the recovery
};

}  // namespace engine
