// A screen's first draw in the window, as a player meets it: the game launched on the programmer
// art with the window's fonts, the splash screen's two seconds drawn frame by frame, then a switch
// to the screen. Reports the wall time of building the screen, of the frame that first shows it
// (the switch applied, then the draw) and of the slowest of the second that follows. A frame has
// 16.7 ms. The window runs on SDL's dummy video driver, so its renderer is SDL's software one.
// NUVORA_DRAW_BENCH_SHOT=/tmp/x writes the screen measured; NUVORA_DRAW_BENCH_PICTURES=1 prints the
// pictures it shows.

#if defined(NUVORA_HAVE_WINDOW)

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/game_app.h"
#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/splash_scene.h"
#include "bonus/roulette_scene.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "engine/testing/harness.h"
#include "engine/testing/reset.h"
#include "engine/sdl/setup.h"
#include "engine/sdl/window.h"
#include "game/bingo_main.h"
#include "game/ticket_selection_layer.h"
#include "launch/launch.h"
#include "live/bingo_main1.h"
#include "meta/bingo_menu.h"
#include "meta/theme_scene.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The running game in a window, from its launch.
class WindowRun {
public:
    WindowRun() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        engine::testing::resetEngine();
        gameData::resetInstance();
        engine::setLogToStderr(false);
        dir_ = fs::temp_directory_path() / ("nuvora-bench-screens-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        engine::testing::HarnessOptions options;
        options.dataDir = (dir_ / "data").string();
        options.assetsDir = NUVORA_ART_DIR;
        options.seed = 3;
        options.epoch = 1'800'000'000;
        ok_ = harness_.prepare(options);
        auto& store = engine::KeyValueStore::shared();
        store.setInt("level", 10);
        store.setInt("ticket", 50);
        engine::sdl::installTextMetrics();  // labels measure when they are made
        app_ = launch::makeApp();
        ok_ = ok_ && harness_.launch(*app_) && window_.open("bench", {1280, 800});
        gameSound::bSound = false;
    }
    ~WindowRun() {
        harness_.finish();
        window_.close();
        app_.reset();
        engine::testing::resetEngine();
        fs::remove_all(dir_);
    }
    bool ok() const { return ok_; }

    // One frame as the window's loop runs it; its wall time in ms.
    double frame() {
        const auto t0 = Clock::now();
        engine::Director::shared().stepFrame();  // the harness would keep pace with a connection
        window_.drawFrame();
        return msSince(t0);
    }
    // The splash screen's frames, until it has gone (the promotion screen that may come first
    // has been closed).
    // Returns the slowest of its frames, in ms: the pictures read ahead meanwhile drop none.
    double pastTheSplash() {
        engine::Director::shared().replaceScene(SplashScene::scene());
        double slowest = frame();
        for (int i = 0; i < 60 * 15 && showing<SplashScene>(); ++i) slowest = std::max(slowest, frame());
        for (int i = 0; i < 5; ++i) frame();
        return slowest;
    }
    void shot(const std::string& file) { window_.saveScreenshot(file); }
    template <class T>
    static T* showing() {
        engine::Scene* s = engine::Director::shared().getRunningScene();
        return s && !s->getChildren().empty() ? dynamic_cast<T*>(s->getChildren().front().get()) : nullptr;
    }

private:
    fs::path dir_;
    engine::testing::Harness harness_{engine::testing::engineHooks()};
    std::unique_ptr<GameApp> app_;
    engine::sdl::Window window_;
    bool ok_ = false;
};

struct Figures {
    double build = 0, first = 0, slowest = 0;
};

// `build` makes the screen and asks for it; `after` runs once it shows (a server's frame).
Figures measure(WindowRun& run, const std::function<void()>& build, const std::function<void()>& after) {
    Figures f;
    auto t0 = Clock::now();
    build();
    f.build = msSince(t0);
    f.first = run.frame();
    if (after) {
        t0 = Clock::now();
        after();
        f.first = std::max(f.first, msSince(t0) + run.frame());
    }
    for (int i = 0; i < 60; ++i) f.slowest = std::max(f.slowest, run.frame());
    // To look at what is measured.
    if (const char* shot = std::getenv("NUVORA_DRAW_BENCH_SHOT")) run.shot(std::string(shot) + ".png");
    // The pictures it shows: those app/shared_art.cpp should list.
    if (std::getenv("NUVORA_DRAW_BENCH_PICTURES")) {
        std::set<std::string> names;
        for (engine::Node* n : engine::Director::nodesInDrawOrder(engine::Director::shared().getRunningScene(), false))
            if (auto* sp = dynamic_cast<engine::Sprite*>(n); sp && sp->getTexture())
                names.insert(sp->getTexture()->name() + (sp->getTexture()->isPlaceholder() ? " MISSING" : ""));
        for (auto& n : names) std::printf("PIC %s\n", n.c_str());
    }
    return f;
}

