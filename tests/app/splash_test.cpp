// The splash and cross-promotion screens without a Java side: every Java call gives its failure
// value, so a poll for the app-open ad answers 0. The answers 1 and 2 are tested with the Java
// stand-in in tests/jni.

#include "app/splash_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/cross_ads.h"
#include "app/game_data.h"
#include "app/java_callbacks.h"
#include "engine/event_log.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "meta/theme_scene.h"
#include "support/engine_fixture.h"
#include "support/java_calls.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
using Calls = std::vector<std::vector<std::string>>;

// Fixture for both start-up screens. A test sets the game data, starts a screen, advances it by
// frames or seconds, then reads what is left behind: the running screen's name, the recorded Java
// events, the log and the observer count. Tests that loop over cases reset the director
// themselves, as SetUp runs once per test.
class FirstScreensTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    LogCapture logged;

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        // A fatal failure here makes gtest skip the test body, so no test runs without its own
        // store.
        ASSERT_TRUE(tempStore.open("nuvora-splash-"));
    }

    static gameData& state() { return *gameData::getData(); }

    // The Java methods called so far with their arguments, as the bridge recorded them.
    static Calls javaCalls(const std::string& method = "") {
        Calls out;
        for (const Event& e : EventLog::shared().events()) {
            if (e.kind != "java") continue;
            std::vector<std::string> call;
            // Only the values are kept, in field order. The first is the method name, the rest are
            // its arguments, so a tile tap reads {"showCrossAd", "1", "1"}.
            for (const auto& [k, v] : e.fields) call.push_back(v);
            if (method.empty() || call.at(0) == method) out.push_back(call);
        }
        return out;
    }
    // The name of the screen that the running scene shows ("" when none).
    static std::string shown() {
        Scene* s = director().getRunningScene();
        // Exactly one child is required, so a scene holding a second node beside its screen also
        // gives "".
        if (!s || s->getChildrenCount() != 1) return "";
        return s->getChildren()[0]->getName();
    }
    // The running screen itself, for tests that read its members. It is null when no scene runs or
    // when the first child is not a GraphicsBase.
    static GraphicsBase* screen() {
        Scene* s = director().getRunningScene();
        return s ? dynamic_cast<GraphicsBase*>(s->getChildren().at(0).get()) : nullptr;
    }
    // Makes the scene current and returns its screen before any frame has run, so the frame counts
    // in the tests start from zero. The result is null when another type of screen shows.
    template <class T>
    static T* start() {
        director().runWithScene(T::scene());
        return dynamic_cast<T*>(screen());
    }
    // Counts the observers of the whole notification center, not those of one screen: 0 after a
    // switch shows that the splash left no registration behind.
    static size_t menuObservers() {
        return NotificationCenter::shared().observerCount("gotoMenuScreen");
    }
};

// --- Splash ------------------------------------------------------------------------------------

TEST_F(FirstScreensTest, SplashAnimatesAndWithAppOpenAdsOffLeavesForTheChooserAtTwoSeconds) {
    state().bAppOpenAds = false;
    SplashScene* splash = start<SplashScene>();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->getName(), "SplashScene");
    // -1 means that no poll has answered yet; a poll without a Java side would change it to 0.
    EXPECT_EQ(splash->nAdState, -1);
    EXPECT_EQ(splash->nTries, 0);
    const auto kids = splash->sortedChildren();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0]->pictureName(), "loadingbg.png");
    Node* loading = kids[1];
    // Placeholder pictures are 100 x 100: the top-left corner at layout (501, 565).
    EXPECT_EQ(loading->getPosition(), Vec2(551, 185));
    EXPECT_EQ(loading->pictureName(), "loading1.png");
    EXPECT_EQ(menuObservers(), 1u);

    struct Frame {
        double at;
        const char* picture;
    };
    double now = 0;
    for (const Frame f : {Frame{0.35, "loading2.png"}, Frame{0.7, "loading3.png"},
                          Frame{1.0, "loading4.png"}, Frame{1.35, "loading1.png"}}) {
        // The times are absolute, so each step runs just the difference: 0.35, 0.35, 0.3 and 0.35
        // s. The last one shows the cycle wrapping from the fourth picture to the first.
        run(f.at - now);
        now = f.at;
        EXPECT_EQ(loading->pictureName(), f.picture) << f.at << " s";
    }

    // Stops one frame short of 2 s: from 1.35 s there are 0.65 x 60 = 39 frames left, so 38 are
    // run. Rounding keeps a product just under 39 from being cut to 38 before the subtraction.
    frames(static_cast<int>(std::lround((2 - now) * 60)) - 1);
    EXPECT_EQ(shown(), "SplashScene");
    EXPECT_FALSE(director().hasPendingSceneChange());
    frames(1);  // 2 s: the poll asks for the switch, made at the next frame
    EXPECT_TRUE(director().hasPendingSceneChange());
    frames(1);
    EXPECT_EQ(shown(), "ThemeScene");
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(javaCalls("isAppOpenAd"), Calls{}) << "app-open ads off: nothing is polled";
    EXPECT_EQ(menuObservers(), 0u);
}

