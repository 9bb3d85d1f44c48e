/*
 * Brings the game up in a fixed order: view and search paths, then settings and player state, then
 * the screen links, and last the first scene, which depends on what came before. The background
 * and foreground calls stop and restart the frame loop together with the sound.
 */
#include "app/game_app.h"

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/files.h"

GameApp::~GameApp() { engine::AudioEngine::shared().end(); }

void GameApp::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    engine::Director::shared().setGLContextAttrs(attrs);
}

bool GameApp::applicationDidFinishLaunching() {
    auto& director = engine::Director::shared();
    // On Android the Java side made the view before launch.
    if (!director.hasView()) director.createView(kViewTitle, {kDesignWidth, kDesignHeight});
    director.setDesignResolutionExactFit({kDesignWidth, kDesignHeight});
    // Must come before firstScreen(), because crossAdTilesExist() looks the tiles up by bare file
    // name.
    engine::FileUtils::shared().setSearchPaths({javaInvoke::getFileDir(), "ads1", "gfx", "fonts"});
    director.setAnimationInterval(1.0 / 60);
    const int appOpenAds = javaInvoke::isAppOpenAdEnabled();

    // The player state takes this run's deployment settings when it is created.
    AppSettings::loadAtLaunch();
    // load() leaves this run-time flag alone, so it is set here, before firstScreen() reads it.
    gameData::getData()->bAppOpenAds = appOpenAds != 0;

    // An empty function is skipped, and the launch goes on with whatever links are already set.
    if (linkScreens_) linkScreens_();
    director.runWithScene(createFirstScene(firstScreen()));
    return true;
}

FirstScreen GameApp::firstScreen() {
    return chooseFirstScreen(gameData::bAdSupported, crossAdTilesExist(), javaInvoke::QueryConsent,
                             gameData::getData()->bAppOpenAds);
}

void GameApp::applicationDidEnterBackground() {
    engine::Director::shared().stopAnimation();
    auto& audio = engine::AudioEngine::shared();
    audio.pauseBackgroundMusic();
    audio.pauseAllEffects();
}

void GameApp::applicationWillEnterForeground() {
    engine::Director::shared().startAnimation();
    engine::AudioEngine::shared().resumeBackgroundMusic();
}
