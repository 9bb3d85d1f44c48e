#include <iostream>
#include <string>

#include "desktop/headless.h"
#include "desktop/options.h"
#include "desktop/placeholder_app.h"

int main(int argc, char** argv) {
    desktop::Options options;
    std::string error;
    if (!desktop::parseOptions(argc, argv, options, error)) {
        std::cerr << "nuvora: " << error << "\n" << desktop::usage();
        return 2;
    }
    if (options.help) {
        std::cout << desktop::usage();
        return 0;
    }
    // No window yet in this build.
    if (options.hasWindowQuery) return 1;
    if (!options.headless) {
        std::cerr << "nuvora: this build has no window; run it with --headless\n" << desktop::usage();
        return 2;
    }

    // The game's application object; the placeholder stands in until the game has its own.
    desktop::PlaceholderApp app;
    return desktop::runHeadless(options, app);
}
