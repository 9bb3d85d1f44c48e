// A player's road through the support screen and the account dialog: the game program headless
// with its Java stand-in, driven by a script of taps and typing, against the stand-in web
// service on loopback with a forum of more than ten messages. Afterwards the service holds what
// the player did, and no password or e-mail address is anywhere in the clear: not in the game's
// log, its event log, its store, nor in the service's database.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/child_process.h"
#include "net/support/server_process.h"
#include "servers/game/json.h"
#include "servers/game/support/codec.h"
#include "servers/web/field_cipher.h"
#include "support/temp_dir.h"
#include "web/support/web_client.h"

namespace {

namespace fs = std::filesystem;
using nuvora::game_server::JsonOut;
using nuvora::testing::netFile;

// The deployment's key pair and support id, shared by the game and the service.
const std::string kModulus = "cm9hZC10ZXN0LW1vZHVsdXMtb2YtdGhlLWFjY291bnQtc2NyZWVucy0wMTIzNDU2Nzg5";
const std::string kExponent = "cm9hZC10ZXN0LWV4cG9uZW50LW9mLXRoZS1hY2NvdW50LXNjcmVlbnM=";
const std::string kGame = "123456";

// What the player types that must never be seen in the clear.
const char* const kUser = "zoeuser";
// The script spells out the user name, both passwords and the e-mail address itself, so a change
// here must be made there too; otherwise the closing checks search for words that nobody typed.
const char* const kPassword = "hunter2pw";
// Ten characters long, to match the ten backspaces with which the script empties the password box
// before typing the right one. A longer word would leave its beginning in front of the real
// password.
const char* const kWrongPassword = "wrongpass1";
const char* const kEmail = "zoe@example.org";

// Layout points of the boxes and buttons that the script taps by place: the account dialogs are
// 574 x 720, centred (their left at 353, their top at 40); the support screen is the screen.
const char* const kScript = R"(# The promotion screen (its tiles are in the art), the splash, the theme chooser, the menu.
wait 2
tap-image adclose1.png
wait 5
tap-image themecity.png
wait 3
# The menu's profile button opens the support screen.
tap-image buttonprofile.png
wait 1
expect-text Post game feedback, new feature request to support team
tap 640 480
type Please add more themes
return
# Without an account the login dialog comes first.
tap-text Send
wait 0.5
expect-text Enter Morva User Name and Password. If you do not have, signup to get it
tap-text Signup
wait 0.5
expect-text Morva Account, You can use this account in other Morva Games also
tap 640 355
type Zoe
return
tap 640 425
type zoeuser
return
tap 640 495
type hunter2pw
return
tap 640 565
type zoe@example.org
return
tap-text Create
wait 0.5
expect-text Account created successfully!
# Close the sign-up dialog, back on the login dialog.
tap 715 664
wait 0.5
expect-no-text Create
tap-text Forgot Password
wait 0.5
tap 640 400
type zoe@example.org
return
tap-text Recover Password
wait 0.5
expect-text Password has been send to the registered email id
tap 715 604
wait 0.5
# A wrong password says so on the dialog.
tap 640 380
type zoeuser
return
tap 640 460
type wrongpass1
return
tap-text Login
wait 0.5
expect-text User name or Password incorrect!
expect-no-text Message posted successfully
# The right one, for the profile: it loads, deciphered, and a new city is saved.
tap 640 460
key backspace
key backspace
key backspace
key backspace
key backspace
key backspace
key backspace
key backspace
key backspace
key backspace
type hunter2pw
return
tap-text Modify Profile
wait 0.5
expect-text Modify Morva Account info
expect-text Zoe
expect-text zoe@example.org
tap 640 385
type Oslo
return
tap-text Modify
wait 0.5
expect-text Updated successfully!
# Close the profile dialog, then the login dialog that checked the password.
tap 715 659
wait 0.5
tap 635 584
wait 0.5
expect-no-text Login
# Log in: the feedback waiting for it goes out by itself.
tap-text Send
wait 0.5
tap 640 380
type zoeuser
return
tap 640 460
type hunter2pw
return
tap-text Login
wait 1
expect-no-text Login
expect-text Message posted successfully
# The forum: twelve tips, newest first, ten a page.
tap-text Forum
wait 1
expect-text Forum tip 12
tap-text >>
wait 1
expect-text Forum tip 2
expect-no-text Forum tip 12
tap-text <<
wait 1
expect-text Forum tip 12
# A post, in the popup; its Post and Close by place (the forum's own Post lies beneath).
tap-text Post
wait 0.5
expect-text Post game tips tricks in forum
tap 640 390
type Daub the corners first
return
tap 720 692
wait 0.5
expect-text Message posted successfully
tap 930 692
wait 0.5
expect-text Daub the corners first
# The post is on top of the service's list: the next page starts after all eleven shown.
tap-text >>
wait 1
expect-text Forum tip 2
expect-no-text Forum tip 3
dump dump.json
store store.json
log log.jsonl
echo road done
)";

