// The first screens against the Java stand-in: the launch asks it about app-open ads and consent,
// the splash screen polls it for the app-open ad and shows it, the promotion screen's tiles open
// store pages there, and the ad's close comes back from a Java thread as "gotoMenuScreen".
// The game is the shared library that the JVM loaded, as on the phone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/game_data.h"
#include "app/settings.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/jni/jvm.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/harness.h"
#include "engine/testing/scene_query.h"
#include "engine/texture.h"
#include "launch/launch.h"
#include "meta/theme_scene.h"
#include "tests/jni/jvm_host.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::vector<std::string>>;
using engine::jni::LocalRef;

JNIEnv* env() { return jvmtest::mainEnv(); }

// A fresh local reference for each use, released with the LocalRef. The test's native frame does
// not return to Java between calls, so references that were not released would pile up. If the
// class is missing, the result is null and a Java exception is pending.
LocalRef<jclass> driver() {
    return LocalRef<jclass>(env(), env()->FindClass("com/qv/zk/CallbackDriver"));
}

// Call it straight after a Java call, since few JNI functions may be used while an exception is
// pending. FAIL leaves only this helper: the test is marked as failed, but the caller goes on.
void failOnException(const char* what) {
    if (!env()->ExceptionCheck()) return;
    env()->ExceptionDescribe();
    FAIL() << "Java exception in " << what;
}

class FirstScreensWithJava : public testing_support::EngineTest {
protected:
    // Runs once, before the first SetUp, which relies on it. System.load ties a library to the
    // class loader of its caller, so the load is made from a Java method and not straight from
    // here.
    static void SetUpTestSuite() {
        // Plovix's natives resolve in the libraries of its class loader.
        auto cls = driver();
        auto path = engine::jni::newString(env(), NUVORA_SHARED_LIBRARY);
        env()->CallStaticVoidMethod(
            cls.get(), env()->GetStaticMethodID(cls.get(), "load", "(Ljava/lang/String;)V"),
            path.get());
        failOnException("System.load");
    }

    // Also called by hand from the last test, so it has to work more than once on one object: each
    // run empties the Java side's record and takes a new directory.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(engine::jni::getJavaVM(), jvmtest::vm()) << "JNI_OnLoad did not run";
        engine::setLogToStderr(false);
        jvmtest::reset();
        dir = testing_support::uniqueTempDir("nuvora-road-jni-");
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "assets");
    }
    // The engine is taken down first, and only then is the directory that served as its data and
    // assets folder deleted.
    void TearDown() override {
        EngineTest::TearDown();
        jvmtest::reset();
        fs::remove_all(dir);
    }

    // Starts the game on the temporary folders, with or without the four tile files. Script the
    // Java side's answers before this call, because the launch already asks for some of them.
    void launch(bool tiles) {
        if (tiles)
            for (int i = 1; i <= 4; ++i) {
                // The files crossad1.png to crossad4.png each hold the single letter "x". That is
                // no decodable picture: the tests depend on the files being there, not on what
                // they show.
                const fs::path tile = dir / "assets" / "ads1" / ("crossad" + std::to_string(i) + ".png");
                fs::create_directories(tile.parent_path());
                std::ofstream(tile) << "x";
            }
        engine::testing::HarnessOptions options;
        options.dataDir = (dir / "data").string();
        options.assetsDir = (dir / "assets").string();
        // A fixed seed and a fixed start time make each run repeatable.
        options.seed = 3;
        options.epoch = 1'800'000'000;
        ASSERT_TRUE(harness.start(*app, options)) << harness.error();
    }

    // The calls the Java side received, of one method.
    static Calls calls(const std::string& method) {
        // A record holds the method's name and then its arguments as text, as in {"showCrossAd",
        // "3", "1"}. The order of the calls is kept, so whole lists can be compared.
        Calls out;
        for (const auto& c : jvmtest::calls())
            if (c.at(0) == method) out.push_back(c);
        return out;
    }
    // Gives the name of the running scene's only child. With no scene, no child or more than one
    // child the result is "", so anything laid over a screen makes a comparison with its name
    // fail.
    static std::string shown() {
        engine::Scene* s = engine::Director::shared().getRunningScene();
        return s && s->getChildrenCount() == 1 ? s->getChildren()[0]->getName() : "";
    }
    // The Java side reports the app-open ad closed, from a thread of its own.
    static void adClosedFromAJavaThread() {
        auto cls = driver();
        // The descriptor has to match the arguments below one by one: four strings, an int and a
        // boolean, with a string returned. Variadic arguments are not checked against it by the
        // compiler.
        jmethodID m = env()->GetStaticMethodID(
            cls.get(), "callOnThread",
            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;IZ)"
            "Ljava/lang/String;");
        auto name = engine::jni::newString(env(), "ApiLaunchMenuScreen");
        auto text = engine::jni::newString(env(), "closed");
        LocalRef<jobject> result(env(), env()->CallStaticObjectMethod(
                                            cls.get(), m, name.get(), text.get(), nullptr,
                                            nullptr, 0, static_cast<jboolean>(false)));
        failOnException("ApiLaunchMenuScreen");
    }
    // Requires exactly one match before it taps: with none, `found[0]` would be out of range, and
    // with several the tap could hit the wrong one. The tap goes through the director, as a
    // player's touch would.
    void tapPicture(const std::string& picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        ASSERT_EQ(found.size(), 1u) << picture;
        engine::Director::shared().tap(engine::testing::hitPoint(found[0]));
    }

    fs::path dir;
    engine::testing::Harness harness{engine::testing::engineHooks()};
    // Made by the composition root in the shared library, as the phone's start-up makes it.
    std::unique_ptr<GameApp> app = launch::makeApp();
};

