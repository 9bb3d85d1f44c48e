#pragma once
// The loading screen shown at launch. It asks the web service for this install's referral key
// while none is stored and, with app-open ads on, polls the Java side every 2 s for the ad: a
// ready ad is shown and the theme chooser follows the Java side's "gotoMenuScreen"; no ad, or
// six polls without one, opens the cross-promotion screen. With app-open ads off it lasts 2 s.
// Meanwhile a window reads the main screens' pictures ahead (shared_art.h).

#include "app/graphics_base.h"

class SplashScene : public GraphicsBase {
public:
    static constexpr float kPollSeconds = 2;
    // Polls after which the promotion screen opens even when an ad has become ready.
    static constexpr int kMaxTries = 5;
    static constexpr float kFrameSeconds = 0.325f;

    static engine::Ref<SplashScene> create() { return engine::create<SplashScene>(); }
    static engine::Ref<engine::Scene> scene();

    ~SplashScene() override;
    bool init() override;

    // "gotoMenuScreen": the app-open ad has closed (or failed); on to the theme chooser.
    void gotoMenuScreen(engine::Object* object);
    void checkAdAvailable(float dt);

    int nAdState = -1;  // the last answer of javaInvoke::isAppOpenAd
    int nTries = 0;     // polls made so far

private:
    // Stops the poll and the observer: every way out goes through here.
    void stopWaiting();
};
