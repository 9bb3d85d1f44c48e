// The real program on one data folder over several runs at set times, as a player comes back to
// it: a fresh install, the roulette ten minutes on, the daily bonus and a video the next day.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr long long kInstall = 1'800'000'000;
const std::string kScripts = NUVORA_SOURCE_DIR "/tests/driver/daily/";
const std::set<int> kRed = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};

class DailyPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(NUVORA_ART_DIR) / ".manifest"))
            GTEST_SKIP() << "this build makes no programmer art";
        dir_ = testing_support::uniqueTempDir("nuvora-daily-");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // One run of the game at `epoch` with a script of the folder; true when it ran through.
    bool play(const std::string& script, long long epoch, bool java = false) {
        std::vector<std::string> args{NUVORA_GAME_PROGRAM,
                                      "--headless",
                                      "--data",
                                      (dir_ / "data").string(),
                                      "--seed",
                                      "1",
                                      "--time",
                                      std::to_string(epoch),
                                      "--assets",
                                      NUVORA_ART_DIR,
                                      "--script",
                                      kScripts + script};
        std::map<std::string, std::string> env;
        if (java) {
            args.insert(args.end(), {"--java", NUVORA_STANDIN_CLASSES, "--java-option",
                                     "-Dplovix.isVideoAd=true"});
            driver_test::withJvmSanitizers(env);
            env.emplace("NUVORA_LIBJVM", "");
        }
        const auto r = driver_test::runProgram(args, "", dir_.string(), env);
        EXPECT_EQ(r.status, 0) << script << ": " << r.err;
        return r.status == 0;
    }

    // Writes a string into the stored game as a damaged store would hold it, between runs.
    void damageStore(const std::string& key, const std::string& value) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "data" / "store.sqlite3").string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE kv SET value = ?1 WHERE key = ?2", -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    // A value of a `store` file.
    rapidjson::Document store(const std::string& file) const {
        rapidjson::Document doc;
        doc.Parse(testing_support::fileText(dir_ / file).c_str());
        EXPECT_TRUE(doc.IsObject()) << file;
        return doc;
    }
    static int intOf(const rapidjson::Document& d, const char* key) {
        return d.IsObject() && d.HasMember(key) ? d[key]["value"].GetInt() : -1;
    }
    static double doubleOf(const rapidjson::Document& d, const char* key) {
        return d.IsObject() && d.HasMember(key) ? d[key]["value"].GetDouble() : -1;
    }
    static std::string stringOf(const rapidjson::Document& d, const char* key) {
        return d.IsObject() && d.HasMember(key) ? d[key]["value"].GetString() : "";
    }
    // Every text a dump shows.
    std::vector<std::string> shownTexts(const std::string& file) const {
        rapidjson::Document doc;
        doc.Parse(testing_support::fileText(dir_ / file).c_str());
        std::vector<std::string> out;
        std::function<void(const rapidjson::Value&)> walk = [&](const rapidjson::Value& n) {
            if (!n.IsObject()) return;
            if (n.HasMember("text") && n["visible"].GetBool()) out.push_back(n["text"].GetString());
            if (n.HasMember("children"))
                for (const auto& c : n["children"].GetArray()) walk(c);
        };
        if (doc.IsObject() && doc.HasMember("scene")) walk(doc["scene"]);
        return out;
    }
    // The result of the run's last spin, from the game's log.
    int lastResult() const {
        const std::string log = testing_support::fileText(dir_ / "data" / "nuvora.log");
        const std::regex line(R"(roulette: result (\d+))");
        int result = -1;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            result = std::stoi((*it)[1]);
        return result;
    }

    fs::path dir_;
};

// What the roulette script's four bets win for a result, read from the table as a player does.
int winOfTheFourBets(int result) {
    int win = 0;
    if (result == 17) win += 5 * 35;                     // straight up
    if (result == 17 || result == 20) win += 10 * 17;    // the split
    if (result >= 1 && result <= 12) win += 50 * 2;      // the first dozen
    if (kRed.count(result)) win += 100 * 1;              // red
    return win;
}

