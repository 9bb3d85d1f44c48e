// The theme chooser, driven as a player would: taps on its cards and arrows, the back key, and
// the whole road from the launch through the splash screen, run in-process by the script runner.

#include "meta/theme_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/game_app.h"
#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/settings.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/progress.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "engine/testing/script_runner.h"
#include "launch/launch.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "support/engine_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Checks the theme chooser by running it on the in-process director and reading back nodes, audio
// calls, logged Java calls and stored values. SetUp opens a temporary store, links a plain menu
// scene and empties the call logs; a test then sets player data, calls start(), and alternates
// taps or keys with frames() or run(), because scene changes and scrolls progress only as frames
// pass. The game data, the first-chooser flag and the logs are global, so tests that loop over
// cases reset the director and set what they need first. A derived fixture launches the entire app
// and plays scripts against it.
class ThemeSceneTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    LogCapture logged;

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-themes-"));
        ThemeScene::isFirst = false;  // most tests are about a later chooser: no music
        // The chooser alone: a plain screen stands in for the menu.
        ThemeScene::links().menuScene = [] {
            auto scene = Scene::create();
            auto layer = Layer::create();
            layer->setName("BingoMenu");
            scene->addChild(layer);
            return scene;
        };
        // The load itself makes volume calls, so it must come before the two logs are emptied.
        // Otherwise those calls would turn up in the exact audio lists that tests compare.
        gameData::getData();          // its load sets the volumes
        AudioEngine::shared().clearCalls();
        EventLog::shared().clear();
    }

    // A reference to the one shared game data object, so a test must set level or theme through it
    // before start() if the chooser is to be built with them.
    static gameData& state() { return *gameData::getData(); }
    static ThemeScene* start() {
        director().runWithScene(ThemeScene::scene());
        return chooser();
    }
    // Gives null when no scene runs or when the scene's first child is another layer, so a test
    // can ask for it at any time; the child lookup expects a scene with at least one child.
    static ThemeScene* chooser() {
        Scene* s = director().getRunningScene();
        return s ? dynamic_cast<ThemeScene*>(s->getChildren().at(0).get()) : nullptr;
    }
    // Names the screen by the only child of the running scene. A scene with no child or with
    // several gives an empty string, which matches none of the names the tests expect.
    static std::string shown() {
        Scene* s = director().getRunningScene();
        return s && s->getChildrenCount() == 1 ? s->getChildren()[0]->getName() : "";
    }
    // Null stands for no match as well as for more than one, so a tap can't land on an arbitrary
    // one of several equal pictures.
    static Node* shownPicture(const std::string& picture) {
        auto found = engine::testing::findShown(engine::testing::Match::Picture, picture, true);
        return found.size() == 1 ? found[0] : nullptr;
    }
    // A failed assertion here returns from this helper only; the calling test records the failure
    // and carries on without the tap.
    static void tapPicture(const std::string& picture) {
        Node* n = shownPicture(picture);
        ASSERT_NE(n, nullptr) << picture;
        director().tap(engine::testing::hitPoint(n));
    }
    // Flattens each logged Java call to its field values in order. The method name is the first
    // value, so a call with one argument reads {"showPlovix", "1"}.
    static std::vector<std::vector<std::string>> javaCalls(const std::string& method) {
        std::vector<std::vector<std::string>> out;
        for (const Event& e : EventLog::shared().events()) {
            if (e.kind != "java") continue;
            std::vector<std::string> call;
            for (const auto& [k, v] : e.fields) call.push_back(v);
            if (call.at(0) == method) out.push_back(call);
        }
        return out;
    }
    // Turns each recorded call into one line, such as "music play sfx/bggame.mp3 loop" or "sound
    // volume 0.75". Volume is written only for volume calls and "loop" only for looping plays, so
    // whole lists can be compared exactly.
    static Lines audio() {
        Lines out;
        for (const AudioCall& c : AudioEngine::shared().calls()) {
            std::ostringstream line;
            line << c.kind << " " << c.op;
            if (!c.file.empty()) line << " " << c.file;
            if (c.op == "volume") line << " " << c.volume;
            if (c.op == "play" && c.loop) line << " loop";
            out.push_back(line.str());
        }
        return out;
    }
    // Horizontal scroll of the card table: 0 at theme 1, and more negative the further right the
    // view has moved. The chooser must be the running screen, as no null is handled.
    static float offsetX() { return chooser()->tableView.get()->getContentOffset().x; }
};

