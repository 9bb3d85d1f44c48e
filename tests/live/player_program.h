#pragma once
// The desktop program as a player drives it: headless, on real time, one script line at a time,
// with what it shows read from its dumps.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "driver/child_process.h"
#include "support/deadline.h"

namespace live_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rapidjson::Value;

// A shown node of a dump, with its box in layout space.
struct Shown {
    std::string text, picture, name;
    float x = 0, y = 0, w = 0, h = 0;
    float cx() const { return x + w / 2; }
    float cy() const { return y + h / 2; }
    bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

inline void collect(const Value& node, std::vector<Shown>& out) {
    if (!node.IsObject()) return;
    auto str = [&](const char* k) {
        return node.HasMember(k) && node[k].IsString() ? std::string(node[k].GetString()) : "";
    };
    auto num = [&](const char* k) {
        return node.HasMember(k) && node[k].IsNumber() ? node[k].GetFloat() : 0.0f;
    };
    if (node.HasMember("visible") && node["visible"].IsBool() && node["visible"].GetBool())
        out.push_back({str("text"), str("picture"), str("name"), num("x"), num("y"), num("w"), num("h")});
    if (node.HasMember("children") && node["children"].IsArray())
        for (const Value& c : node["children"].GetArray()) collect(c, out);
}

// The program, one script line at a time, each batch followed by a marker it echoes.
class Player {
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // A test that failed keeps, beside the player's store and log, what the program went
    // through and what it showed last (the events' tail lives in the program's memory).
    ~Player() {
        if (data_.empty() || !::testing::Test::HasFailure()) return;
        run("log " + (data_ / "events-at-failure.jsonl").string() + "\ndump " +
            (data_ / "screen-at-failure.json").string());
    }

