#pragma once
// The service's data in one SQLite file (WAL): accounts, password-reset tokens, referral keys
// with their pending installs, and feedback and forum messages. Every statement is prepared
// with bound values; every write runs in a transaction of its own. Safe to call from several
// threads (one connection, one at a time); other processes may share the file.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace nuvora::web_service {

struct Account {
    int64_t id = 0;       // public: shown as a message's author id
    std::string pid;      // secret: what the player holds once logged in
    std::string userSealed;
    std::string passHash;
    std::string name;
    std::string emailSealed;
    std::string city;
    std::string country;
};

struct NewAccount {
    std::string pid;
    std::string userDigest;
    std::string userSealed;
    std::string passHash;
    std::string name;
    std::string emailDigest;  // empty: no e-mail address
    std::string emailSealed;
    int64_t type = 1;
};

struct ProfileChange {
    std::string name;
    std::string emailDigest;
    std::string emailSealed;
    std::string passHash;  // empty: the password stays
    std::string city;
    std::string country;
};

struct Message {
    int64_t id = 0;
    int64_t thid = 0;
    int64_t authorId = 0;
    std::string author;
    std::string text;
};

class Store {
public:
    // Store results: what the caller tells the player differs for each.
    enum class Result { Done, Taken, Missing, Failed };
    template <class T>
    struct Found {
        Result result = Result::Failed;
        T value{};
    };

    // Nothing when the file cannot be opened or its schema made; `error` says why.
    static std::unique_ptr<Store> open(const std::string& path, std::string& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Result addAccount(const NewAccount& account, int64_t now);
    Found<Account> accountByUser(const std::string& userDigest);
    Found<Account> accountByPid(const std::string& pid);
    Result updateProfile(const std::string& pid, const ProfileChange& change);
    // The accounts holding that e-mail address: their ids and sealed user names.
    Found<std::vector<std::pair<int64_t, std::string>>> accountsByEmail(const std::string& emailDigest);

    Result addResetToken(int64_t accountId, const std::string& tokenDigest, int64_t now, int64_t expires);
    // Uses the token up (with every other token of its account) and sets the new password.
    Result resetPassword(const std::string& tokenDigest, const std::string& passHash, int64_t now);

    Result addReferralKey(const std::string& game, const std::string& key, const std::string& uidDigest,
                          int64_t now);
    // Missing for a key nobody was given.
    Result countInstall(const std::string& key, int64_t now);
    // The installs counted for the owner of `uidDigest` since the last call, forgotten as they
    // are returned, so that no two calls ever report the same install (Missing: unknown uid).
    Found<int64_t> takeInstalls(const std::string& game, const std::string& uidDigest);

    // thid 0 starts a thread whose id is the message's own; another thid must be a thread of
    // the same game and type (Missing otherwise). Done with the new message's id.
    Found<int64_t> addMessage(const std::string& game, int64_t type, int64_t thid, int64_t accountId,
                              const std::string& text, int64_t now);
    // Newest first; thid 0 for every thread.
    Found<std::vector<Message>> messages(const std::string& game, int64_t type, int64_t thid, int64_t offset,
                                         int64_t count);

private:
    explicit Store(sqlite3* db) : db_(db) {}
    Found<Account> accountWhere(const char* sql, const std::string& value);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace nuvora::web_service
