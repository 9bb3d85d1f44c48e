#pragma once
// The composition root: the one place that knows every subsystem. It fills the links between
// them (app/links.h) and makes the application object that does so at launch.

#include <memory>

#include "app/game_app.h"

namespace launch {

// Fills every link table of the build. GameApp runs it at launch, before the first screen.
void linkScreens();

// The application object of this build, with linkScreens as its root: what the desktop program
// runs and what the phone's start-up makes.
std::unique_ptr<GameApp> makeApp();

}  // namespace launch