TEST_F(FirstScreensTest, SplashAsksForTheReferralKeyOnlyWhileNoneIsStored) {
    struct Case {
        const char* stored;
        // The recorder's rows hold the arguments alone, without the leading method name that
        // javaCalls() keeps.
        Calls requests;
    };
    const Case cases[] = {
        {"", {{"/users.svc/Rest/key", R"({"game":"bingo"})", "referralKey"}}},
        {"K-17", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case needs a fresh director, event log and captured log; otherwise the log line of
        // the first case would still be there for the second.
        director().reset();
        EventLog::shared().clear();
        logged.clear();
        state().strReferralKey = c.stored;
        // Must exist before the screen starts: the request is expected straight after start(),
        // with no frame run in between.
        testing_support::JavaCallRecorder java;
        start<SplashScene>();
        EXPECT_EQ(java.calls("ExecuteRequest"), c.requests);
        // The spelling is that of the logged text, so the two have to change together.
        EXPECT_TRUE(logged.contains(std::string("referal key ") + c.stored));
    }
}

TEST_F(FirstScreensTest, AppOpenAdsOnWithoutAJavaSideOpenThePromotionAtTheFirstPoll) {
    state().bAppOpenAds = true;
    SplashScene* splash = start<SplashScene>();
    // 120 frames at 60 a second are 2 s, the moment of the first poll. The splash is read now
    // because the next frame makes the switch and may destroy it.
    frames(120);
    EXPECT_EQ(splash->nTries, 1);
    EXPECT_EQ(splash->nAdState, 0);
    EXPECT_TRUE(logged.contains("checkAdAvailable count 1 ret 0"));
    frames(1);
    EXPECT_EQ(shown(), "CrossAds") << "the switch does not look for the tile pictures";
    EXPECT_EQ(javaCalls("isAppOpenAd").size(), 1u);
    EXPECT_EQ(javaCalls("showPlovix"), Calls{});
    EXPECT_EQ(menuObservers(), 0u);

    // The promotion came from the poll: its close leads straight to the chooser.
    director().keyReleased(keys::kBack);
    frames(1);
    EXPECT_EQ(shown(), "ThemeScene");
}

TEST_F(FirstScreensTest, MenuCallbackLeavesForTheChooserAndStopsThePoll) {
    // The Java side's answer is handed over in the very frame of the first poll: the chooser
    // follows, not the promotion screen that the poll would open.
    state().bAppOpenAds = true;
    start<SplashScene>();
    // One frame short of the first poll, which is due at frame 120.
    frames(119);
    javaCallbacks::launchMenuScreen("closed");
    // The first of these frames is the one in which the poll was due. The empty list of
    // isAppOpenAd calls below shows that the callback stopped it before it could ask Java.
    frames(2);
    EXPECT_EQ(shown(), "ThemeScene");
    EXPECT_FALSE(director().hasPendingSceneChange());
    EXPECT_EQ(javaCalls("isAppOpenAd"), Calls{});
    EXPECT_EQ(menuObservers(), 0u);
    // Leaves time for a poll that survived the switch to fire and replace the chooser.
    run(5);
    EXPECT_EQ(shown(), "ThemeScene");
}

TEST_F(FirstScreensTest, ASplashThatGoesStopsObserving) {
    {
        // The splash never becomes a running scene: it observes from its creation on, and this
        // reference is its sole owner in the test, so the end of the block destroys it.
        auto splash = SplashScene::create();
        EXPECT_EQ(menuObservers(), 1u);
    }
    EXPECT_EQ(menuObservers(), 0u);
    // A registration left behind would react here, by asking for a scene change or by reaching a
    // destroyed screen.
    NotificationCenter::shared().postNotification("gotoMenuScreen", "late");
    EXPECT_FALSE(director().hasPendingSceneChange());
}

// --- Cross-promotion -----------------------------------------------------------------------------

// The button of a menu that `node` holds, or null.
MenuItemImage* buttonIn(Node* node) {
    // Any other number of children gives null, so a menu with an extra button fails the caller's
    // null check.
    if (!node || node->getChildrenCount() != 1) return nullptr;
    return dynamic_cast<MenuItemImage*>(node->getChildren()[0].get());
}

TEST_F(FirstScreensTest, PromotionItemsInTheirOrderAndPlacesTilesSlideIn) {
    CrossAds* ads = start<CrossAds>();
    ASSERT_NE(ads, nullptr);
    const auto kids = ads->sortedChildren();
    ASSERT_EQ(kids.size(), 8u);

    MenuItemImage* main = buttonIn(kids[0]);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->pictureName(), "crossadmain1.png");
    EXPECT_EQ(main->getPosition(), Vec2(50, 750));
    MenuItemImage* close = buttonIn(kids[1]);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->pictureName(), "adclose1.png");
    EXPECT_EQ(close->getPosition(), Vec2(45, 755)) << "placed unscaled, then scaled";
    EXPECT_FLOAT_EQ(close->getScale(), 0.6f);
    EXPECT_EQ(kids[2]->pictureName(), "adbar1.png");
    EXPECT_EQ(kids[2]->getPosition(), Vec2(690, 750));
    auto* label = dynamic_cast<Label*>(kids[3]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "More Games");
    EXPECT_EQ(label->getFontName(), "Arial Bold");
    EXPECT_FLOAT_EQ(label->getFontSize(), 25 * 1.1f) << "0.4 font units through the label helper";
    EXPECT_EQ(label->getPosition(), Vec2(660, 400));
    EXPECT_FLOAT_EQ(label->getRotation(), -90);

    struct Tile {
        const char* picture;
        // `place` is where a tile rests, `start` where it waits before the slide. The upper tiles
        // come down by 400 and the lower ones rise by 400; the right-hand pair also moves 200 to
        // the left.
        Vec2 place, start;
    };
    const Tile tiles[] = {
        {"crossad1.png", {730, 750}, {730, 1150}},
        {"crossad2.png", {730, 350}, {730, -50}},
        {"crossad3.png", {1030, 750}, {1230, 1150}},
        {"crossad4.png", {1030, 350}, {1230, -50}},
    };
    std::vector<MenuItemImage*> items;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(tiles[i].picture);
        MenuItemImage* item = buttonIn(kids[4 + i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->pictureName(), tiles[i].picture);
        // Tags count from 1, like the picture numbers, and the same number is the first argument
        // of showCrossAd when the tile is tapped.
        EXPECT_EQ(item->getTag(), i + 1);
        EXPECT_FLOAT_EQ(item->getScale(), 0.97f);
        EXPECT_EQ(item->getPosition(), tiles[i].start);
        items.push_back(item);
    }
    run(0.5);
    // Halfway through the one-second slide no tile may have arrived yet.
    for (int i = 0; i < 4; ++i) EXPECT_NE(items[i]->getPosition(), tiles[i].place);
    run(0.5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i]->getPosition(), tiles[i].place);
}

