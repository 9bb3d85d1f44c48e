#include "app/splash_scene.h"

#include "app/cross_ads.h"
#include "app/first_scene.h"
#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/notification_names.h"
#include "app/shared_art.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/texture.h"

using notification::kGotoMenuScreen;

engine::Ref<engine::Scene> SplashScene::scene() { return wrapInScene(create()); }

SplashScene::~SplashScene() { engine::NotificationCenter::shared().removeAllObservers(this); }

bool SplashScene::init() {
    if (!initBase()) return false;
    addGraphics(0, 0, "loadingbg.png");
    auto loading = addGraphics(static_cast<float>(nWidth / 2 - 139), 565, "loading1.png");
    loading->runAction(engine::RepeatForever::create(engine::Animate::create(
        {"loading1.png", "loading2.png", "loading3.png", "loading4.png"}, kFrameSeconds)));
    nAdState = -1;
    nTries = 0;
    engine::TextureCache::shared().readAhead(sharedArt(gameData::getData()->nTheme));

    gameData* data = gameData::getData();
    engine::log("referal key %s", data->strReferralKey.c_str());
    // Asked at every start until a reply stores one.
    if (data->strReferralKey.empty()) data->getReferralKey("bingo");

    engine::NotificationCenter::shared().addObserver(this, &SplashScene::gotoMenuScreen,
                                                     kGotoMenuScreen);
    schedule(&SplashScene::checkAdAvailable, kPollSeconds);
    return true;
}

void SplashScene::stopWaiting() {
    unschedule(&SplashScene::checkAdAvailable);
    engine::NotificationCenter::shared().removeObserver(this, kGotoMenuScreen);
}

void SplashScene::gotoMenuScreen(engine::Object*) {
    // The poll stops too, so that a callback just before a poll does not switch twice.
    stopWaiting();
    engine::Director::shared().replaceScene(themeChooserScene());
}

void SplashScene::checkAdAvailable(float) {
    if (!gameData::getData()->bAppOpenAds) {
        gotoMenuScreen(nullptr);
        return;
    }
    ++nTries;
    nAdState = javaInvoke::isAppOpenAd();
    engine::log("checkAdAvailable count %d ret %d", nTries, nAdState);
    if (nAdState == javaInvoke::kAdNone || nTries > kMaxTries) {
        stopWaiting();
        // The promotion screen's pictures are not checked on this way.
        engine::Director::shared().replaceScene(CrossAds::scene());
    } else if (nAdState == javaInvoke::kAdReady) {
        // The Java side answers with "gotoMenuScreen" once the ad has closed or failed.
        unschedule(&SplashScene::checkAdAvailable);
        javaInvoke::showAd(javaInvoke::kAppOpenAd);
    }
}
