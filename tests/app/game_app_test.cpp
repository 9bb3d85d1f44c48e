/*
 * Launches the application object inside the test process and checks what it sets up, which screen
 * it opens first and how it goes to the background and back. A test makes a GameApp with a
 * function that links the screens, calls its life-cycle methods by hand and reads the result from
 * the director, the audio engine and the event log. These are shared by the whole process, as are
 * the player state and the links, so a test that needs a known start sets them before the launch.
 * Asset files are written to a temporary folder first, because the launch decides by what it finds
 * there.
 */
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/game_data.h"
#include "app/links.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/testing/harness.h"
#include "launch/launch.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Launches without a Java side: every Java call gives its failure value.
class GameAppTest : public testing_support::EngineTest {
protected:
    // Serves as the asset root and is made anew by each SetUp, so tiles from one case are not seen
    // by the next.
    fs::path root;
    LogCapture quiet;  // the bridge logs every failed call

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        root = testing_support::uniqueTempDir("nuvora-gameapp-");
        ASSERT_FALSE(root.empty());
        FileUtils::shared().setAssetRoot(root.string());
    }
    // The engine is taken down before the folder it reads its assets from is removed.
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(root);
    }
    void writeAsset(const std::string& name, const std::string& text = "x") {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    // Writes crossad1.png up to the given number. Four are enough for the cross-promotion screen
    // and three are not.
    void writeTiles(int count) {
        for (int i = 1; i <= count; ++i) writeAsset("ads1/crossad" + std::to_string(i) + ".png");
    }
    // The Java methods called so far, in order.
    static std::vector<std::string> javaCalls() {
        std::vector<std::string> out;
        // An event holds its data as name and value pairs, so the method's name is picked out by
        // its key. The order of the log is kept, which lets tests compare whole call sequences.
        for (const Event& e : EventLog::shared().events())
            if (e.kind == "java")
                for (const auto& [k, v] : e.fields)
                    if (k == "method") out.push_back(v);
        return out;
    }
    // Gives the name of the running scene's single child, or an empty string if there is no scene
    // or it has no child or several.
    static std::string firstScreenShown() {
        Scene* s = director().getRunningScene();
        if (!s || s->getChildrenCount() != 1) return "";
        return s->getChildren()[0]->getName();
    }
    static std::vector<std::string> audioOps() {
        std::vector<std::string> out;
        for (const AudioCall& c : AudioEngine::shared().calls()) out.push_back(c.kind + " " + c.op);
        return out;
    }
};

TEST_F(GameAppTest, ContextAttributes) {
    // Values that differ from the expected ones in every field, so the check cannot pass because
    // the director already had them.
    director().setGLContextAttrs({5, 6, 5, 0, 16, 0, 4});
    GameApp app(launch::linkScreens);
    app.initGLContextAttrs();
    const GLContextAttrs& a = director().getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{a.redBits, a.greenBits, a.blueBits, a.alphaBits, a.depthBits,
                                a.stencilBits, a.multisamplingCount}),
              (std::vector<int>{8, 8, 8, 8, 24, 8, 0}));
}

TEST_F(GameAppTest, LaunchWithoutAJavaSideReachesTheSplashScreen) {
    // The shipped settings are found through the new search paths before the state is made.
    writeAsset("gfx/config/nuvora.default.json", R"({"gameServerHost":"10.1.2.3"})");
    // The frame rate and the design size start out wrong on purpose: the launch has to replace
    // both.
    director().setAnimationInterval(1.0 / 30);
    director().setDesignResolutionExactFit({960, 640});
    GameApp app(launch::linkScreens);
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    EXPECT_TRUE(director().hasView());
    EXPECT_EQ(director().viewTitle(), "Nuvora Rivez");
    EXPECT_EQ(director().getFrameSize(), Size(1280, 800));
    EXPECT_EQ(director().getVisibleSize(), Size(1280, 800));
    EXPECT_EQ(director().getVisibleOrigin(), Vec2(0, 0));
    EXPECT_EQ(FileUtils::shared().getSearchPaths(),
              (std::vector<std::string>{"", "ads1", "gfx", "fonts"}))
        << "an empty files directory leads the list";
    EXPECT_DOUBLE_EQ(director().getAnimationInterval(), 1.0 / 60);

    ASSERT_NE(gameData::mydata, nullptr);
    EXPECT_FALSE(gameData::mydata->bAppOpenAds);
    EXPECT_TRUE(gameData::mydata->bNetworkPopup) << "created and set up by its first use";
    // The host comes from the settings file written above, which shows that the search paths were
    // in place before the address was put together.
    EXPECT_EQ(gameData::serverUrl, "wss://10.1.2.3:9005");

    EXPECT_EQ(javaCalls(), (std::vector<std::string>{"getFileDir", "isAppOpenAdEnabled",
                                                     "ExecuteRequest"}))
        << "no tiles: consent is not asked; the splash screen asks for the referral key";
    EXPECT_EQ(firstScreenShown(), "SplashScene");
    EXPECT_FALSE(director().isInTransition());
    for (const std::string& op : audioOps()) EXPECT_NE(op, "music play") << "launch starts no music";
}