    // On real time throughout, or (`realTime` false) on virtual time while no connection to the
    // game server is under way: the screens before the live round then take no time, but the
    // game's clock runs ahead of the server's by what they took, so a run that reads the
    // server's times (the public tables' start times) keeps real time.
    bool start(const fs::path& data, const std::vector<std::string>& more = {},
               const std::map<std::string, std::string>& env = {}, bool realTime = true) {
        std::vector<std::string> args{NUVORA_GAME_PROGRAM, "--headless", "--data", data.string(),
                                      "--assets", NUVORA_ART_DIR, "--seed", "3", "--script", "-"};
        if (realTime) args.push_back("--real-time");
        args.insert(args.end(), more.begin(), more.end());
        data_ = data;
        return child.start(args, data.parent_path().string(), env);
    }
#ifdef NUVORA_STANDIN_CLASSES
    // With the Java stand-in as its Java side, as on the phone.
    bool startWithJava(const fs::path& data, bool realTime = true) {
        std::map<std::string, std::string> env{{"NUVORA_LIBJVM", ""}};
        driver_test::withJvmSanitizers(env);
        return start(data, {"--java", NUVORA_STANDIN_CLASSES}, env, realTime);
    }
#endif
    // The events of the run so far, one JSON object each.
    std::vector<rapidjson::Document> events() {
        std::vector<std::string> out;
        std::vector<rapidjson::Document> all;
        if (!run("log -", &out)) return all;
        for (const std::string& line : out) {
            rapidjson::Document d;
            d.Parse(line.c_str());
            if (!d.HasParseError() && d.IsObject()) all.push_back(std::move(d));
        }
        return all;
    }
    // The numbers called on its screens so far, in the order they came.
    std::vector<std::string> calledNumbers() {
        std::vector<std::string> out;
        for (const auto& e : events())
            if (text(e, "kind") == "notification" && text(e, "name") == "numbercalled")
                out.push_back(text(e, "object"));
        return out;
    }
    // The bubbles shown so far, in order: a bubble rises away within seconds, the event log
    // keeps what the player was told.
    std::vector<std::string> bubbles() {
        std::vector<std::string> out;
        for (const auto& e : events())
            if (text(e, "kind") == "bubble") out.push_back(text(e, "text"));
        return out;
    }
    size_t bubbleCount(const std::string& said) {
        const auto all = bubbles();
        return static_cast<size_t>(std::count(all.begin(), all.end(), said));
    }
    static std::string text(const Value& v, const char* key) {
        return v.IsObject() && v.HasMember(key) && v[key].IsString() ? v[key].GetString() : "";
    }
    // Runs the lines; false when the program stopped (a command failed).
    bool run(const std::string& lines, std::vector<std::string>* output = nullptr) {
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) child.writeLine(line);
        const std::string marker = "@@" + std::to_string(++markers);
        child.writeLine("echo " + marker);
        for (;;) {
            auto line = child.readLine(90s);
            if (!line) return false;
            if (*line == marker) return true;
            if (output) output->push_back(*line);
        }
    }
    // Waits in the program, frame by frame, until the picture can be tapped (shown, enabled, no
    // scene change running), then taps it; false when it never could (the program then stops).
    bool tapImage(const std::string& picture, int seconds = 10) {
        return run("wait-image " + limit(seconds) + " " + picture + "\ntap-image " + picture);
    }
    bool tapText(const std::string& shownText, int seconds = 10) {
        return run("wait-text " + limit(seconds) + " " + shownText + "\ntap-text " + shownText);
    }
    // Taps a popup's button that closes it, and waits until it has gone: until then the screen
    // under it takes no input.
    bool closeWith(const std::string& picture, const std::string& popup, int seconds = 10) {
        return tapImage(picture, seconds) && waitUntil([&] { return !showsName(popup); }, seconds);
    }
    // Waits likewise until a screen or popup of that name is shown and no scene change runs.
    bool waitName(const std::string& name, int seconds = 10) {
        return run("wait-name " + limit(seconds) + " " + name);
    }
    bool waitText(const std::string& shownText, int seconds = 10) {
        return run("wait-text " + limit(seconds) + " " + shownText);
    }
    static std::string limit(int seconds) { return std::to_string(testing_support::scaledSeconds(seconds)); }
    std::vector<Shown> shown() {
        std::vector<std::string> out;
        std::vector<Shown> nodes;
        if (!run("dump -", &out) || out.empty()) return nodes;
        rapidjson::Document d;
        d.Parse(out.back().c_str());
        if (!d.HasParseError() && d.IsObject() && d.HasMember("scene")) collect(d["scene"], nodes);
        return nodes;
    }
    size_t count(const std::function<bool(const Shown&)>& pred) {
        size_t n = 0;
        for (const Shown& s : shown()) n += pred(s);
        return n;
    }
    bool showsText(const std::string& text) {
        return count([&](const Shown& s) { return s.text == text; }) > 0;
    }
    bool showsName(const std::string& name) {
        return count([&](const Shown& s) { return s.name == name; }) > 0;
    }
    // Polls (a quarter of a second of the game a try) until `pred` holds, for at most `seconds`
    // of the wall clock (scaled by the run's time factor).
    bool waitUntil(const std::function<bool()>& pred, int seconds) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::seconds(testing_support::scaledSeconds(seconds));
        for (;;) {
            if (pred()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            const auto tried = std::chrono::steady_clock::now();
            if (!run("wait 0.25")) return false;
            // On virtual time a quarter of a second of the game takes next to nothing.
            std::this_thread::sleep_until(tried + 50ms);
        }
    }
    int stored(const std::string& key) {
        rapidjson::Document d;
        const Value* v = storedValue(key, d);
        return v && v->IsInt() ? v->GetInt() : -1;
    }
    // A text the store holds under `key` ("" when none).
    std::string storedText(const std::string& key) {
        rapidjson::Document d;
        const Value* v = storedValue(key, d);
        return v && v->IsString() ? v->GetString() : "";
    }
    // The value the store holds under `key` (its "value" when typed so), kept in `d`; or null.
    const Value* storedValue(const std::string& key, rapidjson::Document& d) {
        std::vector<std::string> out;
        if (!run("store -", &out) || out.empty()) return nullptr;
        d.Parse(out.back().c_str());
        if (d.HasParseError() || !d.IsObject() || !d.HasMember(key.c_str())) return nullptr;
        const Value& v = d[key.c_str()];
        return v.IsObject() && v.HasMember("value") ? &v["value"] : &v;
    }
    // Number -> the centre of its cell on the ticket shown, and whether it is daubed.
    std::map<int, std::pair<Shown, bool>> cells() {
        const auto nodes = shown();
        std::map<int, std::pair<Shown, bool>> out;
        for (const Shown& b : nodes) {
            const bool open = b.picture == "tile2.png", daubed = b.picture == "tile1.png";
            if ((!open && !daubed) || b.w < 40) continue;
            for (const Shown& l : nodes) {
                if (l.text.empty() || l.text.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                if (b.contains(l.cx(), l.cy())) out[std::atoi(l.text.c_str())] = {b, daubed};
            }
        }
        return out;
    }
    bool tap(const Shown& s) {
        return run("tap " + std::to_string(s.cx()) + " " + std::to_string(s.cy()));
    }

    driver_test::ChildProcess child;
    int markers = 0;

private:
    fs::path data_;
};

}  // namespace live_testing
