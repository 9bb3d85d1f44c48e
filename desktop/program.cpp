#include "desktop/program.h"

#include <iostream>
#include <string>

#include "desktop/headless.h"
#include "desktop/java_side.h"
#include "desktop/options.h"
#include "engine/testing/harness.h"

#ifdef NUVORA_HAVE_WINDOW
#include "engine/sdl/offscreen.h"
#include "engine/sdl/setup.h"
#include "engine/sdl/window.h"
#endif

namespace desktop {
namespace {

#ifdef NUVORA_HAVE_WINDOW
// The game in a window, on the real clock.
int runWindow(const Options& options, engine::Application& app) {
    if (options.dataDir.empty()) {
        std::cerr << "nuvora: no data folder known (no HOME); give --data DIR\n";
        return 2;
    }
    engine::testing::HarnessHooks hooks = engine::testing::engineHooks();
    if (!options.epoch) hooks.setVirtualTime = nullptr;
    engine::testing::HarnessOptions run;
    run.dataDir = options.dataDir;
    run.assetsDir = engine::sdl::assetRootFor(options.assetsDir);
    run.seed = options.seed;
    run.epoch = options.epoch.value_or(0);
    engine::testing::Harness harness(std::move(hooks));
    if (!harness.prepare(run)) {
        std::cerr << "nuvora: " << harness.error() << "\n";
        return 2;
    }
    engine::sdl::installTextMetrics();
    engine::sdl::installAudio();
    if (!harness.launch(app)) {
        std::cerr << "nuvora: " << harness.error() << "\n";
        return 1;
    }
    // The launch named the view; the window is that view.
    const std::string& title = engine::Director::shared().viewTitle();
    engine::sdl::Window window;
    if (!window.open(title.empty() ? "Nuvora" : title, engine::Director::shared().getFrameSize())) {
        std::cerr << "nuvora: cannot open a window; run it with --headless\n";
        return 1;
    }
    return window.runLoop();
}
#endif

engine::testing::HarnessHooks headlessHooks() {
    engine::testing::HarnessHooks hooks = engine::testing::engineHooks();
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
        return 2;
    }
    if (options.help) {
        std::cout << usage();
        if (builtStandinClassPath()[0])
            std::cout << "the Java stand-in of this build: --java " << builtStandinClassPath() << "\n";
        return 0;
    }
    // The Java side is there before the game launches, as on the phone, and outlives the run.
    JavaSide java;
    auto startJava = [&] {
        if (!options.javaClassPath) return true;
        if (options.dataDir.empty()) {
            std::cerr << "nuvora: no data folder known (no HOME); give --data DIR\n";
            return false;
        }
        JavaSideSettings settings{*options.javaClassPath, options.dataDir, options.javaOptions, {}};
        if (java.start(settings, error)) return true;
        std::cerr << "nuvora: " << error << "\n";
        return false;
    };
#ifdef NUVORA_HAVE_WINDOW
    if (options.hasWindowQuery) return engine::sdl::Window::displayAvailable() ? 0 : 1;
    if (!options.headless) {
        if (engine::sdl::Window::displayAvailable())
            return startJava() ? runWindow(options, app) : 2;
        std::cerr << "nuvora: no display here; run it with --headless\n" << usage();
        return 2;
    }
#else
    if (options.hasWindowQuery) return 1;
    if (!options.headless) {
        std::cerr << "nuvora: this build has no window; run it with --headless\n" << usage();
        return 2;
    }
#endif
    if (!startJava()) return 2;
    return runHeadless(options, app, headlessHooks());
}

}  // namespace desktop
