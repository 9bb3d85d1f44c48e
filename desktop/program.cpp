#include "desktop/program.h"

#include <iostream>
#include <string>

#include "desktop/headless.h"
#include "desktop/options.h"

namespace desktop {

int runProgram(int argc, char** argv, engine::Application& app) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::cerr << "nuvora: " << error << "\n" << usage();
        return 2;
    }
    if (options.help) {
        std::cout << usage();
        return 0;
    }
    // No window yet in this build.
    if (options.hasWindowQuery) return 1;
    if (!options.headless) {
        std::cerr << "nuvora: this build has no window; run it with --headless\n" << usage();
        return 2;
    }
    return runHeadless(options, app);
}

}  // namespace desktop