TEST_F(ThemeSceneTest, PicturesTableAndArrowsInTheirPlaces) {
    ThemeScene* c = start();
    ASSERT_NE(c, nullptr);
    const auto kids = c->sortedChildren();
    ASSERT_EQ(kids.size(), 8u);
    // Placeholder pictures are 100 x 100, placed by their top-left corner.
    struct Picture {
        const char* name;
        Vec2 centre;
    };
    // With y pointing up, a 100 x 100 picture has its centre 50 right of and 50 below its top-left
    // corner: a corner at (0, 800) gives (50, 750), and (497, 760) gives (547, 710).
    const Picture pictures[] = {{"bgtheme.jpg", {50, 750}},
                                {"rays.png", {50, 750}},
                                {"leaderboard/pause.png", {50, 750}},
                                {"bingotheme.png", {547, 710}},
                                {"txtchoosetheme.png", {514, 620}}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kids[i]->pictureName(), pictures[i].name);
        EXPECT_EQ(kids[i]->getPosition(), pictures[i].centre) << pictures[i].name;
    }
    auto* table = dynamic_cast<TableView*>(kids[5]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, c->tableView.get());
    EXPECT_EQ(table->getPosition(), Vec2(66, 50));
    EXPECT_EQ(table->getViewSize(), Size(1148, 500));
    EXPECT_EQ(table->getDirection(), ScrollView::Direction::Horizontal);
    EXPECT_EQ(table->numberOfCells(), 21u);
    EXPECT_EQ(table->cellRect(20).size, Size(287, 363));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    // 21 cards of 287 make 6027, and the view is 1148 wide, so the furthest scroll is 1148 - 6027
    // = -4879.
    EXPECT_EQ(table->endOffset().x, -4879);
    // The view holds exactly four cards, 4 x 287 = 1148, so the first four must exist as soon as
    // the chooser is up.
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(table->cellAtIndex(i), nullptr) << i;

    // The arrow pictures sit one level down, in the first child of each of the last two nodes, so
    // picture and position are read from that child.
    EXPECT_EQ(kids[6]->getChildren().at(0)->pictureName(), "left.png");
    EXPECT_EQ(kids[6]->getChildren().at(0)->getPosition(), Vec2(58, 344));
    EXPECT_EQ(kids[7]->getChildren().at(0)->pictureName(), "right.png");
    EXPECT_EQ(kids[7]->getChildren().at(0)->getPosition(), Vec2(1269, 344));
}

TEST_F(ThemeSceneTest, UnlockLevels) {
    const int levels[] = {1,   4,   10,  20,  30,  45,  60,  75,  95,  120, 145, 170,
                          200, 230, 260, 290, 320, 350, 380, 410, 440, 470, 500};
    // Both ends are passed for both ranges, so a longer or shorter table fails too. The table has
    // 23 levels although the chooser shows 21 cards.
    EXPECT_TRUE(std::equal(std::begin(levels), std::end(levels), std::begin(ThemeScene::nThemeLeve),
                           std::end(ThemeScene::nThemeLeve)));
    EXPECT_FALSE(ThemeScene::isLocked(0, 0)) << "theme 1 is never locked";
    EXPECT_FALSE(ThemeScene::isLocked(0, -5));
}

