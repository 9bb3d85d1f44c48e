// Leaving the live screen through its leave dialog while it is connected to the game server: the
// wall-clock time of each frame from the Yes tap until the screen has gone, and the slowest of
// them. Against the scripted stand-in server once as it answers the client's goodbye at once and
// once stopped (as a starved machine or a dead peer would leave it), when nothing answers.
// Needs the test environment of the build (scripts/prepare-test-env BUILD).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/settings.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "launch/launch.h"
#include "live/bingo_main1.h"
#include "meta/exit_layer.h"
#include "net/support/pump.h"
#include "net/support/server_process.h"
#include "net/support/ws_helpers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A connected, registered live screen with its leave dialog open; null when that failed.
BingoMain1* connectedScreen(nuvora::testing::ScriptedServer& server, uint64_t& conn) {
    auto& director = engine::Director::shared();
    director.reset();
    engine::NotificationCenter::shared().reset();
    gameData::resetInstance();
    gameData& p = *gameData::getData();
    p.nTicket = 100;
    p.strUuid = "me-1";
    gameData::serverUrl = server.url();
    BingoMain1::liveGamePG = 0;
    auto scene = BingoMain1::scene();
    director.runWithScene(scene);
    director.stepFrame();
    auto* game = dynamic_cast<BingoMain1*>(scene->getChildren().front().get());
    auto open = server.waitFor("open");
    if (!game || !open || !server.waitFor("text")) return nullptr;
    conn = open->id;
    server.sendText(conn, R"({"cmd":"init_game","pl_id":"me-1","code":"1","ping":31})");
    if (!nuvora::testing::pumpUntil(
            [&] { return game->statusLabel->displayText() == "Game: Connected"; }, 10s))
        return nullptr;
    game->homeCallback(nullptr);
    for (int i = 0; i < 30; ++i) director.stepFrame();
    return game;
}

void leaveLiveScreen(benchmark::State& state, bool serverStopped) {
    engine::setLogToStderr(false);
    gameSound::bSound = false;
    engine::Clock::shared().setVirtual(1'700'000'000);
    launch::linkScreens();
    AppSettings::shared().tlsCaFile = nuvora::testing::netFile("server.crt");
    AppSettings::shared().gameServerAccessKey = "k7q2zx";
    nuvora::testing::ScriptedServer server;
    if (!server.start()) {
        state.SkipWithError("no scripted game server (scripts/prepare-test-env BUILD)");
        return;
    }
    auto& director = engine::Director::shared();
    double slowest = 0, total = 0;
    int64_t leaves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        uint64_t conn = 0;
        BingoMain1* game = connectedScreen(server, conn);
        auto* dialog = game ? dynamic_cast<ExitLayer*>(game->getChildByName("ExitLayer")) : nullptr;
        if (!dialog) {
            state.SkipWithError("the live screen did not connect");
            break;
        }
        if (serverStopped) server.process.pause();
        engine::Weak<BingoMain1> screen(game);
        state.ResumeTiming();

        auto start = Clock::now();
        dialog->yesCallback(nullptr);
        director.stepFrame();
        double worst = msSince(start);
        for (int frame = 0; screen && frame < 120; ++frame) {
            start = Clock::now();
            director.stepFrame();
            worst = std::max(worst, msSince(start));
        }

        state.PauseTiming();
        if (screen) state.SkipWithError("the live screen did not go");
        slowest = std::max(slowest, worst);
        total += worst;
        ++leaves;
        if (serverStopped) server.process.resume();
        server.waitFor("closed");
        state.ResumeTiming();
    }
    director.reset();
    engine::MainQueue::shared().runPending();
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["mean_slowest_frame_ms"] = leaves ? total / static_cast<double>(leaves) : 0;
    engine::Clock::shared().setReal();
    engine::setLogToStderr(true);
}

void BM_LeaveLiveScreen_ServerAnswers(benchmark::State& state) { leaveLiveScreen(state, false); }
void BM_LeaveLiveScreen_ServerStopped(benchmark::State& state) { leaveLiveScreen(state, true); }
// Each leave needs a connected screen first, which takes far longer than the leave itself: a
// fixed count keeps the run short.
BENCHMARK(BM_LeaveLiveScreen_ServerAnswers)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LeaveLiveScreen_ServerStopped)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
