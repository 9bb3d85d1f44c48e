#pragma once
// The screen that comes first at launch and the scene that shows it.

#include <functional>
#include <string>

#include "engine/scene.h"

enum class FirstScreen { Splash, CrossAds };

// The cross-promotion screen can be shown: its four tile pictures exist in the search paths.
bool crossAdTilesExist();

// The rules of the launch, in order: no ads in this build, the tiles missing, consent "0" or
// app-open ads on each give the splash screen; otherwise the promotion screen. The consent is
// asked only once the first two rules have passed.
FirstScreen chooseFirstScreen(bool adSupported, bool tilesExist,
                              const std::function<std::string()>& queryConsent, bool appOpenAds);

// A new scene of that screen.
engine::Ref<engine::Scene> createFirstScene(FirstScreen screen);

// A new scene of the theme chooser, which the first screens lead to; null (logged) while it is
// not linked.
engine::Ref<engine::Scene> themeChooserScene();
