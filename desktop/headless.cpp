#include "desktop/headless.h"

#include <chrono>
#include <fstream>
#include <iostream>

#include "engine/testing/harness.h"
#include "engine/testing/script_runner.h"

namespace desktop {

int runHeadless(const Options& options, engine::Application& app, engine::testing::HarnessHooks hooks) {
    using engine::testing::ScriptStatus;
    if (options.dataDir.empty()) return noDataFolder();
    std::ifstream scriptFile;
    if (options.script && *options.script != "-") {
        scriptFile.open(*options.script);
        if (!scriptFile) {
            std::cerr << "nuvora: cannot read the script " << *options.script << "\n";
            return kExitBadOptions;
        }
    }

    engine::testing::HarnessOptions run;
    run.dataDir = options.dataDir;
    run.assetsDir = options.assetsDir;
    run.seed = options.seed;
    run.epoch = options.epoch.value_or(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
    if (options.realTime) hooks.keepRealTime = [] { return true; };
    engine::testing::Harness harness(std::move(hooks));
    if (!harness.prepare(run)) {
        std::cerr << "nuvora: " << harness.error() << "\n";
        return kExitBadOptions;
    }
    if (!harness.launch(app)) {
        std::cerr << "nuvora: " << harness.error() << "\n";
        return kExitFailed;
    }

    ScriptStatus status = ScriptStatus::Ok;
    engine::testing::ScriptRunner runner(harness, std::cout, std::cerr);
    if (!options.script)
        harness.advance(kDefaultHeadlessSeconds);
    else if (*options.script == "-")
        status = runner.runInteractive(std::cin);
    else
        status = runner.runScript(scriptFile);
    harness.finish();
    std::cout.flush();
    // A script's status is the program's.
    static_assert(static_cast<int>(ScriptStatus::Ok) == kExitOk &&
                  static_cast<int>(ScriptStatus::Failed) == kExitFailed &&
                  static_cast<int>(ScriptStatus::Unreadable) == kExitBadOptions);
    return static_cast<int>(status);
}

}  // namespace desktop
