// Every stand-in server program as scripts/play runs it: from the settings file the set-up
// writes, with --help, and with a setting it does not know.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "net/support/raw_clients.h"
#include "net/support/server_programs.h"
#include "support/temp_dir.h"

namespace {

using namespace nuvora::testing;
namespace fs = std::filesystem;

using Program = ServerProgram;
std::vector<Program> programs(const fs::path& dir) { return serverPrograms(dir); }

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
        ServerProcess server;
        ASSERT_TRUE(server.start(p.path, p.args()));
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
