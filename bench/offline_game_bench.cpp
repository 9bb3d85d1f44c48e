// One whole seeded offline game, headless on virtual time: the countdown, four tickets against 74
// simulated players, every drawn number daubed, to the reward screen. Reports how much faster
// than real time it plays and how many times the plain floor (the same logic without the engine,
// plain_offline_game.h) it takes; then the slowest frames, and the memory held after many games
// in a row.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ctime>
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
#include "measures.h"
#include "meta/reward_scene.h"
#include "plain_offline_game.h"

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

    // timeFrames: the time of each frame is read, for the slowest frames (a clock read costs as
    // much as a quiet frame, so the whole game's figure is taken without).
    GameRun play(uint64_t seed, bool timeFrames = false) {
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
        // The screens are looked up again only when the running scene changes: a cast a frame
        // would cost the harness as much as a quiet frame of the game.
        engine::Scene* seen = nullptr;
        BingoMain* game = nullptr;
        bool reward = false;
        size_t drawnSeen = 0;
        for (; run.frames < 60 * 60 * 30; ++run.frames) {
            bool buildsAScreen = director.hasPendingSceneChange();  // applied in this frame
            const auto t0 = timeFrames ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
            director.stepFrame();
            buildsAScreen = buildsAScreen || director.hasPendingSceneChange();  // built in it
            if (director.getRunningScene() != seen) {
                seen = director.getRunningScene();
                game = runningAs<BingoMain>();
                reward = runningAs<RewardScene>() != nullptr;
            }
            // The countdown draws the players; the benchmark plays against a fixed number.
            if (!game && !reward) BingoMain::onlinePlayers = kPlayers;
            // The player daubs once after each ball, as a quick player would.
            if (game && game->drawnBalls.size() != drawnSeen && game->gameState == BingoMain::kRunning) {
                drawnSeen = game->drawnBalls.size();
                daubDrawn(*game);
            }
            if (timeFrames) {
                const double spent =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                run.slowestFrameSeconds = std::max(run.slowestFrameSeconds, spent);
                if (!buildsAScreen)
                    run.slowestPlayFrameSeconds = std::max(run.slowestPlayFrameSeconds, spent);
            }
            if (reward && !director.isInTransition()) {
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

// The plain floor's CPU seconds per game, over at least `games` games and a tenth of a second.
double plainFloorSeconds(int64_t games, PlainOfflineGame::Result& last) {
    PlainOfflineGame plain;
    const double t0 = threadSeconds();
    int64_t played = 0;
    while (played < games || threadSeconds() - t0 < 0.1) {
        engine::Clock::shared().setVirtual(1'700'000'000);
        engine::Random::shared().seed(7);
        last = plain.play(4, kPlayers, 10);
        benchmark::DoNotOptimize(last);
        ++played;
    }
    return (threadSeconds() - t0) / static_cast<double>(played);
}

void BM_OfflineGame(benchmark::State& state) {
    double virtualSeconds = 0, cpuSeconds = 0;
    int64_t games = 0;
    {
        OfflineGameBench bench;
        for (auto _ : state) {
            const double t0 = threadSeconds();
            const GameRun run = bench.play(7);
            cpuSeconds += threadSeconds() - t0;
            if (!run.reachedReward) {
                state.SkipWithError("the game did not reach the reward screen");
                break;
            }
            virtualSeconds += static_cast<double>(run.frames) * kFrame;
            ++games;
        }
    }
    if (games == 0) return;
    PlainOfflineGame::Result plain;
    const double floor = plainFloorSeconds(games, plain);
    engine::Clock::shared().setReal();
    state.counters["virtual_s_per_game"] = virtualSeconds / static_cast<double>(games);
    // Virtual seconds played per CPU second: the rate counter divides by the CPU time.
    state.counters["times_real_time"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
    // The CPU time of a whole game, its screens built and torn down, against the floor's.
    state.counters["floor_ms"] = floor * 1000;
    state.counters["floor_virtual_s"] = static_cast<double>(plain.frames) * kFrame;
    state.counters["x_floor"] = cpuSeconds / static_cast<double>(games) / floor;
}
BENCHMARK(BM_OfflineGame)->Unit(benchmark::kMillisecond);

// The plain floor alone.
void BM_OfflineGamePlainFloor(benchmark::State& state) {
    PlainOfflineGame plain;
    PlainOfflineGame::Result r;
    for (auto _ : state) {
        engine::Clock::shared().setVirtual(1'700'000'000);
        engine::Random::shared().seed(7);
        r = plain.play(4, kPlayers, 10);
        benchmark::DoNotOptimize(r);
    }
    state.counters["virtual_s_per_game"] = static_cast<double>(r.frames) * kFrame;
    state.counters["balls"] = r.ballsDrawn;
    state.counters["prizes_left"] = r.prizesLeft;
    engine::Clock::shared().setReal();
}
BENCHMARK(BM_OfflineGamePlainFloor)->Unit(benchmark::kMillisecond);

// The slowest frame of a game, with and without the frames that build or switch screens.
void BM_OfflineGameFrames(benchmark::State& state) {
    OfflineGameBench bench;
    double slowest = 0, slowestPlay = 0;
    for (auto _ : state) {
        const GameRun run = bench.play(7, true);
        if (!run.reachedReward) {
            state.SkipWithError("the game did not reach the reward screen");
            break;
        }
        slowest = std::max(slowest, run.slowestFrameSeconds);
        slowestPlay = std::max(slowestPlay, run.slowestPlayFrameSeconds);
    }
    state.counters["slowest_frame_ms"] = slowest * 1000;
    state.counters["slowest_play_frame_ms"] = slowestPlay * 1000;
}
BENCHMARK(BM_OfflineGameFrames)->Unit(benchmark::kMillisecond);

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
