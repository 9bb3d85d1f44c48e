// A game with friends played end to end: two desktop programs, each on its own data folder and
// with the Java stand-in as its Java side, against the stand-in game server over TLS. The host
// registers, shares its pass code, takes a prize out of the game and hosts; the friend joins with
// the code on the join screen (a wrong one changes nothing), both hear the same numbers, the host
// pauses and resumes, and the friend, killed as a phone kills an app, comes back to its ticket and
// daubs from the enciphered store. A new name and a new picture reach the servers.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "net/support/server_process.h"
#include "player_program.h"
#include "servers/web/field_cipher.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using live_testing::Player;

constexpr const char* kKey = "fr13nd";

std::string randomHex(size_t bytes) {
    std::random_device random;
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned b = random() & 0xff;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The numbers of a stored row or daub list {"NAME":[...]}, in their order.
std::vector<int> numbersOf(const std::string& json, const char* name) {
    std::vector<int> out;
    rapidjson::Document d;
    d.Parse(json.c_str());
    if (d.HasParseError() || !d.IsObject() || !d.HasMember(name) || !d[name].IsArray()) return out;
    for (const auto& v : d[name].GetArray()) out.push_back(v.IsInt() ? v.GetInt() : -1);
    return out;
}

// An HTTPS GET of `url` trusting `caFile`: the body, or nothing on any failure.
std::optional<std::string> fetch(const std::string& url, const std::string& caFile) {
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    std::string body;
    auto collect = +[](char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    };
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
    curl_easy_cleanup(curl);
    if (!ok || status != 200) return std::nullopt;
    return body;
}

class FriendsPlayTest : public ::testing::Test {
protected:
    fs::path dir;
    nuvora::testing::ServerProcess server, uploads;
    // The key strings of this run's cipher, made here as set-up makes them for a player.
    const std::string modulus = randomHex(16), exponent = randomHex(8);
    const nuvora::web_service::FieldCipher cipher{modulus, exponent};
    Player host, friendly;

    void SetUp() override {
        dir = testing_support::uniqueTempDir("nuvora-friends-");
        ASSERT_FALSE(dir.empty());
        const std::string cert = nuvora::testing::netFile("server.crt");
        const std::string key = nuvora::testing::netFile("server.key");
        ASSERT_TRUE(server.start(nuvora::testing::gameServerProgram(),
                                 {"--port", "0", "--cert", cert, "--key", key, "--access_key", kKey,
                                  "--tables", "1", "--pace", "0.25", "--seed", "5",
                                  "--report_profiles", "on"}));
        ASSERT_TRUE(uploads.start(nuvora::testing::uploadServerProgram(),
                                  {"--port", "0", "--cert", cert, "--key", key, "--dir",
                                   (dir / "uploads").string()}));
        for (const char* who : {"host", "friend"}) {
            fs::create_directories(dir / who / "java");
            std::ofstream(dir / who / "nuvora.json")
                << R"({"gameServerHost":"127.0.0.1","gameServerPort":")" << server.port()
                << R"(","gameServerAccessKey":")" << kKey << R"(","tlsCaFile":")" << cert
                << R"(","uploadServer":")" << uploadBase() << R"(","keyModulus":")" << modulus
                << R"(","keyExponent":")" << exponent << R"("})";
            std::ofstream(dir / who / "java" / "plovix.properties")
                << "pictureInbox=" << inbox(who).string() << "\n";
        }
    }
    void TearDown() override {
        server.stop();
        uploads.stop();
        fs::remove_all(dir);
    }
    std::string uploadBase() const { return "https://127.0.0.1:" + std::to_string(uploads.port()); }
    // Where the player's camera puts a picture it took.
    fs::path inbox(const std::string& who) const { return dir / (who + "-picture.png"); }

    // From the launch to the round with friends, each tap once its button can take it; on
    // virtual time until the round connects.
    static void toTheRound(Player& player, const fs::path& data) {
        ASSERT_TRUE(player.startWithJava(data, false));
        ASSERT_TRUE(player.tapImage("adclose1.png")) << player.child.err();
        ASSERT_TRUE(player.tapImage("themecity.png")) << player.child.err();
        ASSERT_TRUE(player.tapImage("playfriends.png")) << player.child.err();
        ASSERT_TRUE(player.waitName("BingoMain1")) << player.child.err();
    }
    // A first visit: registered, hosting, the options panel open.
    static void toARoundWithFriends(Player& player, const fs::path& data) {
        toTheRound(player, data);
        ASSERT_TRUE(player.waitName("ExitLayer")) << player.child.err();
    }
    // Runs the lines; a failure says what the program said on its way out.
    static ::testing::AssertionResult did(Player& player, const std::string& lines) {
        if (player.run(lines)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the program stopped: " << player.child.err();
    }
    // A text the player's store holds under `key` ("" when none).
    static std::string storedText(Player& player, const char* key) { return player.storedText(key); }
    // What the store holds under `key`, opened with this run's key ("" when it does not open).
    std::string opened(Player& player, const char* key) {
        return cipher.open(storedText(player, key)).value_or("");
    }
    // The shown ticket's numbers, and those of them daubed.
    static std::pair<std::set<int>, std::set<int>> ticketOf(Player& player) {
        std::set<int> numbers, daubed;
        for (const auto& [n, cell] : player.cells()) {
            numbers.insert(n);
            if (cell.second) daubed.insert(n);
        }
        return {numbers, daubed};
    }
    // Empties the first edit box of the screen and types `text` into it.
    static void typeInto(Player& player, const std::string& text) {
        std::string erase;
        for (int i = 0; i < 20; ++i) erase += "key backspace\n";
        ASSERT_TRUE(player.tapImage("leaderboard/editbox1.png")) << player.child.err();
        ASSERT_TRUE(did(player, erase + "type " + text + "\nreturn"));
    }
    // On the friend's join screen: the code typed and sent, and the server's answer shown.
    void joinWith(const std::string& code) {
        typeInto(friendly, code);
        const size_t answers = friendly.bubbleCount("Joined game successfully!") +
                               friendly.bubbleCount("Game not found!");
        ASSERT_TRUE(friendly.tapImage("join.png")) << friendly.child.err();
        ASSERT_TRUE(friendly.waitUntil([&] {
            return friendly.bubbleCount("Joined game successfully!") +
                       friendly.bubbleCount("Game not found!") > answers;
        }, 10));
    }
    // The ticket of the player's own first game, dealt as it arrives in the round.
    static std::set<int> ownTicket(Player& player) {
        std::set<int> numbers;
        EXPECT_TRUE(player.waitUntil([&] { return (numbers = ticketOf(player).first).size() == 15; }, 10));
        return numbers;
    }
    // The new-game notice of a game the player is now in, answered; its ticket dealt in place of
    // `old`, the one of the game the player was in before.
    static void takeTheNewTicket(Player& player, const std::set<int>& old) {
        ASSERT_TRUE(player.closeWith("oknormal.png", "ExitLayer")) << player.child.err();
        ASSERT_TRUE(player.waitUntil([&] {
            const std::set<int> now = ticketOf(player).first;
            return now.size() == 15 && now != old;
        }, 10));
    }
    // The host's and the friend's numbers alike, each program running on meanwhile.
    bool heardTheSame(Player& friendOfHost) {
        return friendOfHost.waitUntil([&] {
            return host.run("wait 0.25") && friendOfHost.calledNumbers() == host.calledNumbers();
        }, 10);
    }
    // The game server's next profile line naming `name`.
    bool serverHeardName(const std::string& name) {
        while (auto line = server.popLine()) {
            if (line->rfind("profile ", 0) != 0) continue;
            rapidjson::Document d;
            d.Parse(line->c_str() + 8);
            if (!d.HasParseError() && Player::text(d, "pl_name") == name) return true;
        }
        return false;
    }
};