// On the phone nobody asks for the run's events: a whole launch, its Java calls, notifications
// and sounds, keeps none of them.
TEST_F(GameAppTest, ARunNobodyReadsKeepsNoEvents) {
    // Other tests here read their results from this log, so recording is on by default in the
    // fixture and has to be stopped before the launch.
    EventLog::shared().stopRecording();
    GameApp app(launch::linkScreens);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    run(10);
    EXPECT_NE(firstScreenShown(), "") << "the run went on";
    EXPECT_EQ(EventLog::shared().size(), 0u);
    EXPECT_EQ(AudioEngine::shared().calls().size(), 0u);
}

TEST_F(GameAppTest, TheLaunchLinksTheScreensOnceBeforeTheFirstOne) {
    // The links are global and may already be filled in, so they are emptied to make sure that
    // this launch sets them.
    appLinks() = {};
    int linked = 0;
    GameApp app([&] {
        ++linked;
        // Runs inside the launch. A scene that existed already could have looked for its links too
        // early.
        EXPECT_EQ(director().getRunningScene(), nullptr) << "no screen before the links";
        launch::linkScreens();
    });
    EXPECT_EQ(linked, 0) << "made, not launched";
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(linked, 1);
    EXPECT_TRUE(appLinks().themeScene);
    run(2.5);  // the splash's 2 s without app-open ads, then the switch
    EXPECT_EQ(firstScreenShown(), "ThemeScene") << "the splash leads on through its link";
}

TEST_F(GameAppTest, WithoutLinksTheSplashStaysAndSaysSo) {
    appLinks() = {};
    LogCapture log;
    // A null link function is allowed: the launch still succeeds, and the gap shows only when the
    // splash wants to move on.
    GameApp app(nullptr);
    // The splash needs 2 s before it looks for the next screen, so the message is not there yet at
    // this point.
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    run(2.5);
    EXPECT_EQ(firstScreenShown(), "SplashScene");
    EXPECT_TRUE(log.contains("no theme chooser linked"));
}

TEST_F(GameAppTest, AViewMadeBeforeLaunchIsKept) {
    // Title and frame size differ from the launch's own, so a view made a second time would be
    // noticed.
    director().createView("Plovix", {1920, 1080});
    GameApp app(launch::linkScreens);
    app.applicationDidFinishLaunching();
    EXPECT_EQ(director().viewTitle(), "Plovix");
    EXPECT_EQ(director().getFrameSize(), Size(1920, 1080));
    EXPECT_EQ(director().getVisibleSize(), Size(1280, 800)) << "the design space is stretched";
}

