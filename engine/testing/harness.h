#pragma once
// A headless run of an application on virtual time: sets up the folders, the store, the random
// generator and the clock, launches the application and steps its frames at full speed. The
// script runner and in-process tests drive the game through it.
//
// The parts of the engine that the run needs beyond the director (store, clock, random, edit
// boxes, a window's picture) are reached through hooks, so a test can replace each of them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/director.h"
#include "engine/geometry.h"

namespace engine::testing {

struct HarnessHooks {
    // Opens the store kept in the data folder; false when it cannot be opened.
    std::function<bool(const std::string& dataDir)> openStore;
    // Every key of the store with its type and value, as a JSON object.
    std::function<std::string()> dumpStore;
    std::function<void(uint64_t seed)> seedRandom;
    // Puts the clock on virtual time at `epoch` (seconds since 1970).
    std::function<void(int64_t epoch)> setVirtualTime;
    // Moves virtual time on; called once a frame, before the frame.
    std::function<void(double seconds)> advanceClock;
    // Text into the edit box being edited; false when none is.
    std::function<bool(const std::string& text)> typeText;
    // The return key of the edit box being edited; false when none is.
    std::function<bool()> pressReturn;
    // Whether frames keep pace with the wall clock now (a frame then takes at least its interval
    // of real time); unset: never.
    std::function<bool()> keepRealTime;
    // Moves virtual time on by `seconds` beyond the frames' own steps: paced frames that fell
    // behind the wall clock (a slow machine) bring the clock back to it, so that it still agrees
    // with a server's times; unset: the clock stays behind.
    std::function<void(double seconds)> catchUpClock;
    // A picture of the window as a PNG file; unset while there is no window.
    std::function<bool(const std::string& path)> screenshot;
};

// The hooks wired to the engine's own store, clock, random and edit boxes.
HarnessHooks engineHooks();

struct HarnessOptions {
    std::string dataDir;    // created when missing
    std::string assetsDir;  // "" keeps the working folder
    std::optional<uint64_t> seed;
    int64_t epoch = 0;      // virtual time at the start
};

class Harness {
public:
    explicit Harness(HarnessHooks hooks = {}) : hooks_(std::move(hooks)) {}

    HarnessHooks& hooks() { return hooks_; }
    const HarnessHooks& hooks() const { return hooks_; }

    // Folders, store, random and clock; false (error() says why) when one cannot be set up.
    bool prepare(const HarnessOptions& options);
    // The application's launch; false when it fails.
    bool launch(Application& app);
    bool start(Application& app, const HarnessOptions& options) { return prepare(options) && launch(app); }
    const std::string& error() const { return error_; }

    // One frame of the director, virtual time moving on by the frame interval.
    void stepFrame();
    // Whole frames for `seconds` (at least none); stops early when the engine ends.
    void advance(double seconds);
    static int64_t framesFor(double seconds);
    bool hasEnded() const { return Director::shared().hasEnded(); }
    // Ends the engine: the scenes leave in one last frame.
    void finish();

    // Layout space: 1280 x 800 design points, origin at the top left, y down.
    static Vec2 layoutToEngine(Vec2 layout);
    static Rect engineToLayout(const Rect& engineRect);

    // Touch input in engine space; every touch has the same id, one finger at a time.
    void touchDown(Vec2 p);
    void touchMove(Vec2 p);
    void touchUp(Vec2 p);

private:
    // Sleeps until the wall clock has caught up with the frames paced since pacing began; the
    // seconds that frames far behind the wall clock are late by (the pace then starts again),
    // else 0.
    double keepPace();

    HarnessHooks hooks_;
    bool pacing_ = false;
    std::chrono::steady_clock::time_point paceStart_;
    int64_t pacedFrames_ = 0;
    std::string error_;
    Vec2 touchStart_, touchLast_;
};

}  // namespace engine::testing
