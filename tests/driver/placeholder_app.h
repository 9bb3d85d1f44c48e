#pragma once
// A stand-in application until the game has its own: one screen of buttons and labels, and a
// second one behind "Settings", enough for the driver to play end to end.

#include "engine/director.h"

namespace desktop {

class PlaceholderApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
};

}  // namespace desktop