TEST_F(ThemeSceneTest, CardsShowTheLockUntilTheirLevelAndCollectionProgressAfter) {
    struct Case {
        int level;
        int unlocked;  // cards 1 to this show progress, the rest the lock
    };
    // The cases sit on both sides of a step in the level table. Card 4 needs level 20, so level 19
    // opens three cards and level 20 opens four; card 21 needs 440, so 439 opens twenty. Level 0
    // still opens card 1.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{19, 3},
                         Case{20, 4}, Case{439, 20}, Case{440, 21}, Case{100000, 21}}) {
        SCOPED_TRACE(c.level);
        director().reset();
        state().nPlayerLevel = c.level;
        ThemeScene* scene = start();
        TableView* table = scene->tableView.get();
        for (size_t i = 0; i < 21; ++i) {
            SCOPED_TRACE(i + 1);
            // Asks the scene for the card directly instead of looking it up among those on
            // display, so the cards beyond the four in view are checked as well. The Ref keeps the
            // card alive during the checks.
            Ref<TableViewCell> card = scene->cellAt(table, i);
            const auto kids = card->sortedChildren();
            // An open card has its picture, the bar's background and the bar; a locked one has its
            // picture and the lock. Sorting by z-order (1, 2, 3) makes the indexes below
            // dependable.
            ASSERT_EQ(kids.size(), static_cast<int>(i) < c.unlocked ? 3u : 2u);
            EXPECT_EQ(kids[0]->pictureName(), ThemeScene::kThemePictures[i]);
            EXPECT_EQ(kids[0]->getPosition(), Vec2(1, 3));
            EXPECT_EQ(kids[0]->getAnchorPoint(), Vec2(0, 0));
            EXPECT_EQ(kids[0]->getLocalZOrder(), 1);
            if (static_cast<int>(i) >= c.unlocked) {
                EXPECT_EQ(kids[1]->pictureName(), "lock.png");
                EXPECT_EQ(kids[1]->getPosition(), Vec2(80, 100));
                EXPECT_FLOAT_EQ(kids[1]->getScale(), 0.75f);
                EXPECT_EQ(kids[1]->getLocalZOrder(), 2);
                continue;
            }
            EXPECT_EQ(kids[1]->pictureName(), "prog1.png");
            EXPECT_EQ(kids[1]->getPosition(), Vec2(27, 115));
            EXPECT_EQ(kids[1]->getLocalZOrder(), 2);
            auto* bar = dynamic_cast<ProgressBar*>(kids[2]);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->pictureName(), "prog2.png");
            EXPECT_EQ(bar->getPosition(), Vec2(15, 115));
            EXPECT_EQ(bar->getAnchorPoint(), Vec2(0, 0));
            EXPECT_FLOAT_EQ(bar->getScale(), 0.9f);
            EXPECT_EQ(bar->getLocalZOrder(), 3);
            EXPECT_EQ(bar->getType(), ProgressBar::Type::Bar);
            EXPECT_EQ(bar->getOrigin(), ProgressBar::Origin::Left);
        }
    }
}

TEST_F(ThemeSceneTest, ProgressFillsInAFractionOfASecondToTheCollectedShare) {
    // Stored collections of themes 1 to 3; theme 4 has never been opened.
    const std::map<int, int> collected{{1, 11}, {2, 22}, {3, 7}};
    for (const auto& [theme, count] : collected) {
        CollectionLayer::States states = CollectionLayer::initialStates();
        // Counts down as hidden cells are turned to collected, so exactly the wanted number is
        // marked and cells that start in another state are left alone.
        int left = count;
        for (auto& row : states)
            for (int& cell : row)
                if (cell == collectItem::HIDDEN && left > 0) cell = collectItem::COLLECTED, --left;
        CollectionLayer::setLevelAchievement(CollectionLayer::encodeRecord(states), theme);
    }
    // Level 20 opens exactly the first four themes, which are also the four in view, so each of
    // them has a bar to read.
    state().nPlayerLevel = 20;
    ThemeScene* scene = start();
    // Reads the bar of a card that is on display. The -1 for a card without a bar can't be
    // mistaken for an empty bar's 0.
    auto percent = [&](size_t i) {
        for (const auto& n : scene->tableView.get()->cellAtIndex(i)->getChildren())
            if (auto* b = dynamic_cast<ProgressBar*>(n.get())) return b->getPercentage();
        return -1.0f;
    };
    // The fill is caught halfway first: after 0.2 s the full collection's bar must have left 0
    // without reaching 100. By 0.4 s the bars must stand at their final values.
    run(0.2);
    EXPECT_GT(percent(1), 0);
    EXPECT_LT(percent(1), 100);
    run(0.2);
    EXPECT_FLOAT_EQ(percent(0), 50);
    EXPECT_FLOAT_EQ(percent(1), 100);
    EXPECT_FLOAT_EQ(percent(2), 31) << "7 of 22 is 31.8 percent, cut to a whole number";
    EXPECT_FLOAT_EQ(percent(3), 0);
    // Theme 4 was counted as empty without a record, and showing it must not create one.
    EXPECT_FALSE(KeyValueStore::shared().has("levelachv4")) << "counting writes no record";
}

