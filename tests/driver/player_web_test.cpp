// The game as a player plays it, launch after launch on one data folder: the real program
// headless with the Java stand-in, which asks the stand-in web service over HTTPS. Referral from
// the first key to a credited bonus, the settings across a restart, the more-games screen and the
// exit offer that ends the app; and what a phone meets: the service gone, a reply that lies.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "net/support/server_process.h"
#include "support/temp_dir.h"
#include "web/support/web_client.h"

namespace {

namespace fs = std::filesystem;
using driver_test::RunResult;
using Fields = std::map<std::string, std::string>;
using nuvora::testing::netFile;

const std::string kModulus = "bW9kdWx1cy1vZi10aGUtcGxheWVyLXRlc3Rz";
const std::string kExponent = "ZXhwb25lbnQtb2YtdGhlLXBsYXllci10ZXN0cw==";
constexpr int kPerReferral = 5;
constexpr int kBoosters = 5;  // the service's bonus kind: boosters ("thunder")

// From the launch to the menu: the promotion screen (its tiles are in the art) and its close, the
// splash, the theme chooser, the first card.
const char* const kToTheMenu = R"(wait 2
tap-image adclose1.png
wait 5
expect-image themecity.png
tap-image themecity.png
wait 2
expect-image play.png
)";

class PlayerWeb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nuvora-player-web-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        service_.stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void startService() {
        const std::vector<std::string> args = {
            "--port", "0", "--landing_port", "0", "--cert", netFile("server.crt"), "--key",
            netFile("server.key"), "--database", (dir_ / "web.sqlite3").string(), "--outbox",
            (dir_ / "outbox").string(), "--log", (dir_ / "web.log").string(), "--key_modulus",
            kModulus, "--key_exponent", kExponent, "--pwhash_ops", "1", "--pwhash_kib", "8",
            "--per_referral", std::to_string(kPerReferral), "--bonus_type",
            std::to_string(kBoosters)};
        ASSERT_TRUE(service_.start(nuvora::testing::webServiceProgram(), args));
        ASSERT_GT(service_.port(1), 0);
        configure("https://127.0.0.1:" + std::to_string(service_.port()), service_.port(1));
    }
    // The game's deployment settings and the Java side's, as scripts/play writes them.
    void configure(const std::string& webService, int landingPort) {
        fs::create_directories(data() / "java");
        std::ofstream(data() / "nuvora.json")
            << R"({"keyModulus": ")" << kModulus << R"(", "keyExponent": ")" << kExponent
            << R"(", "tlsCaFile": ")" << netFile("server.crt") << R"(", "referralHost": "127.0.0.1:)"
            << landingPort << "\"}\n";
        std::ofstream(data() / "java" / "plovix.properties")
            << "webService=" << webService << "\ntlsCaFile=" << netFile("server.crt")
            << "\nwebTimeoutMs=3000\n";
    }

    fs::path data() const { return dir_ / "data"; }

    // One launch of the game: the script, then what was stored and what happened.
    RunResult launch(const std::string& script, const std::vector<std::string>& javaOptions = {}) {
        ++launches_;
        std::ofstream(dir_ / "test.script")
            << script << "\nstore store.json\nlog log.jsonl\n";
        std::vector<std::string> args{NUVORA_GAME_PROGRAM,
                                      "--headless",
                                      "--data",
                                      data().string(),
                                      "--assets",
                                      NUVORA_ART_DIR,
                                      "--seed",
                                      std::to_string(launches_),
                                      "--time",
                                      std::to_string(1'800'000'000 + 600 * launches_),
                                      "--java",
                                      NUVORA_STANDIN_CLASSES,
                                      "--java-option",
                                      "-Xcheck:jni",
                                      "--script",
                                      "test.script"};
        for (const auto& o : javaOptions) args.insert(args.end(), {"--java-option", o});
        std::map<std::string, std::string> env{{"NUVORA_LIBJVM", ""}};
        driver_test::withJvmSanitizers(env);
        RunResult r = driver_test::runProgram(args, "", dir_.string(), env);
        EXPECT_EQ(r.err.find("WARNING in native method"), std::string::npos) << r.err;
        store_.Parse(testing_support::fileText(dir_ / "store.json").c_str());
        return r;
    }

    // A value of the last launch's store ("" when missing).
    std::string stored(const std::string& key) const {
        if (!store_.IsObject() || !store_.HasMember(key.c_str())) return "";
        const auto& v = store_[key.c_str()]["value"];
        if (v.IsString()) return v.GetString();
        if (v.IsBool()) return v.GetBool() ? "true" : "false";
        if (v.IsInt()) return std::to_string(v.GetInt());
        if (v.IsNumber()) return std::to_string(v.GetDouble());
        return "";
    }
    int storedInt(const std::string& key) const { return std::stoi("0" + stored(key)); }

    // The last launch's events of a kind, their string members.
    std::vector<Fields> events(const std::string& kind) const {
        std::vector<Fields> out;
        std::ifstream in(dir_ / "log.jsonl");
        for (std::string line; std::getline(in, line);) {
            rapidjson::Document d;
            d.Parse(line.c_str());
            if (!d.IsObject() || !d.HasMember("kind") || d["kind"] != kind.c_str()) continue;
            Fields f;
            for (const auto& m : d.GetObject())
                if (m.value.IsString()) f[m.name.GetString()] = m.value.GetString();
            out.push_back(std::move(f));
        }
        return out;
    }
    // The game's calls of a Java method, their arguments joined by spaces.
    std::vector<std::string> javaCalls(const std::string& method) const {
        std::vector<std::string> out;
        for (const auto& e : events("java")) {
            if (e.count("method") == 0 || e.at("method") != method) continue;
            std::string args;
            for (int i = 1; e.count("arg" + std::to_string(i)); ++i)
                args += (i > 1 ? " " : "") + e.at("arg" + std::to_string(i));
            out.push_back(args);
        }
        return out;
    }
    // The web-service replies the Java side handed to the game, by command.
    std::vector<std::string> replies() const {
        std::vector<std::string> out;
        for (const auto& e : events("java-side"))
            if (e.count("callback") && e.at("callback") == "ApiHTTPResponse")
                out.push_back(e.at("args") + " " + e.at("status"));
        return out;
    }

    fs::path dir_;
    nuvora::testing::ServerProcess service_;
    rapidjson::Document store_;
    int launches_ = 0;
};