TEST_F(DailyPlay, RouletteAfterTenMinutesBonusAndVideoTheNextDay) {
    ASSERT_TRUE(play("first_run.script", kInstall));
    const auto first = store("first.json");
    const double menuTime = doubleOf(first, "bonustime");
    EXPECT_GE(menuTime, kInstall);
    EXPECT_LT(menuTime, kInstall + 30);
    EXPECT_EQ(doubleOf(first, "wheelshow"), menuTime);
    EXPECT_EQ(intOf(first, "ticket"), 100);
    EXPECT_EQ(intOf(first, "scratchcard"), 1);

    ASSERT_TRUE(play("roulette.script", kInstall + 600));
    const auto before = store("before.json");
    EXPECT_EQ(stringOf(before, "betkey"),
              R"({"bets":[{"x":2,"y":11,"T":5},{"x":2,"y":12,"T":10},{"x":6,"y":0,"T":50},)"
              R"({"x":7,"y":3,"T":100}]})");
    const int result = lastResult();
    ASSERT_GE(result, 0);
    ASSERT_LE(result, 36);
    const int coins = intOf(store("after.json"), "coin");
    EXPECT_EQ(coins, intOf(before, "coin") - 165 + winOfTheFourBets(result)) << "result " << result;
    EXPECT_EQ(intOf(store("back.json"), "coin"), coins);
    EXPECT_EQ(stringOf(store("back.json"), "betkey"), stringOf(before, "betkey"));
    EXPECT_EQ(doubleOf(store("back.json"), "wheelshow"), menuTime) << "the roulette is no free play";
    const auto spun = shownTexts("spun.json");
    EXPECT_NE(std::find(spun.begin(), spun.end(), std::to_string(coins)), spun.end());

    // The bets stored with a repeated entry, a stake no chip is worth and a spot that is not
    // there: the red bet comes back once and is charged and paid once.
    damageStore("betkey", R"({"bets":[{"x":7,"y":3,"T":100},{"x":7,"y":3,"T":100},)"
                          R"({"x":0,"y":0,"T":7},{"x":9,"y":1,"T":5}]})");
    ASSERT_TRUE(play("damaged_bets.script", kInstall + 1200));
    const auto mended = store("mended.json");
    EXPECT_EQ(stringOf(mended, "betkey"), R"({"bets":[{"x":7,"y":3,"T":100}]})");
    EXPECT_EQ(intOf(mended, "coin"), coins);
    const int red = lastResult();
    const bool isRed = kRed.count(red) > 0;
    const int afterDamage = intOf(store("spun_again.json"), "coin");
    EXPECT_EQ(afterDamage, coins - 100 + (isRed ? 100 : 0)) << "result " << red;

    // A day and a minute later.
    ASSERT_TRUE(play("next_day.script", kInstall + 86400 + 60, true));
    const auto credited = store("credited.json");
    EXPECT_EQ(intOf(credited, "ticket"), 140);
    const double creditTime = doubleOf(credited, "bonustime");
    EXPECT_GT(creditTime, kInstall + 86400 + 60);
    EXPECT_LT(creditTime, kInstall + 86400 + 90);
    const std::regex countdown(R"(\+40 in 23:59:5\d)");
    bool counting = false;
    for (const auto& text : shownTexts("menu.json")) counting = counting || std::regex_match(text, countdown);
    EXPECT_TRUE(counting) << "the countdown starts again from a whole day";
    EXPECT_EQ(intOf(store("rewarded.json"), "coin"), afterDamage + 30);

    ASSERT_TRUE(play("minute_later.script", kInstall + 86400 + 180, true));
    EXPECT_EQ(intOf(store("again.json"), "ticket"), 140);
    EXPECT_EQ(doubleOf(store("again.json"), "bonustime"), creditTime);
}

// The app killed half a second after the spin was pressed, while the wheel still turns: the
// next run has the coins of the charge and of the win.
TEST_F(DailyPlay, AKillDuringTheSpinLosesNothing) {
    ASSERT_TRUE(play("first_run.script", kInstall));
    {
        driver_test::ChildProcess game;
        ASSERT_TRUE(game.start({NUVORA_GAME_PROGRAM, "--headless", "--data", (dir_ / "data").string(),
                                "--seed", "1", "--time", std::to_string(kInstall + 600), "--assets",
                                NUVORA_ART_DIR, "--script", "-"},
                               dir_.string()));
        // Red, black and the zero: whatever comes, a bet wins.
        for (const char* line :
             {"wait 2", "tap-image adclose1.png", "wait 5", "tap-image themecity.png", "wait 3",
              "tap-image bonus/roulleteicon.png", "wait 1", "tap 774 697", "tap 662 697",
              "tap 354 440", "expect-text 15", "tap-image roulette/spin.png", "wait 0.5",
              "echo pressed"})
            ASSERT_TRUE(game.writeLine(line));
        ASSERT_EQ(game.readLine(), "pressed") << game.err();
    }  // killed here
    const int result = lastResult();
    ASSERT_GE(result, 0);
    const int win = result == 0 ? 5 * 35 : 5 * 1;  // the zero, or red or black at even money
    std::ofstream(dir_ / "look.script") << "wait 0.1\nstore killed.json\n";
    const auto r = driver_test::runProgram({NUVORA_GAME_PROGRAM, "--headless", "--data",
                                            (dir_ / "data").string(), "--time",
                                            std::to_string(kInstall + 700), "--script", "look.script"},
                                           "", dir_.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(intOf(store("killed.json"), "coin"), 350 - 15 + win) << "result " << result;
}

}  // namespace
