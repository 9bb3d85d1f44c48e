#pragma once
// The desktop program around an application object: options, then a window or the headless run.

#include "engine/director.h"

namespace desktop {

int runProgram(int argc, char** argv, engine::Application& app);

}  // namespace desktop