// `before` sets the stage, unmeasured, once the splash screen has gone.
void benchScreen(benchmark::State& state, const std::function<void()>& build,
                 const std::function<void()>& after = {}, const std::function<void()>& before = {}) {
    Figures sum, worst;
    double splash = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<WindowRun>();
        if (!run->ok()) {
            state.SkipWithError("the game did not launch in a window");
            return;
        }
        splash = std::max(splash, run->pastTheSplash());
        if (before) {
            before();
            for (int i = 0; i < 60; ++i) run->frame();
        }
        state.ResumeTiming();
        const Figures f = measure(*run, build, after);
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
        sum.build += f.build, sum.first += f.first, sum.slowest += f.slowest;
        worst.first = std::max(worst.first, f.first);
        ++runs;
    }
    const auto n = static_cast<double>(runs);
    state.counters["build_ms"] = sum.build / n;
    state.counters["first_draw_ms"] = sum.first / n;
    state.counters["first_draw_worst_ms"] = worst.first;
    state.counters["slowest_next_ms"] = sum.slowest / n;
    state.counters["slowest_splash_frame_ms"] = splash;
}

void show(engine::Ref<engine::Scene> scene) { engine::Director::shared().replaceScene(std::move(scene)); }

// The fortune wheel and the scratch card open as popups over the menu.
void overTheMenu(const std::function<engine::Ref<GraphicsBase>()>& popup, float scale) {
    auto* menu = WindowRun::showing<BingoMenu>();
    if (menu) menu->openPopupZoomed(popup(), scale);
}

template <class T>
void deliver(const std::string& frame) {
    if (auto* live = WindowRun::showing<T>()) live->receiveText(frame);
}

const char* kTables =
    R"({"cmd":"pg","list":[{"gm_id":"table1","name":"Ruby","s":true,"count":4,"time":1799999940,"balls":22},)"
    R"({"gm_id":"table2","name":"Opal","s":false,"count":12,"time":1800000040,"balls":0},)"
    R"({"gm_id":"table3","name":"Amber","s":true,"count":30,"time":1799999800,"balls":87}]})";

std::string ticketFrame() {
    std::string prizes = "[";
    for (const char* code : {"line1", "line2", "line3", "house", "early5", "corner", "early7", "centercol",
                             "early10", "safetytri"})
        prizes += std::string(prizes.size() > 1 ? "," : "") + R"({"name":")" + code + R"(","id":")" + code +
                  R"(","count":"2","amount":"75"})";
    return R"({"cmd":"newticket","game_id":"table1","state":true,"ticket_id":"t-1","nums":["4","9","17"],)"
           R"("ticket":[{"r1":["3","","21","0","45","","67","","88"]},)"
           R"({"r2":["","12","","34","49","","61","","80"]},{"r3":["7","","29","","","55","70","","90"]}],)"
           R"("bingo":)" + prizes + R"(],"bingogot":[]})";
}

void liveScreen(int publicTables) {
    gameData::serverUrl = "wss://";  // no server: its frames are handed over below
    BingoMain1::liveGamePG = publicTables;
    show(BingoMain1::scene());
}

void BM_FirstDrawMenu(benchmark::State& state) {
    benchScreen(state, [] { show(BingoMenu::scene()); });
}
BENCHMARK(BM_FirstDrawMenu)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstDrawThemeChooser(benchmark::State& state) {
    benchScreen(state, [] { show(ThemeScene::scene()); }, {}, [] { show(BingoMenu::scene()); });
}
BENCHMARK(BM_FirstDrawThemeChooser)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstDrawOfflineGame(benchmark::State& state) {
    benchScreen(state, [] {
        TicketSelectionLayer::nTickets = 4;
        BingoMain::onlinePlayers = 74;
        show(BingoMain::scene());
    });
}
BENCHMARK(BM_FirstDrawOfflineGame)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstDrawLiveTables(benchmark::State& state) {
    benchScreen(state, [] { liveScreen(1); }, [] { deliver<BingoMain1>(kTables); });
}
BENCHMARK(BM_FirstDrawLiveTables)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstDrawLiveRound(benchmark::State& state) {
    benchScreen(state, [] { liveScreen(1); }, [] { deliver<BingoMain1>(ticketFrame()); });
}
BENCHMARK(BM_FirstDrawLiveRound)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstDrawRoulette(benchmark::State& state) {
    benchScreen(state, [] { show(NewGamescene::scene()); });
}
BENCHMARK(BM_FirstDrawRoulette)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstDrawFortuneWheel(benchmark::State& state) {
    benchScreen(state, [] { overTheMenu(BingoMenu::links().fortuneWheelPopup, 1.1f); }, {},
                [] { show(BingoMenu::scene()); });
}
BENCHMARK(BM_FirstDrawFortuneWheel)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstDrawScratchCard(benchmark::State& state) {
    benchScreen(state, [] { overTheMenu(BingoMenu::links().scratchCardPopup, 1.0f); }, {},
                [] { show(BingoMenu::scene()); });
}
BENCHMARK(BM_FirstDrawScratchCard)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
