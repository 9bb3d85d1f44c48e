// One whole live game fed to the live screen as the server's frames, at full speed: the ticket,
// 90 called numbers with other players' claims and the prize updates between them, and the end.
// Reports the CPU time per message handled, and the CPU time of the slowest message and of the
// slowest engine frame that follows one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "engine/texture.h"
#include "live/bingo_main1.h"

namespace {

// CPU time of this thread: the slowest message is the work it took, whatever else the machine
// was doing meanwhile.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string prizes(int count) {
    const char* codes[] = {"line1", "line2", "line3", "house", "early5",
                           "corner", "early7", "centercol", "early10", "safetytri"};
    std::string out = "[";
    for (const char* code : codes)
        out += std::string(out.size() > 1 ? "," : "") + R"({"name":")" + code + R"(","id":")" + code +
               R"(","count":")" + std::to_string(count) + R"(","amount":"75"})";
    return out + "]";
}

// The frames of one game at a public table, in the server's order.
std::vector<std::string> gameFrames() {
    std::vector<std::string> frames;
    frames.push_back(
        R"({"cmd":"newticket","game_id":"table1","state":true,"ticket_id":"t-1","nums":[],)"
        R"("ticket":[{"r1":["3","","21","0","45","","67","","88"]},)"
        R"({"r2":["","12","","34","49","","61","","80"]},)"
        R"({"r3":["7","","29","","","55","70","","90"]}],"bingo":)" + prizes(2) +
        R"(,"bingogot":[]})");
    for (int i = 0; i < 90; ++i) {
        const int n = (i * 37) % 90 + 1;  // every number once, not in order
        frames.push_back(R"({"cmd":"num","data":{"num":")" + std::to_string(n) + R"("}})");
        if (i % 9 == 8) {
            frames.push_back(R"({"cmd":"claim","data":{"claim_id":"line1","name":"Bo",)"
                             R"("bingo_name":"Line1","pl_id":"p2"}})");
            frames.push_back(R"({"cmd":"claimconf","data":{"flag":true,"claim_id":"line1",)"
                             R"("name":"Bo","bingo_name":"Line1","pl_id":"p2"},"bingo":)" +
                             prizes(1) + "}");
            frames.push_back(R"({"cmd":"add_pl","pl_name":"Player )" + std::to_string(i) +
                             R"(","pl_id":"p)" + std::to_string(i) + R"("})");
        }
    }
    frames.push_back(R"({"cmd":"pgend","state":false,"bingo":false,"time":1700000100})");
    return frames;
}

void BM_LiveGameMessages(benchmark::State& state) {
    engine::setLogToStderr(false);
    gameSound::bSound = false;  // no voice files to decode headless
    const std::vector<std::string> frames = gameFrames();
    auto& director = engine::Director::shared();
    double slowestMessage = 0, slowestFrame = 0;
    int64_t messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        director.reset();
        engine::NotificationCenter::shared().reset();
        gameData::resetInstance();
        gameData::getData()->nTicket = 100;
        gameData::serverUrl = "wss://";  // no server: the screen is fed by hand
        engine::Clock::shared().setVirtual(1'700'000'000);
        BingoMain1::liveGamePG = 1;
        auto scene = BingoMain1::scene();
        director.runWithScene(scene);
        director.stepFrame();
        auto* game = dynamic_cast<BingoMain1*>(scene->getChildren().front().get());
        game->bInGame = true;
        state.ResumeTiming();
        for (const std::string& frame : frames) {
            const double t0 = threadSeconds();
            game->receiveText(frame);
            const double t1 = threadSeconds();
            director.stepFrame();
            const double t2 = threadSeconds();
            slowestMessage = std::max(slowestMessage, t1 - t0);
            slowestFrame = std::max(slowestFrame, t2 - t1);
            ++messages;
        }
        if (game->drawnBalls.size() != 90) {
            state.SkipWithError("the game did not call its 90 numbers");
            break;
        }
        state.PauseTiming();
        director.reset();
        engine::TextureCache::shared().removeAllTextures();
        engine::EventLog::shared().clear();
        engine::AudioEngine::shared().clearCalls();
        engine::MainQueue::shared().runPending();
        state.ResumeTiming();
    }
    // CPU time per message (with the engine frame after it): the rate's inverse.
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["time_per_message"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate |
                                                              benchmark::Counter::kInvert);
    state.counters["slowest_message_ms"] = slowestMessage * 1000;
    state.counters["slowest_frame_ms"] = slowestFrame * 1000;
    engine::Clock::shared().setReal();
    engine::setLogToStderr(true);
}
BENCHMARK(BM_LiveGameMessages)->Unit(benchmark::kMillisecond);

}  // namespace