// The answer "1" to the poll means an ad is ready, and the splash then asks for it with
// showPlovix(2). From there on only the Java side's notice moves the game forward.
TEST_F(FirstScreensWithJava, AReadyAdIsShownAtTwoSecondsAndItsCloseLeadsToTheChooser) {
    jvmtest::answer("isAppOpenAdEnabled", "1");
    jvmtest::answer("isAppOpenAd", "1");
    jvmtest::answer("QueryConsent", "1");
    launch(true);
    EXPECT_TRUE(gameData::getData()->bAppOpenAds);
    EXPECT_EQ(shown(), "SplashScene") << "app-open ads on: the splash comes first, tiles or not";

    // 1.9 s and then 0.1 s pin the first poll to 2 s: none before that, one at it.
    harness.advance(1.9);
    EXPECT_EQ(calls("isAppOpenAd").size(), 0u);
    harness.advance(0.1);
    EXPECT_EQ(calls("isAppOpenAd").size(), 1u);
    EXPECT_EQ(calls("showPlovix"), (Calls{{"showPlovix", "2"}}));

    // The splash waits for the Java side without a time limit and polls no more.
    harness.advance(20);
    EXPECT_EQ(shown(), "SplashScene");
    EXPECT_EQ(calls("isAppOpenAd").size(), 1u);

    adClosedFromAJavaThread();
    EXPECT_EQ(shown(), "SplashScene") << "handed over to the engine thread";
    harness.stepFrame();  // the hand-over runs: the handler asks for the switch
    harness.stepFrame();
    EXPECT_EQ(shown(), "ThemeScene");
    EXPECT_EQ(calls("showPlovix").size(), 1u) << "the run's first chooser shows no interstitial";
    // The splash has taken its observer away, so a late second notice finds no listener.
    EXPECT_EQ(engine::NotificationCenter::shared().observerCount("gotoMenuScreen"), 0u);
}

