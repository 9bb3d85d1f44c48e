#pragma once
// The game without a window: on virtual time at full speed, played by a script or left to run.

#include "desktop/options.h"
#include "engine/director.h"

namespace desktop {

// The program's exit status.
int runHeadless(const Options& options, engine::Application& app);

}  // namespace desktop
