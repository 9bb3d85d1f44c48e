// The built program run as a child on the placeholder screen, driven by scripts.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "child_process.h"
#include "engine/event_log.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using driver_test::ChildProcess;
using driver_test::RunResult;
using driver_test::runProgram;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nuvora-driver-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> args(std::vector<std::string> extra) const {
        std::vector<std::string> a{NUVORA_PROGRAM, "--headless", "--data", (dir_ / "data").string(),
                                   "--seed", "1", "--time", "1700000000"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // Runs a script given as a file in the test folder.
    RunResult runScript(const std::string& script) {
        std::ofstream(dir_ / "test.script") << script;
        return runProgram(args({"--script", "test.script"}), "", dir_.string());
    }
    std::string read(const std::string& name) const {
        return testing_support::fileText(dir_ / name);
    }

    fs::path dir_;
};

// Depth-first search of a dumped node tree.
const rapidjson::Value* findNode(const rapidjson::Value& node,
                                 const std::function<bool(const rapidjson::Value&)>& match) {
    if (match(node)) return &node;
    for (const auto& child : node["children"].GetArray())
        if (const auto* found = findNode(child, match)) return found;
    return nullptr;
}

auto withMember(const char* key, const char* value) {
    return [key, value](const rapidjson::Value& n) {
        return n.HasMember(key) && n[key].IsString() && std::string(n[key].GetString()) == value;
    };
}

TEST_F(Program, PlaysEveryCommandOnThePlaceholderScreen) {
    RunResult r = runScript(
        "# the home screen\n"
        "expect-text Nuvora\n"
        "expect-image button_play.png\n"
        "expect-no-image missing.png\n"
        "expect-no-text Secret\n"
        "expect-no-text Offscreen\n"
        "tap-image button_play.png\n"
        "tap 640 280   # the same button by its point\n"
        "expect-text Taps: 2\n"
        "tap-image star.png 2\n"
        "expect-text Star 2\n"
        "tap-image star.png\n"
        "expect-text Star 1\n"
        "drag 100 725 400 700 0.5\n"
        "expect-text Dropped at 400,700\n"
        "key 42\n"
        "expect-text Key 42\n"
        "tap-text Settings\n"
        "expect-text Back\n"
        "expect-no-text Nuvora\n"
        "key back\n"
        "expect-text Nuvora\n"
        "tap-text Settings\n"
        "tap-text Back\n"
        "expect-text Nuvora\n"
        "wait 1.5\n"
        "shot picture.png\n"
        "echo all done\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "all done\n");
    // Drawn in software: a PNG file of the screen.
    std::ifstream png(dir_ / "picture.png", std::ios::binary);
    char sig[4] = {};
    png.read(sig, 4);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST_F(Program, WritesTheSceneStoreAndLogRelativeToTheWorkingFolder) {
    RunResult r = runScript(
        "tap-image button_play.png\n"
        "wait 1\n"
        "tap-image button_play.png\n"
        "dump dump.json\nstore store.json\nlog log.jsonl\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(dir_ / "data"));

    rapidjson::Document dump;
    dump.Parse(read("dump.json").c_str());
    ASSERT_FALSE(dump.HasParseError());
    EXPECT_EQ(dump["frame"].GetUint64(), 62u);  // a frame after each tap, 60 in between
    ASSERT_TRUE(findNode(dump["scene"], withMember("text", "Taps: 2")));

    rapidjson::Document store;
    store.Parse(read("store.json").c_str());
    ASSERT_FALSE(store.HasParseError());
    EXPECT_TRUE(store.IsObject());

    // One JSON object a line: the two taps' notifications, each at its frame.
    std::istringstream log(read("log.jsonl"));
    std::vector<std::pair<uint64_t, std::string>> taps;
    for (std::string line; std::getline(log, line);) {
        rapidjson::Document e;
        e.Parse(line.c_str());
        ASSERT_FALSE(e.HasParseError()) << line;
        if (std::string(e["kind"].GetString()) == "notification" &&
            std::string(e["name"].GetString()) == "placeholder.tap")
            taps.emplace_back(e["frame"].GetUint64(), e["object"].GetString());
    }
    std::vector<std::pair<uint64_t, std::string>> want{{0, "1"}, {61, "2"}};
    EXPECT_EQ(taps, want);
}

// More events than memory keeps: the older ones are in the data folder's events.jsonl, and `log`
// writes the whole run.
TEST_F(Program, TheLogOfALongRunHasEveryEvent) {
    const int taps = static_cast<int>(engine::EventLog::kTailSize) + 50;
    std::string script;
    for (int i = 0; i < taps; ++i) script += "tap-image button_play.png\n";
    RunResult r = runScript(script + "log log.jsonl\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream log(read("log.jsonl"));
    int seen = 0;
    bool inOrder = true;
    for (std::string line; std::getline(log, line);) {
        rapidjson::Document e;
        e.Parse(line.c_str());
        ASSERT_FALSE(e.HasParseError()) << line;
        if (std::string(e["kind"].GetString()) != "notification" ||
            std::string(e["name"].GetString()) != "placeholder.tap")
            continue;
        inOrder = inOrder && std::string(e["object"].GetString()) == std::to_string(++seen);
    }
    EXPECT_EQ(seen, taps);
    EXPECT_TRUE(inOrder);
    EXPECT_GT(fs::file_size(dir_ / "data" / "events.jsonl"), 0u) << "the older events went to the file";
}

TEST_F(Program, DumpsEveryNodeWithItsDescription) {
    RunResult r = runScript("dump dump.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document d;
    d.Parse(read("dump.json").c_str());
    ASSERT_FALSE(d.HasParseError());
    ASSERT_TRUE(d["scene"].IsObject());

    // Every node has the same members, of the same types.
    std::function<void(const rapidjson::Value&)> check = [&](const rapidjson::Value& n) {
        ASSERT_TRUE(n["kind"].IsString());
        for (const char* k : {"x", "y", "w", "h", "globalZ"}) ASSERT_TRUE(n[k].IsNumber()) << k;
        for (const char* k : {"z", "tag", "opacity"}) ASSERT_TRUE(n[k].IsInt()) << k;
        ASSERT_TRUE(n["visible"].IsBool());
        ASSERT_TRUE(n["enabled"].IsBool());
        ASSERT_TRUE(n["color"].IsArray());
        ASSERT_EQ(n["color"].Size(), 3u);
        ASSERT_TRUE(n["scale"].IsArray());
        ASSERT_EQ(n["scale"].Size(), 2u);
        if (n.HasMember("picture")) {
            ASSERT_TRUE(n["picture"].IsString());
        }
        if (n.HasMember("text")) {
            ASSERT_TRUE(n["text"].IsString());
        }
        for (const auto& c : n["children"].GetArray()) check(c);
    };
    check(d["scene"]);
    EXPECT_STREQ(d["scene"]["kind"].GetString(), "scene");

    // The play button: a 100 x 100 placeholder picture centred on (640, 280) in layout space.
    const auto* play = findNode(d["scene"], [](const rapidjson::Value& n) {
        return std::string(n["kind"].GetString()) == "button" && withMember("picture", "button_play.png")(n);
    });
    ASSERT_TRUE(play);
    EXPECT_EQ((*play)["x"].GetDouble(), 590);
    EXPECT_EQ((*play)["y"].GetDouble(), 230);
    EXPECT_EQ((*play)["w"].GetDouble(), 100);
    EXPECT_EQ((*play)["h"].GetDouble(), 100);
    EXPECT_TRUE((*play)["visible"].GetBool());
    ASSERT_EQ((*play)["children"].Size(), 1u);
    EXPECT_STREQ((*play)["children"][0]["kind"].GetString(), "sprite");

    const auto* locked = findNode(d["scene"], withMember("text", "Locked"));
    ASSERT_TRUE(locked);
    EXPECT_FALSE((*locked)["enabled"].GetBool());
    EXPECT_TRUE((*locked)["visible"].GetBool());
    for (const char* hidden : {"Secret", "Offscreen"}) {
        const auto* n = findNode(d["scene"], withMember("text", hidden));
        ASSERT_TRUE(n) << hidden;
        EXPECT_FALSE((*n)["visible"].GetBool()) << hidden;
    }
}

struct ScriptCase {
    const char* script;
    int status;
    const char* message;  // on standard error
};
void PrintTo(const ScriptCase& c, std::ostream* os) {
    for (const char* p = c.script; *p; ++p) *os << (*p == '\n' ? std::string("; ") : std::string(1, *p));
}

class ScriptStatusTest : public Program, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptStatusTest, ExitsWithItsStatusAndSaysWhy) {
    const ScriptCase& c = GetParam();
    RunResult r = runScript(c.script);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing after a failed line runs.
    EXPECT_EQ(r.out.find("after"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ScriptStatusTest,
    ::testing::Values(
        ScriptCase{"echo before\nexpect-text Nope\necho after\n", 1,
                   "line 2: expect-text Nope: no visible node shows the text \"Nope\""},
        ScriptCase{"expect-image missing.png\n", 1, "line 1: expect-image missing.png: no visible"},
        ScriptCase{"expect-no-text Nuvora\n", 1, "line 1: expect-no-text Nuvora: the text \"Nuvora\" is visible"},
        ScriptCase{"expect-no-image star.png\n", 1,
                   "line 1: expect-no-image star.png: the picture \"star.png\" is visible (a button at "},
        ScriptCase{"expect-text Secret\n", 1, "line 1: expect-text Secret"},
        ScriptCase{"tap-image star.png 3\n", 1, "only 2 visible, enabled button or sprite"},
        ScriptCase{"tap-text Locked\necho after\n", 1, "(1 shown but disabled)"},
        ScriptCase{"type hello\n", 1, "line 1: type hello: no edit box is being edited"},
        ScriptCase{"return\n", 1, "line 1: return: no edit box is being edited"},
        ScriptCase{"dump no/such/folder/dump.json\n", 1, "cannot write no/such/folder/dump.json"},
        // Lines it cannot read stop the script before any line of it ran.
        ScriptCase{"echo after\nfrobnicate now\n", 2, "line 2: frobnicate now: unknown command \"frobnicate\""},
        ScriptCase{"wait soon\n", 2, "line 1: wait soon: not a number"},
        ScriptCase{"wait -1\n", 2, "negative seconds"},
        ScriptCase{"tap 10\n", 2, "line 1: tap 10: wants 2 number(s)"},
        ScriptCase{"drag 1 2 3 4\n", 2, "wants 5 number(s)"},
        ScriptCase{"tap-image star.png 0\n", 2, "N is a whole number from 1"},
        ScriptCase{"key home\n", 2, "not a key"},
        ScriptCase{"return now\n", 2, "unexpected \"now\""},
        ScriptCase{"expect-text\n", 2, "missing text"},
        ScriptCase{"dump a.json b.json\n", 2, "one name only"}));

TEST_F(Program, AnUnreadableLineStopsTheScriptBeforeItRuns) {
    RunResult r = runScript("dump early.json\n\n  # fine\nwait x\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 4: wait x"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "early.json"));
}

TEST_F(Program, TheEngineEndingLeavesTheRestOfTheScriptToRunOut) {
    // Back on the home screen ends the game; waiting afterwards costs nothing.
    RunResult r = runScript("key back\nwait 100000\nexpect-no-text Nuvora\ndump -\n");
    EXPECT_EQ(r.status, 0) << r.err;
    rapidjson::Document d;
    d.Parse(r.out.c_str());
    ASSERT_FALSE(d.HasParseError()) << r.out;
    EXPECT_TRUE(d["scene"].IsNull());
}

TEST_F(Program, ReadsStandardInputAsItArrives) {
    ChildProcess child;
    ASSERT_TRUE(child.start(args({"--script", "-"}), dir_.string()));
    ASSERT_TRUE(child.writeLine("echo hello"));
    EXPECT_EQ(child.readLine(), "hello");

    ASSERT_TRUE(child.writeLine("tap-image button_play.png"));
    ASSERT_TRUE(child.writeLine("dump -"));
    auto line = child.readLine();
    ASSERT_TRUE(line);
    rapidjson::Document d;
    d.Parse(line->c_str());
    ASSERT_FALSE(d.HasParseError()) << *line;
    EXPECT_TRUE(findNode(d["scene"], withMember("text", "Taps: 1")));

    // The log is lines of its own: the other end marks where it stops.
    ASSERT_TRUE(child.writeLine("log -"));
    ASSERT_TRUE(child.writeLine("echo END"));
    std::vector<std::string> events;
    for (auto l = child.readLine(); l && *l != "END"; l = child.readLine()) events.push_back(*l);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("\"placeholder.tap\""), std::string::npos);

    ASSERT_TRUE(child.writeLine("store -"));
    EXPECT_EQ(child.readLine(), "{}");

    ASSERT_TRUE(child.writeLine("expect-text Taps: 5"));
    EXPECT_EQ(child.readLine(), std::nullopt);  // it ends at once, with the input still open
    EXPECT_EQ(child.wait(), 1);
    EXPECT_NE(child.err().find("line 7: expect-text Taps: 5"), std::string::npos) << child.err();
}

TEST_F(Program, InteractiveUseEndsWhenTheInputDoes) {
    RunResult r = runProgram(args({"--script", "-"}), "echo one\nbogus\necho two\n", dir_.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "one\n");
    EXPECT_NE(r.err.find("line 2: bogus: unknown command"), std::string::npos) << r.err;

    r = runProgram(args({"--script", "-"}), "echo one\n", dir_.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "one\n");
}

TEST_F(Program, WithoutAScriptRunsABoundedTime) {
    RunResult r = runProgram(args({}), "", dir_.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(dir_ / "data"));
}

struct OptionCase {
    std::vector<std::string> args;
    const char* message;
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
}

class BadOptions : public Program, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(BadOptions, ExitWithStatusTwo) {
    std::vector<std::string> a{NUVORA_PROGRAM};
    a.insert(a.end(), GetParam().args.begin(), GetParam().args.end());
    RunResult r = runProgram(a, "", dir_.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    ::testing::Values(OptionCase{{"--headless", "--bogus"}, "unknown option --bogus"},
                      OptionCase{{"--headless", "--seed", "x"}, "--seed wants a whole number"},
                      OptionCase{{"--headless", "--seed", "-1"}, "--seed wants a whole number"},
                      OptionCase{{"--headless", "--time", "12abc"}, "--time wants whole seconds"},
                      OptionCase{{"--headless", "--data"}, "--data needs a value"},
                      OptionCase{{"--headless", "--data="}, "--data needs a value"},
                      OptionCase{{"--headless=yes"}, "--headless takes no value"},
                      OptionCase{{"--headless", "--verbose=1"}, "--verbose takes no value"},
                      OptionCase{{"--headless", "--data", "d", "--script", "missing.script"},
                                 "cannot read the script missing.script"},
                      OptionCase{{"--headless", "--data", "d", "--assets", "no-such-folder"},
                                 "no assets folder no-such-folder"},
                      OptionCase{{}, "run it with --headless"}));

TEST_F(Program, TheTerminalShowsWarningsAndTheLogFileEveryLine) {
    const std::string debug = "D: placeholder: launched";
    const std::string warning = "W/Placeholder: no game in this program";
    RunResult quiet = runScript("echo done\n");
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "done\n");
    EXPECT_NE(quiet.err.find(warning), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("placeholder: launched"), std::string::npos) << quiet.err;
    const std::string once = read("data/nuvora.log");
    EXPECT_EQ(once.rfind("--- nuvora ", 0), 0u) << once;
    EXPECT_NE(once.find(debug + "\n"), std::string::npos) << once;
    EXPECT_NE(once.find(warning + "\n"), std::string::npos) << once;

    // --verbose shows every line there too; the file takes the next run after the last.
    RunResult loud = runProgram(args({"--verbose", "--script", "test.script"}), "", dir_.string());
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.err.find(debug), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find(warning), std::string::npos) << loud.err;
    const std::string twice = read("data/nuvora.log");
    EXPECT_EQ(twice.rfind(once, 0), 0u);
    EXPECT_NE(twice.find("--- nuvora ", once.size()), std::string::npos);
}

TEST_F(Program, HelpShowsTheUsage) {
    RunResult r = runProgram({NUVORA_PROGRAM, "--help"}, "", dir_.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: nuvora [--headless]"), std::string::npos);
    EXPECT_NE(r.out.find("--verbose"), std::string::npos);
}

TEST_F(Program, TheDataFolderDefaultsToTheUsersDataFolder) {
    fs::path home = dir_ / "home", xdg = dir_ / "xdg";
    struct Case {
        std::map<std::string, std::string> env;
        fs::path expected;
    } cases[] = {
        {{{"HOME", home.string()}, {"XDG_DATA_HOME", xdg.string()}}, xdg / "nuvora"},
        {{{"HOME", home.string()}, {"XDG_DATA_HOME", ""}}, home / ".local/share/nuvora"},
        // A relative XDG_DATA_HOME is not to be used.
        {{{"HOME", home.string()}, {"XDG_DATA_HOME", "relative"}}, home / ".local/share/nuvora"},
    };
    for (const auto& c : cases) {
        fs::remove_all(home);
        fs::remove_all(xdg);
        RunResult r = runProgram({NUVORA_PROGRAM, "--headless", "--script", "-"}, "", dir_.string(), c.env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
    }
    RunResult r = runProgram({NUVORA_PROGRAM, "--headless"}, "", dir_.string(),
                             {{"HOME", ""}, {"XDG_DATA_HOME", ""}});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("give --data DIR"), std::string::npos) << r.err;
}

TEST_F(Program, TheTourScriptRunsThrough) {
    RunResult r = runProgram(args({"--script", NUVORA_SOURCE_DIR "/tests/driver/tour.script"}), "", dir_.string());
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* f : {"dump.json", "store.json", "log.jsonl"}) EXPECT_TRUE(fs::exists(dir_ / f)) << f;
}

}  // namespace
