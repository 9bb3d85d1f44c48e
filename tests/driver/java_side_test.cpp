// The real program with and without a Java side: a JVM made in the child with the stand-in's
// classes, seen through the event log of the run.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using driver_test::RunResult;
using driver_test::runProgram;
using driver_test::withJvmSanitizers;
using Fields = std::map<std::string, std::string>;

// A 1 x 1 picture, for the promotion tiles.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
    0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00,
    0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Each test gets a fresh folder in which the child program runs, so the script's relative names,
// dump.json and log.jsonl, land in it. run() starts the game and waits for its result; log(),
// javaCalls(), answers() and firstScreen() then read the files left there, so they mean something
// only after a run.
class JavaSideProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nuvora-java-side-XXXXXX").string();
        // mkdtemp writes the real name over the six X's in place, so the string must be writable
        // and holds the created path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Soon after the launch, while the first screen shows.
        std::ofstream(dir_ / "test.script") << "wait 0.1\ndump dump.json\nlog log.jsonl\n";
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // SetUp does not create this folder, so a test can tell whether the run or the test itself
    // made what is in it.
    fs::path data() const { return dir_ / "data"; }
    fs::path files() const { return data() / "java"; }  // the stand-in's own folder

    // The game headless; `java` adds the Java side, with JVM options after it.
    RunResult run(bool java, const std::vector<std::string>& javaOptions = {},
                  std::map<std::string, std::string> env = {}) {
        std::vector<std::string> args{NUVORA_GAME_PROGRAM, "--headless",  "--data",
                                      data().string(),     "--seed",      "1",
                                      "--time",            "1800000000", "--script",
                                      "test.script"};
        if (java) {
            args.insert(args.end(), {"--java", NUVORA_STANDIN_CLASSES, "--java-option",
                                     "-Xcheck:jni"});
            // Every JVM option needs its own flag in front: one entry -Dplovix.QueryConsent=0 adds
            // two arguments, after the -Xcheck:jni pair.
            for (const auto& o : javaOptions) args.insert(args.end(), {"--java-option", o});
        }
        if (java) withJvmSanitizers(env);
        // emplace adds the variable only when the key is absent, so a value passed in by the
        // caller stays.
        env.emplace("NUVORA_LIBJVM", "");  // the build's JDK
        RunResult r = runProgram(args, "", dir_.string(), env);
        // -Xcheck:jni reports a misuse of JNI by the game and goes on.
        EXPECT_EQ(r.err.find("WARNING in native method"), std::string::npos) << r.err;
        // The check above does not end the function, so callers still get the result and must look
        // at the status themselves.
        return r;
    }

    // One line of the log. Only string members are kept, and kind is held apart, so it never
    // appears among the fields.
    struct Event {
        std::string kind;
        Fields fields;
    };
    // Parses the log as one JSON object per line, in file order. When the file is missing the loop
    // does not run and the list is empty.
    std::vector<Event> log() const {
        std::vector<Event> out;
        std::ifstream in(dir_ / "log.jsonl");
        for (std::string line; std::getline(in, line);) {
            rapidjson::Document d;
            d.Parse(line.c_str());
            EXPECT_TRUE(d.IsObject()) << line;
            // The EXPECT has already failed the test but does not leave the function; skipping the
            // line keeps GetObject from being called on something that is not an object.
            if (!d.IsObject()) continue;
            Event e;
            for (const auto& m : d.GetObject()) {
                if (!m.value.IsString()) continue;
                if (std::string(m.name.GetString()) == "kind")
                    e.kind = m.value.GetString();
                else
                    e.fields[m.name.GetString()] = m.value.GetString();
            }
            out.push_back(std::move(e));
        }
        return out;
    }
    // The methods of the first `n` Java calls the game made, in order.
    std::vector<std::string> javaCalls(size_t n) const {
        std::vector<std::string> out;
        // A log with fewer than n such calls gives a shorter list, so a comparison with the
        // expected names fails instead of reading past the end.
        for (const auto& e : log())
            if (e.kind == "java" && out.size() < n) out.push_back(e.fields.at("method"));
        return out;
    }
    // What the stand-in answered, by method (the last answer of each).
    Fields answers() const {
        Fields out;
        // A method that was never answered has no key here, which differs from one answered "0";
        // the tests rely on that to tell "not asked" from "refused".
        for (const auto& e : log())
            if (e.kind == "java-side" && e.fields.count("answer"))
                out[e.fields.at("method")] = e.fields.at("answer");
        return out;
    }
    // The name of the running scene's screen layer.
    std::string firstScreen() const {
        rapidjson::Document d;
        d.Parse(testing_support::fileText(dir_ / "dump.json").c_str());
        // A missing or unreadable dump gives an empty name, which matches no expected screen.
        if (!d.IsObject() || !d["scene"].IsObject()) return "";
        for (const auto& layer : d["scene"]["children"].GetArray())
            if (layer.HasMember("name") && layer["name"].IsString()) return layer["name"].GetString();
        return "";
    }

    void writeTiles() const {
        // Call this before run(): the tiles have to be in the folder when the game picks its first
        // screen. All four files hold the same picture.
        fs::create_directories(files());
        for (const char* tile : {"crossad1.png", "crossad2.png", "crossad3.png", "crossad4.png"})
            std::ofstream(files() / tile, std::ios::binary)
                .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    }

    fs::path dir_;
};