TEST_F(PlayerWeb, AFriendsInstallThroughTheSharedLinkIsCreditedOnce) {
    startService();

    // First launch: the splash gets this install's key; the menu's button offers the link.
    RunResult first = launch(std::string(kToTheMenu) + R"(wait-image 30 referralbonus.png
tap-image referralbonus.png
wait 1
tap-image yesnormal.png
wait 1
expect-no-image yesnormal.png
)");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string key = stored("referralkey");
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(stored("referraluid").size(), 32u);
    EXPECT_EQ(storedInt("bonustype"), kBoosters);
    EXPECT_EQ(storedInt("perReferralBonus"), kPerReferral);
    EXPECT_EQ(replies(), (std::vector<std::string>{"referralKey 200", "referralbonus 200"}));
    EXPECT_EQ(storedInt("referralbonus"), 0);
    const std::string link = "http://127.0.0.1:" + std::to_string(service_.port(1)) +
                             "/nuvora.aspx?key=" + key;
    EXPECT_EQ(javaCalls("showAppSharing"), std::vector<std::string>{"Nuvora Rivez " + link + " 10"});
    const int boosters = storedInt("thunder");

    // A friend follows the link.
    nuvora::testing::WebClient browser("http://127.0.0.1:" + std::to_string(service_.port(1)),
                                       netFile("server.crt"));
    ASSERT_EQ(browser.get(link.substr(link.find("/nuvora.aspx"))).status, 200);

    // Next launch: the menu's badge shows the bonus, and the credit adds it.
    RunResult second = launch(std::string(kToTheMenu) + R"(wait-image 30 chatnoti.png
expect-text 5
tap-image referralbonus.png
wait-text 30 You have got Referral Bonus 5 Power ups !
tap-image oknormal.png
wait 1
expect-no-text 5
)");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(javaCalls("ExecuteRequest").size(), 1u) << "the key is not asked for again";
    EXPECT_EQ(storedInt("thunder"), boosters + kPerReferral);
    EXPECT_EQ(storedInt("referralbonus"), 0);

    // A further launch: the install was reported once; nothing more is credited.
    RunResult third = launch(std::string(kToTheMenu) + "expect-no-text 5\nwait 2\n");
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(replies(), std::vector<std::string>{"referralbonus 200"});
    EXPECT_EQ(storedInt("thunder"), boosters + kPerReferral);
    EXPECT_EQ(storedInt("referralbonus"), 0);
    EXPECT_EQ(stored("referralkey"), key);
}

// What a phone meets: no service (the request fails and the game goes on without a key, asking
// again at the next start), and a reply that claims more than a bonus can be.
TEST_F(PlayerWeb, WithoutTheServiceOrWithABadReplyNothingIsCredited) {
    configure("https://127.0.0.1:1", 9);  // nothing listens there
    RunResult gone = launch(std::string(kToTheMenu) + "expect-no-image referralbonus.png\n");
    ASSERT_EQ(gone.status, 0) << gone.err;
    EXPECT_EQ(stored("referralkey"), "");
    EXPECT_EQ(javaCalls("ExecuteRequest").size(), 1u);

    startService();
    RunResult back = launch(std::string(kToTheMenu) + "wait-image 30 referralbonus.png\n");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(stored("referralkey").size(), 16u) << "asked again at the next start";

    const int boosters = storedInt("thunder");
    RunResult lying = launch(std::string(kToTheMenu) + "expect-no-text 2000000\nwait 1\n",
                             {R"(-Dplovix.reply.referralbonus={"status":"success","bonus":2000000,"type":5})"});
    ASSERT_EQ(lying.status, 0) << lying.err;
    EXPECT_EQ(storedInt("referralbonus"), 0);
    EXPECT_EQ(storedInt("thunder"), boosters);
}