// Runs one query with text parameters and returns the first column of each row.
std::vector<std::string> query(const fs::path& db, const char* sql,
                               const std::vector<std::string>& params = {}) {
    // Opens its own connection for the call. A failed open or prepare is recorded as a test
    // failure and gives an empty result, so the test goes on to its other checks.
    std::vector<std::string> out;
    sqlite3* handle = nullptr;
    // The service is still running when the test looks into its database. Opening read-only means
    // the query cannot change what is being checked, and a missing file is an error instead of a
    // new, empty database.
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << db;
        // SQLite usually hands out a handle even when opening fails, and that handle must be
        // closed as well; closing a null one does nothing.
        sqlite3_close(handle);
        return out;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        // SQLite counts parameters from 1, so params[0] fills ?1. SQLITE_TRANSIENT makes it take
        // its own copy of the text.
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The pointer is good only until the next step or finalize, so the text is copied into
            // the result at once. An SQL NULL arrives as a null pointer and is stored as an empty
            // string.
            const auto* text = sqlite3_column_text(stmt, 0);
            out.push_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(handle);
    }
    // The statement goes before the connection, since sqlite3_close refuses to close while one is
    // open. After a failed prepare the statement is null, which finalize accepts.
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return out;
}

// Runs a real web service in a temporary folder for the length of a test. The order of use is
// fixed: the forum is seeded over HTTPS, the settings and script are written, and then play() runs
// the game to its end against the same service and the same keys.
class AccountRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so it needs this writable string,
        // which afterwards holds the real folder name.
        std::string pattern = nuvora::testing::testEnv() + "/account-road-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Port 0 lets the system pick a free port, which base() reads back from the running
        // process. The service gets the same key pair that writeSettings() gives the game, because
        // both ends must agree on it for sealed fields to be readable.
        ASSERT_TRUE(service.start(nuvora::testing::webServiceProgram(),
                                  {"--port", "0", "--cert", netFile("server.crt"), "--key",
                                   netFile("server.key"), "--database", (dir / "web.sqlite3").string(),
                                   "--outbox", (dir / "outbox").string(), "--log",
                                   (dir / "web.log").string(), "--key_modulus", kModulus,
                                   "--key_exponent", kExponent, "--pwhash_ops", "1",
                                   "--pwhash_kib", "8"}));
        // Has to follow the start of the service: base() needs the port, which is not known
        // earlier.
        client = std::make_unique<nuvora::testing::WebClient>(base(), netFile("server.crt"));
    }
    // The client goes first, then the service, and the folder last, since the service has its
    // database, log and outbox in it. The error_code form keeps a failed removal from throwing out
    // of the teardown.
    void TearDown() override {
        client.reset();
        service.stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string base() const { return "https://127.0.0.1:" + std::to_string(service.port()); }

    // Checks the HTTP status only. A request the service turns down can still be told by the
    // "status" field of the JSON, which callers test themselves.
    rapidjson::Document call(const std::string& path, const std::string& body) {
        auto reply = client->post(path, body);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.error;
        return reply.json();
    }
    static std::string text(const rapidjson::Value& v, const char* name) {
        return nuvora::game_server::textOf(v, name);
    }

    // Another player's account, and twelve forum tips from it, "Forum tip 1" the oldest.
    void seedTheForum() {
        // Seals the fields as the service expects them: e-mail, user id and password travel
        // enciphered, while the display name goes as plain text.
        const nuvora::web_service::FieldCipher cipher(kModulus, kExponent);
        auto made = call("/users.svc/Rest/account1", JsonOut()
                                                         .str("name", "Old Hand")
                                                         .str("email", cipher.seal("old@example.net"))
                                                         .str("uid", cipher.seal("oldhand"))
                                                         .str("pass", cipher.seal("seedpass"))
                                                         .integer("type", 1)
                                                         .done());
        // A failed ASSERT leaves just this helper, not the test that called it, so the test has to
        // ask HasFatalFailure() afterwards.
        ASSERT_EQ(text(made, "status"), "success");
        auto login = call("/users.svc/Rest/valid1", JsonOut()
                                                        .str("uid", cipher.seal("oldhand"))
                                                        .str("pass", cipher.seal("seedpass"))
                                                        .done());
        // Posts are signed with the pid that the login returns, not with the user name, so the
        // login has to come before the loop.
        const std::string pid = text(login, "pid");
        ASSERT_FALSE(pid.empty());
        // Twelve tips make two pages at ten a page: 12 down to 3, then 2 and 1. After the player's
        // own post the screen shows eleven messages, so the next page must start at the twelfth,
        // tip 2; starting after ten would show tip 3 again.
        for (int i = 1; i <= 12; ++i) {
            auto posted = call("/Message.svc/Rest/message",
                               JsonOut()
                                   .str("game", kGame)
                                   .integer("type", 1)
                                   .integer("thid", 0)
                                   .str("pid", pid)
                                   .str("message", "Forum tip " + std::to_string(i))
                                   .done());
            ASSERT_EQ(text(posted, "status"), "success");
        }
    }

    // The game's data folder with the deployment's settings, as a deployment writes them.
    fs::path data() const { return dir / "data"; }
    // The values go into the JSON without escaping, so they must not contain quotes or
    // backslashes. Both streams are temporaries that close at the end of their statement, so the
    // files are complete before the game opens them.
    void writeSettings() const {
        fs::create_directories(data());
        std::ofstream(data() / "nuvora.json")
            << R"({"keyModulus":")" << kModulus << R"(","keyExponent":")" << kExponent
            << R"(","supportId":")" << kGame << R"("})";
        std::ofstream(dir / "road.script") << kScript;
    }

    // The game's working folder is the temporary one, so the script's relative names, such as
    // store.json and log.jsonl, end up where the test looks for them. The seed and the time are
    // fixed to make runs repeatable.
    driver_test::RunResult play() {
        std::map<std::string, std::string> env{{"NUVORA_LIBJVM", ""}};
        driver_test::withJvmSanitizers(env);
        return driver_test::runProgram(
            {NUVORA_GAME_PROGRAM, "--headless", "--data", data().string(), "--assets",
             NUVORA_ART_DIR, "--seed", "1", "--time", "1800000000", "--script", "road.script",
             "--java", NUVORA_STANDIN_CLASSES, "--java-option", "-Xcheck:jni", "--java-option",
             "-Dplovix.webService=" + base(), "--java-option",
             "-Dplovix.tlsCaFile=" + netFile("server.crt")},
            "", dir.string(), env);
    }

    fs::path dir;
    nuvora::testing::ServerProcess service;
    // A pointer because the client can be made only once the service has its port.
    std::unique_ptr<nuvora::testing::WebClient> client;
};