TEST_F(JavaSideProgram, WithoutAJavaSideTheLaunchStillRuns) {
    RunResult r = run(false);
    // A fatal check, since the log and the dump say little about a run that failed.
    ASSERT_EQ(r.status, 0) << r.err;
    // The calls were made and found no VM; no Java side answered.
    EXPECT_EQ(javaCalls(2), (std::vector<std::string>{"getFileDir", "isAppOpenAdEnabled"}));
    EXPECT_EQ(answers(), Fields{});
    EXPECT_FALSE(fs::exists(files()));
    EXPECT_EQ(firstScreen(), "SplashScene");
}

TEST_F(JavaSideProgram, TheLaunchCallsReachTheStandinAndGetItsAnswers) {
    RunResult r = run(true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(javaCalls(2), (std::vector<std::string>{"getFileDir", "isAppOpenAdEnabled"}));
    // The whole map is compared, so an answer to a third method, such as QueryConsent, would fail
    // the test too.
    EXPECT_EQ(answers(), (Fields{{"getFileDir", files().string()}, {"isAppOpenAdEnabled", "0"}}));
    EXPECT_TRUE(fs::is_directory(files()));
    EXPECT_EQ(firstScreen(), "SplashScene");  // no promotion tiles in the stand-in's folder
}

// The promotion screen's conditions, driven through the stand-in: its tiles are pictures in the
// Java side's folder, the first search path.
TEST_F(JavaSideProgram, TheStandinsSettingsChooseTheFirstScreen) {
    struct Case {
        const char* name;
        bool tiles;
        std::vector<std::string> options;
        std::string propertiesFile;  // the stand-in's plovix.properties, when not empty
        std::string screen;
        // Answers that must be present; others may appear beside them.
        Fields answered;
    };
    // With tiles in place, CrossAds needs isAppOpenAdEnabled "0" and QueryConsent "1". Changing
    // either one, or taking the tiles away, gives SplashScene.
    const Case cases[] = {
        {"consent given, no app-open ads", true, {}, "", "CrossAds",
         {{"isAppOpenAdEnabled", "0"}, {"QueryConsent", "1"}}},
        {"consent refused", true, {"-Dplovix.QueryConsent=0"}, "", "SplashScene",
         {{"QueryConsent", "0"}}},
        {"app-open ads on", true, {"-Dplovix.isAppOpenAdEnabled=1"}, "", "SplashScene",
         {{"isAppOpenAdEnabled", "1"}, {"QueryConsent", "1"}}},
        {"from the properties file", true, {}, "QueryConsent=0\n", "SplashScene",
         {{"QueryConsent", "0"}}},
        {"a system property over the file", true, {"-Dplovix.QueryConsent=1"},
         "QueryConsent=0\n", "CrossAds", {{"QueryConsent", "1"}}},
        {"no tiles: consent is not asked", false, {}, "", "SplashScene",
         {{"isAppOpenAdEnabled", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the tiles and properties are written: it clears what the previous case
        // left. Otherwise QueryConsent=0 from the fifth case's file, or its tiles, would reach the
        // sixth.
        fs::remove_all(data());
        if (c.tiles) writeTiles();
        if (!c.propertiesFile.empty()) {
            // The folder exists already if tiles were written; creating it again does no harm and
            // keeps the two settings independent.
            fs::create_directories(files());
            std::ofstream(files() / "plovix.properties") << c.propertiesFile;
        }
        RunResult r = run(true, c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(firstScreen(), c.screen);
        const Fields got = answers();
        for (const auto& [method, answer] : c.answered) {
            // Fatal, because at() below would throw for a missing method.
            ASSERT_TRUE(got.count(method)) << method;
            EXPECT_EQ(got.at(method), answer) << method;
        }
        // The loop above accepts extra answers, so a consent question that should not be asked
        // needs its own check.
        if (!c.tiles) {
            EXPECT_FALSE(got.count("QueryConsent"));
        }
    }
}

// The splash asks the web service for a referral key at once. A service that takes its time
// (here it never answers the TLS handshake) holds nothing up: the game goes on to the theme
// chooser while the request is still out, and only the stand-in's request thread waits.
TEST_F(JavaSideProgram, TheGameGoesOnWhileAWebRequestIsOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), size), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // connections wait in the backlog, never answered
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
    std::ofstream(dir_ / "test.script") << "wait 2.5\ndump dump.json\nlog log.jsonl\n";
    RunResult r = run(true, {"-Dplovix.webService=https://127.0.0.1:" + std::to_string(ntohs(at.sin_port)),
                             "-Dplovix.webTimeoutMs=5000"});
    ::close(listener);
    ASSERT_EQ(r.status, 0) << r.err;
    bool asked = false;
    bool answered = false;
    for (const auto& e : log()) {
        if (e.kind == "java-side" && e.fields.count("request") && e.fields.at("request") == "referralKey")
            asked = true;
        if (e.kind == "java-side" && e.fields.count("callback") && e.fields.at("callback") == "ApiHTTPResponse")
            answered = true;
    }
    EXPECT_TRUE(asked) << "the splash asked for a key";
    EXPECT_FALSE(answered) << "no reply yet";
    EXPECT_EQ(firstScreen(), "ThemeScene") << "the splash moved on meanwhile";
}

TEST_F(JavaSideProgram, AJavaSideThatCannotBeMadeStopsTheProgramBeforeTheLaunch) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const char* message;
        // Whether the run gets as far as asking for a VM, even if that fails as with the refused
        // option; handed to withJvmSanitizers.
        bool makesJvm;
    };
    const Case cases[] = {
        {"no stand-in on the class path", {"--java", (dir_ / "empty").string()}, {},
         "no class com.qv.zk.Plovix", true},
        {"no JVM there", {"--java", NUVORA_STANDIN_CLASSES},
         {{"NUVORA_LIBJVM", (dir_ / "libjvm.so").string()}}, "cannot open the JVM", false},
        {"a library without the JVM's entry", {"--java", NUVORA_STANDIN_CLASSES},
         {{"NUVORA_LIBJVM", "libc.so.6"}}, "has no JNI_CreateJavaVM", false},
        {"an option the JVM refuses",
         {"--java", NUVORA_STANDIN_CLASSES, "--java-option", "-Xno-such-option"}, {},
         "cannot make the Java VM", true},
        {"a JVM option without --java", {"--java-option", "-Xcheck:jni"}, {},
         "--java-option needs --java", false},
    };
    // The folder has to exist, so that the first case has a real class path that merely lacks the
    // class.
    fs::create_directories(dir_ / "empty");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{NUVORA_GAME_PROGRAM, "--headless", "--data",
                                      data().string(), "--script", "test.script"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto env = c.env;
        withJvmSanitizers(env, c.makesJvm);
        // Leaves the library paths of the second and third cases as they are.
        env.emplace("NUVORA_LIBJVM", "");
        RunResult r = runProgram(args, "", dir_.string(), env);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The script's last step writes this file and the folder is new for this test, so its
        // absence shows that the script did not get to its end.
        EXPECT_FALSE(fs::exists(dir_ / "log.jsonl")) << "the game ran";
    }
}

TEST_F(JavaSideProgram, HelpNamesTheStandinOfThisBuild) {
    RunResult r = runProgram({NUVORA_GAME_PROGRAM, "--help"}, "", dir_.string());
    EXPECT_EQ(r.status, 0);
    // Flag and path are searched as one string, so the help must show the very class path this
    // test was built with, directly after --java.
    EXPECT_NE(r.out.find(std::string("--java ") + NUVORA_STANDIN_CLASSES), std::string::npos)
        << r.out;
}

}  // namespace
