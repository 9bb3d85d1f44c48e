#include "app/first_scene.h"

#include "app/graphics_base.h"
#include "engine/files.h"

const char* firstScreenName(FirstScreen screen) {
    return screen == FirstScreen::CrossAds ? "CrossAds" : "SplashScene";
}

bool crossAdTilesExist() {
    const auto& files = engine::FileUtils::shared();
    for (const char* tile : {"crossad1.png", "crossad2.png", "crossad3.png", "crossad4.png"})
        if (!files.isFileExist(tile)) return false;
    return true;
}

FirstScreen chooseFirstScreen(bool adSupported, bool tilesExist,
                              const std::function<std::string()>& queryConsent, bool appOpenAds) {
    if (!adSupported || !tilesExist) return FirstScreen::Splash;
    if (queryConsent() == "0") return FirstScreen::Splash;
    if (appOpenAds) return FirstScreen::Splash;
    return FirstScreen::CrossAds;
}

namespace {
// Stands in for the splash and promotion screens until they exist.
class FirstScreenLayer : public GraphicsBase {
public:
    bool init() override { return initBase(); }
};
}  // namespace

engine::Ref<engine::Scene> createFirstScene(FirstScreen screen) {
    auto layer = engine::create<FirstScreenLayer>();
    if (layer) layer->setName(firstScreenName(screen));
    return GraphicsBase::wrapInScene(layer);
}
