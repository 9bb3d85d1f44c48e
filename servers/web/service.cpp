#include "servers/web/service.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>

#include <rapidjson/error/en.h>

#include "servers/game/json.h"
#include "servers/game/support/codec.h"
#include "servers/game/support/listener.h"

namespace nuvora::web_service {
namespace {

using game_server::JsonOut;
using Result = Store::Result;
namespace fs = std::filesystem;

// Longest texts the service keeps, in bytes (the game's own boxes are shorter).
constexpr size_t kMaxGame = 32;
// The limits count bytes and not characters: 64 bytes hold 32 letters of two bytes each in UTF-8.
constexpr size_t kMaxName = 64;
constexpr size_t kMaxUser = 64;
constexpr size_t kMaxPassword = 128;
constexpr size_t kMaxEmail = 254;
constexpr size_t kMaxPlace = 64;
constexpr size_t kMaxMessage = 2000;

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

Reply json(std::string body, int status = 200) { return {status, std::move(body)}; }

Reply success() { return json(JsonOut().str("status", "success").done()); }

// Status 200 is the default because a command that was understood but refused still answers
// normally, with "failure" in its JSON; other codes are for requests that never reach a command.
// Members needs this name as well: inside that class, refusal means its own method.
Reply failure(const std::string& why, int status = 200) { return refusal(why, status); }

Reply unavailable() { return failure("The service is busy, please try again"); }

// Reads a command's members; the first one that is missing, of another type, too long or not
// deciphered is remembered, and the command answers with it.
class Members {
public:
    // Keeps references only, so the document and the cipher must outlive it.
    Members(const rapidjson::Value& in, const FieldCipher& cipher) : in_(in), cipher_(cipher) {}

    // Returns an empty text on failure, which looks the same as an empty member; the caller has to
    // ask ok() before it uses any value.
    std::string text(const char* name, size_t max) {
        const rapidjson::Value* v = game_server::memberOf(in_, name);
        if (!v || !v->IsString()) return fail(std::string("\"") + name + "\" must be a text");
        // Built with the length, so that a NUL inside the JSON text does not cut it short.
        std::string s(v->GetString(), v->GetStringLength());
        if (s.size() > max) return fail(std::string("\"") + name + "\" is too long");
        return s;
    }
    int64_t integer(const char* name) {
        const rapidjson::Value* v = game_server::memberOf(in_, name);
        // Numbers written as 1.0 or as "1" are refused, since neither is an integer to the parser.
        if (!v || !v->IsInt64()) {
            fail(std::string("\"") + name + "\" must be a whole number");
            return 0;
        }
        return v->GetInt64();
    }
    // A field sealed by the game's cipher; an empty text stands for an empty field.
    std::string sealed(const char* name, size_t max) {
        // A rough limit on the sealed form, checked before any decoding. For a maximum of 128 it
        // is 768 characters, while 128 bytes seal to 212; the exact limit is checked on the plain
        // text below.
        std::string s = text(name, 4 * (max + 64));
        if (s.empty()) return s;
        auto plain = cipher_.open(s);
        if (!plain) return fail(std::string("\"") + name + "\" cannot be deciphered");
        if (plain->size() > max) return fail(std::string("\"") + name + "\" is too long");
        return *plain;
    }

    bool ok() const { return error_.empty(); }
    Reply refusal() const { return failure(error_); }

private:
    std::string fail(std::string why) {
        // The first failure stays, so the reply names the member that went wrong first in reading
        // order.
        if (error_.empty()) error_ = std::move(why);
        return {};
    }