TEST_F(FirstScreensTest, OneRandomTilePulsesForeverAfterTheSlide) {
    std::set<int> pulsed;
    // Tries seeds until all four tiles have been chosen. The limit of 63 seeds turns a tile that
    // is never picked into a failure instead of an endless loop.
    for (uint64_t seed = 1; seed < 64 && pulsed.size() < 4; ++seed) {
        SCOPED_TRACE(seed);
        director().reset();
        Random::shared().seed(seed);
        // Takes the draw in advance, then seeds again so that the screen gets the same value: a
        // remainder of 2 means tag 3. This holds only while the choice of tile is the first draw
        // after seeding.
        const int want = static_cast<int>(engine::arc4random() % 4) + 1;
        Random::shared().seed(seed);
        CrossAds* ads = start<CrossAds>();
        // 71 frames are about 1.18 s, and the 72nd reaches 1.2 s exactly.
        frames(71);
        EXPECT_EQ(ads->pulseTile.get(), nullptr) << "not before 1.2 s";
        frames(1);
        MenuItemImage* tile = ads->pulseTile.get();
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getTag(), want);
        pulsed.insert(want);
        // One second up to 0.97 x 1.08 = 1.0476, one second back to 0.97, then up again: the third
        // step shows that the pulse repeats.
        for (const auto& [seconds, scale] :
             {std::pair{1.0, 0.97f * 1.08f}, std::pair{1.0, 0.97f}, std::pair{1.0, 0.97f * 1.08f}}) {
            run(seconds);
            EXPECT_NEAR(tile->getScale(), scale, 1e-4);
        }
        for (int tag = 1; tag <= 4; ++tag) {
            if (tag == want) continue;
            auto other = engine::testing::findShown(engine::testing::Match::Picture,
                                                    "crossad" + std::to_string(tag) + ".png", false);
            ASSERT_EQ(other.size(), 1u);
            EXPECT_FLOAT_EQ(other[0]->getScale(), 0.97f) << "tile " << tag << " stays still";
        }
    }
    EXPECT_EQ(pulsed.size(), 4u) << "every tile can be the one";
}

