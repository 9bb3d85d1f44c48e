// Two players chat: two runs of the real program, each with its own data folder and the Java
// stand-in, and the stand-in chat server between them, all over TLS on loopback. Each game is
// driven line by line through its script input and read through its scene dumps and event log.
//
// The games run on virtual time, the network on real time: a check waits, a frame at a time,
// for what the other side sends, bounded.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/child_process.h"
#include "engine/store.h"
#include "net/support/server_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nuvora::testing::netFile;

constexpr auto kBound = 30s;

// Where the popup's message box is, in layout space: the popup (1133 x 720) is centred on the
// menu, the box centred at (826.5, 620) of its points, origin bottom-left.
constexpr const char* kTapMessageBox = "tap 900 140";

// A shown node: its text or picture, colour and box in layout space.
struct Shown {
    std::string value;
    int r = -1, g = -1, b = -1;
    float x = 0, y = 0, w = 0, h = 0;

    bool overlaps(const Shown& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

float number(const rapidjson::Value& node, const char* name) {
    return node.HasMember(name) && node[name].IsNumber() ? node[name].GetFloat() : 0;
}

void collect(const rapidjson::Value& node, std::vector<Shown>& texts, std::vector<Shown>& pictures) {
    if (!node.IsObject()) return;
    const bool visible = node.HasMember("visible") && node["visible"].IsBool() && node["visible"].GetBool();
    for (auto [member, into] : {std::pair{"text", &texts}, std::pair{"picture", &pictures}}) {
        if (!visible || !node.HasMember(member) || !node[member].IsString()) continue;
        Shown s;
        s.value = node[member].GetString();
        if (node.HasMember("color") && node["color"].IsArray() && node["color"].Size() == 3) {
            s.r = node["color"][0].GetInt();
            s.g = node["color"][1].GetInt();
            s.b = node["color"][2].GetInt();
        }
        s.x = number(node, "x");
        s.y = number(node, "y");
        s.w = number(node, "w");
        s.h = number(node, "h");
        into->push_back(s);
    }
    if (node.HasMember("children") && node["children"].IsArray())
        for (const auto& c : node["children"].GetArray()) collect(c, texts, pictures);
}

// What a dump shows.
struct Screen {
    std::vector<std::string> layers;  // the names of the screen's layers and popups
    std::vector<Shown> texts;
    std::vector<Shown> pictures;

    const Shown* text(const std::string& t) const {
        for (const auto& s : texts)
            if (s.value == t) return &s;
        return nullptr;
    }
    bool has(const std::string& layer) const {
        for (const auto& l : layers)
            if (l == layer) return true;
        return false;
    }
    // The unread count: the text on the chat badge, or "" while no badge shows.
    std::string badge() const {
        for (const auto& p : pictures) {
            if (p.value != "chatnoti.png") continue;
            for (const auto& t : texts)
                if (t.overlaps(p) && !t.value.empty()) return t.value;
        }
        return "";
    }
};

class Player {
public:
    Player(std::string name, fs::path dir) : name_(std::move(name)), dir_(std::move(dir)) {}

    fs::path data() const { return dir_ / "data"; }

    bool start(int chatPort) {
        fs::create_directories(dir_);
        std::vector<std::string> args{NUVORA_GAME_PROGRAM, "--headless",   "--data",
                                      data().string(),     "--seed",       "1",
                                      "--time",            "1800000000",   "--assets",
                                      NUVORA_ART_DIR,      "--script",     "-",
                                      "--java",            NUVORA_STANDIN_CLASSES,
                                      "--java-option",     "-Xcheck:jni",
                                      "--java-option",     "-Dplovix.chatPort.8890=" + std::to_string(chatPort),
                                      "--java-option",     "-Dplovix.tlsCaFile=" + netFile("server.crt")};
        std::map<std::string, std::string> env{
            {"NUVORA_LIBJVM", ""},
            // A JVM under the sanitizers handles its own SIGSEGV and keeps its allocations.
            {"ASAN_OPTIONS", "handle_segv=0:allow_user_segv_handler=1:detect_leaks=1"},
            {"LSAN_OPTIONS", "use_tls=0:suppressions=" NUVORA_SOURCE_DIR "/tests/driver/java_side_lsan.supp"},
        };
        return child_.start(args, dir_.string(), env);
    }

    // Runs script lines and waits until they have run.
    void run(const std::vector<std::string>& lines) {
        for (const auto& l : lines) ASSERT_TRUE(child_.writeLine(l)) << name_ << ": " << l;
        const std::string mark = "--" + name_ + "-" + std::to_string(++marks_);
        ASSERT_TRUE(child_.writeLine("echo " + mark));
        for (;;) {
            auto line = child_.readLine(kBound);
            ASSERT_TRUE(line) << name_ << " stopped before " << mark << ":\n" << child_.err();
            if (*line == mark) return;
            output_.push_back(*line);
        }
    }
    // From the theme chooser to the menu.
    void toMenu() {
        run({"wait 3", "tap-image themecity.png", "wait 2"});
        ASSERT_TRUE(screen().has("BingoMenu")) << name_;
    }
    Screen screen() {
        Screen out;
        std::string json = query("dump -");
        rapidjson::Document d;
        d.Parse(json.c_str());
        if (!d.IsObject() || !d.HasMember("scene") || !d["scene"].IsObject()) return out;
        for (const auto& layer : d["scene"]["children"].GetArray()) {
            if (layer.HasMember("name") && layer["name"].IsString()) out.layers.push_back(layer["name"].GetString());
            if (layer.HasMember("children") && layer["children"].IsArray())
                for (const auto& c : layer["children"].GetArray())
                    if (c.HasMember("name") && c["name"].IsString()) out.layers.push_back(c["name"].GetString());
        }
        collect(d["scene"], out.texts, out.pictures);
        return out;
    }
    // Frames until the screen satisfies `done`, within the bound of real time.
    bool waitFor(const std::function<bool(const Screen&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < deadline) {
            run({"wait 0.1"});
            if (done(screen())) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The game's Java calls so far, by method.
    std::vector<std::string> javaCalls() {
        std::vector<std::string> out;
        run({"log -"});
        for (const auto& line : output_) {
            rapidjson::Document d;
            d.Parse(line.c_str());
            if (d.IsObject() && d.HasMember("kind") && d["kind"] == "java" && d.HasMember("method"))
                out.push_back(d["method"].GetString());
        }
        output_.clear();
        return out;
    }
    // Ends the script; the game's exit status.
    int finish() {
        child_.closeInput();
        return child_.wait(kBound);
    }
    const std::string& errors() const { return child_.err(); }

private:
    std::string query(const std::string& command) {
        output_.clear();
        run({command});
        std::string last = output_.empty() ? "" : output_.back();
        output_.clear();
        return last;
    }

    std::string name_;
    fs::path dir_;
    driver_test::ChildProcess child_;
    std::vector<std::string> output_;
    int marks_ = 0;
};

bool isWhite(const Shown* s) { return s && s->r == 255 && s->g == 255 && s->b == 255; }
bool isGreen(const Shown* s) { return s && s->r == 0 && s->g == 255 && s->b == 0; }

class TwoPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::uniqueTempDir("nuvora-chat-players-");
        ASSERT_TRUE(server_.start(nuvora::testing::chatServerProgram(),
                                  {"--port", "0", "--port_mode1", "0", "--cert", netFile("server.crt"),
                                   "--key", netFile("server.key")}));
    }
    void TearDown() override {
        server_.stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Waits for `n` more lines of the server's log holding `fragment`.
    bool serverLogged(const std::string& fragment, int n = 1) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (n > 0 && std::chrono::steady_clock::now() < deadline) {
            if (auto line = server_.popLine()) {
                if (line->find(fragment) != std::string::npos) --n;
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return n == 0;
    }

    fs::path dir_;
    nuvora::testing::ServerProcess server_;
};

TEST_F(TwoPlayers, APublicLineComesBackWhiteToItsSenderAndGreenToTheOther) {
    Player ann("ann", dir_ / "ann"), bob("bob", dir_ / "bob");
    ASSERT_TRUE(ann.start(server_.port(0)));
    ASSERT_TRUE(bob.start(server_.port(0)));
    ann.toMenu();
    bob.toMenu();
    // The menu connects to the chat on its way in, and each game joins once told.
    ASSERT_TRUE(serverLogged("joined room 0", 2));

    ann.run({"tap-image support.png", "wait 0.5", kTapMessageBox, "type Good luck all", "return"});
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return isWhite(s.text("Good luck all")); }))
        << ann.errors();

    // Bob's popup is closed: the line waits in his list and his badge counts it.
    ASSERT_TRUE(bob.waitFor([](const Screen& s) { return s.badge() == "1"; })) << bob.errors();
    bob.run({"tap-image support.png", "wait 0.5"});
    Screen seen = bob.screen();
    EXPECT_TRUE(seen.has("MorvaChat"));
    EXPECT_TRUE(isGreen(seen.text("Good luck all")));
    EXPECT_EQ(seen.badge(), "");

    bob.run({kTapMessageBox, "type Thanks, you too", "return"});
    ASSERT_TRUE(bob.waitFor([](const Screen& s) { return isWhite(s.text("Thanks, you too")); }));
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return isGreen(s.text("Thanks, you too")); }));
    EXPECT_TRUE(isWhite(ann.screen().text("Good luck all"))) << "Ann's own line stays white";

    // Ann closes her chat; Bob's next two lines count on her badge.
    ann.run({"tap-image closebutton.png", "wait 0.5"});
    bob.run({kTapMessageBox, "type Anyone there", "return", kTapMessageBox, "type Hello", "return"});
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return s.badge() == "2"; }));

    EXPECT_EQ(ann.finish(), 0) << ann.errors();
    EXPECT_EQ(bob.finish(), 0) << bob.errors();
    EXPECT_EQ(ann.errors().find("WARNING in native method"), std::string::npos) << ann.errors();
}

TEST_F(TwoPlayers, WithTheChatSwitchedOffTheGameMakesNoChatCall) {
    Player carl("carl", dir_ / "carl");
    // A player who switched the chat off in an earlier run.
    fs::create_directories(carl.data());
    auto& store = engine::KeyValueStore::shared();
    ASSERT_TRUE(store.open((carl.data() / "store.sqlite3").string()));
    store.setBool("bshowchat", false);
    store.reset();

    ASSERT_TRUE(carl.start(server_.port(0)));
    carl.toMenu();
    carl.run({"tap-image support.png", "wait 0.5", kTapMessageBox, "type Is anyone here", "return",
              "wait 1"});
    EXPECT_TRUE(carl.screen().has("MorvaChat"));
    for (const auto& method : carl.javaCalls())
        for (const char* chat : {"connectServer", "sendData", "sendChatMsg", "disconnectServer"})
            EXPECT_NE(method, chat);
    EXPECT_EQ(carl.finish(), 0) << carl.errors();
    EXPECT_FALSE(server_.popLine().has_value()) << "the chat server heard nobody";
}

}  // namespace
