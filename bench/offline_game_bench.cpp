// One whole seeded offline game, headless on virtual time: the countdown, four tickets against 74
// simulated players, every drawn number daubed, to the reward screen. Reports how much faster
// than real time it plays, the slowest frame and the memory held after many games in a row.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/event_log.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "game/bingo_main.h"
#include "game/countdown_scene.h"
#include "game/ticket_selection_layer.h"
#include "meta/collection_layer.h"
#include "meta/reward_scene.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60;
constexpr int kPlayers = 74;

struct GameRun {
    int64_t frames = 0;
    double slowestFrameSeconds = 0;
    // The same without the frames that build the next screen or switch to it.
    double slowestPlayFrameSeconds = 0;
    bool reachedReward = false;
};

template <class T>
T* runningAs() {
    engine::Scene* s = engine::Director::shared().getRunningScene();
    return s && !s->getChildren().empty() ? dynamic_cast<T*>(s->getChildren().front().get())
                                          : nullptr;
}

void daubDrawn(BingoMain& game) {
    for (const auto& ticket : game.tickets)
        for (const auto& row : ticket->rows)
            for (const auto& c : row) {
                auto* button = c->button.get();
                if (!c->bFree && c->number && button && button->getTag() == 0 &&
                    game.isNumberCalled(c->number))
                    game.cellTapCallback(button);
            }
}

class OfflineGameBench {
public:
    OfflineGameBench() {
        dir_ = fs::temp_directory_path() / ("nuvora-bench-offline-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        engine::KeyValueStore::shared().open((dir_ / "store.db").string());
        engine::setLogToStderr(false);
        gameSound::bSound = false;  // no voice files to decode headless
        WaitScene::links().menuScene = [] { return engine::Scene::create(); };
        gameLinks().chosenTickets = [] { return TicketSelectionLayer::nTickets; };
    }
    ~OfflineGameBench() {
        engine::Director::shared().reset();
        engine::KeyValueStore::shared().close();
        fs::remove_all(dir_);
        engine::Clock::shared().setReal();
        engine::setLogToStderr(true);
    }

    GameRun play(uint64_t seed) {
        auto& director = engine::Director::shared();
        director.reset();
        engine::NotificationCenter::shared().reset();
        gameData::resetInstance();
        gameData* data = gameData::getData();
        data->nTicket = 100;
        data->nPlayerLevel = 10;
        data->nTicketScreen = 2;
        TicketSelectionLayer::nTickets = 4;
        engine::Clock::shared().setVirtual(1'700'000'000);
        engine::Random::shared().seed(seed);

        director.runWithScene(WaitScene::scene());
        BingoMain::onlinePlayers = kPlayers;
        GameRun run;
        bool playersSet = false;
        size_t drawnSeen = 0;
        for (; run.frames < 60 * 60 * 30; ++run.frames) {
            if (!playersSet && !runningAs<BingoMain>()) BingoMain::onlinePlayers = kPlayers;
            bool buildsAScreen = director.hasPendingSceneChange();  // applied in this frame
            const auto t0 = std::chrono::steady_clock::now();
            director.stepFrame();
            buildsAScreen = buildsAScreen || director.hasPendingSceneChange();  // built in it
            if (auto* game = runningAs<BingoMain>()) {
                playersSet = true;
                // The player daubs once after each ball, as a quick player would.
                if (game->drawnBalls.size() != drawnSeen && game->gameState == BingoMain::kRunning) {
                    drawnSeen = game->drawnBalls.size();
                    daubDrawn(*game);
                }
            }
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            run.slowestFrameSeconds = std::max(run.slowestFrameSeconds, spent);
            if (!buildsAScreen) run.slowestPlayFrameSeconds = std::max(run.slowestPlayFrameSeconds, spent);
            if (runningAs<RewardScene>() && !director.isInTransition()) {
                run.reachedReward = true;
                break;
            }
        }
        director.reset();
        engine::NotificationCenter::shared().reset();
        engine::TextureCache::shared().removeAllTextures();
        // The headless engine records Java calls and sounds for tests; a real run has no such log.
        engine::EventLog::shared().clear();
        engine::AudioEngine::shared().clearCalls();
        return run;
    }

private:
    fs::path dir_;
};

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_OfflineGame(benchmark::State& state) {
    OfflineGameBench bench;
    double virtualSeconds = 0, slowest = 0, slowestPlay = 0;
    int64_t games = 0;
    for (auto _ : state) {
        const GameRun run = bench.play(7);
        if (!run.reachedReward) {
            state.SkipWithError("the game did not reach the reward screen");
            break;
        }
        virtualSeconds += static_cast<double>(run.frames) * kFrame;
        slowest = std::max(slowest, run.slowestFrameSeconds);
        slowestPlay = std::max(slowestPlay, run.slowestPlayFrameSeconds);
        ++games;
    }
    if (games == 0) return;
    state.counters["virtual_s_per_game"] = virtualSeconds / static_cast<double>(games);
    // Virtual seconds played per CPU second: the rate counter divides by the CPU time.
    state.counters["times_real_time"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
    state.counters["slowest_frame_ms"] = slowest * 1000;
    state.counters["slowest_play_frame_ms"] = slowestPlay * 1000;
}
BENCHMARK(BM_OfflineGame)->Unit(benchmark::kMillisecond);

// 100 games in a row: the memory held after the first and after the last.
void BM_OfflineGamesInARow(benchmark::State& state) {
    OfflineGameBench bench;
    long first = 0, last = 0;
    for (auto _ : state) {
        for (int g = 0; g < 100; ++g) {
            const GameRun run = bench.play(static_cast<uint64_t>(g + 1));
            if (!run.reachedReward) {
                state.SkipWithError("a game did not reach the reward screen");
                return;
            }
            if (g == 0) first = residentKiB();
        }
        last = residentKiB();
    }
    state.counters["rss_kib_after_1"] = static_cast<double>(first);
    state.counters["rss_kib_after_100"] = static_cast<double>(last);
    state.counters["growth_kib"] = static_cast<double>(last - first);
}
BENCHMARK(BM_OfflineGamesInARow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