TEST_F(FirstScreensTest, TileTapsAskForTheirStorePageAndTheScreenStays) {
    start<CrossAds>();
    // Lets the slide end, so that the tiles are tapped at their resting places.
    run(1);
    for (int tag = 1; tag <= 4; ++tag) {
        const std::string picture = "crossad" + std::to_string(tag) + ".png";
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        ASSERT_EQ(found.size(), 1u) << picture;
        director().tap(engine::testing::hitPoint(found[0]));
    }
    EXPECT_EQ(javaCalls("showCrossAd"), (Calls{{"showCrossAd", "1", "1"},
                                               {"showCrossAd", "2", "1"},
                                               {"showCrossAd", "3", "1"},
                                               {"showCrossAd", "4", "1"}}));
    // A switch asked for by a tap would be made in this frame.
    frames(1);
    EXPECT_EQ(shown(), "CrossAds");
}

TEST_F(FirstScreensTest, ClosingGoesOnWithTheStartUp) {
    enum class Close { MainTile, Button, BackKey };
    struct Case {
        const char* name;
        Close how;
        // The flag alone decides what follows a close: off, the splash is still to come; on, the
        // splash has already been shown and the chooser is next.
        bool appOpenAds;
        const char* next;
    };
    const Case cases[] = {
        {"main tile", Close::MainTile, false, "SplashScene"},
        {"close button", Close::Button, false, "SplashScene"},
        {"back key", Close::BackKey, false, "SplashScene"},
        {"main tile after the splash poll", Close::MainTile, true, "ThemeScene"},
        {"back key after the splash poll", Close::BackKey, true, "ThemeScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director().reset();
        state().bAppOpenAds = c.appOpenAds;
        start<CrossAds>();
        run(1);
        switch (c.how) {
            case Close::MainTile:
                // The main tile spans 0 to 100 across and 700 to 800 up. The close button, 60 wide
                // around (45, 755), ends at x 75 and starts at y 725, so this point misses it.
                director().tap({90, 710});  // on the main tile, clear of the close button
                break;
            case Close::Button: {
                auto found = engine::testing::findShown(engine::testing::Match::Picture,
                                                        "adclose1.png", true);
                ASSERT_EQ(found.size(), 1u);
                director().tap(engine::testing::hitPoint(found[0]));
                break;
            }
            case Close::BackKey:
                director().keyReleased(keys::kBack);
                break;
        }
        frames(1);
        EXPECT_EQ(shown(), c.next);
    }
}

TEST_F(FirstScreensTest, CloseTwiceInOneFrameSwitchesOnce) {
    state().bAppOpenAds = false;
    start<CrossAds>();
    // Both closes arrive before a frame runs, while the first switch is still pending.
    director().keyReleased(keys::kBack);
    director().tap({90, 710});
    director().keyPressed(keys::kEnter);
    director().keyReleased(keys::kEnter);  // other keys do nothing
    frames(1);
    EXPECT_EQ(shown(), "SplashScene");
    EXPECT_FALSE(director().hasPendingSceneChange());
    // With no referral key stored, each splash sends one request as it is made, so the number of
    // requests counts the splash screens.
    EXPECT_EQ(javaCalls("ExecuteRequest").size(), 1u) << "one splash screen was made";
}

TEST_F(FirstScreensTest, PromotionIsReadyWhenItsFourTilesExist) {
    const fs::path assets = tempStore.dir() / "assets";
    FileUtils::shared().setAssetRoot(assets.string());
    FileUtils::shared().setSearchPaths({"", "ads1", "gfx", "fonts"});
    EXPECT_FALSE(CrossAds::isAdready());
    for (int i = 1; i <= 4; ++i) {
        // Checked before each tile is added, thus with 0, 1, 2 and 3 of them present.
        EXPECT_FALSE(CrossAds::isAdready()) << i - 1 << " tiles";
        // Odd tiles go to ads1 and even ones to gfx, so no single folder ever holds all four.
        const fs::path tile = assets / (i % 2 ? "ads1" : "gfx") / ("crossad" + std::to_string(i) + ".png");
        fs::create_directories(tile.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next check. One byte is enough, as readiness does not depend on a valid picture.
        std::ofstream(tile) << "x";
    }
    EXPECT_TRUE(CrossAds::isAdready()) << "found through any search path";
}

}  // namespace
