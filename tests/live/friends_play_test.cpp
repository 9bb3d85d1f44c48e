// A game with friends played end to end: two desktop programs, each on its own data folder,
// against the stand-in game server over TLS. The host registers and hosts; the friend joins with
// the host's pass code on the join screen; a wrong code changes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net/support/server_process.h"
#include "player_program.h"

namespace {

namespace fs = std::filesystem;
using live_testing::Player;

constexpr const char* kKey = "fr13nd";

class FriendsPlayTest : public ::testing::Test {
protected:
    fs::path dir;
    nuvora::testing::ServerProcess server;
    Player host, friendly;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("nuvora-friends-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        ASSERT_TRUE(server.start(nuvora::testing::gameServerProgram(),
                                 {"--port", "0", "--cert", nuvora::testing::netFile("server.crt"),
                                  "--key", nuvora::testing::netFile("server.key"), "--access_key",
                                  kKey, "--tables", "1", "--pace", "0.25", "--seed", "5"}));
        for (const char* who : {"host", "friend"}) {
            fs::create_directories(dir / who);
            std::ofstream(dir / who / "nuvora.json")
                << R"({"gameServerHost":"127.0.0.1","gameServerPort":")" << server.port()
                << R"(","gameServerAccessKey":")" << kKey << R"(","tlsCaFile":")"
                << nuvora::testing::netFile("server.crt") << R"("})";
        }
    }
    void TearDown() override {
        server.stop();
        fs::remove_all(dir);
    }
    // From the launch to a round with friends: registered, hosting, the options panel open.
    static void toARoundWithFriends(Player& player, const fs::path& data) {
        ASSERT_TRUE(player.start(data));
        ASSERT_TRUE(player.run("wait 2\ntap-image adclose1.png\nwait 4\ntap-image themecity.png\nwait 2"))
            << player.child.err();
        ASSERT_TRUE(player.run("tap-image playfriends.png\nwait 2"));
        ASSERT_TRUE(player.showsName("BingoMain1"));
        ASSERT_TRUE(player.waitUntil([&] { return player.showsName("ExitLayer"); }, 10));
    }
    // A text the player's store holds under `key` ("" when none).
    static std::string storedText(Player& player, const char* key) {
        std::vector<std::string> out;
        if (!player.run("store -", &out) || out.empty()) return "";
        rapidjson::Document d;
        d.Parse(out.back().c_str());
        if (d.HasParseError() || !d.IsObject() || !d.HasMember(key)) return "";
        const rapidjson::Value& v = d[key];
        if (v.IsString()) return v.GetString();
        if (v.IsObject() && v.HasMember("value") && v["value"].IsString()) return v["value"].GetString();
        return "";
    }
    // On the friend's join screen: the box emptied, the code typed and sent.
    void joinWith(const std::string& code) {
        std::string erase;
        for (int i = 0; i < 8; ++i) erase += "key backspace\n";
        ASSERT_TRUE(friendly.run("tap-image leaderboard/editbox1.png\n" + erase + "type " + code +
                                 "\nreturn\ntap-image join.png"));
    }
};

TEST_F(FriendsPlayTest, AFriendJoinsTheHostsGameWithItsCodeAndAWrongCodeChangesNothing) {
    toARoundWithFriends(host, dir / "host");
    const std::string code = storedText(host, "code");
    ASSERT_EQ(code.size(), 6u) << "the host's pass code";
    toARoundWithFriends(friendly, dir / "friend");
    const std::string own = storedText(friendly, "code");
    ASSERT_EQ(own.size(), 6u);
    ASSERT_NE(own, code);

    // A code no host holds: refused, and the join screen stays.
    ASSERT_TRUE(friendly.run("tap-image joingame.png\nwait 1"));
    ASSERT_TRUE(friendly.showsName("UserInfo"));
    joinWith(code == "000000" ? "000001" : "000000");
    EXPECT_TRUE(friendly.waitUntil([&] { return friendly.showsText("Game not found!"); }, 5));
    EXPECT_TRUE(friendly.showsName("UserInfo"));
    EXPECT_EQ(storedText(friendly, "code"), own);

    joinWith(code);
    EXPECT_TRUE(friendly.waitUntil([&] { return friendly.showsText("Joined game successfully!"); }, 5));
    EXPECT_EQ(storedText(friendly, "joingameid"), code);
}

}  // namespace
