// The stand-in servers' settings: a file of "name = value" lines, then arguments, which win.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "servers/game/support/settings.h"
#include "support/temp_dir.h"

namespace {

using nuvora::server::Settings;
using Outcome = Settings::Outcome;

// What a small server declares, with its defaults.
struct Values {
    std::string cert, bind = "127.0.0.1";
    unsigned short port = 9005;
    int tables = 3;
    // Held in milliseconds but set and shown in seconds: 0.25 in a file gives 250 here, and this
    // default appears in the help as 4.
    std::chrono::milliseconds pace{4000};
    bool scripted = false;
};

// `v`, `out` and `err` live as long as the test, so a second parse sees the values and the text
// that the first one left.
class ServerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::uniqueTempDir("nuvora-settings-"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string file(const std::string& text) {
        std::string path = (dir / "server.conf").string();
        // The stream is a temporary, so the text is flushed and the file closed before the path is
        // returned. Each call overwrites the same file.
        std::ofstream(path) << text;
        return path;
    }

    Outcome parse(std::vector<std::string> args) {
        // The settings are declared anew for each call but write into the fields of `v`, whose
        // current values serve as the defaults.
        Settings s("test-server");
        s.required("cert", v.cert, "certificate")
            .text("bind", v.bind, "address")
            .integer("port", v.port, 0, 65535, "port")
            .integer("tables", v.tables, 0, 100, "tables")
            .seconds("pace", v.pace, 0.001, 3600, "pace")
            .flag("scripted", v.scripted, "scripted");
        // Parsing expects the program's name first, as in main.
        args.insert(args.begin(), "test-server");
        std::vector<const char*> argv;
        // These pointers refer to the strings in `args`, which must not change from here until the
        // parse is done.
        for (const auto& a : args) argv.push_back(a.c_str());
        Outcome o = s.parse(static_cast<int>(argv.size()), argv.data(), out, err);
        // Asked here because `s` ends with this call.
        portGiven = s.given("port");
        return o;
    }

    std::filesystem::path dir;
    Values v;
    std::ostringstream out, err;
    bool portGiven = false;
};

TEST_F(ServerSettingsTest, FileThenArgumentsWhichWin) {
    std::string conf = file(
        "# a comment, then a blank line\n"
        "\n"
        "cert = /etc/one.crt\n"
        "port=9100\n"
        "  tables = 7  \n"
        "tables = 8\n"            // a later line overrides
        "pace = 0.25\n"
        "scripted = yes\n");
    // "tables" shows the whole order: the file sets 7 and then 8, the arguments 2 and then 5, and
    // 5 stays. Both "--name=value" and "--name value" are accepted.
    ASSERT_EQ(parse({"--settings", conf, "--port", "0", "--tables=2", "--tables", "5"}), Outcome::Run) << err.str();
    EXPECT_EQ(v.cert, "/etc/one.crt");
    EXPECT_EQ(v.port, 0);         // the argument wins over the file
    EXPECT_EQ(v.tables, 5);       // the last argument wins
    EXPECT_EQ(v.pace, std::chrono::milliseconds(250));
    EXPECT_TRUE(v.scripted);
    EXPECT_EQ(v.bind, "127.0.0.1");  // not given: the default
    EXPECT_TRUE(portGiven);
    EXPECT_TRUE(err.str().empty());

    // `v` still holds the results of the first parse, so the port is 0 and not the declared 9005.
    ASSERT_EQ(parse({"--cert", "c"}), Outcome::Run);
    EXPECT_FALSE(portGiven);
    EXPECT_EQ(v.port, 0);  // a variable keeps its value when its setting is not given
}

TEST_F(ServerSettingsTest, RefusesWhatItCannotUse) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string fileText;  // written and passed with --settings when not empty
        const char* says;
    };
    const Case cases[] = {
        {"unknown argument", {"--cert", "c", "--colour", "red"}, "", "'--colour'"},
        {"abbreviated name", {"--cert", "c", "--tab", "2"}, "", "'--tab'"},
        {"unknown line in the file", {}, "cert = c\ncolour = red\n", "colour"},
        {"a section in the file", {}, "[game]\ncert = c\n", "game.cert"},
        {"above the range", {"--cert", "c", "--port", "65536"}, "", "from 0 to 65535, got 65536"},
        {"below the range", {"--cert", "c", "--tables", "-1"}, "", "tables"},
        {"not a number", {"--cert", "c", "--port", "90x"}, "", "'90x'"},
        {"seconds out of range", {"--cert", "c", "--pace", "0"}, "", "seconds from 0.001 to 3600, got 0"},
        {"seconds not a number", {"--cert", "c", "--pace", "nan"}, "", "pace"},
        {"not a flag", {"--cert", "c", "--scripted", "maybe"}, "", "'maybe'"},
        {"required missing", {"--port", "1"}, "", "'--cert' is required"},
        {"required empty", {"--cert", ""}, "", "--cert: must not be empty"},
        {"value missing", {"--cert"}, "", "cert"},
        {"stray word", {"--cert", "c", "extra"}, "", "positional"},
        {"missing file", {"--settings", "/nonexistent/nuvora.conf"}, "", "cannot read the settings file"},
        // Placeholders of the option library's own error texts, which it used to fill for ever.
        {"a placeholder as a value", {"--cert", "c", "--port", "%value%"}, "", "('%value%') for option '--port'"},
        {"a placeholder in the file", {}, "cert = c\ntables = 1%value%2\n", "('1%value%2') for option 'tables'"},
        {"a placeholder as a name", {"--cert", "c", "--%canonical_option%", "1"}, "", "'--%canonical_option%'"},
        {"every placeholder", {"--cert", "c", "--scripted", "%option%%prefix%%canonical_option%%value%"}, "",
         "('%option%%prefix%%canonical_option%%value%') for option '--scripted'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        err.str("");
        std::vector<std::string> args = c.args;
        if (!c.fileText.empty()) {
            args.push_back("--settings");
            args.push_back(file(c.fileText));
        }
        EXPECT_EQ(parse(args), Outcome::Failed);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(err.str().rfind("test-server: ", 0), 0u) << err.str();
    }
}

TEST_F(ServerSettingsTest, HelpListsEverySettingWithItsDefault) {
    // Help is given even when a required setting is missing.
    EXPECT_EQ(parse({"--help"}), Outcome::Helped);
    std::string text = out.str();
    // The defaults in the help come from the variables bound in parse, so a change in Values must
    // be repeated here.
    for (const char* expected : {"--settings FILE", "--cert", "--bind TEXT (=127.0.0.1)", "--port N (=9005)",
                                 "--pace SECONDS (=4)", "--scripted on|off (=off)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    EXPECT_TRUE(err.str().empty());
    // Asking for help counts as success, while a setting that cannot be used gives 2.
    EXPECT_EQ(nuvora::server::exitStatus(Outcome::Helped), 0);
    EXPECT_EQ(nuvora::server::exitStatus(Outcome::Failed), 2);
}

}  // namespace
