// One whole live game fed to the live screen as the server's frames, at full speed: the ticket,
// 90 called numbers with other players' claims and the prize updates between them, and the end.
// Reports the CPU time per message handled, and the CPU time of the slowest message and of the
// slowest engine frame that follows one; then the time a called number takes on the engine
// thread, as a distribution over many rounds.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/files.h"
#include "engine/log_file.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "engine/texture.h"
#include "live/bingo_main1.h"
#include "measures.h"

namespace {

namespace fs = std::filesystem;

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

// A live round fed by hand, the way the connection hands the server's frames to the screen. With
// `asRun`, the engine is set up as the headless program runs it: the launch's search paths (the
// Java side's folder, "ads1", "gfx", "fonts"; no asset is there), the run's event log kept and
// the debug log written to its file.
class LiveRound {
public:
    explicit LiveRound(bool asRun = false) {
        engine::setLogToStderr(false);
        gameSound::bSound = false;  // no voice files to decode headless
        if (!asRun) return;
        dir_ = fs::temp_directory_path() / ("nuvora-bench-live-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "java");
        engine::FileUtils::shared().setAssetRoot(dir_.string());
        engine::FileUtils::shared().setSearchPaths({(dir_ / "java").string(), "ads1", "gfx", "fonts"});
        engine::EventLog::shared().startRecording((dir_ / "events.jsonl").string());
        log_ = std::make_unique<engine::LogFile>((dir_ / "nuvora.log").string());
        std::string error;
        if (log_->open(error)) engine::setLogSink([this](const engine::LogLine& line) { log_->write(line); });
    }
    ~LiveRound() {
        engine::Director::shared().reset();
        engine::Clock::shared().setReal();
        engine::setLogToStderr(true);
        if (dir_.empty()) return;
        engine::setLogSink(nullptr);
        log_.reset();
        engine::EventLog::shared().stopRecording();
        engine::FileUtils::shared().reset();
        fs::remove_all(dir_);
    }
    BingoMain1* start() {
        auto& director = engine::Director::shared();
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
        return game;
    }
    // keepEvents: the run goes on recording, as a long scripted run does.
    void finish(bool keepEvents = false) {
        engine::Director::shared().reset();
        engine::TextureCache::shared().removeAllTextures();
        if (!keepEvents) {
            engine::EventLog::shared().clear();
            engine::AudioEngine::shared().clearCalls();
        }
        engine::MainQueue::shared().runPending();
    }

private:
    fs::path dir_;
    std::unique_ptr<engine::LogFile> log_;
};

void BM_LiveGameMessages(benchmark::State& state) {
    const std::vector<std::string> frames = gameFrames();
    auto& director = engine::Director::shared();
    LiveRound round;
    double slowestMessage = 0, slowestFrame = 0;
    int64_t messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BingoMain1* game = round.start();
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
        round.finish();
        state.ResumeTiming();
    }
    // CPU time per message (with the engine frame after it): the rate's inverse.
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["time_per_message"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate |
                                                              benchmark::Counter::kInvert);
    state.counters["slowest_message_ms"] = slowestMessage * 1000;
    state.counters["slowest_frame_ms"] = slowestFrame * 1000;
}
BENCHMARK(BM_LiveGameMessages)->Unit(benchmark::kMillisecond);

// In a real round a number comes seconds after the last one, when the machine has long done other
// work: what the screen needs is no longer in the processor's caches.
void evictCaches() {
    static std::vector<char> other(32 << 20);
    for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(other[i] + 1);
    benchmark::ClobberMemory();
}

// The "num" frames of whole rounds, one at a time between the round's other frames and its
// engine frames: the CPU time from the frame's text to the called number shown on the ticket's
// screen (strip, numbers left, called-numbers panel). Argument 1: each number comes after the
// caches went cold, as in a real round; 0: straight after the frame before. Reports the median
// and the 99th percentile.
void BM_LiveCalledNumber(benchmark::State& state) {
    const std::vector<std::string> frames = gameFrames();
    auto& director = engine::Director::shared();
    LiveRound round(true);
    const bool cold = state.range(0) != 0;
    std::vector<double> called;
    for (auto _ : state) {
        BingoMain1* game = round.start();
        for (const std::string& frame : frames) {
            const bool number = frame.find(R"("cmd":"num")") != std::string::npos;
            if (number && cold) evictCaches();
            const double t0 = threadSeconds();
            game->receiveText(frame);
            if (number) called.push_back(threadSeconds() - t0);
            director.stepFrame();
        }
        if (game->drawnBalls.size() != 90) {
            state.SkipWithError("the game did not call its 90 numbers");
            break;
        }
        round.finish();
    }
    if (called.empty()) return;
    std::sort(called.begin(), called.end());
    const auto at = [&](double q) {
        return called[std::min(called.size() - 1, static_cast<size_t>(std::ceil(q * static_cast<double>(called.size()))) - 1)];
    };
    state.counters["numbers"] = static_cast<double>(called.size());
    state.counters["p50_us"] = at(0.50) * 1e6;
    state.counters["p99_us"] = at(0.99) * 1e6;
    state.counters["max_us"] = called.back() * 1e6;
}
BENCHMARK(BM_LiveCalledNumber)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A long scripted run: live rounds one after the other with the run's events kept as the
// headless program keeps them. Reports the memory held after 100 rounds and at the end.
void BM_LiveRoundsEventLog(benchmark::State& state) {
    const std::vector<std::string> frames = gameFrames();
    auto& director = engine::Director::shared();
    LiveRound round(true);
    const int rounds = static_cast<int>(state.range(0));
    long after100 = 0, after400 = 0;
    size_t events = 0;
    for (auto _ : state) {
        for (int r = 1; r <= rounds; ++r) {
            BingoMain1* game = round.start();
            for (const std::string& frame : frames) {
                game->receiveText(frame);
                director.stepFrame();
            }
            round.finish(true);
            if (r == 100) {
                after100 = residentKiB();
                events = engine::EventLog::shared().size() + engine::EventLog::shared().spilledCount();
            }
        }
        after400 = residentKiB();
    }
    state.counters["events_per_round"] = static_cast<double>(events) / 100;
    state.counters["rss_kib_after_100"] = static_cast<double>(after100);
    state.counters["rss_kib_at_end"] = static_cast<double>(after400);
    state.counters["kib_per_round"] = static_cast<double>(after400 - after100) / (rounds - 100);
}
BENCHMARK(BM_LiveRoundsEventLog)->Arg(400)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