TEST_F(ThemeSceneTest, TouchingALockedCardTellsItsLevelAndChangesNothing) {
    // One level short of the fourth card's 20, so this is the last level at which that card is
    // still locked. The stored theme is 2 so that a change to 4 would show.
    state().nPlayerLevel = 19;
    state().nTheme = 2;
    ThemeScene* scene = start();
    tapPicture("themeSoccer.png");
    BitmapLabel* bubble = scene->messageBubble.get();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getString(), "Unlocks at Level 20");
    EXPECT_EQ(bubble->getPosition(), Vec2(640, 400));
    EXPECT_EQ(state().nTheme, 2);
    EXPECT_EQ(shownPicture("ticketcheck.png"), nullptr);
    // A chosen card leaves for the menu after 0.7 s, so a full second is long enough to reveal a
    // change wrongly set going by the locked card.
    run(1);
    EXPECT_EQ(shown(), "ThemeScene");
    for (const std::string& line : audio()) EXPECT_EQ(line.find("sound play"), std::string::npos);
}

TEST_F(ThemeSceneTest, ChoosingACardStoresTheThemeAndSlidesToTheMenu) {
    state().nPlayerLevel = 19;
    ThemeScene* scene = start();
    tapPicture("themebeach.png");
    // Themes count from 1 and table cells from 0: the beach card is theme 3 and cell 2. It needs
    // level 10, so level 19 has it open.
    EXPECT_EQ(state().nTheme, 3);
    EXPECT_EQ(audio(), Lines{"sound play sfx/bingonoti.mp3"});
    TableViewCell* card = scene->tableView.get()->cellAtIndex(2);
    ASSERT_NE(card, nullptr);
    Node* check = nullptr;
    for (const auto& n : card->getChildren())
        if (n->pictureName() == "ticketcheck.png") check = n.get();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->getPosition(), Vec2(0, 30));
    EXPECT_EQ(check->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(check->getLocalZOrder(), 5);

    // At 60 frames a second the 0.7 s delay is 42 frames. The change must not be asked for at
    // frame 41, is pending at frame 42, and begins its slide on the frame after.
    frames(41);
    EXPECT_FALSE(director().hasPendingSceneChange());
    frames(1);  // 0.7 s
    EXPECT_TRUE(director().hasPendingSceneChange());
    frames(1);
    EXPECT_TRUE(director().isInTransition());
    EXPECT_EQ(director().transitionKind(), TransitionKind::SlideInRight);
    run(0.5);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(shown(), "BingoMenu");
    // Choosing changes the theme in memory only. The plain menu used here saves nothing, so the
    // key must still be absent.
    EXPECT_FALSE(KeyValueStore::shared().has("theme")) << "the menu's save stores it";
}

TEST_F(ThemeSceneTest, TouchesWaitWhileAPopupIsOpen) {
    ThemeScene* scene = start();
    scene->bDialogOpen = true;
    tapPicture("themecity.png");
    director().keyReleased(keys::kBack);
    // One second outlasts the 0.7 s delay before a chosen theme leaves. Theme 1 is already the
    // current one, so the absent check mark and the unchanged screen are what show that the tap
    // was ignored; a stack depth of 1 shows the same for the back key.
    frames(60);
    EXPECT_EQ(state().nTheme, 1);
    EXPECT_EQ(shownPicture("ticketcheck.png"), nullptr);
    EXPECT_EQ(director().sceneStackDepth(), 1u);
    EXPECT_EQ(shown(), "ThemeScene");
}

TEST_F(ThemeSceneTest, TheStoredThemesCardIsTheLastOneShown) {
    struct Case {
        int theme;
        float offset;
    };
    // The view moves just far enough to put the stored theme in the fourth place: theme 5 gives (4
    // - 5) x 287 = -287, theme 21 gives -17 x 287 = -4879. Themes 1 to 4 need no scroll, and 40
    // stops at the end.
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{4, 0}, Case{5, -287},
                         Case{21, -4879}, Case{40, -4879}}) {
        SCOPED_TRACE(c.theme);
        director().reset();
        state().nTheme = c.theme;
        ThemeScene* scene = start();
        EXPECT_FLOAT_EQ(offsetX(), c.offset);
        // Opening at an offset is no paging scroll, so the arrows must be usable at once.
        EXPECT_FALSE(scene->bPaging);
        // Index of the card at the right edge: themes below 4 still show card 4 there, and those
        // above 21 show card 21.
        const size_t last = static_cast<size_t>(std::clamp(c.theme, 4, 21)) - 1;
        EXPECT_NE(scene->tableView.get()->cellAtIndex(last), nullptr);
    }
}

