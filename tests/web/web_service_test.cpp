// The stand-in web service over real HTTPS on loopback, spoken to as the game's Java side does:
// each command a JSON body POSTed to its path, the account fields sealed by the field cipher.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "net/support/server_process.h"
#include "servers/game/json.h"
#include "servers/game/support/codec.h"
#include "servers/web/field_cipher.h"
#include "support/deadline.h"
#include "support/temp_dir.h"
#include "web/support/web_client.h"

namespace {

using namespace nuvora::testing;
using namespace std::chrono_literals;
using nuvora::game_server::JsonOut;
using nuvora::web_service::FieldCipher;
namespace fs = std::filesystem;

// Both strings go to the service on its command line and into the tests' own cipher. They must be
// the same on both sides, or the service answers that a sealed field cannot be deciphered.
const std::string kModulus = "bW9kdWx1cy1vZi10aGUtd2ViLXNlcnZpY2UtdGVzdHM=";
const std::string kExponent = "ZXhwb25lbnQtb2YtdGhlLXdlYi1zZXJ2aWNlLXRlc3Rz";
const std::string kGame = "123456";  // the support id the game sends as "game"

const FieldCipher& cipher() {
    static const FieldCipher c(kModulus, kExponent);
    return c;
}

// Sealing the same text twice gives different results, so the tests open a sealed reply and
// compare the text inside.
std::string seal(const std::string& text) { return cipher().seal(text); }

std::string text(const rapidjson::Value& v, const char* name) { return nuvora::game_server::textOf(v, name); }

// ---- bodies, member for member as the game builds them ----

std::string signUpBody(const std::string& name, const std::string& user, const std::string& email,
                       const std::string& pass) {
    // The display name travels in the clear, the other three texts sealed. The parameters run
    // name, user, email, while the body has email before uid; all are strings, so the compiler
    // does not notice a swap.
    return JsonOut().str("name", name).str("email", seal(email)).str("uid", seal(user)).str("pass", seal(pass))
        .integer("type", 1).done();
}

std::string logInBody(const std::string& user, const std::string& pass) {
    return JsonOut().str("uid", seal(user)).str("pass", seal(pass)).done();
}

std::string updateBody(const std::string& pid, const std::string& name, const std::string& email,
                       const std::string& pass, const std::string& city, const std::string& country) {
    // The player is named by the pid from a login, sent in the clear, and not by user name. Only
    // the e-mail address and the password are sealed.
    return JsonOut().str("name", name).str("email", seal(email)).str("pid", pid).str("pass", seal(pass))
        .str("city", city).str("cont", country).done();
}

std::string messagesBody(long long index, long long count = 10) {
    // `index` is how many of the newest messages to skip and `count` how many to return at most. A
    // "thid" of 0 asks for messages of all threads. The pid is the number 0 here, whereas a post
    // carries it as a text.
    return JsonOut().str("game", kGame).integer("type", 1).integer("thid", 0).integer("pid", 0)
        .integer("index", index).integer("count", count).done();
}

std::string postBody(const std::string& pid, const std::string& message, long long type = 1, long long thid = 0) {
    // Type 1 goes to the forum and type 2 is feedback. A thread of 0 opens a new one, and another
    // number replies to that thread.
    return JsonOut().str("game", kGame).integer("type", type).integer("thid", thid).str("pid", pid)
        .str("message", message).done();
}

const char* const kSignUp = "/users.svc/Rest/account1";
const char* const kLogIn = "/users.svc/Rest/valid1";
const char* const kProfile = "/users.svc/Rest/profile1";
const char* const kUpdate = "/users.svc/Rest/updateprofile1";
const char* const kPasswordNotice = "/users.svc/Rest/password1";
const char* const kReset = "/users.svc/Rest/reset";
const char* const kMessages = "/Message.svc/Rest/messages";
const char* const kPost = "/Message.svc/Rest/message";
const char* const kReferralKey = "/users.svc/Rest/key";
const char* const kReferralBonus = "/users.svc/Rest/bonus";

// Each test gets its own service process with a new folder for database, outbox and log, so
// accounts and messages of one test are not seen by another.
class WebServiceTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    // The client goes first, which closes its open connection, then the service stops, and only
    // then is the folder removed, since the process keeps its database and log there. The
    // connection cap test also calls this halfway through, so it must leave the fixture ready for
    // another start().
    void TearDown() override {
        client.reset();
        server.stop();
        fs::remove_all(dir);
    }

