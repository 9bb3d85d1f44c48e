#include "desktop/program.h"

#include <ctime>
#include <iostream>
#include <string>

#include "app/java_invoke.h"
#include "desktop/headless.h"
#include "desktop/java_side.h"
#include "desktop/options.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/log_file.h"
#include "engine/testing/harness.h"

#ifdef NUVORA_HAVE_WINDOW
#include "engine/sdl/offscreen.h"
#include "engine/sdl/setup.h"
#include "engine/sdl/window.h"
#endif

namespace desktop {
namespace {

// Where the game's log goes during a run: every line into the data folder's log file; on the
// terminal only warnings and errors, or every line with --verbose. A person at the terminal
// reads what the program says, not the game's debug trace.
class RunLog {
public:
    explicit RunLog(const Options& options) : file_(options.dataDir + "/" + kLogFileName) {
        engine::setStderrLowestPriority(options.verbose ? engine::LogPriority::Verbose
                                                        : engine::LogPriority::Warn);
        std::string error;
        if (!file_.open(error)) {
            std::cerr << "nuvora: " << error << "; the debug log is not kept\n";
            return;
        }
        char when[32] = "";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        file_.writeText(std::string("--- nuvora ") + when);
        engine::setLogSink([this](const engine::LogLine& line) { file_.write(line); });
    }
    // After the run (the application's teardown) only warnings and errors reach the terminal.
    ~RunLog() { engine::setLogSink(nullptr); }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    engine::LogFile file_;
};

#ifdef NUVORA_HAVE_WINDOW
// The game in a window, on the real clock.
int runWindow(const Options& options, engine::Application& app) {
    if (options.dataDir.empty()) return noDataFolder();
    engine::testing::HarnessHooks hooks = engine::testing::engineHooks();
    if (!options.epoch) hooks.setVirtualTime = nullptr;
    hooks.keepRealTime = nullptr;  // the window's own loop runs on the wall clock
    engine::testing::HarnessOptions run;
    run.dataDir = options.dataDir;
    run.assetsDir = engine::sdl::assetRootFor(options.assetsDir);
    run.seed = options.seed;
    run.epoch = options.epoch.value_or(0);
    engine::testing::Harness harness(std::move(hooks));
    if (!harness.prepare(run)) {
        std::cerr << "nuvora: " << harness.error() << "\n";
        return kExitBadOptions;
    }
    engine::sdl::installTextMetrics();
    engine::sdl::installAudio();
    if (!harness.launch(app)) {
        std::cerr << "nuvora: " << harness.error() << "\n";
        return kExitFailed;
    }
    // The launch named the view; the window is that view.
    const std::string& title = engine::Director::shared().viewTitle();
    engine::sdl::Window window;
    if (!window.open(title.empty() ? "Nuvora" : title, engine::Director::shared().getFrameSize())) {
        std::cerr << "nuvora: cannot open a window; run it with --headless\n";
        return kExitFailed;
    }
    return window.runLoop();
}
#endif

engine::testing::HarnessHooks headlessHooks() {
    engine::testing::HarnessHooks hooks = engine::testing::engineHooks();
    // A web-service request is answered on the service's time, as a WebSocket's messages are:
    // frames keep real time while one is out.
    hooks.keepRealTime = [connections = hooks.keepRealTime] {
        return javaInvoke::webRequestsUnderWay() > 0 || (connections && connections());
    };
#ifdef NUVORA_HAVE_WINDOW
    // Screenshots drawn in software, no display needed.
    hooks.screenshot = [](const std::string& file) {
        static engine::sdl::OffscreenRenderer shots(1280, 800);
        return shots.ok() && shots.renderToPng(file);
    };
#endif
    return hooks;
}

}  // namespace

int runProgram(int argc, char** argv, engine::Application& app) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::cerr << "nuvora: " << error << "\n" << usage();
        return kExitBadOptions;
    }
    if (options.help) {
        std::cout << usage();
        if (builtStandinClassPath()[0])
            std::cout << "the Java stand-in of this build: --java " << builtStandinClassPath() << "\n";
        return kExitOk;
    }
#ifdef NUVORA_HAVE_WINDOW
    if (options.hasWindowQuery)
        return engine::sdl::Window::displayAvailable() ? kExitOk : kExitFailed;
    const bool inWindow = !options.headless;
    if (inWindow && !engine::sdl::Window::displayAvailable()) {
        std::cerr << "nuvora: no display here; run it with --headless\n" << usage();
        return kExitBadOptions;
    }
#else
    if (options.hasWindowQuery) return kExitFailed;
    if (!options.headless) {
        std::cerr << "nuvora: this build has no window; run it with --headless\n" << usage();
        return kExitBadOptions;
    }
#endif
    if (options.dataDir.empty()) return noDataFolder();
    RunLog log(options);
    // A script may write the run's events out (`log FILE`): only then are they kept, so a long
    // session in the window gathers none. Memory keeps the newest; the older go to their file.
    if (options.headless && options.script) {
        const std::string events = options.dataDir + "/" + kEventsFileName;
        if (!engine::EventLog::shared().startRecording(events))
            std::cerr << "nuvora: cannot write " << events << "; `log` gives only the newest "
                      << engine::EventLog::kTailSize << " events\n";
    }
    // The Java side is there before the game launches, as on the phone, and outlives the run.
    JavaSide java;
    if (options.javaClassPath) {
        JavaSideSettings settings{*options.javaClassPath, options.dataDir, options.javaOptions, {}};
        if (!java.start(settings, error)) {
            std::cerr << "nuvora: " << error << "\n";
            return kExitBadOptions;
        }
    }
#ifdef NUVORA_HAVE_WINDOW
    if (inWindow) return runWindow(options, app);
#endif
    return runHeadless(options, app, headlessHooks());
}

}  // namespace desktop