TEST_F(ThemeSceneTest, ArrowsPageByOneCardAndWaitForTheScrollToEnd) {
    ThemeScene* scene = start();
    tapPicture("left.png");
    frames(1);
    EXPECT_FALSE(scene->bPaging) << "already at theme 1";
    EXPECT_TRUE(logged.contains("fx: 0"));

    tapPicture("right.png");
    EXPECT_TRUE(scene->bPaging);
    EXPECT_FLOAT_EQ(scene->fPageTarget, -287);
    frames(3);
    tapPicture("right.png");  // ignored while the scroll runs
    EXPECT_FLOAT_EQ(scene->fPageTarget, -287);
    // Three frames and nine make 12, or 0.2 s, the length of the scroll. The second tap added
    // nothing, so the table rests one card along and the arrows are free again.
    frames(9);  // 0.2 s after the first tap
    EXPECT_FLOAT_EQ(offsetX(), -287);
    EXPECT_FALSE(scene->bPaging);

    struct Case {
        float from;
        const char* arrow;
        float to;
    };
    // The target is 287 x trunc((x + 287) / 287) for left and the same with x - 287 for right.
    // From -560, left gives trunc(-0.95) = 0 and right trunc(-2.95) = -2, so -574. From -4878,
    // right gives -17, exactly the end; from -4879 it would give -18, past the end.
    const Case cases[] = {
        {-287, "right.png", -574}, {-574, "left.png", -287},
        {-560, "left.png", 0},     {-560, "right.png", -574},  // trunc cuts towards zero
        {-1, "left.png", 0},       {-4592, "right.png", -4879},
        {-4879, "left.png", -4592}, {-4879, "right.png", -4879},  // the end: ignored
        {-4878, "right.png", -4879},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.arrow);
        // Each case places the table itself, so none depends on where the one before it stopped;
        // the 0.25 s run then outlasts the 0.2 s scroll.
        scene->tableView.get()->setContentOffset(Vec2(c.from, 0));
        tapPicture(c.arrow);
        run(0.25);
        EXPECT_FLOAT_EQ(offsetX(), c.to);
        EXPECT_FALSE(scene->bPaging);
    }
}

TEST_F(ThemeSceneTest, ADragDuringAPagingScrollFreesTheArrows) {
    ThemeScene* scene = start();
    tapPicture("right.png");
    frames(3);
    ASSERT_TRUE(scene->bPaging);
    // A 150 point drag to the left, made three frames into the 12-frame scroll. If the paging flag
    // outlived the interrupted scroll, later arrow taps would be ignored.
    const Vec2 from(600, 300), to(450, 300);
    director().touchesBegan({Touch{0, from, from, from}});
    director().touchesMoved({Touch{0, to, from, from}});
    director().touchesEnded({Touch{0, to, to, from}});
    EXPECT_FALSE(scene->bPaging) << "the drag stopped the scroll short of its target";
    const float dragged = offsetX();
    tapPicture("right.png");
    EXPECT_TRUE(scene->bPaging);
    run(0.25);
    // The drag can end between two cards, so the expected target is worked out from where it
    // really stopped. A stop at -200, for example, would give trunc(-487 / 287) = -1 and so -287.
    EXPECT_FLOAT_EQ(offsetX(), 287 * std::trunc((dragged - 287) / 287));
}