TEST_F(AccountRoad, APlayerSignsUpSendsFeedbackPagesTheForumPostsAndEditsTheProfile) {
    seedTheForum();
    // Without the twelve tips the script's paging steps could not succeed, so the game is not
    // started.
    if (HasFatalFailure()) return;
    writeSettings();
    const driver_test::RunResult run = play();
    ASSERT_EQ(run.status, 0) << run.err;
    // The echo is the script's last line, so finding it shows that the script ran to its end.
    EXPECT_NE(run.out.find("road done"), std::string::npos) << run.out;
    // -Xcheck:jni makes the Java machine print such a warning when native code misuses JNI,
    // without ending the process, so the exit status alone would not show it.
    EXPECT_EQ(run.err.find("WARNING in native method"), std::string::npos) << run.err;

    // What the service now holds: the feedback for the team, the post on the forum, the new
    // city, a password-reset notice.
    const fs::path db = dir / "web.sqlite3";
    // Comparing whole lists also proves the count: the feedback was held back by the first login
    // dialog, and sending it twice would give two rows.
    EXPECT_EQ(query(db, "SELECT text FROM messages WHERE game = ?1 AND type = 2", {kGame}),
              std::vector<std::string>{"Please add more themes"});
    EXPECT_EQ(query(db, "SELECT text FROM messages WHERE type = 1 ORDER BY id DESC LIMIT 1"),
              std::vector<std::string>{"Daub the corners first"});
    // query() returns just the first column, so name and city are joined into one.
    EXPECT_EQ(query(db, "SELECT name || '/' || city FROM accounts WHERE name = 'Zoe'"),
              std::vector<std::string>{"Zoe/Oslo"});
    // The script asks for the password once, so one notice is expected.
    size_t notices = 0;
    for (const auto& e : fs::directory_iterator(dir / "outbox")) {
        ++notices;
        EXPECT_NE(testing_support::fileText(e.path()).find(kUser), std::string::npos) << "the notice names the account";
    }
    EXPECT_EQ(notices, 1u);

    // The game kept only the pid of the login.
    const std::string store = testing_support::fileText(dir / "store.json");
    EXPECT_NE(store.find("\"pid\""), std::string::npos) << store;

    // Nowhere in the clear.
    const std::vector<fs::path> files = {
        data() / "nuvora.log",   data() / "nuvora.log.1",   dir / "log.jsonl",
        dir / "store.json",      data() / "store.sqlite3",  data() / "store.sqlite3-wal",
        db,                      dir / "web.sqlite3-wal",  dir / "web.log"};
    // Some files may be absent, such as a rotated log or a write-ahead file, and are skipped. The
    // count keeps the search from passing because there was nothing to search.
    size_t read = 0;
    for (const fs::path& f : files) {
        if (!fs::exists(f)) continue;
        ++read;
        const std::string content = testing_support::fileText(f);
        for (const char* secret : {kPassword, kWrongPassword, kEmail, kUser})
            EXPECT_EQ(content.find(secret), std::string::npos) << secret << " in " << f;
    }
    EXPECT_GE(read, 5u) << "the logs, the store and the database were there to read";
    EXPECT_EQ(run.out.find(kPassword), std::string::npos);
    EXPECT_EQ(run.err.find(kPassword), std::string::npos);
}

}  // namespace