    const rapidjson::Value& in_;
    const FieldCipher& cipher_;
    std::string error_;
};

std::string lowerCase(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// E-mail addresses are looked up without regard to case.
std::string emailDigest(const FieldCipher& cipher, const std::string& email) {
    // No address gives no digest, so accounts without one are not filed under a common value. The
    // case is folded for the digest alone; the sealed copy keeps the address as it was typed.
    return email.empty() ? std::string() : cipher.digest("email", lowerCase(email));
}

std::string utcStamp(int64_t t, const char* format) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // gmtime_r fills the caller's own struct, where gmtime would share one between the worker
    // threads.
    gmtime_r(&tt, &tm);
    char out[64];
    std::strftime(out, sizeof out, format, &tm);
    return out;
}

// A client's text on the log: no control character, so that it cannot forge a line.
std::string printable(std::string s) {
    // Bytes from 0x80 up stay as they are, so UTF-8 text survives.
    for (auto& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return s;
}

// Every text of a parsed body, names included, is UTF-8. The body's bytes are checked as they
// are read, but an escape such as a lone surrogate (\udc00) decodes to bytes that are not.
bool textsAreUtf8(const rapidjson::Value& root) {
    std::vector<const rapidjson::Value*> pending{&root};  // no recursion: nesting may be deep
    while (!pending.empty()) {
        const rapidjson::Value& v = *pending.back();
        pending.pop_back();
        if (v.IsString() && !engine::utf8::isValid({v.GetString(), v.GetStringLength()})) return false;
        if (v.IsArray())
            for (const auto& item : v.GetArray()) pending.push_back(&item);
        if (v.IsObject())
            for (const auto& m : v.GetObject()) {
                pending.push_back(&m.name);
                pending.push_back(&m.value);
            }
    }
    return true;
}

bool isReferralKey(const std::string& key) {
    // Built on the first call and then only read. regex_match has to cover the whole text, so a
    // longer one with a valid key inside does not pass.
    static const std::regex shape("[0-9a-f]{16}");
    return std::regex_match(key, shape);
}

}  // namespace

// One row of the table in findCommand: the path a client posts to, the name used on the log, and
// the method to run. The method may leave a note for the log line.
struct WebService::Command {
    const char* path;
    const char* name;
    bool account;  // it carries account fields: its log line has no note of what it did
    Reply (WebService::*run)(const Value& in, std::string& note);
};

Reply refusal(const std::string& why, int status) {
    return {status, JsonOut().str("status", "failure").str("error", why).done()};
}

void ServiceLog::write(const std::string& line) {
    // Held over the print and the flush, so lines from different workers do not mix and each is
    // handed on as soon as it is written.
    std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(out_, "%s %s\n", utcStamp(now(), "%Y-%m-%dT%H:%M:%SZ").c_str(), line.c_str());
    std::fflush(out_);
}

Reply WebService::handle(const std::string& method, const std::string& target, const std::string& body,
                         bool landingOnly) {
    const size_t q = target.find('?');
    const std::string path = target.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    if (path == kLandingPath) {
        if (method != "GET") return failure("use GET", 405);
        return landing(query);
    }
    const Command* command = landingOnly ? nullptr : findCommand(path);
    if (!command) {
        log_.write("404 for an unknown path");
        return failure("unknown command", 404);
    }
    if (method != "POST") return failure("use POST", 405);

    rapidjson::Document in;
    in.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(body.data(), body.size());
    Reply reply;
    std::string note;
    if (in.HasParseError() || !in.IsObject() || !textsAreUtf8(in)) {
        reply = failure("the body must be a JSON object of valid UTF-8", 400);
    } else {
        reply = (this->*command->run)(in, note);
    }
    std::string line = std::string(command->name) + " " + std::to_string(reply.status) + " request " +
                       std::to_string(body.size()) + " B reply " + std::to_string(reply.body.size()) + " B";
    if (!command->account && !note.empty()) line += " " + note;
    log_.write(line);
    return reply;
}

// ---- Referral ----------------------------------------------------------------------------------

Reply WebService::referralKey(const Value& in, std::string& note) {
    Members m(in, cipher_);
    std::string game = m.text("game", kMaxGame);
    if (!m.ok()) return m.refusal();
    // A key that is already taken leads to a new pair, three times at most; any other store
    // failure ends the loop at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string key = server::randomHex(8);  // public: it goes into the shared link
        std::string uid = server::randomHex(16);  // private: it claims the bonuses
        // The store gets the digest of the uid, so this reply is the one place where the uid
        // appears in the clear.
        Result r = store_.addReferralKey(game, key, cipher_.digest("uid", uid), now());
        if (r == Result::Taken) continue;
        if (r != Result::Done) return unavailable();
        note = "game=" + printable(game) + " key=" + key;
        return json(JsonOut()
                        .str("status", "success")
                        .str("key", key)
                        .str("uid", uid)
                        .integer("type", options_.bonusType)
                        .integer("perreferral", options_.perReferral)
                        .done());
    }
    return unavailable();
}

Reply WebService::referralBonus(const Value& in, std::string& note) {
    Members m(in, cipher_);
    std::string game = m.text("game", kMaxGame);
    // The member is called "key" but carries the private uid that referralKey gave out, not the
    // key in the shared link.
    std::string uid = m.text("key", 64);
    if (!m.ok()) return m.refusal();
    // Hashed under the same kind, "uid", as in referralKey; with another kind no digest would
    // match.
    auto taken = store_.takeInstalls(game, cipher_.digest("uid", uid));
    if (taken.result == Result::Missing) return failure("unknown referral key");
    if (taken.result != Result::Done) return unavailable();
    note = "game=" + printable(game) + " installs=" + std::to_string(taken.value);
    // The bonus is the installs times the rate: 3 installs at 50 each give 150. The rate is the
    // present setting, not the one in force when the link was made.
    return json(JsonOut()
                    .str("status", "success")
                    .integer("bonus", taken.value * options_.perReferral)
                    .integer("type", options_.bonusType)
                    .integer("perreferral", options_.perReferral)
                    .integer("count", taken.value)
                    .done());
}

Reply WebService::landing(const std::string& query) {
    // Nothing comes back both for an absent key and for one with a broken escape; either is logged
    // as "no key".
    auto key = queryParameter(query, "key");
    std::string outcome = "no key";
    // Checked before the store and the log see it, so just 16 lower-case hex digits can get there.
    if (key && isReferralKey(*key)) {
        Result r = store_.countInstall(*key, now());
        outcome = r == Result::Done ? "counted" : r == Result::Missing ? "unknown key" : "not counted (store failed)";
        outcome = "key=" + *key + " " + outcome;
    } else if (key) {
        // The key's text is left off the log, as it can hold anything.
        outcome = "malformed key";
    }
    log_.write("install " + outcome);
    // A visitor gets the same page whether or not the install was counted; the outcome is on the
    // log alone.
    Reply page{200,
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Nuvora</title></head>\n"
               "<body><h1>Nuvora</h1><p>Thanks for coming by. Get Nuvora from your app store and "
               "play 90-number tickets with your friends.</p></body></html>\n",
               "text/html; charset=utf-8"};
    return page;
}

// ---- Accounts ----------------------------------------------------------------------------------

Reply WebService::login(const Value& in, std::string&) {
    Members m(in, cipher_);
    std::string user = m.sealed("uid", kMaxUser);
    std::string pass = m.sealed("pass", kMaxPassword);
    if (!m.ok()) return m.refusal();
    auto found = store_.accountByUser(cipher_.digest("user", user));
    // Handled before the password check, so a store failure is not reported as a wrong password.
    if (found.result == Result::Failed) return unavailable();
    bool valid = false;
    if (found.result == Result::Done) {
        valid = hasher_.verify(found.value.passHash, pass);
    } else {
        hasher_.verifyNothing(pass);
    }
    // An unknown user and a wrong password give the same answer, valid "no" with an empty pid.
    // "success" says only that the command ran.
    return json(JsonOut()
                    .str("status", "success")
                    .str("pid", valid ? found.value.pid : "")
                    .str("valid", valid ? "yes" : "no")
                    .done());
}

Reply WebService::signUp(const Value& in, std::string&) {
    Members m(in, cipher_);
    std::string name = m.text("name", kMaxName);
    std::string email = m.sealed("email", kMaxEmail);
    std::string user = m.sealed("uid", kMaxUser);
    std::string pass = m.sealed("pass", kMaxPassword);
    int64_t type = m.integer("type");
    if (!m.ok()) return m.refusal();
    // An empty text and a sealed empty text both arrive here as empty, so one test covers them.
    if (user.empty() || pass.empty()) return failure("Enter a user name and a password");
    NewAccount account;
    account.passHash = hasher_.hash(pass);
    // An empty hash means hashing failed; stored as it is, it would make an account that verify
    // refuses for every password.
    if (account.passHash.empty()) return unavailable();
    account.pid = server::randomHex(16);
    // The digest finds the account at login, and the sealed copy is what passwordNotice opens to
    // print the name, as a digest cannot be turned back.
    account.userDigest = cipher_.digest("user", user);
    account.userSealed = cipher_.seal(user);
    account.name = name;
    account.emailDigest = emailDigest(cipher_, email);
    // An empty address is sealed too, so that profile can open the field of each account made
    // here.
    account.emailSealed = cipher_.seal(email);
    account.type = type;
    Result r = store_.addAccount(account, now());
    // Left to the store's answer instead of a lookup beforehand, between which and the insert
    // another worker could add the same name.
    if (r == Result::Taken) return failure("That user name is taken");
    if (r != Result::Done) return unavailable();
    return success();
}

Reply WebService::profile(const Value& in, std::string&) {
    Members m(in, cipher_);
    std::string pid = m.text("pid", 64);
    if (!m.ok()) return m.refusal();
    auto found = store_.accountByPid(pid);
    if (found.result == Result::Missing) return failure("unknown player");
    if (found.result != Result::Done) return unavailable();
    const Account& a = found.value;
    // Opened and then sealed again for the reply, so the sealed text sent differs from the stored
    // one and from the one in an earlier reply.
    auto email = cipher_.open(a.emailSealed);
    if (!email) return unavailable();  // stored under other key strings
    // The password is never sent back: an empty "pass" keeps it at the next update.
    return json(JsonOut()
                    .str("status", "success")
                    .str("name", a.name)
                    .str("city", a.city)
                    .str("cont", a.country)
                    .str("email", cipher_.seal(*email))
                    .str("pass", "")
                    .done());
}

Reply WebService::updateProfile(const Value& in, std::string&) {
    Members m(in, cipher_);
    ProfileChange change;
    change.name = m.text("name", kMaxName);
    std::string email = m.sealed("email", kMaxEmail);
    std::string pid = m.text("pid", 64);
    std::string pass = m.sealed("pass", kMaxPassword);
    change.city = m.text("city", kMaxPlace);
    change.country = m.text("cont", kMaxPlace);
    if (!m.ok()) return m.refusal();
    // Unlike signUp, which accepts an account without an address, an update insists on one.
    if (email.empty()) return failure("Enter an e-mail address");
    change.emailDigest = emailDigest(cipher_, email);
    change.emailSealed = cipher_.seal(email);
    // Without a new password passHash stays empty, and no hash is computed.
    if (!pass.empty()) {
        change.passHash = hasher_.hash(pass);
        if (change.passHash.empty()) return unavailable();
    }
    Result r = store_.updateProfile(pid, change);
    if (r == Result::Missing) return failure("unknown player");
    if (r != Result::Done) return unavailable();
    return success();
}

Reply WebService::passwordNotice(const Value& in, std::string&) {
    Members m(in, cipher_);
    std::string email = m.sealed("email", kMaxEmail);
    if (!m.ok()) return m.refusal();
    if (email.empty()) return failure("Enter an e-mail address");
    // The digest must be built by the same helper as in signUp and updateProfile, or addresses
    // that differ in case would not be found.
    auto found = store_.accountsByEmail(emailDigest(cipher_, email));
    if (found.result == Result::Missing) return failure("no account has that e-mail address");
    if (found.result != Result::Done) return unavailable();
    // Worked out once before the loop, so all the tokens of one request end together: 30 minutes
    // add 1800 seconds.
    const int64_t expires = now() + options_.resetMinutes * 60;
    // One address can belong to several accounts; each gets a token and a notice of its own.
    for (const auto& [id, userSealed] : found.value) {
        auto user = cipher_.open(userSealed);
        std::string token = server::randomHex(16);
        // The order matters: the token is stored before its notice appears, so a reader cannot
        // find a token that the store does not know yet. A failure stops the loop, but notices
        // already written for earlier accounts remain valid.
        if (!user || store_.addResetToken(id, cipher_.digest("reset", token), now(), expires) != Result::Done ||
            !writeNotice(*user, token, expires))
            return unavailable();
    }
    return success();
}

Reply WebService::resetPassword(const Value& in, std::string&) {
    Members m(in, cipher_);
    std::string token = m.text("token", 64);
    // Read as plain text and not as a sealed field, which fits the request that the notice spells
    // out for its reader.
    std::string pass = m.text("pass", kMaxPassword);
    if (!m.ok()) return m.refusal();
    if (pass.empty()) return failure("Enter a new password");
    // Hashed before the store is called, so that a failure here leaves the token unused.
    std::string hash = hasher_.hash(pass);
    if (hash.empty()) return unavailable();
    // The kind "reset" has to match the one in passwordNotice. The time is passed along for the
    // store to set against the expiry.
    Result r = store_.resetPassword(cipher_.digest("reset", token), hash, now());
    if (r == Result::Missing) return failure("unknown or used reset token");
    if (r != Result::Done) return unavailable();
    return success();
}

// A notice in the outbox instead of a mail: the user name and a one-time token, never a
// password. Written whole under a temporary name, then renamed, so a reader never sees half.
bool WebService::writeNotice(const std::string& user, const std::string& token, int64_t expires) {
    const std::string text =
        "Subject: Nuvora password reset\n\n"
        "A new password was asked for the Nuvora account \"" + user + "\".\n"
        "Reset token: " + token + "\n"
        "It can be used once, until " + utcStamp(expires, "%Y-%m-%d %H:%M UTC") + ":\n"
        "POST {\"token\":\"" + token + "\",\"pass\":\"NEW PASSWORD\"} to /users.svc/Rest/reset\n"
        "If you did not ask for it, nothing changes.\n";
    const fs::path dir(options_.outbox);
    // The time keeps the names in order, and the random part keeps notices of the same second
    // apart.
    const std::string name = "reset-" + utcStamp(now(), "%Y%m%dT%H%M%SZ") + "-" + server::randomHex(4) + ".txt";
    // In the same folder as the final name, because a rename is atomic only within one file
    // system. The leading dot and the ".part" ending set it apart from finished notices.
    const fs::path temp = dir / ("." + name + ".part");
    // O_EXCL refuses a name that exists already, and mode 0600 applies from the moment of
    // creation, so the token is not readable by others even briefly.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A short write counts as a failure and is not continued.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first in the expression so that it runs even when the write failed; an error it
    // reports counts as well.
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, dir / name, ec);
    if (!ok || ec) {
        // Reuses ec, since the outcome is failure whether or not the removal works.
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// ---- Messages ----------------------------------------------------------------------------------

Reply WebService::messages(const Value& in, std::string&) {
    Members m(in, cipher_);
    std::string game = m.text("game", kMaxGame);
    int64_t type = m.integer("type");
    int64_t thid = m.integer("thid");
    // Required to be a whole number here, while postMessage takes "pid" as a text.
    m.integer("pid");  // every author's messages: read for its type only
    int64_t index = m.integer("index");
    int64_t count = m.integer("count");
    if (!m.ok()) return m.refusal();
    if (type != 1) return failure("only the forum can be read");
    if (index < 0 || count < 1) return failure("\"index\" and \"count\" must be 0 or more and 1 or more");
    // A count above maxPage is cut down without an error, so a client may get fewer messages than
    // it asked for and has to go on from a later index.
    auto found = store_.messages(game, type, thid, index, std::min(count, options_.maxPage));
    // An empty list is no failure: the reply then carries an empty "itemlist".
    if (found.result != Result::Done) return unavailable();
    JsonOut out;
    out.str("status", "success").array("itemlist");
    for (const auto& msg : found.value) {
        // "pid" is the author's public number, never the secret id the author logs in with.
        out.itemObject()
            .str("name", msg.author)
            .str("msg", msg.text)
            .str("pid", std::to_string(msg.authorId))
            .integer("thid", msg.thid)
            .integer("id", msg.id)
            .endObject();
    }
    out.endArray();
    return json(out.done());
}

Reply WebService::postMessage(const Value& in, std::string&) {
    Members m(in, cipher_);
    std::string game = m.text("game", kMaxGame);
    int64_t type = m.integer("type");
    int64_t thid = m.integer("thid");
    std::string pid = m.text("pid", 64);
    std::string text = m.text("message", kMaxMessage);
    if (!m.ok()) return m.refusal();
    // Feedback can be posted but not read back, as messages accepts type 1 alone.
    if (type != 1 && type != 2) return failure("\"type\" must be 1 (forum) or 2 (feedback)");
    if (text.empty()) return failure("Enter a message");
    // Turns the secret pid into the account's own number, which is what gets stored with the
    // message and later shown as its author.
    auto author = store_.accountByPid(pid);
    if (author.result == Result::Missing) return failure("unknown player");
    if (author.result != Result::Done) return unavailable();
    auto added = store_.addMessage(game, type, thid, author.value.id, text, now());
    // Missing means the thread here, since the author was found just above.
    if (added.result == Result::Missing) return failure("no such thread");
    if (added.result != Result::Done) return unavailable();
    return success();
}

const WebService::Command* WebService::findCommand(const std::string& path) {
    // The table sits inside a member function because the methods it points to and the Command
    // type belong to the class. A new command needs a row here, with account set to true when its
    // input or its note should stay off the log.
    static const Command kCommands[] = {
        {"/users.svc/Rest/key", "referralKey", false, &WebService::referralKey},
        {"/users.svc/Rest/bonus", "referralbonus", false, &WebService::referralBonus},
        {"/users.svc/Rest/valid1", "login", true, &WebService::login},
        {"/users.svc/Rest/password1", "pwdreset", true, &WebService::passwordNotice},
        {"/users.svc/Rest/reset", "reset", true, &WebService::resetPassword},
        {"/users.svc/Rest/account1", "account", true, &WebService::signUp},
        {"/users.svc/Rest/profile1", "profile", true, &WebService::profile},
        {"/users.svc/Rest/updateprofile1", "updateprofile", true, &WebService::updateProfile},
        {"/Message.svc/Rest/messages", "messages", false, &WebService::messages},
        {"/Message.svc/Rest/message", "messagepost", true, &WebService::postMessage},
    };
    // The comparison is exact, so case and a trailing slash both matter.
    for (const auto& c : kCommands)
        if (path == c.path) return &c;
    return nullptr;
}

std::optional<std::string> queryParameter(const std::string& query, const std::string& name) {
    size_t start = 0;
    // An end at query.size() moves start past it and stops the loop; an empty query is looked at
    // once and matches nothing.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        // The "=" is part of the comparison, so "keys=1" does not match the name "key". The first
        // match decides.
        if (pair.rfind(name + "=", 0) == 0) {
            std::string out, byte;
            for (size_t i = name.size() + 1; i < pair.size(); ++i) {
                if (pair[i] == '+') {
                    out += ' ';
                } else if (pair[i] != '%') {
                    out += pair[i];
                } else if (i + 2 < pair.size() && server::fromHex(pair.substr(i + 1, 2), byte)) {
                    // Both digits are used up here and the loop adds one more step: "%41" becomes
                    // "A" and moves on by three characters.
                    out += byte;
                    i += 2;
                } else {
                    // A broken escape such as "%4" or "%zz" voids the whole parameter instead of
                    // passing through as it stands.
                    return std::nullopt;
                }
            }
            return out;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace nuvora::web_service