TEST_F(FriendsPlayTest, AFriendJoinsWithTheHostsCodeAfterAWrongOneAndComesBackAfterLeaving) {
    toARoundWithFriends(host, dir / "host");
    const std::string code = storedText(host, "code");
    ASSERT_EQ(code.size(), 6u) << "the host's pass code";
    toARoundWithFriends(friendly, dir / "friend");
    const std::string own = storedText(friendly, "code");
    ASSERT_EQ(own.size(), 6u);
    ASSERT_NE(own, code);
    const std::set<int> ownGame = ownTicket(friendly);

    // A code no host holds: refused, and the join screen stays.
    ASSERT_TRUE(friendly.tapImage("joingame.png"));
    ASSERT_TRUE(friendly.waitName("UserInfo"));
    joinWith(code == "000000" ? "000001" : "000000");
    EXPECT_EQ(friendly.bubbleCount("Game not found!"), 1u);
    EXPECT_EQ(friendly.bubbleCount("Joined game successfully!"), 0u);
    EXPECT_TRUE(friendly.showsName("UserInfo"));
    EXPECT_EQ(storedText(friendly, "code"), own);

    joinWith(code);
    EXPECT_EQ(friendly.bubbleCount("Joined game successfully!"), 1u);
    EXPECT_EQ(storedText(friendly, "joingameid"), code);

    // The friend takes its ticket, daubs, leaves the round for the menu and comes back to both.
    takeTheNewTicket(friendly, ownGame);
    ASSERT_TRUE(friendly.tap(friendly.cells().begin()->second.first));
    const auto before = ticketOf(friendly);
    ASSERT_EQ(before.second.size(), 1u);
    ASSERT_TRUE(friendly.tapImage("home.png"));
    ASSERT_TRUE(friendly.tapImage("yesnormal.png"));
    ASSERT_TRUE(friendly.tapImage("playfriends.png"));
    ASSERT_TRUE(friendly.waitName("BingoMain1"));
    ASSERT_TRUE(friendly.tapImage("mainsetting.png"));
    ASSERT_TRUE(friendly.tapImage("joingame.png"));
    ASSERT_TRUE(friendly.tapImage("join.png"));
    EXPECT_TRUE(friendly.waitUntil([&] { return friendly.bubbleCount("Joined game successfully!") == 2; }, 10));
    EXPECT_TRUE(friendly.waitUntil([&] { return ticketOf(friendly) == before; }, 10))
        << "the ticket and daub of before leaving";
}