// Settings popup taps: the boxes (80 x 80) at their layout places on the popup centred at
// (74, 40); the music slider's track from x 404 to 594 at y 535.
const char* const kOpenSettings = "tap-image setting_icon.png\nwait 1\n";
const char* const kTapSound = "tap 489 245\n";
const char* const kTapNotification = "tap 989 245\n";
const char* const kTapEffects = "tap 489 335\n";
const char* const kTapChat = "tap 989 335\n";
const char* const kTapMusic = "tap 489 425\n";

TEST_F(PlayerWeb, SettingsSurviveARestartAndTheResetsNoLeavesThemUsable) {
    startService();
    RunResult first = launch(std::string(kToTheMenu) + kOpenSettings + kTapEffects + kTapMusic +
                             kTapNotification + kTapChat + "drag 410 535 570 535 0.3\n" +
                             "tap-image resetgame1.png\nwait 1\n"
                             "expect-text Do you Want to Reset Game ?\n" + kTapSound +
                             "tap-image nonormal.png\nwait 1\n"
                             "expect-no-text Do you Want to Reset Game ?\n" + kTapSound +
                             "wait 1\n");
    ASSERT_EQ(first.status, 0) << first.err;
    // The tap on the sound box under the question changed nothing; the one after it did.
    EXPECT_EQ(stored("sound"), "false");
    EXPECT_EQ(stored("soundeffect"), "false");
    EXPECT_EQ(stored("music"), "false");
    EXPECT_EQ(storedInt("bonusnoti"), 0);
    EXPECT_EQ(stored("bshowchat"), "false");
    const double volume = std::stod(stored("musicvol"));
    EXPECT_NEAR(volume, (570.0 - 404) / 190, 0.02);
    EXPECT_EQ(storedInt("level"), 1);
    EXPECT_EQ(javaCalls("setBonusNotification"), std::vector<std::string>{"0"});

    // Restarted: the popup shows what was stored (every box off), and the music stays off.
    RunResult second = launch(std::string(kToTheMenu) + kOpenSettings + "dump dump.json\n");
    ASSERT_EQ(second.status, 0) << second.err;
    rapidjson::Document dump;
    dump.Parse(testing_support::fileText(dir_ / "dump.json").c_str());
    ASSERT_TRUE(dump.IsObject());
    std::map<int, std::string> faces;
    std::vector<const rapidjson::Value*> todo{&dump["scene"]};
    while (!todo.empty()) {
        const rapidjson::Value& n = *todo.back();
        todo.pop_back();
        if (n.HasMember("picture") && n["picture"].IsString() && n["kind"] == "button" &&
            std::string(n["picture"].GetString()).rfind("gui/chekbox", 0) == 0)
            faces[n["tag"].GetInt()] = n["picture"].GetString();
        if (n.HasMember("children"))
            for (const auto& c : n["children"].GetArray()) todo.push_back(&c);
    }
    EXPECT_EQ(faces, (std::map<int, std::string>{{1, "gui/chekbox.png"},
                                                 {2, "gui/chekbox.png"},
                                                 {3, "gui/chekbox.png"},
                                                 {4, "gui/chekbox.png"},
                                                 {5, "gui/chekbox.png"}}));
    EXPECT_NEAR(std::stod(stored("musicvol")), volume, 1e-6);
    bool musicPlayed = false;
    for (const auto& e : events("music")) musicPlayed = musicPlayed || e.at("op") == "play";
    EXPECT_FALSE(musicPlayed);
}

TEST_F(PlayerWeb, MoreGamesOpenStorePagesAndTheExitOfferEndsTheApp) {
    startService();
    // The first icon of the first page and of the second, after a swipe of one page's width
    // below the icons.
    RunResult r = launch(std::string(kToTheMenu) + R"(tap-image logomoregame.png
wait 1
expect-text More Games from same Developer
tap 182 288
drag 1245 690 25 690 0.5
wait 1
tap 182 288
tap-image leaderboard/btclose.png
wait 1
expect-image play.png
key back
wait 1
tap-image yesnormal.png
wait 2
expect-image themecity.png
key back
wait 1
expect-text Exit Game
tap-image leaderboard/btcancel.png
wait 1
expect-image themecity.png
key back
wait 1
tap-image leaderboard/btexit.png
wait 1
dump end.json
)");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto asked = javaCalls("showAppDownload");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0], asked[1]) << "two pages, two apps";
    for (const auto& a : asked) EXPECT_EQ(a.substr(a.size() - 2), " 1") << a;
    // The stand-in saw them as a player's store pages.
    size_t noted = 0;
    for (const auto& e : events("java-side"))
        noted += e.count("method") && e.at("method") == "showAppDownload" ? 1 : 0;
    EXPECT_EQ(noted, 2u);
    // The exit ended the engine: no scene runs any more.
    rapidjson::Document end;
    end.Parse(testing_support::fileText(dir_ / "end.json").c_str());
    ASSERT_TRUE(end.IsObject());
    EXPECT_TRUE(end["scene"].IsNull());
}

}  // namespace