TEST_F(GameAppTest, LaunchedFirstScreenFollowsTheTilesAndTheBuild) {
    struct Case {
        const char* name;
        int tiles;
        bool adSupported;
        const char* screen;
        bool consentAsked;
    };
    for (const Case c : {Case{"four tiles, no Java side: empty consent is not \"0\"", 4, true,
                              "CrossAds", true},
                         Case{"three tiles", 3, true, "SplashScene", false},
                         Case{"no ads in this build", 4, false, "SplashScene", false}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a launch from the beginning, with an empty asset folder and an empty
        // event log.
        TearDown();
        SetUp();
        writeTiles(c.tiles);
        gameData::bAdSupported = c.adSupported;
        GameApp app(launch::linkScreens);
        app.applicationDidFinishLaunching();
        EXPECT_EQ(firstScreenShown(), c.screen);
        // Builds the expected calls from the case: consent is asked between the two fixed calls
        // and the splash's own request. With four tiles the list ends with QueryConsent, because
        // the splash does not open.
        std::vector<std::string> calls{"getFileDir", "isAppOpenAdEnabled"};
        if (c.consentAsked) calls.push_back("QueryConsent");
        if (std::string(c.screen) == "SplashScene") calls.push_back("ExecuteRequest");  // referral key
        EXPECT_EQ(javaCalls(), calls);
    }
}

// Tests the choice by itself, without a launch. Consent is passed as a function so that the test
// can count whether it was asked.
TEST_F(GameAppTest, FirstScreenRules) {
    struct Case {
        bool adSupported;
        bool tiles;
        const char* consent;
        bool appOpenAds;
        FirstScreen want;
        bool asked;
    };
    // Missing ad support or tiles settle the matter before consent is asked. After that only the
    // exact text "0" refuses, so "00" and "0 " still lead to the promotion screen. App-open ads
    // lead to the splash as well, but the question has been asked by then.
    const Case cases[] = {
        {false, true, "1", false, FirstScreen::Splash, false},
        {true, false, "1", false, FirstScreen::Splash, false},
        {true, true, "0", false, FirstScreen::Splash, true},
        {true, true, "", false, FirstScreen::CrossAds, true},
        {true, true, "00", false, FirstScreen::CrossAds, true},
        {true, true, "0 ", false, FirstScreen::CrossAds, true},
        {true, true, "1", true, FirstScreen::Splash, true},
        {true, true, "", true, FirstScreen::Splash, true},
        {true, true, "1", false, FirstScreen::CrossAds, true},
    };
    for (const Case& c : cases) {
        int asked = 0;
        auto consent = [&] {
            ++asked;
            return std::string(c.consent);
        };
        SCOPED_TRACE(::testing::Message() << c.adSupported << c.tiles << " consent \"" << c.consent
                                          << "\" app-open " << c.appOpenAds);
        EXPECT_EQ(chooseFirstScreen(c.adSupported, c.tiles, consent, c.appOpenAds), c.want);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
}

TEST_F(GameAppTest, BackgroundStopsLoopAndSoundForegroundResumesLoopAndMusicOnly) {
    GameApp app(launch::linkScreens);
    app.applicationDidFinishLaunching();
    Scene* firstScene = director().getRunningScene();
    gameData* state = gameData::mydata;
    // Both are set to values that a newly made state should not have, so a reload on return would
    // show up below.
    state->bAppOpenAds = true;
    state->nGameState = 2;

    auto& audio = AudioEngine::shared();
    audio.playBackgroundMusic("sfx/bggame.mp3", true);
    const unsigned looping = audio.playEffect("sfx/tick.mp3", true);
    int ticks = 0;
    // An interval of 0 runs the callback once a frame, so two frames give two ticks and the
    // counter shows whether updates go on.
    firstScene->schedule([&](float) { ++ticks; }, 0, kRepeatForever, 0, "tick");
    frames(2);
    ASSERT_EQ(ticks, 2);
    // Forgets the calls made so far, so the next comparison sees only what going to the background
    // does.
    audio.clearCalls();

    app.applicationDidEnterBackground();
    EXPECT_FALSE(director().isAnimating());
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"music pause", "sound pause-all"}));
    EXPECT_EQ(audio.effectState(looping), AudioEngine::EffectState::Paused);
    frames(5);
    EXPECT_EQ(ticks, 2) << "no updates while in the background";

    audio.clearCalls();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director().isAnimating());
    // The music resumes but no call resumes the effects, so the looping sound keeps its paused
    // state.
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"music resume"}));
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.effectState(looping), AudioEngine::EffectState::Paused)
        << "effects paused by the background stay paused";
    // A sound started after the return plays as usual: the pause applied to the effects that were
    // running then, not to later ones.
    const unsigned later = audio.playEffect("sfx/tick.mp3", true);
    EXPECT_EQ(audio.effectState(later), AudioEngine::EffectState::Playing);
    frames(1);
    EXPECT_EQ(ticks, 3);

    EXPECT_EQ(director().getRunningScene(), firstScene) << "nothing is reloaded";
    EXPECT_EQ(gameData::mydata, state);
    EXPECT_TRUE(state->bAppOpenAds);
    EXPECT_EQ(state->nGameState, 2);
    // Ends the looping sounds and the music, which would otherwise still be playing when the test
    // is over.
    audio.stopAllEffects();
    audio.stopBackgroundMusic();
}

TEST_F(GameAppTest, RunsUnderTheHeadlessHarness) {
    writeTiles(4);
    engine::testing::Harness harness;  // no store, clock or random hooks: only the run itself
    GameApp app(launch::linkScreens);
    engine::testing::HarnessOptions options;
    // The game's own data goes into a folder below the root, apart from the tiles, and is removed
    // with it.
    options.dataDir = (root / "data").string();
    options.assetsDir = root.string();
    ASSERT_TRUE(harness.start(app, options)) << harness.error();
    EXPECT_EQ(firstScreenShown(), "CrossAds");
    // Time passes before, during and after the stay in the background, and the promotion screen
    // must still be there, since it waits for the player.
    harness.advance(3);
    app.applicationDidEnterBackground();
    harness.advance(1);
    app.applicationWillEnterForeground();
    harness.advance(1);
    EXPECT_EQ(firstScreenShown(), "CrossAds");
    harness.finish();
    EXPECT_TRUE(harness.hasEnded());
}

TEST_F(GameAppTest, DestructionShutsTheAudioDown) {
    {
        // The inner block ends the application's life before the checks, which look at what its
        // destructor did.
        GameApp app(launch::linkScreens);
        EXPECT_EQ(Application::instance(), &app);
        app.applicationDidFinishLaunching();
        // Drops the calls of the launch, so that just those of the destructor are left to compare.
        AudioEngine::shared().clearCalls();
    }
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"sound end"}));
    EXPECT_NE(gameData::mydata, nullptr) << "the player state outlives the application object";
}

}  // namespace
