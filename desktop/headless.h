#pragma once
// The game without a window: on virtual time at full speed, played by a script or left to run.

#include "desktop/options.h"
#include "engine/director.h"
#include "engine/testing/harness.h"

namespace desktop {

// The program's exit status.
int runHeadless(const Options& options, engine::Application& app, engine::testing::HarnessHooks hooks);

}  // namespace desktop
