#include "engine/testing/harness.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/files.h"
#include "engine/main_queue.h"

namespace engine::testing {
namespace fs = std::filesystem;

namespace {
// How far paced frames may fall behind the wall clock before the clock is brought back to it: a
// quarter of a second, well inside the whole seconds a server's times are given in.
constexpr std::chrono::milliseconds kMostLag{250};
}  // namespace

// A failure returns at once and undoes nothing: when the store does not open, the asset root and
// writable path stay set. Without a seed the random generator is left as it is.
bool Harness::prepare(const HarnessOptions& options) {
    error_.clear();
    std::error_code ec;
    fs::path data = fs::absolute(options.dataDir, ec);
    if (options.dataDir.empty() || ec) {
        error_ = "no data folder";
        return false;
    }
    fs::create_directories(data, ec);
    if (ec || !fs::is_directory(data, ec)) {
        error_ = "cannot create the data folder " + data.string();
        return false;
    }
    if (!options.assetsDir.empty()) {
        fs::path assets = fs::absolute(options.assetsDir, ec);
        if (ec || !fs::is_directory(assets, ec)) {
            error_ = "no assets folder " + options.assetsDir;
            return false;
        }
        FileUtils::shared().setAssetRoot(assets.string());
    }
    FileUtils::shared().setWritablePath(data.string());
    // Whoever calls prepare() becomes the engine thread, so the frames belong on that same thread.
    MainQueue::shared().setEngineThread(std::this_thread::get_id());

    if (hooks_.openStore && !hooks_.openStore(data.string())) {
        error_ = "cannot open the store in " + data.string();
        return false;
    }
    if (options.seed && hooks_.seedRandom) hooks_.seedRandom(*options.seed);
    if (hooks_.setVirtualTime) hooks_.setVirtualTime(options.epoch);
    return true;
}

bool Harness::launch(Application& app) {
    error_.clear();
    app.initGLContextAttrs();
    if (!app.applicationDidFinishLaunching()) {
        error_ = "the application did not launch";
        return false;
    }
    return true;
}

double Harness::keepPace() {
    const bool wanted = hooks_.keepRealTime && hooks_.keepRealTime();
    if (!wanted) {
        pacing_ = false;
        return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!pacing_) {
        pacing_ = true;
        paceStart_ = now;
        pacedFrames_ = 0;
    }
    ++pacedFrames_;
    const auto due = paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(
                                          static_cast<double>(pacedFrames_) *
                                          Director::shared().getAnimationInterval()));
    // Frames a little late catch up by not sleeping. Frames that take longer than their interval
    // (a slow machine) never would: their lag is made up at once, in the clock rather than by
    // rushing frames, and the pace starts again.
    if (now > due + kMostLag) {
        paceStart_ = now;
        pacedFrames_ = 0;
        return std::chrono::duration<double>(now - due).count();
    }
    std::this_thread::sleep_until(due);
    return 0;
}

void Harness::stepFrame() {
    const double late = keepPace();
    Director& d = Director::shared();
    if (late > 0 && hooks_.catchUpClock && !d.hasEnded()) hooks_.catchUpClock(late);
    if (hooks_.advanceClock && !d.hasEnded()) hooks_.advanceClock(d.getAnimationInterval());
    d.stepFrame();
}

// Rounds to the nearest frame: at an interval of 0.1, 0.26 seconds give 3 frames and 0.04 give
// none. The negated test also turns NaN into 0.
int64_t Harness::framesFor(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int64_t>(std::llround(seconds / Director::shared().getAnimationInterval()));
}

void Harness::advance(double seconds) {
    for (int64_t i = framesFor(seconds); i > 0 && !hasEnded(); --i) stepFrame();
}

void Harness::finish() {
    Director& d = Director::shared();
    if (d.hasEnded()) return;
    d.end();
    // A stopped loop would never get to the teardown.
    d.startAnimation();
    stepFrame();
}

Vec2 Harness::layoutToEngine(Vec2 layout) {
    return {layout.x, Director::shared().getVisibleSize().height - layout.y};
}

// The y axis flips, so the top edge maxY() gives the new origin: with height 800, a rectangle from
// y 100 to 150 lands at y 650.
Rect Harness::engineToLayout(const Rect& r) {
    float h = Director::shared().getVisibleSize().height;
    return {r.minX(), h - r.maxY(), r.size.width, r.size.height};
}

void Harness::touchDown(Vec2 p) {
    touchStart_ = touchLast_ = p;
    Director::shared().touchesBegan({Touch{0, p, p, p}});
}

// The touch is built before touchLast_ changes, since it carries the previous point.
void Harness::touchMove(Vec2 p) {
    Touch t{0, p, touchLast_, touchStart_};
    touchLast_ = p;
    Director::shared().touchesMoved({t});
}

void Harness::touchUp(Vec2 p) {
    Touch t{0, p, touchLast_, touchStart_};
    touchLast_ = p;
    Director::shared().touchesEnded({t});
}

}  // namespace engine::testing
