/*
 * Works out which screen opens the launch from values passed in, so the rule itself holds no
 * state; the tile lookup and the scene building are separate functions that the caller runs before
 * and after it.
 */
#include "app/first_scene.h"

#include "app/cross_ads.h"
#include "app/links.h"
#include "app/splash_scene.h"
#include "engine/files.h"

bool crossAdTilesExist() {
    const auto& files = engine::FileUtils::shared();
    for (const char* tile : {"crossad1.png", "crossad2.png", "crossad3.png", "crossad4.png"})
        if (!files.isFileExist(tile)) return false;
    return true;
}

FirstScreen chooseFirstScreen(bool adSupported, bool tilesExist,
                              const std::function<std::string()>& queryConsent, bool appOpenAds) {
    if (!adSupported || !tilesExist) return FirstScreen::Splash;
    // Only the exact text "0" stops here; an empty answer or other text goes on to the app-open
    // check.
    if (queryConsent() == "0") return FirstScreen::Splash;
    if (appOpenAds) return FirstScreen::Splash;
    return FirstScreen::CrossAds;
}

engine::Ref<engine::Scene> createFirstScene(FirstScreen screen) {
    return screen == FirstScreen::CrossAds ? CrossAds::scene() : SplashScene::scene();
}

engine::Ref<engine::Scene> themeChooserScene() {
    const auto& factory = appLinks().themeScene;
    return isLinked(factory, "first screens", "theme chooser") ? factory() : nullptr;
}
