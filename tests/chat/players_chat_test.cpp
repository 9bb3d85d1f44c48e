// Players chat: runs of the real program, each with its own data folder and the Java stand-in,
// and the stand-in chat and game servers between them, all over TLS. Each game is driven line by
// line through its script input and read through its scene dumps and event log.
//
// The servers listen on the game's own fixed ports (8890, 9005) at a loopback address of the
// test's own (127.x.y.z), with a certificate made for that address, so that runs side by side
// do not meet. The games run on virtual time, the network on real time: a check waits, a frame
// at a time, for what the other side sends, bounded.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/child_process.h"
#include "engine/store.h"
#include "net/support/server_process.h"
#include "support/deadline.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nuvora::testing::netFile;

// How long a check may wait for the other side: long, so that only a hang fails.
const auto kBound = testing_support::scaled(30s);

constexpr const char* kTapMessageBox = "tap-text Tap to enter message";
constexpr const char* kAccessKey = "chat-e2e-key";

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
    // Its layers and texts, for a failure's message.
    std::string describe() const {
        std::string out = "layers:";
        for (const auto& l : layers) out += " " + l;
        out += "\ntexts:";
        for (const auto& t : texts) out += " [" + t.value + "]";
        return out;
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

// The servers at an address of this test's own.
class Network {
public:
    ~Network() { stop(); }

    // The chat server, and the game server when asked for (one public table whose first game
    // does not start while the test runs, and pings far apart); another address when one is
    // taken.
    bool start(const fs::path& dir, bool withGameServer) {
        dir_ = dir;
        std::random_device random;
        for (int attempt = 0; attempt < 5; ++attempt) {
            address_ = "127." + std::to_string(1 + random() % 254) + "." +
                       std::to_string(random() % 256) + "." + std::to_string(2 + random() % 252);
            if (!makeCertificate()) return false;
            const std::vector<std::string> tls{"--bind", address_, "--cert", cert().string(),
                                               "--key", key().string()};
            std::vector<std::string> chatArgs{"--port", "8890", "--port_mode1", "8892"};
            chatArgs.insert(chatArgs.end(), tls.begin(), tls.end());
            std::vector<std::string> gameArgs{"--port", "9005", "--access_key", kAccessKey,
                                              "--tables", "1", "--break", "3600",
                                              // The games' watchdog runs on virtual time.
                                              "--ping", "3600"};
            gameArgs.insert(gameArgs.end(), tls.begin(), tls.end());
            if (chat.start(nuvora::testing::chatServerProgram(), chatArgs) &&
                (!withGameServer || game.start(nuvora::testing::gameServerProgram(), gameArgs)))
                return true;
            stop();
        }
        return false;
    }
    void stop() {
        chat.stop();
        game.stop();
    }

    const std::string& address() const { return address_; }
    fs::path cert() const { return dir_ / "server.crt"; }
    fs::path key() const { return dir_ / "server.key"; }

    // Waits for `n` more lines of the chat server's log holding `fragment`.
    bool chatLogged(const std::string& fragment, int n = 1) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (n > 0 && std::chrono::steady_clock::now() < deadline) {
            if (auto line = chat.popLine()) {
                if (line->find(fragment) != std::string::npos) --n;
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return n == 0;
    }

    nuvora::testing::ServerProcess chat, game;

private:
    bool makeCertificate() {
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 "
            "-days 2 -subj /CN=" + address_ + " -addext subjectAltName=IP:" + address_ +
            " -addext extendedKeyUsage=serverAuth -keyout '" + key().string() + "' -out '" +
            cert().string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    fs::path dir_;
    std::string address_;
};

class Player {
public:
    Player(std::string name, fs::path dir) : name_(std::move(name)), dir_(std::move(dir)) {
        fs::create_directories(data());
    }

    fs::path data() const { return dir_ / "data"; }

    // Values of the player's store before the game first runs.
    void storeBefore(const std::function<void(engine::KeyValueStore&)>& write) const {
        auto& store = engine::KeyValueStore::shared();
        ASSERT_TRUE(store.open((data() / "store.sqlite3").string()));
        write(store);
        store.reset();
    }

    bool start(const Network& net) {
        // The deployment settings of this run: every server at the test's address.
        std::ofstream(data() / "nuvora.json")
            << "{\"gameServerHost\":\"" << net.address() << "\",\"chatHost\":\"" << net.address()
            << "\",\"gameServerAccessKey\":\"" << kAccessKey << "\",\"tlsCaFile\":\""
            << net.cert().string() << "\"}";
        std::vector<std::string> args{NUVORA_GAME_PROGRAM, "--headless",   "--data",
                                      data().string(),     "--seed",       "1",
                                      "--time",            "1800000000",   "--assets",
                                      NUVORA_ART_DIR,      "--script",     "-",
                                      "--java",            NUVORA_STANDIN_CLASSES,
                                      "--java-option",     "-Xcheck:jni",
                                      "--java-option",     "-Dplovix.tlsCaFile=" + net.cert().string()};
        std::map<std::string, std::string> env{{"NUVORA_LIBJVM", ""}};
        driver_test::withJvmSanitizers(env);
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
    // From the launch to the menu: past the promotion screen when it comes first, then the
    // theme chooser.
    void toMenu() {
        ASSERT_TRUE(waitFor([](const Screen& s) { return s.has("ThemeScene") || s.has("CrossAds"); }))
            << diagnosis();
        if (screen().has("CrossAds")) tap("adclose1.png");
        tap("themecity.png");
        waitName("BingoMenu");
    }
    // Taps the picture once it can take the tap: shown, enabled, no scene change running.
    void tap(const std::string& picture) {
        run({"wait-image " + limit() + " " + picture, "tap-image " + picture});
    }
    // Frames until a screen or popup of that name shows, no scene change running.
    void waitName(const std::string& name) { run({"wait-name " + limit() + " " + name}); }
    // Types a line into the open chat popup and confirms it.
    void say(const std::string& text) {
        run({"wait-text " + limit() + " Tap to enter message", kTapMessageBox, "type " + text, "return"});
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
    // The events of the run so far, each as its members.
    std::vector<std::map<std::string, std::string>> events() {
        std::vector<std::map<std::string, std::string>> out;
        output_.clear();
        run({"log -"});
        for (const auto& line : output_) {
            rapidjson::Document d;
            d.Parse(line.c_str());
            if (!d.IsObject()) continue;
            std::map<std::string, std::string> e;
            for (const auto& m : d.GetObject())
                if (m.value.IsString()) e[m.name.GetString()] = m.value.GetString();
            out.push_back(std::move(e));
        }
        output_.clear();
        return out;
    }
    // The game's Java calls so far, by method.
    std::vector<std::string> javaCalls() {
        std::vector<std::string> out;
        for (auto& e : events())
            if (e["kind"] == "java") out.push_back(e["method"]);
        return out;
    }
    // How often the Java side has handed the game a chat server's line.
    int chatLinesHeard() {
        int n = 0;
        for (auto& e : events()) n += e["kind"] == "java-side" && e["callback"] == "ApiResponse";
        return n;
    }
    // What its screen shows and what it sent to the game server, for a failure's message.
    std::string diagnosis() {
        std::string out = name_ + ": " + screen().describe() + "\n";
        for (auto& e : events())
            if (e["kind"] == "ws-send" || e["kind"] == "ws-receive") out += e["kind"] + " " + e["text"] + "\n";
        return out;
    }
    // Ends the script; the game's exit status.
    int finish() {
        child_.closeInput();
        return child_.wait(kBound);
    }
    const std::string& errors() const { return child_.err(); }

private:
    // The game's time a wait-* line may take: on virtual time it passes at once when nothing
    // real is awaited, and at a public table the frames keep the wall clock's pace.
    static std::string limit() { return std::to_string(testing_support::scaledSeconds(30)); }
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

class PlayersChat : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testing_support::uniqueTempDir("nuvora-chat-players-"); }
    void TearDown() override {
        net_.stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    Network net_;
};

TEST_F(PlayersChat, APublicLineComesBackWhiteToItsSenderAndGreenToTheOther) {
    ASSERT_TRUE(net_.start(dir_, false));
    Player ann("ann", dir_ / "ann"), bob("bob", dir_ / "bob");
    ASSERT_TRUE(ann.start(net_));
    ASSERT_TRUE(bob.start(net_));
    ann.toMenu();
    bob.toMenu();
    // The menu connects to the chat on its way in, and each game joins once told.
    ASSERT_TRUE(net_.chatLogged("joined room 0", 2));

    ann.tap("support.png");
    ann.waitName("MorvaChat");
    ann.say("Good luck all");
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return isWhite(s.text("Good luck all")); }))
        << ann.errors();

    // Bob's popup is closed: the line waits in his list and his badge counts it.
    ASSERT_TRUE(bob.waitFor([](const Screen& s) { return s.badge() == "1"; })) << bob.errors();
    bob.tap("support.png");
    bob.waitName("MorvaChat");
    Screen seen = bob.screen();
    EXPECT_TRUE(seen.has("MorvaChat"));
    EXPECT_TRUE(isGreen(seen.text("Good luck all")));
    EXPECT_EQ(seen.badge(), "");

    bob.say("Thanks, you too");
    ASSERT_TRUE(bob.waitFor([](const Screen& s) { return isWhite(s.text("Thanks, you too")); }));
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return isGreen(s.text("Thanks, you too")); }));
    EXPECT_TRUE(isWhite(ann.screen().text("Good luck all"))) << "Ann's own line stays white";

    // Ann closes her chat; Bob's next two lines count on her badge.
    ann.tap("closebutton.png");
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return !s.has("MorvaChat"); }));
    bob.say("Anyone there");
    bob.say("Hello");
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return s.badge() == "2"; }));

    EXPECT_EQ(ann.finish(), 0) << ann.errors();
    EXPECT_EQ(bob.finish(), 0) << bob.errors();
    EXPECT_EQ(ann.errors().find("WARNING in native method"), std::string::npos) << ann.errors();
}