TEST_F(FriendsPlayTest, TheHostSharesAndRunsTheGameAndAKilledFriendComesBackToItsTicket) {
    toARoundWithFriends(host, dir / "host");
    const std::string code = storedText(host, "code");
    ASSERT_EQ(code.size(), 6u);

    // The share sheet gets the pass code.
    ASSERT_TRUE(host.tapImage("sharecode.png"));
    std::vector<std::string> shared;
    for (const auto& e : host.events())
        if (Player::text(e, "kind") == "java" && Player::text(e, "method") == "shareGameID")
            shared.push_back(Player::text(e, "arg1"));
    EXPECT_EQ(shared, std::vector<std::string>{code});

    // The ticket of the host's first game is in the store enciphered, and opens to what it shows.
    std::set<int> rows;
    for (const char* key : {"r1", "r2", "r3"}) {
        const std::string stored = storedText(host, key);
        // Base64 holds none of the JSON's punctuation.
        EXPECT_EQ(stored.find_first_of("{\"[]:,"), std::string::npos)
            << key << " is stored in the clear: " << stored;
        const std::vector<int> row = numbersOf(opened(host, key), key);
        EXPECT_EQ(row.size(), 9u) << key;
        for (int n : row)
            if (n) rows.insert(n);
    }
    EXPECT_EQ(rows, ticketOf(host).first);
    EXPECT_EQ(opened(host, "nt"), R"({"nt":[]})");

    // No first line in the next game; then a new game, paused until the friends are there.
    ASSERT_TRUE(host.closeWith("closebutton.png", "ExitLayer"));
    ASSERT_TRUE(host.tapImage("mainsetting.png"));
    ASSERT_TRUE(host.tapImage("modifyprizes.png"));
    typeInto(host, "0");
    ASSERT_TRUE(host.tapImage("modify1.png"));
    EXPECT_TRUE(host.waitUntil([&] { return host.stored("line1") == 0; }, 10));
    EXPECT_EQ(host.bubbleCount("Prize count updated successfully!"), 1u);
    ASSERT_TRUE(host.tapImage("closeprofile.png"));
    ASSERT_TRUE(host.tapImage("newgame.png"));
    EXPECT_TRUE(host.waitUntil(
        [&] { return host.bubbleCount("Share Pass Code with friends to join the game") == 1; }, 10));
    ASSERT_TRUE(host.tapImage("closeprofile.png"));
    takeTheNewTicket(host, rows);

    toARoundWithFriends(friendly, dir / "friend");
    const std::set<int> ownGame = ownTicket(friendly);
    ASSERT_TRUE(friendly.tapImage("joingame.png"));
    joinWith(code);
    ASSERT_EQ(friendly.bubbleCount("Joined game successfully!"), 1u);
    takeTheNewTicket(friendly, ownGame);
    for (Player* p : {&host, &friendly})
        EXPECT_TRUE(p->waitUntil([&] { return p->showsText("Line1  0"); }, 10)) << "the first line left out";

    // Playing: the friend hears the host's numbers; paused, both have heard the same ones.
    ASSERT_TRUE(host.tapImage("resume_game.png"));
    ASSERT_TRUE(friendly.waitUntil([&] { return friendly.calledNumbers().size() >= 3; }, 10));
    ASSERT_TRUE(host.tapImage("pause_game.png"));
    EXPECT_TRUE(friendly.waitUntil([&] { return friendly.showsText("Game: Paused"); }, 10));
    EXPECT_TRUE(heardTheSame(friendly))
        << "the friend and the host heard different numbers";
    const size_t heardWhilePaused = friendly.calledNumbers().size();

    // The friend daubs two of its numbers, kept enciphered in the order daubed.
    const auto cells = friendly.cells();
    ASSERT_GE(cells.size(), 15u);
    const auto first = cells.begin()->second.first, last = cells.rbegin()->second.first;
    ASSERT_TRUE(friendly.tap(last));
    ASSERT_TRUE(friendly.tap(first));
    const auto before = ticketOf(friendly);
    ASSERT_EQ(before.second, (std::set<int>{cells.begin()->first, cells.rbegin()->first}));
    EXPECT_EQ(numbersOf(opened(friendly, "nt"), "nt"),
              (std::vector<int>{cells.rbegin()->first, cells.begin()->first}));

    // The game goes on, and is paused again before the friend goes, so that however long the
    // friend takes to come back the game is still there to come back to.
    ASSERT_TRUE(host.tapImage("resume_game.png"));
    EXPECT_TRUE(friendly.waitUntil([&] {
        return friendly.showsText("Game: Playing") && friendly.calledNumbers().size() > heardWhilePaused;
    }, 10)) << "the game goes on";
    ASSERT_TRUE(host.tapImage("pause_game.png"));
    EXPECT_TRUE(friendly.waitUntil([&] { return friendly.showsText("Game: Paused"); }, 10));

    // Killed, started again on its folder: back in the game through its joined code, with the
    // same ticket and daubs, and the numbers of the game so far.
    friendly.child.kill();
    Player again;
    toTheRound(again, dir / "friend");
    ASSERT_TRUE(again.tapImage("mainsetting.png"));
    ASSERT_TRUE(again.waitName("UserInfo"));
    EXPECT_TRUE(again.showsText("Joined code: " + code));
    ASSERT_TRUE(again.tapImage("joingame.png"));
    ASSERT_TRUE(again.tapImage("join.png"));
    EXPECT_TRUE(again.waitUntil([&] { return again.bubbleCount("Joined game successfully!") == 1; }, 10));
    EXPECT_TRUE(again.waitUntil([&] { return ticketOf(again) == before; }, 10))
        << "the ticket and daubs of before the kill";
    const auto [third, thirdCell] = *std::next(again.cells().begin());
    ASSERT_TRUE(again.tap(thirdCell.first));
    EXPECT_EQ(numbersOf(opened(again, "nt"), "nt"),
              (std::vector<int>{cells.rbegin()->first, cells.begin()->first, third}))
        << "a daub after the return adds to the daubs of before";
    EXPECT_TRUE(again.waitUntil([&] { return again.showsText("Game: Paused"); }, 10));
    EXPECT_TRUE(heardTheSame(again))
        << "the numbers called before and after the kill";
}