TEST_F(ThemeSceneTest, TheRunsFirstChooserStartsTheMusicWhenItHasEntered) {
    struct Case {
        const char* name;
        bool sound, music, effects;
        Lines played;
    };
    // The sound switch governs both kinds. The music needs sound and music on, the welcome effect
    // needs sound and effects on, so each case takes away one switch.
    const Case cases[] = {
        {"all on", true, true, true,
         {"music play sfx/bggame.mp3 loop", "sound play sfx/welcomenuvora.mp3"}},
        {"music off", true, false, true, {"sound play sfx/welcomenuvora.mp3"}},
        {"effects off", true, true, false, {"music play sfx/bggame.mp3 loop"}},
        {"sound off", false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director().reset();
        ThemeScene::isFirst = true;
        state().musicVolume = 0.25f;
        state().effectVolume = 0.75f;
        gameSound::bSound = c.sound;
        gameSound::bMusic = c.music;
        gameSound::bEffect = c.effects;
        EventLog::shared().clear();
        // Entered with a transition: the music waits for its end.
        director().runWithScene(Scene::create());
        // The empty scene above gives the transition something to slide away from. Clearing the
        // calls after this line keeps those made while building the chooser out of the comparison.
        director().replaceScene(ThemeScene::scene(), Transition::slideInRight(0.5f));
        AudioEngine::shared().clearCalls();
        // One frame into the transition nothing may have been played and the flag must still be
        // set: both wait until the chooser has fully entered.
        frames(1);
        EXPECT_EQ(audio(), Lines{});
        EXPECT_TRUE(ThemeScene::isFirst);
        run(0.5);
        EXPECT_FALSE(ThemeScene::isFirst);
        // These six calls come first in every case, even with sound off. The volumes go to 0.5 and
        // then to the player's own, effects on the sound channel and music on its own, and the
        // music is stopped before anything is played.
        Lines want{"music preload sfx/bggame.mp3", "sound volume 0.5",  "music volume 0.5",
                   "sound volume 0.75",            "music volume 0.25", "music stop"};
        want.insert(want.end(), c.played.begin(), c.played.end());
        EXPECT_EQ(audio(), want);
        // The player's volumes must also be in the store at the end, not the 0.5 set on the way.
        EXPECT_FLOAT_EQ(KeyValueStore::shared().getFloat("effectvol"), 0.75f);
        EXPECT_FLOAT_EQ(KeyValueStore::shared().getFloat("musicvol"), 0.25f);
        EXPECT_EQ(javaCalls("showPlovix").size(), 0u) << "no interstitial on the first chooser";
    }
}

TEST_F(ThemeSceneTest, LaterChoosersShowAnInterstitialAndLeaveTheMusicAlone) {
    start();
    // SetUp cleared the first-chooser flag, so the call is already logged when start() returns,
    // exactly once.
    EXPECT_EQ(javaCalls("showPlovix"), (std::vector<std::vector<std::string>>{{"showPlovix", "1"}}));
    frames(10);
    EXPECT_EQ(audio(), Lines{});
}

TEST_F(ThemeSceneTest, BackKeyLeavesTheApp) {
    enum class Then { ExitOffer, ExitAd, End };
    struct Case {
        const char* name;
        bool adSupported;
        int market;
        Then then;
    };
    // With ads the market isn't decisive here. Without them, market 4 hands over to the Java side
    // and market 1 ends the engine.
    const Case cases[] = {
        {"ads: the more-games exit offer", true, 4, Then::ExitOffer},
        {"no ads, market 4: the Java side's exit ad", false, 4, Then::ExitAd},
        {"no ads, market 1: the engine ends", false, 1, Then::End},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director().reset();
        EventLog::shared().clear();
        gameData::bAdSupported = c.adSupported;
        gameData::DownloadMarket = c.market;
        start();
        director().keyReleased(keys::kEnter);  // other keys do nothing
        frames(1);
        EXPECT_EQ(shown(), "ThemeScene");
        director().keyReleased(keys::kBack);
        frames(1);
        // All three outcomes are checked in each case, so one that happens along with the expected
        // one fails too.
        EXPECT_EQ(director().hasEnded(), c.then == Then::End);
        EXPECT_EQ(javaCalls("showPauseAds").size(), c.then == Then::ExitAd ? 1u : 0u);
        if (c.then == Then::ExitOffer) {
            EXPECT_EQ(director().sceneStackDepth(), 2u) << "pushed over the chooser";
            EXPECT_EQ(shown(), "GamesLayer");
        } else if (c.then == Then::ExitAd) {
            EXPECT_EQ(shown(), "ThemeScene");
        }
    }
}

TEST_F(ThemeSceneTest, LeavingTheMenuByItsDialogLeadsBackHere) {
    // The smallest screen that can hold a popup, enough to open the leave dialog without the real
    // menu.
    struct Menu : GraphicsBase {
        bool init() override { return initBase(); }
    };
    auto menu = engine::create<Menu>();
    director().runWithScene(GraphicsBase::wrapInScene(menu.get()));
    auto dialog = ExitLayer::create();
    dialog->getExitScreenLayer(menu.get(), ExitLayer::kLeaveMenu);
    menu->openPopup(dialog.get());
    tapPicture("yesnormal.png");
    // One frame lets the scene change begin, and the half second lets it finish before the running
    // screen is read.
    frames(1);
    run(0.5);
    EXPECT_EQ(shown(), "ThemeScene");
    EXPECT_EQ(javaCalls("showPlovix"), (std::vector<std::vector<std::string>>{{"showPlovix", "1"}}))
        << "not the run's first chooser: an interstitial";
}

// --- The road from the launch, played by a script ------------------------------------------------

class ThemeRoadTest : public ThemeSceneTest {
protected:
    engine::testing::Harness harness{engine::testing::engineHooks()};
    GameApp app{launch::linkScreens};
    // Both streams collect the script runner's output; the tests print err when a script fails.
    std::ostringstream out, err;

    // Data and assets live inside the temporary store's directory, so a launch touches no other
    // saved game. The assets directory is created empty. Seed and clock start are fixed, so that
    // repeated runs behave alike.
    void launch() {
        fs::create_directories(tempStore.dir() / "assets");
        engine::testing::HarnessOptions options;
        options.dataDir = (tempStore.dir() / "data").string();
        options.assetsDir = (tempStore.dir() / "assets").string();
        options.seed = 7;
        options.epoch = 1'800'000'000;
        ASSERT_TRUE(harness.start(app, options)) << harness.error();
    }
    // Runs the script line by line against the launched app, so launch() must have succeeded
    // first.
    engine::testing::ScriptStatus play(const std::string& script) {
        engine::testing::ScriptRunner runner(harness, out, err);
        std::istringstream in(script);
        return runner.runScript(in);
    }
};

TEST_F(ThemeRoadTest, LaunchSplashChooserAndOnToTheMenu) {
    // SetUp cleared this flag, so it is set again before the launch to make this chooser count as
    // the run's first.
    ThemeScene::isFirst = true;
    launch();
    EXPECT_EQ(shown(), "SplashScene");
    // The waits add up to 2.05 s, by when the splash has given way to the chooser. Each 0.3 s
    // outlasts the 0.2 s scroll, and paging right and back returns card 1 to the view before it is
    // tapped. The last 1.3 s covers the 0.7 s delay and the 0.5 s slide.
    const auto status = play(R"(expect-image loadingbg.png
wait 1.9
expect-image loading2.png
wait 0.15
expect-image bgtheme.jpg
expect-image txtchoosetheme.png
expect-image themecity.png
expect-image themeparty.png
expect-image lock.png
tap-image themeparty.png
expect-text Unlocks at Level 4
tap-image right.png
wait 0.3
tap-image left.png
wait 0.3
tap-image themecity.png
expect-image ticketcheck.png
wait 1.3
)");
    EXPECT_EQ(status, engine::testing::ScriptStatus::Ok) << err.str();
    EXPECT_EQ(shown(), "BingoMenu");
    EXPECT_EQ(state().nTheme, 1);
    // Only the presence of this one line matters; the run logs other audio calls around it.
    bool music = false;
    for (const std::string& line : audio()) music = music || line == "music play sfx/bggame.mp3 loop";
    EXPECT_TRUE(music) << "the first chooser of the run started the music";
}

TEST_F(ThemeRoadTest, BackKeyOnTheChooserEndsTheApp) {
    // With ads on, the back key would open the exit offer instead of ending the app.
    gameData::bAdSupported = false;
    launch();
    const auto status = play("wait 2.05\nexpect-image themecity.png\nkey back\n");
    EXPECT_EQ(status, engine::testing::ScriptStatus::Ok) << err.str();
    EXPECT_TRUE(harness.hasEnded());
}

}  // namespace
