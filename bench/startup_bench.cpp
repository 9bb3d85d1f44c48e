// The game's start-up as a player meets it: the real program headless with the Java side (the
// stand-in, in a JVM of the program's own) asking the stand-in web service over HTTPS, from the
// launch through the promotion screen, the splash (which asks the service for a referral key) and
// the theme chooser to the menu. The script echoes after every frame, so the program's output
// tells the wall time of each frame. Reports the time from the launch to the menu, the time from
// the process's start (its JVM made before the launch) to the menu, and the longest frame on the
// way (the engine thread held up).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The stand-in web service on a free port, for as long as the object lives.
class WebService {
public:
    explicit WebService(const fs::path& dir) {
        const std::string net = std::string(NUVORA_TEST_ENV) + "/net/";
        if (!fs::exists(net + "server.crt")) return;
        fs::create_directories(dir);
        if (!process_.start({NUVORA_WEB_SERVICE, "--port", "0", "--landing_port", "0", "--cert",
                             net + "server.crt", "--key", net + "server.key", "--database",
                             (dir / "web.sqlite3").string(), "--outbox", (dir / "outbox").string(),
                             "--log", (dir / "web.log").string(), "--key_modulus", "bW9k",
                             "--key_exponent", "ZXhw", "--pwhash_ops", "1", "--pwhash_kib", "8"},
                            dir.string()))
            return;
        // "listening PORT LANDING_PORT"
        if (auto line = process_.readLine(std::chrono::seconds(10)); line && line->rfind("listening ", 0) == 0)
            port_ = std::atoi(line->c_str() + 10);
    }
    ~WebService() { process_.kill(); }
    int port() const { return port_; }

private:
    driver_test::ChildProcess process_;
    int port_ = 0;
};

struct Startup {
    double toMenuMs = 0;
    double processToMenuMs = 0;
    double longestFrameMs = 0;
    bool reachedMenu = false;
};

// One start on a fresh data folder: no referral key stored yet, so the splash asks for one.
Startup startOnce(const fs::path& dir, int port) {
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data" / "java");
    std::ofstream(dir / "data" / "java" / "plovix.properties")
        << "webService=https://127.0.0.1:" << port << "\ntlsCaFile=" << NUVORA_TEST_ENV
        << "/net/server.crt\n";
    // The promotion screen for 2 s, its close, the splash's polls, the theme: the way to the menu
    // of tests/driver/player_web_test.cpp, a frame at a time.
    std::ofstream script(dir / "startup.script");
    script << "echo START\n";
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) script << "wait 0.0166\necho F\n";
    };
    frames(120);
    script << "tap-image adclose1.png\necho F\n";
    frames(300);
    script << "tap-image themecity.png\necho F\n";
    frames(120);
    script << "expect-image play.png\necho MENU\n";
    script.close();

    driver_test::ChildProcess game;
    Startup s;
    const auto spawned = Clock::now();
    if (!game.start({NUVORA_GAME_PROGRAM, "--headless", "--data", (dir / "data").string(), "--assets",
                     NUVORA_ART_DIR, "--seed", "1", "--time", "1800000000", "--java",
                     NUVORA_STANDIN_CLASSES, "--script", (dir / "startup.script").string()},
                    dir.string(), {{"NUVORA_LIBJVM", ""}}))
        return s;
    std::optional<Clock::time_point> start, last;
    while (auto line = game.readLine(std::chrono::seconds(30))) {
        const auto now = Clock::now();
        if (*line == "START") start = last = now;
        if (!start) continue;
        s.longestFrameMs = std::max(s.longestFrameMs, msBetween(*last, now));
        last = now;
        if (*line == "MENU") {
            s.toMenuMs = msBetween(*start, now);
            s.processToMenuMs = msBetween(spawned, now);
            s.reachedMenu = true;
        }
    }
    game.wait();
    return s;
}

void BM_StartupToMenuWithJavaSide(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("nuvora-bench-startup-" + std::to_string(::getpid()));
    WebService service(dir / "service");
    if (service.port() <= 0) {
        state.SkipWithError("no stand-in web service (run scripts/prepare-test-env on the build first)");
        return;
    }
    std::vector<double> toMenu, processToMenu, longest;
    for (auto _ : state) {
        const Startup s = startOnce(dir, service.port());
        if (!s.reachedMenu) {
            state.SkipWithError("the game did not reach the menu");
            break;
        }
        toMenu.push_back(s.toMenuMs);
        processToMenu.push_back(s.processToMenuMs);
        longest.push_back(s.longestFrameMs);
    }
    fs::remove_all(dir);
    if (toMenu.empty()) return;
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["to_menu_ms"] = median(toMenu);
    state.counters["process_to_menu_ms"] = median(processToMenu);
    state.counters["longest_frame_ms"] = median(longest);
}
BENCHMARK(BM_StartupToMenuWithJavaSide)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
