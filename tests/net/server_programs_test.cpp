// Every stand-in server program as scripts/play runs it: from the settings file the set-up
// writes, with --help, and with a setting it does not know.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "net/support/raw_clients.h"
#include "net/support/server_process.h"
#include "support/temp_dir.h"

namespace {

using namespace nuvora::testing;
namespace fs = std::filesystem;

struct Program {
    const char* name;
    std::string path;
    const char* settingsFile;  // in the set-up's net folder
    // What the tests change: free ports, and files of their own instead of those of play.
    std::vector<std::string> overrides;
    size_t ports;      // announced
    size_t tlsPorts;   // the first ones; the rest speak plain HTTP
    const char* own;   // a setting only this program has
};

std::vector<Program> programs(const fs::path& dir) {
    return {
        {"game server", gameServerProgram(), "game-server.conf", {"--port", "0"}, 1, 1, "--access_key"},
        {"upload server", uploadServerProgram(), "upload-server.conf",
         {"--port", "0", "--dir", (dir / "uploads").string()}, 1, 1, "--max_bytes"},
        {"chat server", chatServerProgram(), "chat-server.conf", {"--port", "0", "--port_mode1", "0"}, 2, 2,
         "--join_timeout"},
        {"web service", webServiceProgram(), "web-server.conf",
         {"--port", "0", "--landing_port", "0", "--database", (dir / "web.sqlite3").string(), "--outbox",
          (dir / "outbox").string(), "--log", (dir / "web.log").string()},
         2, 1, "--pwhash_kib"},
    };
}

// Runs the program to its end (stopped after a minute: a program that hangs is a failure, 124);
// its exit status, and what it wrote to either output.
int run(const std::string& program, const std::string& args, std::string& output) {
    output.clear();
    std::FILE* p = popen(("timeout 60 " + program + " " + args + " 2>&1 </dev/null").c_str(), "r");
    if (!p) return -1;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) output.append(chunk, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ServerPrograms : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::uniqueTempDir("nuvora-servers-"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ServerPrograms, EachStartsFromTheSettingsTheSetUpWrites) {
    for (const auto& p : programs(dir)) {
        SCOPED_TRACE(p.name);
        std::vector<std::string> args = {"--settings", netFile(p.settingsFile)};
        args.insert(args.end(), p.overrides.begin(), p.overrides.end());
        ServerProcess server;
        ASSERT_TRUE(server.start(p.path, args));
        EXPECT_GT(server.port(p.ports - 1), 0);
        EXPECT_EQ(server.port(p.ports), 0) << "more ports than expected";
        // The certificate of the settings is the one the game trusts.
        for (size_t i = 0; i < p.tlsPorts; ++i) EXPECT_TRUE(LineClient(server.port(i)).connected()) << i;
        server.stop();
    }
}

TEST_F(ServerPrograms, HelpListsTheSettingsAndAnUnknownOneStopsTheProgram) {
    for (const auto& p : programs(dir)) {
        SCOPED_TRACE(p.name);
        std::string output;
        EXPECT_EQ(run(p.path, "--help", output), 0);
        for (const char* expected : {"--settings FILE", "--cert", "--bind TEXT (=127.0.0.1)", p.own})
            EXPECT_NE(output.find(expected), std::string::npos) << expected << " in\n" << output;

        // A misspelt setting in the file, where play would not show it, stops it before it listens.
        std::string file = (dir / "bad.conf").string();
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("prot = 9000\n", f);
        std::fclose(f);
        EXPECT_EQ(run(p.path, "--settings " + file, output), 2);
        EXPECT_NE(output.find("prot"), std::string::npos) << output;
        EXPECT_EQ(output.find("listening"), std::string::npos) << output;
    }
}

// The option library words its errors by filling placeholders such as %value% until none is
// left: a setting that holds one must still stop the program with its message.
TEST_F(ServerPrograms, ASettingHoldingAPlaceholderOfTheErrorTextStopsTheProgram) {
    struct Case {
        const char* fileText;  // the settings file, after the set-up's own
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"port = %value%\n", "", "('%value%') for option 'port'"},
        {"", "--port=%value%x", "('%value%x') for option '--port'"},
        {"", "--port 1%canonical_option%", "('1%canonical_option%')"},
        {"", "--%canonical_option% 1", "'--%canonical_option%'"},
        {"%value% = 1\n", "", "'%value%'"},
    };
    for (const auto& p : programs(dir)) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.fileText + c.args);
            std::string file = (dir / "placeholder.conf").string();
            fs::copy_file(netFile(p.settingsFile), file, fs::copy_options::overwrite_existing);
            std::FILE* f = std::fopen(file.c_str(), "a");
            ASSERT_TRUE(f);
            std::fputs(c.fileText, f);
            std::fclose(f);
            std::string output;
            EXPECT_EQ(run(p.path, "--settings " + file + " " + c.args, output), 2);
            EXPECT_NE(output.find(c.says), std::string::npos) << output;
            EXPECT_EQ(output.find("listening"), std::string::npos) << output;
        }
    }
}

}  // namespace