    // Starts a service in a new folder, with `extra` after the usual arguments. It sets dir,
    // landingPort and client anew, so a running service has to be torn down before a second call.
    void start(const std::vector<std::string>& extra) {
        std::string pattern = testEnv() + "/web-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Port 0 lets the system pick free ports, so test runs at the same time do not collide;
        // the real ones are asked of `server` afterwards. The body limit of 4096 is small enough
        // for a test to exceed and large enough for an over-long message to get past it to the
        // command's own check.
        std::vector<std::string> args = {"--port", "0", "--landing_port", "0", "--cert", netFile("server.crt"),
                                         "--key", netFile("server.key"), "--database", dir + "/web.sqlite3",
                                         "--outbox", dir + "/outbox", "--log", dir + "/web.log",
                                         "--key_modulus", kModulus, "--key_exponent", kExponent,
                                         // the smallest Argon2id costs: the tests hash many passwords
                                         "--pwhash_ops", "1", "--pwhash_kib", "8", "--max_body", "4096"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(server.start(NUVORA_WEB_SERVICE, args));
        landingPort = server.port(1);  // the landing page's listener comes second
        ASSERT_GT(landingPort, 0);
        // The certificate the service presents is also the one the client is told to trust.
        client = std::make_unique<WebClient>(base(), netFile("server.crt"));
    }

    // Asked for each time, since a restarted service may listen on another port.
    std::string base() const { return "https://127.0.0.1:" + std::to_string(server.port()); }

    // A command that must be answered 200 with JSON.
    rapidjson::Document call(const std::string& path, const std::string& body) {
        // A command refused for its content is answered 200 too, so the status alone does not tell
        // success; callers look at the "status" member. The checks here are EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        WebReply r = client->post(path, body);
        EXPECT_EQ(r.status, 200) << path << ": " << r.error << r.body;
        rapidjson::Document d = r.json();
        EXPECT_TRUE(d.IsObject()) << r.body;
        return d;
    }
    void expectSuccess(const std::string& path, const std::string& body) {
        auto d = call(path, body);
        EXPECT_EQ(text(d, "status"), "success") << path << ": " << text(d, "error");
    }
    // The error text of a refused command.
    std::string refusal(const std::string& path, const std::string& body) {
        // Handles only refusals that come with 200. Those with 400, 404 or 413 are checked on the
        // raw reply in the bad request test.
        auto d = call(path, body);
        EXPECT_EQ(text(d, "status"), "failure") << path;
        return text(d, "error");
    }
    // The pid of a good login, "" for a refused one.
    std::string logIn(const std::string& user, const std::string& pass) {
        // Wrong credentials are not a failure of the command: the status is still "success", and
        // the refusal shows in "valid" and an empty pid.
        auto d = call(kLogIn, logInBody(user, pass));
        EXPECT_EQ(text(d, "status"), "success");
        EXPECT_EQ(memberNames(d), "status,pid,valid");
        // Holds the two members together: "yes" must come with a pid, and any other answer without
        // one.
        EXPECT_EQ(text(d, "valid") == "yes", !text(d, "pid").empty());
        return text(d, "pid");
    }
    std::string signUpAndLogIn(const std::string& user, const std::string& pass = "pw") {
        expectSuccess(kSignUp, signUpBody(user + " the player", user, user + "@example.com", pass));
        return logIn(user, pass);
    }
    std::vector<fs::path> notices() const {
        std::vector<fs::path> out;
        // The order of a directory listing is not defined, so a test with more than one notice
        // must not rely on which comes first.
        for (const auto& e : fs::directory_iterator(dir + "/outbox")) out.push_back(e.path());
        return out;
    }

    ServerProcess server;
    std::string dir;
    int landingPort = 0;
    // Held by pointer so that a test can drop the connection or open a new one while the service
    // keeps running.
    std::unique_ptr<WebClient> client;
};

TEST_F(WebServiceTest, SignsUpAndLogsIn) {
    expectSuccess(kSignUp, signUpBody("Alice", "alice", "alice@example.com", "s3cret"));
    const std::string pid = logIn("alice", "s3cret");
    // The pid stands for the player in later commands, so it is a long hex text and not a small
    // number that could be counted through.
    EXPECT_TRUE(std::regex_match(pid, std::regex("[0-9a-f]{32}"))) << pid;
    EXPECT_EQ(logIn("alice", "s3cret"), pid);  // the same player every time

    // Wrong case, an empty password and an unknown user all get the same empty pid, so the reply
    // does not tell which part was wrong.
    EXPECT_EQ(logIn("alice", "S3cret"), "");
    EXPECT_EQ(logIn("alice", ""), "");
    EXPECT_EQ(logIn("Alice", "s3cret"), "");  // user names are exact
    EXPECT_EQ(logIn("nobody", "s3cret"), "");

    // The game lets a player sign up without a display name or an e-mail address.
    expectSuccess(kSignUp, signUpBody("", "bob", "", "pw"));
    EXPECT_NE(logIn("bob", "pw"), "");
}

TEST_F(WebServiceTest, RefusesASecondAccountOfTheSameUserName) {
    expectSuccess(kSignUp, signUpBody("Alice", "alice", "alice@example.com", "first"));
    EXPECT_EQ(refusal(kSignUp, signUpBody("Other", "alice", "other@example.com", "second")),
              "That user name is taken");
    // The refused sign-up must leave the first account as it was: its password still works and the
    // second one does not.
    EXPECT_NE(logIn("alice", "first"), "");
    EXPECT_EQ(logIn("alice", "second"), "");
    EXPECT_EQ(refusal(kSignUp, signUpBody("", "", "", "pw")), "Enter a user name and a password");
    EXPECT_EQ(refusal(kSignUp, signUpBody("", "carol", "", "")), "Enter a user name and a password");
}

TEST_F(WebServiceTest, ProfileNeverSendsThePasswordAndAnEmptyOneKeepsIt) {
    const std::string pid = signUpAndLogIn("alice", "old");
    auto profile = call(kProfile, JsonOut().str("pid", pid).done());
    EXPECT_EQ(memberNames(profile), "status,name,city,cont,email,pass");
    EXPECT_EQ(text(profile, "status"), "success");
    EXPECT_EQ(text(profile, "name"), "alice the player");
    // The address comes back sealed under a new nonce, so it has to be opened before it can be
    // compared.
    EXPECT_EQ(cipher().open(text(profile, "email")), "alice@example.com");
    EXPECT_EQ(text(profile, "pass"), "");

    // The game sends back what the profile showed: an empty password.
    expectSuccess(kUpdate, updateBody(pid, "Alice A.", "a@example.org", "", "Lyon", "France"));
    // The empty password in the update above must mean "keep the old one". Were it stored, this
    // login would fail and an empty password would get in.
    EXPECT_EQ(logIn("alice", "old"), pid);
    profile = call(kProfile, JsonOut().str("pid", pid).done());
    EXPECT_EQ(text(profile, "name"), "Alice A.");
    EXPECT_EQ(text(profile, "city"), "Lyon");
    EXPECT_EQ(text(profile, "cont"), "France");
    EXPECT_EQ(cipher().open(text(profile, "email")), "a@example.org");

    // The same update with a password replaces it: the old one stops working while the pid stays
    // the same.
    expectSuccess(kUpdate, updateBody(pid, "Alice A.", "a@example.org", "new", "Lyon", "France"));
    EXPECT_EQ(logIn("alice", "old"), "");
    EXPECT_EQ(logIn("alice", "new"), pid);

    // No e-mail address, no change at all.
    EXPECT_EQ(refusal(kUpdate, updateBody(pid, "Gone", "", "newer", "", "")), "Enter an e-mail address");
    EXPECT_EQ(text(call(kProfile, JsonOut().str("pid", pid).done()), "name"), "Alice A.");
    // The refused update also carried the password "newer". The old one still working shows that
    // it was not half applied.
    EXPECT_EQ(logIn("alice", "new"), pid);

    // "0123" is hex like a real pid but far too short; both commands answer it as they would any
    // unknown player.
    EXPECT_EQ(refusal(kProfile, JsonOut().str("pid", "0123").done()), "unknown player");
    EXPECT_EQ(refusal(kUpdate, updateBody("0123", "x", "x@example.com", "", "", "")), "unknown player");
}

TEST_F(WebServiceTest, PasswordRecoveryWritesAOneTimeTokenNeverAPassword) {
    // The address is asked for below in another mix of cases and must still be found. User names,
    // by contrast, are exact.
    expectSuccess(kSignUp, signUpBody("Alice", "alice", "Alice@Example.com", "forgotten"));
    expectSuccess(kPasswordNotice, JsonOut().str("email", seal("alice@example.COM")).done());

    auto sent = notices();
    ASSERT_EQ(sent.size(), 1u);
    // Whoever reads the notice can set a new password, so the file must grant nothing to group or
    // others.
    EXPECT_EQ(fs::status(sent[0]).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    const std::string notice = testing_support::fileText(sent[0]);
    EXPECT_NE(notice.find("\"alice\""), std::string::npos) << notice;
    EXPECT_EQ(notice.find("forgotten"), std::string::npos) << notice;
    std::smatch match;
    // An ASSERT, since the token is taken from the match right after and there would be none to
    // use.
    ASSERT_TRUE(std::regex_search(notice, match, std::regex("Reset token: ([0-9a-f]{32})"))) << notice;
    const std::string token = match[1];

    // This command takes the token and the new password unsealed, unlike sign-up, login and
    // profile update.
    expectSuccess(kReset, JsonOut().str("token", token).str("pass", "chosen").done());
    EXPECT_EQ(logIn("alice", "forgotten"), "");
    EXPECT_NE(logIn("alice", "chosen"), "");
    // The first use spends the token. The login after it shows that the refused second reset did
    // not touch the password.
    EXPECT_EQ(refusal(kReset, JsonOut().str("token", token).str("pass", "again").done()),
              "unknown or used reset token");
    EXPECT_NE(logIn("alice", "chosen"), "");

    EXPECT_EQ(refusal(kPasswordNotice, JsonOut().str("email", seal("nobody@example.com")).done()),
              "no account has that e-mail address");
    EXPECT_EQ(refusal(kPasswordNotice, JsonOut().str("email", seal("")).done()), "Enter an e-mail address");
    // Still the one notice from before: neither refused request wrote another.
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(WebServiceTest, ForumPagesTenMessagesAtATimeNewestFirst) {
    const std::string pid = signUpAndLogIn("alice");
    // Twelve messages fill one page of ten and leave two for the next.
    for (int i = 1; i <= 12; ++i) expectSuccess(kPost, postBody(pid, "message " + std::to_string(i)));
    // Posted last, so if feedback did reach the forum it would come first on the page and the
    // check for "message 12" would fail.
    expectSuccess(kPost, postBody(pid, "feedback for the team", 2));  // never on the forum

    auto page = call(kMessages, messagesBody(0));
    EXPECT_EQ(memberNames(page), "status,itemlist");
    // `items` and `first` refer into `page`, so `page` must stay alive and unchanged while they
    // are in use. The later replies go into variables of their own.
    const auto& items = page["itemlist"];
    ASSERT_TRUE(items.IsArray());
    ASSERT_EQ(items.Size(), 10u);
    const auto& first = items[0];
    EXPECT_EQ(memberNames(first), "name,msg,pid,thid,id");
    EXPECT_EQ(text(first, "msg"), "message 12");
    EXPECT_EQ(text(first, "name"), "alice the player");
    // The author's public number, never the id the author logs in with.
    EXPECT_TRUE(std::regex_match(text(first, "pid"), std::regex("[0-9]+")));
    EXPECT_NE(text(first, "pid"), pid);
    ASSERT_TRUE(first["id"].IsInt() && first["thid"].IsInt());
    EXPECT_EQ(first["thid"].GetInt(), first["id"].GetInt());  // a post of its own thread
    // The page starts at message 12, so its tenth entry is 12 - 9 = 3.
    EXPECT_EQ(text(items[9], "msg"), "message 3");

    // Skipping ten passes over messages 12 to 3 and leaves 2 and 1, in that order.
    auto next = call(kMessages, messagesBody(10));
    ASSERT_EQ(next["itemlist"].Size(), 2u);
    EXPECT_EQ(text(next["itemlist"][1], "msg"), "message 1");
    // An index just past the last message is a valid request and gives an empty list, not a
    // refusal.
    EXPECT_EQ(call(kMessages, messagesBody(12))["itemlist"].Size(), 0u);
    EXPECT_EQ(call(kMessages, messagesBody(0, 1000))["itemlist"].Size(), 12u);  // capped at 50 a page

    // A reply joins an existing thread; a thread that does not exist takes none.
    const int thread = first["id"].GetInt();
    expectSuccess(kPost, postBody(pid, "a reply", 1, thread));
    auto threadPage = call(kMessages, JsonOut().str("game", kGame).integer("type", 1).integer("thid", thread)
                                          .integer("pid", 0).integer("index", 0).integer("count", 10).done());
    // Asking for the thread gives the message that opened it and the reply, newest first.
    ASSERT_EQ(threadPage["itemlist"].Size(), 2u);
    EXPECT_EQ(text(threadPage["itemlist"][0], "msg"), "a reply");
    EXPECT_EQ(refusal(kPost, postBody(pid, "lost", 1, 99999)), "no such thread");

    // Other games' boards are their own.
    auto other = call(kMessages, JsonOut().str("game", "654321").integer("type", 1).integer("thid", 0)
                                     .integer("pid", 0).integer("index", 0).integer("count", 10).done());
    EXPECT_EQ(other["itemlist"].Size(), 0u);
}

TEST_F(WebServiceTest, PostingNeedsAPlayerAndAText) {
    const std::string pid = signUpAndLogIn("alice");
    // An empty pid and one of the right form that belongs to nobody get the same refusal.
    EXPECT_EQ(refusal(kPost, postBody("", "hello")), "unknown player");
    EXPECT_EQ(refusal(kPost, postBody("ffffffffffffffffffffffffffffffff", "hello")), "unknown player");
    EXPECT_EQ(refusal(kPost, postBody(pid, "")), "Enter a message");
    EXPECT_EQ(refusal(kPost, postBody(pid, "x", 3)), "\"type\" must be 1 (forum) or 2 (feedback)");
    EXPECT_EQ(refusal(kMessages, JsonOut().str("game", kGame).integer("type", 2).integer("thid", 0)
                                     .integer("pid", 0).integer("index", 0).integer("count", 10).done()),
              "only the forum can be read");
    // None of the refused posts above may have been stored on the way to its refusal.
    EXPECT_EQ(call(kMessages, messagesBody(0))["itemlist"].Size(), 0u);
}

TEST_F(WebServiceTest, ReferralInstallsAreReportedOnce) {
    auto given = call(kReferralKey, JsonOut().str("game", "bingo").done());
    EXPECT_EQ(memberNames(given), "status,key,uid,type,perreferral");
    // Two separate ids: `key` goes into the links that are shared, while `uid` stays with the
    // player and claims the bonus.
    const std::string key = text(given, "key"), uid = text(given, "uid");
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{16}"))) << key;
    EXPECT_TRUE(std::regex_match(uid, std::regex("[0-9a-f]{32}"))) << uid;
    ASSERT_TRUE(given["type"].IsInt() && given["perreferral"].IsInt());
    EXPECT_EQ(given["type"].GetInt(), 1);
    EXPECT_EQ(given["perreferral"].GetInt(), 5);
    // The command's "key" member takes the uid here, not the link key, despite its name.
    auto bonus = [&](const std::string& game, const std::string& forUid) {
        return call(kReferralBonus, JsonOut().str("game", game).str("key", forUid).done());
    };
    auto pending = bonus("bingo", uid);
    EXPECT_EQ(memberNames(pending), "status,bonus,type,perreferral,count");
    EXPECT_EQ(pending["bonus"].GetInt(), 0);

    // The shared link over plain HTTP, as a friend's browser opens it, and once over HTTPS; the
    // key escaped as a link may carry it. Bad and unknown keys count nothing.
    WebClient browser("http://127.0.0.1:" + std::to_string(landingPort), netFile("server.crt"));
    // Escapes the first character only: a key starting with "a" becomes "%61" followed by the
    // rest, which must count as the same key.
    std::string escaped = "%" + nuvora::server::toHex(key.substr(0, 1)) + key.substr(1);
    for (const std::string& target : std::vector<std::string>{"/nuvora.aspx?key=" + key, "/nuvora.aspx?key=" + escaped,
                                      "/nuvora.aspx?key=0000000000000000", "/nuvora.aspx?key=" + key + "0",
                                      "/nuvora.aspx?key=%zz", "/nuvora.aspx"}) {
        // Of these six links only the first two carry the real key, so they alone count. The
        // others still get the page with 200, so a bad link does not show the visitor an error.
        WebReply page = browser.get(target);
        EXPECT_EQ(page.status, 200) << target;
        EXPECT_NE(page.body.find("<html>"), std::string::npos);
    }
    EXPECT_EQ(client->get("/nuvora.aspx?key=" + key).status, 200);
    // The plain listener serves the landing page alone.
    EXPECT_EQ(browser.post(kReferralKey, JsonOut().str("game", "bingo").done()).status, 404);

    // A claim under the wrong game must also leave the installs alone, or the claim below would
    // find none.
    EXPECT_EQ(text(bonus("other game", uid), "status"), "failure");  // the key is bingo's
    pending = bonus("bingo", uid);
    EXPECT_EQ(text(pending, "status"), "success");
    // Two links over plain HTTP and one over HTTPS make 3 installs, at 5 each a bonus of 15.
    EXPECT_EQ(pending["count"].GetInt(), 3);
    EXPECT_EQ(pending["bonus"].GetInt(), 15);
    // The claim above took all three installs, so the next one finds nothing.
    EXPECT_EQ(bonus("bingo", uid)["count"].GetInt(), 0);
    // The key that goes into links cannot claim the bonus.
    EXPECT_EQ(text(bonus("bingo", key), "error"), "unknown referral key");
}

TEST_F(WebServiceTest, AnInstallIsNeverCreditedTwiceUnderConcurrentClaims) {
    auto given = call(kReferralKey, JsonOut().str("game", "bingo").done());
    const std::string key = text(given, "key"), uid = text(given, "uid");
    WebClient browser("http://127.0.0.1:" + std::to_string(landingPort), netFile("server.crt"));
    // Shared out by 6 threads with 5 claims each. How many installs a single claim gets depends on
    // timing, so only the sum is checked: above 30 an install was credited twice, below 30 one was
    // lost.
    const int installs = 30;
    for (int i = 0; i < installs; ++i) ASSERT_EQ(browser.get("/nuvora.aspx?key=" + key).status, 200);

    std::atomic<int> credited{0};
    std::vector<std::thread> claims;
    for (int t = 0; t < 6; ++t) {
        claims.emplace_back([&] {
            // A libcurl handle must not be used by two threads at once, so each thread has its own
            // client.
            WebClient c(base(), netFile("server.crt"));
            for (int i = 0; i < 5; ++i) {
                auto d = c.post(kReferralBonus, JsonOut().str("game", "bingo").str("key", uid).done()).json();
                if (d.IsObject() && d.HasMember("count")) credited += d["count"].GetInt();
            }
        });
    }
    // The sum is complete only when all threads have ended.
    for (auto& t : claims) t.join();
    EXPECT_EQ(credited.load(), installs);
}

TEST_F(WebServiceTest, BadRequestsGetAWellFormedRefusal) {
    const std::string pid = signUpAndLogIn("alice");
    // A properly sealed field, but under another exponent, so only the key is wrong.
    const std::string otherKeys = FieldCipher(kModulus, "another exponent").seal("alice");
    std::string tampered = *nuvora::web_service::fromBase64(seal("alice"));
    // The last byte belongs to the tag, so the ciphertext is whole and only the authentication can
    // fail.
    tampered.back() = static_cast<char>(tampered.back() ^ 1);
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        long status;
        const char* error;  // part of the refusal's "error"
    };
    // The status tells how far a request got: 413 for a body over the limit, 404 for an unknown
    // path, 400 for a body that is not a JSON object, and 200 with a failure once the command has
    // looked at the members. The deep nesting case is 8 + 4000 = 4008 bytes, under the limit of
    // 4096, so it does reach the parser; the message of 5000 does not.
    const Case cases[] = {
        {"not JSON", kLogIn, "uid=alice&pass=pw", 400, "JSON object"},
        {"a JSON array", kLogIn, "[1,2]", 400, "JSON object"},
        {"cut JSON", kLogIn, R"({"uid":"x")", 400, "JSON object"},
        {"trailing text", kReferralKey, R"({"game":"bingo"} x)", 400, "JSON object"},
        {"bad UTF-8", kReferralKey, "{\"game\":\"\xff\xfe\"}", 400, "JSON object"},
        {"deep nesting", kReferralKey, "{\"game\":" + std::string(4000, '['), 400, "JSON object"},
        {"empty body", kMessages, "", 400, "JSON object"},
        {"missing member", kLogIn, JsonOut().str("uid", seal("alice")).done(), 200, "\"pass\" must be a text"},
        {"number for text", kReferralKey, R"({"game":1})", 200, "\"game\" must be a text"},
        {"text for number", kSignUp,
         JsonOut().str("name", "").str("email", seal("")).str("uid", seal("x")).str("pass", seal("y"))
             .str("type", "1").done(), 200, "\"type\" must be a whole number"},
        {"fraction for number", kMessages,
         R"({"game":"1","type":1,"thid":0,"pid":0,"index":0.5,"count":10})", 200, "\"index\" must be a whole number"},
        {"negative index", kMessages, messagesBody(-1), 200, "\"index\""},
        {"null member", kProfile, R"({"pid":null})", 200, "\"pid\" must be a text"},
        {"plain field", kLogIn, JsonOut().str("uid", "alice").str("pass", seal("pw")).done(), 200,
         "\"uid\" cannot be deciphered"},
        {"other key strings", kLogIn, JsonOut().str("uid", otherKeys).str("pass", seal("pw")).done(), 200,
         "\"uid\" cannot be deciphered"},
        {"tampered field", kLogIn,
         JsonOut().str("uid", nuvora::web_service::toBase64(tampered)).str("pass", seal("pw")).done(), 200,
         "\"uid\" cannot be deciphered"},
        {"over-long field", kSignUp, signUpBody("", std::string(65, 'u'), "", "pw"), 200, "\"uid\" is too long"},
        {"over-long message", kPost, postBody(pid, std::string(2001, 'm')), 200, "\"message\" is too long"},
        {"oversize body", kPost, postBody(pid, std::string(5000, 'm')), 413, "too large"},
        {"unknown path", "/users.svc/Rest/nothing", "{}", 404, "unknown command"},
        {"score service", "/Score.svc/Rest/score", "{}", 404, "unknown command"},
        {"a longer path", std::string(kLogIn) + "x", "{}", 404, "unknown command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WebReply r = client->post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << r.error;
        auto d = r.json();
        ASSERT_TRUE(d.IsObject()) << r.body;
        EXPECT_EQ(memberNames(d), "status,error");
        EXPECT_EQ(text(d, "status"), "failure");
        // Only part of the text is compared, so a case names what matters, such as the member at
        // fault, without fixing the whole wording.
        EXPECT_NE(text(d, "error").find(c.error), std::string::npos) << text(d, "error");
        // The game reads the same reply whatever connection it came on.
        client = std::make_unique<WebClient>(base(), netFile("server.crt"));
    }
    // The path is known but takes only a POST, hence 405 and not 404.
    EXPECT_EQ(client->get(kLogIn).status, 405);
    // Nothing of it stopped the service or reached the store.
    EXPECT_EQ(logIn("alice", "pw"), pid);
    EXPECT_EQ(call(kMessages, messagesBody(0))["itemlist"].Size(), 0u);
}

// Opens a TCP connection to the port and does nothing more with it.
int idleConnection(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A descriptor that could not connect is closed here. One that is returned belongs to the
    // caller, who must close it.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_F(WebServiceTest, ConnectionsBeyondTheCapAreClosedUntilOthersEnd) {
    TearDown();
    start({"--max_connections", "2"});
    client.reset();
    // Tries a request on a new connection until it gets `status` (0: none), for a while.
    auto until = [&](long status) {
        long got = -1;
        const auto deadline = std::chrono::steady_clock::now() + testing_support::scaled(10s);
        while (got != status && std::chrono::steady_clock::now() < deadline) {
            WebClient c(base(), netFile("server.crt"));
            got = c.post(kReferralKey, JsonOut().str("game", "bingo").done()).status;
            if (got != status) std::this_thread::sleep_for(20ms);
        }
        return got;
    };
    std::vector<int> idle = {idleConnection(server.port()), idleConnection(server.port())};
    ASSERT_GE(idle[0], 0);
    ASSERT_GE(idle[1], 0);
    EXPECT_EQ(until(0), 0);  // once the service has taken both in, it closes every other
    for (int fd : idle) close(fd);
    EXPECT_EQ(until(200), 200);
}

TEST_F(WebServiceTest, NoPasswordOrAccountFieldIsStoredOrLoggedInTheClear) {
    // Unusual names and passwords, so that finding one in a file below means it was really written
    // there and is no chance match.
    const std::string pid = signUpAndLogIn("zebulon", "Plaintext-Pass-1");
    expectSuccess(kUpdate, updateBody(pid, "Zeb", "Zebulon.Mail@example.com", "Plaintext-Pass-2", "Oslo", "Norway"));
    expectSuccess(kPasswordNotice, JsonOut().str("email", seal("zebulon.mail@example.com")).done());
    expectSuccess(kPost, postBody(pid, "hello forum"));
    // What a client sends is logged on one line, whatever it holds.
    expectSuccess(kReferralKey, JsonOut().str("game", "x\n2026-01-01T00:00:00Z login 200").done());
    // Stopping also means that the files read below no longer change. TearDown calls stop() once
    // more, so a second call has to do no harm.
    server.stop();  // the store folds its write-ahead log back into the file

    std::string stored;
    // Compares only the start of the name, which takes in any side files that SQLite keeps next to
    // the database under the same name.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("web.sqlite3", 0) == 0) stored += testing_support::fileText(e.path());
    // Searching an empty text would find no secret either, so the checks below would pass without
    // proving anything.
    ASSERT_FALSE(stored.empty());
    // The mark at the start of an encoded Argon2id hash: the password is stored as its hash.
    EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
    EXPECT_NE(stored.find("hello forum"), std::string::npos);  // the store is read as it is
    const std::string log = testing_support::fileText(dir + "/web.log");
    EXPECT_NE(log.find("login 200"), std::string::npos) << log;
    EXPECT_NE(log.find("updateprofile 200"), std::string::npos) << log;
    // The address is searched for as typed and in lower case, since it is matched without regard
    // to case and might be kept in either form.
    for (const std::string secret : {"Plaintext-Pass-1", "Plaintext-Pass-2", "zebulon", "Zebulon.Mail",
                                     "zebulon.mail", "example.com"}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // The pid is enough to act as the player, so it must stay out of the log too.
    EXPECT_EQ(log.find(pid), std::string::npos);
    // The line break sent in the game name has become a question mark, so the text after it cannot
    // pass for a log line of its own.
    EXPECT_NE(log.find("game=x?2026"), std::string::npos) << log;
    EXPECT_EQ(log.find("hello forum"), std::string::npos);
    EXPECT_EQ(fs::status(dir + "/web.sqlite3").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

}  // namespace
