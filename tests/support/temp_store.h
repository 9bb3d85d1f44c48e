#pragma once
// The key-value store on a file in a fresh folder of its own. close(), or the end of the TempStore,
// leaves no values behind in memory and removes the folder, so the next test starts from an empty
// store.

#include <filesystem>
#include <string>

#include "engine/store.h"
#include "support/temp_dir.h"

namespace testing_support {

class TempStore {
public:
    TempStore() = default;
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
    ~TempStore() { close(); }

    // Opens the store on "store.db" in a new folder whose name starts with prefix.
    [[nodiscard]] bool open(const std::string& prefix) {
        dir_ = uniqueTempDir(prefix);
        return !dir_.empty() && reopen();
    }
    // Closes the file and reads it back, as a new run would.
    [[nodiscard]] bool reopen() { return store().open((dir_ / "store.db").string()); }
    void close() {
        if (dir_.empty()) return;
        store().reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
    // The folder, for a test's other files.
    const std::filesystem::path& dir() const { return dir_; }
    static engine::KeyValueStore& store() { return engine::KeyValueStore::shared(); }

private:
    std::filesystem::path dir_;
};

}  // namespace testing_support
