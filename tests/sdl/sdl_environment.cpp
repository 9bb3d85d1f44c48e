// No display and no sound card needed: SDL's dummy drivers unless the caller chose others.
#include <cstdlib>

namespace {
const bool kDummyDrivers = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