TEST_F(FriendsPlayTest, ANewNameAndANewPictureReachTheServers) {
    toARoundWithFriends(host, dir / "host");
    ASSERT_TRUE(host.closeWith("closebutton.png", "ExitLayer"));
    ASSERT_TRUE(host.tapImage("mainsetting.png"));
    ASSERT_TRUE(host.tapImage("modifyprofile.png"));
    typeInto(host, "Ann B");
    ASSERT_TRUE(host.tapImage("modify1.png"));
    EXPECT_TRUE(host.waitUntil([&] { return serverHeardName("Ann B"); }, 10));
    EXPECT_EQ(host.bubbleCount("Changes saved successfully!"), 1u);

    // The camera's picture, bytes a text would spoil included, put down whole.
    std::string picture = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 3000; ++i) picture += static_cast<char>(i * 7 % 256);
    {
        std::ofstream(dir / "part", std::ios::binary) << picture;
    }
    fs::rename(dir / "part", inbox("host"));
    const std::string prefix = uploadBase() + "/uploads/";
    EXPECT_TRUE(host.waitUntil([&] { return storedText(host, "profile").rfind(prefix, 0) == 0; }, 10))
        << storedText(host, "profile");
    EXPECT_EQ(host.bubbleCount("Profile pic saved successfully!"), 1u);
    const std::string profile = storedText(host, "profile");
    EXPECT_GT(profile.size(), prefix.size());
    std::ifstream kept(dir / "host" / "java" / "profile_pic.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), picture);
    EXPECT_EQ(fetch(profile, nuvora::testing::netFile("server.crt")), picture);
}

}  // namespace
