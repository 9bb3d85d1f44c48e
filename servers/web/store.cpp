/*
 * Turns calls on the store into SQLite statements and their outcomes into Done, Taken, Missing or
 * Failed. A call locks the mutex, opens a Transaction if it writes, runs Statement objects on the
 * one shared connection, and commits last. Returning before that commit undoes the work, because
 * the Transaction's destructor rolls back. Single-statement writes go through writeOne, while
 * calls that must read or change several things in one step spell out their own transaction. open
 * has to succeed first, since it creates the tables and sets the connection's options.
 */
#include "servers/web/store.h"

#include <sys/stat.h>

#include <sqlite3.h>

namespace nuvora::web_service {
namespace {

// Runs at every open, so each statement must be harmless when its table or index already exists.
// The UNIQUE columns are what make an insert come back as Taken. email_digest is nullable and not
// unique: several accounts may share an address.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  user_digest TEXT NOT NULL UNIQUE,
  user_sealed TEXT NOT NULL,
  pass_hash TEXT NOT NULL,
  name TEXT NOT NULL,
  email_digest TEXT,
  email_sealed TEXT NOT NULL,
  city TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  type INTEGER NOT NULL,
  created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS accounts_by_email ON accounts(email_digest);
CREATE TABLE IF NOT EXISTS password_resets (
  token_digest TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS referral_keys (
  id INTEGER PRIMARY KEY,
  game TEXT NOT NULL,
  key TEXT NOT NULL UNIQUE,
  uid_digest TEXT NOT NULL UNIQUE,
  created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS installs (
  id INTEGER PRIMARY KEY,
  key_id INTEGER NOT NULL REFERENCES referral_keys(id),
  at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS installs_by_key ON installs(key_id);
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY,
  game TEXT NOT NULL,
  type INTEGER NOT NULL,
  thid INTEGER NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  text TEXT NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS messages_by_board ON messages(game, type, id);
)";

using Result = Store::Result;

// One prepared statement; values are bound by position, never written into the SQL.
class Statement {
public:
    // A failed prepare leaves stmt_ null, which step() reports as SQLITE_ERROR, so the caller sees
    // Failed without checking here.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the argument may be a temporary that is
        // gone before step().
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int64_t n) {
        sqlite3_bind_int64(stmt_, i, n);
        return *this;
    }
    // Binds NULL for an empty text.
    Statement& bindOrNull(int i, const std::string& text) {
        // NULL equals nothing in SQL, so accounts without an address never match an e-mail lookup,
        // and COALESCE can skip a password that was not given.
        if (text.empty()) {
            sqlite3_bind_null(stmt_, i);
            return *this;
        }
        return bind(i, text);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Runs a statement that returns no rows.
    Result run() {
        int rc = step();
        if (rc == SQLITE_DONE) return Result::Done;
        // The low byte is the primary code, whichever extended code SQLite returns: a unique
        // violation, 2067 (0x813), masks to 19, SQLITE_CONSTRAINT. Other broken constraints, such
        // as a foreign key without its row, also give Taken.
        return (rc & 0xff) == SQLITE_CONSTRAINT ? Result::Taken : Result::Failed;
    }

    std::string text(int col) {
        // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
        // It is copied because SQLite's pointer dies with the next step or finalize. A NULL column
        // reads as an empty string.
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE takes the write lock at once, so a transaction that reads and then writes
// cannot be overtaken by another process between the two.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {
        // Stays false when the lock is not obtained within the busy timeout; callers must then
        // stop, or their writes would run outside a transaction.
        began_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        if (began_ && !committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool began() const { return began_; }
    // Takes the last statement's result, so that a caller can end with one return: anything but
    // Done is passed through uncommitted. If COMMIT itself fails, committed_ stays false and the
    // destructor still rolls back.
    Result commit(Result result = Result::Done) {
        if (result != Result::Done) return result;  // the destructor rolls back
        committed_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return committed_ ? Result::Done : Result::Failed;
    }

private:
    sqlite3* db_;
    bool began_ = false;
    bool committed_ = false;
};

// One write statement in a transaction of its own; Missing when `mustChange` and no row changed.
template <class Bind>
Result writeOne(sqlite3* db, const char* sql, Bind&& bind, bool mustChange = false) {
    Transaction tx(db);
    if (!tx.began()) return Result::Failed;
    Statement st(db, sql);
    bind(st);
    Result r = st.run();
    // An UPDATE or INSERT ... SELECT that matches nothing still ends as Done, so only the change
    // count tells it apart. A row rewritten with the same values counts as changed.
    if (r == Result::Done && mustChange && sqlite3_changes(db) == 0) r = Result::Missing;
    return tx.commit(r);
}


// Columns 0 to 7 fill Account in the order of its fields, so the SELECT lists, this list and the
// struct must change together. One step is enough because both lookups use a unique column.
Store::Found<Account> readAccount(Statement& st) {
    int rc = st.step();
    if (rc == SQLITE_DONE) return {Result::Missing, {}};
    if (rc != SQLITE_ROW) return {Result::Failed, {}};
    return {Result::Done, {st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                           st.text(7)}};
}

}  // namespace

std::unique_ptr<Store> Store::open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // Wrapped before rc is checked, since SQLite usually hands back a handle even when opening
    // fails; the destructor then closes it on every path, after the error text has been read from
    // it.
    std::unique_ptr<Store> store(new Store(db));
    if (rc != SQLITE_OK) {
        error = "cannot open " + path + ": " + sqlite3_errmsg(db);
        return nullptr;
    }
    // Password hashes and reset tokens: for this user alone (SQLite gives its journals the same).
    chmod(path.c_str(), 0600);
    // Waits up to 5000 ms for another process's lock instead of failing at once. Set before the
    // script so that the setup waits too.
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    std::string script = std::string("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; BEGIN;") + kSchema + "COMMIT;";
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = "cannot set up " + path + ": " + (message ? message : "unknown error");
        sqlite3_free(message);
        return nullptr;
    }
    return store;
}

Store::~Store() { sqlite3_close(db_); }

// Taken means that the pid or the user digest is already in use, without saying which. City and
// country start at their column defaults.
Result Store::addAccount(const NewAccount& a, int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return writeOne(db_,
                    "INSERT INTO accounts (pid, user_digest, user_sealed, pass_hash, name, email_digest, "
                    "email_sealed, type, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    [&](Statement& st) {
                        st.bind(1, a.pid).bind(2, a.userDigest).bind(3, a.userSealed).bind(4, a.passHash);
                        st.bind(5, a.name).bindOrNull(6, a.emailDigest).bind(7, a.emailSealed);
                        st.bind(8, a.type).bind(9, now);
                    });
}

// Takes the lock for both account lookups, which must not lock themselves as the mutex is not
// recursive. The query needs one placeholder and the columns readAccount expects.
Store::Found<Account> Store::accountWhere(const char* sql, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement st(db_, sql);
    st.bind(1, value);
    return readAccount(st);
}

Store::Found<Account> Store::accountByUser(const std::string& userDigest) {
    return accountWhere("SELECT id, pid, user_sealed, pass_hash, name, email_sealed, city, country FROM accounts "
                        "WHERE user_digest = ?", userDigest);
}

Store::Found<Account> Store::accountByPid(const std::string& pid) {
    return accountWhere("SELECT id, pid, user_sealed, pass_hash, name, email_sealed, city, country FROM accounts "
                        "WHERE pid = ?", pid);
}

// Overwrites every field with what is given, so the caller must pass unchanged values too; only an
// empty passHash keeps the stored one. An empty emailDigest removes the address from lookups.
Result Store::updateProfile(const std::string& pid, const ProfileChange& c) {
    std::lock_guard<std::mutex> lock(mutex_);
    return writeOne(db_,
                    "UPDATE accounts SET name = ?, email_digest = ?, email_sealed = ?, city = ?, country = ?, "
                    "pass_hash = COALESCE(?, pass_hash) WHERE pid = ?",
                    [&](Statement& st) {
                        st.bind(1, c.name).bindOrNull(2, c.emailDigest).bind(3, c.emailSealed);
                        st.bind(4, c.city).bind(5, c.country).bindOrNull(6, c.passHash).bind(7, pid);
                    },
                    true);
}

Store::Found<std::vector<std::pair<int64_t, std::string>>> Store::accountsByEmail(const std::string& emailDigest) {
    std::lock_guard<std::mutex> lock(mutex_);
    Found<std::vector<std::pair<int64_t, std::string>>> found;
    Statement st(db_, "SELECT id, user_sealed FROM accounts WHERE email_digest = ? ORDER BY id");
    st.bind(1, emailDigest);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) found.value.emplace_back(st.integer(0), st.text(1));
    // An error part way drops the rows already read, so a partial list is never taken for the
    // whole.
    if (rc != SQLITE_DONE) return {Result::Failed, {}};
    found.result = found.value.empty() ? Result::Missing : Result::Done;
    return found;
}

Result Store::addResetToken(int64_t accountId, const std::string& tokenDigest, int64_t now, int64_t expires) {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction tx(db_);
    if (!tx.began()) return Result::Failed;
    // Clears out expired tokens of all accounts on each insert, which keeps the table small. A
    // token is dead at its expiry second: with now 1000, one expiring at 1000 goes and one at 1001
    // stays, matching the test in resetPassword.
    Statement expired(db_, "DELETE FROM password_resets WHERE expires <= ?");
    expired.bind(1, now);
    if (expired.run() != Result::Done) return Result::Failed;
    Statement st(db_, "INSERT INTO password_resets (token_digest, account_id, expires) VALUES (?, ?, ?)");
    st.bind(1, tokenDigest).bind(2, accountId).bind(3, expires);
    return tx.commit(st.run());
}

// Lookup, password change and token removal share one transaction, so a token works once: a second
// call with it waits for the lock and then finds Missing. A failure in between leaves both the old
// password and the token in place.
Result Store::resetPassword(const std::string& tokenDigest, const std::string& passHash, int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction tx(db_);
    if (!tx.began()) return Result::Failed;
    Statement find(db_, "SELECT account_id FROM password_resets WHERE token_digest = ? AND expires > ?");
    find.bind(1, tokenDigest).bind(2, now);
    int rc = find.step();
    if (rc == SQLITE_DONE) return Result::Missing;
    if (rc != SQLITE_ROW) return Result::Failed;
    const int64_t account = find.integer(0);
    Statement set(db_, "UPDATE accounts SET pass_hash = ? WHERE id = ?");
    set.bind(1, passHash).bind(2, account);
    if (set.run() != Result::Done) return Result::Failed;
    Statement used(db_, "DELETE FROM password_resets WHERE account_id = ?");
    used.bind(1, account);
    return tx.commit(used.run());
}

// Both key and uid_digest are unique across games, so Taken may mean a clash of keys or a uid that
// already has one.
Result Store::addReferralKey(const std::string& game, const std::string& key, const std::string& uidDigest,
                             int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return writeOne(db_, "INSERT INTO referral_keys (game, key, uid_digest, created) VALUES (?, ?, ?, ?)",
                    [&](Statement& st) { st.bind(1, game).bind(2, key).bind(3, uidDigest).bind(4, now); });
}

Result Store::countInstall(const std::string& key, int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The SELECT yields one row for a known key and none otherwise, so the lookup and the insert
    // are a single statement.
    return writeOne(db_, "INSERT INTO installs (key_id, at) SELECT id, ? FROM referral_keys WHERE key = ?",
                    [&](Statement& st) { st.bind(1, now).bind(2, key); }, true);
}

Store::Found<int64_t> Store::takeInstalls(const std::string& game, const std::string& uidDigest) {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction tx(db_);
    if (!tx.began()) return {};
    Statement find(db_, "SELECT id FROM referral_keys WHERE uid_digest = ? AND game = ?");
    find.bind(1, uidDigest).bind(2, game);
    int rc = find.step();
    if (rc == SQLITE_DONE) return {Result::Missing, 0};
    if (rc != SQLITE_ROW) return {};
    Statement take(db_, "DELETE FROM installs WHERE key_id = ?");
    take.bind(1, find.integer(0));
    if (take.run() != Result::Done) return {};
    // The number of deleted rows is the answer, so no install can slip in between counting and
    // deleting. With 3 pending, this call gives 3 and the next gives Done with 0. If the commit
    // fails, the rows return and a later call reports them.
    const int64_t count = sqlite3_changes(db_);
    if (tx.commit() != Result::Done) return {};
    return {Result::Done, count};
}

Store::Found<int64_t> Store::addMessage(const std::string& game, int64_t type, int64_t thid, int64_t accountId,
                                        const std::string& text, int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction tx(db_);
    if (!tx.began()) return {};
    if (thid != 0) {
        // Only a thread's first message has thid equal to its id. If message 7 starts a thread and
        // 9 replies to it, 9 is stored with thid 7, so posting to thid 9 gives Missing.
        Statement thread(db_, "SELECT 1 FROM messages WHERE id = ? AND thid = id AND game = ? AND type = ?");
        thread.bind(1, thid).bind(2, game).bind(3, type);
        int rc = thread.step();
        if (rc == SQLITE_DONE) return {Result::Missing, 0};
        if (rc != SQLITE_ROW) return {};
    }
    Statement add(db_, "INSERT INTO messages (game, type, thid, account_id, text, at) VALUES (?, ?, ?, ?, ?, ?)");
    add.bind(1, game).bind(2, type).bind(3, thid).bind(4, accountId).bind(5, text).bind(6, now);
    if (add.run() != Result::Done) return {};
    // The id is per connection, so the mutex held here keeps another thread's insert from
    // replacing it.
    const int64_t id = sqlite3_last_insert_rowid(db_);
    // The id exists only after the insert, so a new thread is first stored with thid 0 and then
    // pointed at itself. Readers never see the 0, as both steps commit together.
    if (thid == 0) {
        Statement own(db_, "UPDATE messages SET thid = id WHERE id = ?");
        own.bind(1, id);
        if (own.run() != Result::Done) return {};
    }
    if (tx.commit() != Result::Done) return {};
    return {Result::Done, id};
}

Store::Found<std::vector<Message>> Store::messages(const std::string& game, int64_t type, int64_t thid,
                                                   int64_t offset, int64_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered placeholders let ?3 be bound once and used twice. Offset 20 with count 10 gives the
    // 21st to 30th newest. The author's name comes from the account, so a rename shows on old
    // messages too. An empty page is Done, not Missing.
    Statement st(db_,
                 "SELECT m.id, m.thid, m.account_id, a.name, m.text FROM messages m "
                 "JOIN accounts a ON a.id = m.account_id "
                 "WHERE m.game = ?1 AND m.type = ?2 AND (?3 = 0 OR m.thid = ?3) "
                 "ORDER BY m.id DESC LIMIT ?4 OFFSET ?5");
    st.bind(1, game).bind(2, type).bind(3, thid).bind(4, count).bind(5, offset);
    Found<std::vector<Message>> found{Result::Done, {}};
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        found.value.push_back({st.integer(0), st.integer(1), st.integer(2), st.text(3), st.text(4)});
    if (rc != SQLITE_DONE) return {};
    return found;
}

}  // namespace nuvora::web_service