// With the answer "2" the splash keeps polling every 2 s. The polls at 2, 4, 6, 8 and 10 s are the
// five counted here, and the sixth falls at 12 s.
TEST_F(FirstScreensWithJava, FivePollsWaitingTheSixthOpensThePromotionEvenWithAReadyAd) {
    jvmtest::answer("isAppOpenAdEnabled", "1");
    jvmtest::answer("isAppOpenAd", "2");
    launch(false);
    harness.advance(10);
    EXPECT_EQ(calls("isAppOpenAd").size(), 5u);
    EXPECT_EQ(shown(), "SplashScene");
    jvmtest::answer("isAppOpenAd", "1");  // ready just in time for the sixth poll
    harness.advance(2);
    EXPECT_EQ(calls("isAppOpenAd").size(), 6u);
    harness.stepFrame();
    EXPECT_EQ(shown(), "CrossAds") << "the tile pictures are not looked for on this way";
    // The sixth poll was answered "1" and still no ad is requested: the number of polls decides
    // before the answer does.
    EXPECT_EQ(calls("showPlovix"), Calls{});
    harness.advance(20);
    EXPECT_EQ(calls("isAppOpenAd").size(), 6u) << "the poll has stopped";
}

// The answer "0" ends the waiting at the first poll. The promotion opened in this way goes on to
// the chooser when closed, while one opened by the launch goes on to the splash.
TEST_F(FirstScreensWithJava, NoAdOpensThePromotionWhoseTilesAskJavaAndWhoseCloseLeadsOn) {
    jvmtest::answer("isAppOpenAdEnabled", "1");
    jvmtest::answer("isAppOpenAd", "0");
    launch(true);
    harness.advance(2);
    // The poll only asks for the switch of scenes; one more frame carries it out.
    harness.stepFrame();
    EXPECT_EQ(shown(), "CrossAds");
    harness.advance(1);  // the tiles have slid in
    tapPicture("crossad3.png");
    tapPicture("crossad1.png");
    // The first argument is the number of the tapped tile, in the order of the taps: 3, then 1.
    EXPECT_EQ(calls("showCrossAd"), (Calls{{"showCrossAd", "3", "1"}, {"showCrossAd", "1", "1"}}));
    engine::Director::shared().keyReleased(engine::keys::kBack);
    harness.stepFrame();
    EXPECT_EQ(shown(), "ThemeScene") << "the splash poll opened it: straight to the chooser";
}

// "isAppOpenAdEnabled" gets no answer here, which leaves app-open ads off. Consent "1" then puts
// the promotion before the splash, and "0" goes to the splash at once.
TEST_F(FirstScreensWithJava, WithAppOpenAdsOffThePromotionComesFirstUnlessConsentIsZero) {
    struct Case {
        const char* consent;
        const char* first;
    };
    for (const Case c : {Case{"1", "CrossAds"}, Case{"0", "SplashScene"}}) {
        SCOPED_TRACE(c.consent);
        // gtest has already run SetUp for this test, so each case first undoes the last one and
        // sets up again. The calls stay paired, with gtest's own TearDown closing the second case.
        TearDown();
        SetUp();
        jvmtest::answer("QueryConsent", c.consent);
        launch(true);
        EXPECT_FALSE(gameData::getData()->bAppOpenAds);
        EXPECT_EQ(calls("QueryConsent").size(), 1u);
        EXPECT_EQ(shown(), c.first);
        // Leaving the promotion leads to the splash, so both cases arrive at the same screen and
        // share the checks that follow.
        if (shown() == "CrossAds") {
            tapPicture("crossadmain1.png");
            harness.stepFrame();
            EXPECT_EQ(shown(), "SplashScene");
        }
        harness.advance(2);
        harness.stepFrame();
        EXPECT_EQ(shown(), "ThemeScene") << "the splash lasts 2 s";
        // With app-open ads off, the splash only waits out its 2 s and asks Java nothing.
        EXPECT_EQ(calls("isAppOpenAd"), Calls{});
    }
}

}  // namespace

int main(int argc, char** argv) { return jvmtest::runWithJavaVM(argc, argv, true); }