TEST_F(PlayersChat, WithTheChatSwitchedOffTheGameMakesNoChatCall) {
    ASSERT_TRUE(net_.start(dir_, false));
    Player carl("carl", dir_ / "carl");
    // A player who switched the chat off in an earlier run.
    carl.storeBefore([](engine::KeyValueStore& s) { s.setBool("bshowchat", false); });
    ASSERT_TRUE(carl.start(net_));
    carl.toMenu();
    carl.tap("support.png");
    carl.waitName("MorvaChat");
    carl.say("Is anyone here");
    carl.run({"wait 1"});
    EXPECT_TRUE(carl.screen().has("MorvaChat"));
    for (const auto& method : carl.javaCalls())
        for (const char* chat : {"connectServer", "sendData", "sendChatMsg", "disconnectServer"})
            EXPECT_NE(method, chat);
    EXPECT_EQ(carl.finish(), 0) << carl.errors();
    EXPECT_FALSE(net_.chat.popLine().has_value()) << "the chat server heard nobody";
}

// At a public table the chat is the table's, through the game server: public lines are dropped
// there, and back at the menu the public chat connects again.
TEST_F(PlayersChat, AtAPublicTableTheLinesAreTheTablesOwn) {
    ASSERT_TRUE(net_.start(dir_, true));
    Player ann("ann", dir_ / "ann"), bob("bob", dir_ / "bob"), zed("zed", dir_ / "zed");
    ann.storeBefore([](engine::KeyValueStore& s) { s.setString("pl_name", "Ann"); });
    bob.storeBefore([](engine::KeyValueStore& s) { s.setString("pl_name", "Bob"); });
    for (Player* p : {&ann, &bob, &zed}) {
        ASSERT_TRUE(p->start(net_));
        p->toMenu();
    }
    ASSERT_TRUE(net_.chatLogged("joined room 0", 3));

    // Ann and Bob go to the table; their public chat leaves on the way.
    for (auto [p, name] : {std::pair{&ann, "Ann"}, std::pair{&bob, "Bob"}}) {
        p->tap("playlive.png");
        p->waitName("PGLayer");
        p->tap("keybg1.png");
        // Joined: the players' panel lists the player.
        ASSERT_TRUE(p->waitFor([&](const Screen& s) { return !s.has("PGLayer") && s.text(name); }))
            << p->diagnosis();
    }
    ASSERT_TRUE(net_.chatLogged("left room 0", 2));
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return s.text("Bob") != nullptr; }))
        << "Bob joined Ann's table\n" << ann.diagnosis();

    // Ann's chat button connects the chat server again; her line goes to the table.
    ann.tap("chat.png");
    ann.waitName("MorvaChat");
    ASSERT_TRUE(net_.chatLogged("joined room 0"));
    ann.say("Hi table");
    // It comes back with its sender's name: green for Ann too.
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return isGreen(s.text("Ann: Hi table")); }))
        << ann.diagnosis();
    // Bob's chat is closed: the live screen's badge counts the line.
    ASSERT_TRUE(bob.waitFor([](const Screen& s) { return s.badge() == "1"; })) << bob.diagnosis();
    bob.tap("chat.png");
    bob.waitName("MorvaChat");
    ASSERT_TRUE(net_.chatLogged("joined room 0"));
    EXPECT_TRUE(isGreen(bob.screen().text("Ann: Hi table")));
    bob.say("Hi Ann");
    ASSERT_TRUE(ann.waitFor([](const Screen& s) { return isGreen(s.text("Bob: Hi Ann")); }));
    EXPECT_EQ(zed.screen().text("Ann: Hi table"), nullptr) << "the table's lines stay at the table";

    // A public line reaches both games there and is dropped.
    zed.tap("support.png");
    zed.waitName("MorvaChat");
    zed.say("Public hello");
    ASSERT_TRUE(zed.waitFor([](const Screen& s) { return isWhite(s.text("Public hello")); }));
    for (Player* p : {&ann, &bob}) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (p->chatLinesHeard() < 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_GE(p->chatLinesHeard(), 1) << "the public line reached the game";
        // The line was handed over before the frame that handles it.
        p->run({"wait 0.1"});
        EXPECT_EQ(p->screen().text("Public hello"), nullptr);
    }

    // Back at the menu the public chat is Bob's again, its list started anew.
    bob.tap("closebutton.png");
    ASSERT_TRUE(bob.waitFor([](const Screen& s) { return !s.has("MorvaChat"); }));
    bob.tap("home.png");
    bob.tap("yesnormal.png");
    bob.waitName("BingoMenu");
    zed.say("Welcome back");
    ASSERT_TRUE(bob.waitFor([](const Screen& s) { return s.badge() == "1"; })) << bob.diagnosis();
    bob.tap("support.png");
    bob.waitName("MorvaChat");
    Screen menuChat = bob.screen();
    EXPECT_TRUE(isGreen(menuChat.text("Welcome back")));
    EXPECT_EQ(menuChat.text("Ann: Hi table"), nullptr);

    for (Player* p : {&ann, &bob, &zed}) EXPECT_EQ(p->finish(), 0) << p->errors();
}

}  // namespace
