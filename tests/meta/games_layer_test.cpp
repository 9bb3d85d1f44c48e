// The more-games screen in both of its modes, pushed by its real openers: the menu's more-games
// button (the plain list) and the theme chooser's back key (the exit offer).

#include "meta/games_layer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/game_data.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/testing/scene_query.h"
#include "meta/bingo_menu.h"
#include "meta/theme_scene.h"
#include "support/engine_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;
using Lines = std::vector<std::string>;

// Fixture for the screen tests. gtest builds a fresh one for each test, and its helpers reach the
// screen through real taps and keys, so a test also covers the opener it came by.
class GamesLayerTest : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;

    // The base set-up runs first, then the store is opened and the generator seeded, and only
    // after that is the game data asked for. A fatal failure here, such as a store that does not
    // open, makes gtest skip the test body.
    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-games-"));
        Random::shared().seed(11);
        gameData::getData();
    }

    static GamesLayer* games() { return runningScreen<GamesLayer>(); }
    // The menu (its first entry: nothing opens by chance), then its more-games button.
    static GamesLayer* fromTheMenu() {
        BingoMenu::isFirst = true;
        director().runWithScene(BingoMenu::scene());
        tap("logomoregame.png");
        frames(1);
        return games();
    }
    // The theme chooser, then its back key.
    static GamesLayer* fromTheThemes() {
        ThemeScene::isFirst = false;
        director().runWithScene(ThemeScene::scene());
        director().keyReleased(keys::kBack);
        frames(1);
        return games();
    }
    // Taps the first shown node that carries the picture. The fatal check only leaves this helper,
    // not its caller, so after a missing button the openers still go on to return games(), and the
    // tests check that result for null.
    static void tap(const std::string& picture) {
        auto found = findShown(Match::Picture, picture, true);
        ASSERT_FALSE(found.empty()) << picture;
        director().tap(hitPoint(found.front()));
    }
    static bool showsText(const std::string& text) { return !findShown(Match::Text, text, false).empty(); }
    // Files of the sounds played, in call order. Calls pile up in the log, so a test clears it
    // just before the action it wants to hear.
    static Lines sounds() {
        Lines out;
        for (const auto& c : AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
        return out;
    }
    static Lines titles(const std::vector<Ref<gameItem>>& list) {
        Lines out;
        for (const auto& item : list) out.push_back(item->strTitle);
        return out;
    }
    // The icons a page shows, by entry index (their tags), in the page's order.
    static std::vector<int> iconsOn(GamesLayer* g, size_t page) {
        std::vector<int> out;
        // A page with no cell gives an empty list, the same answer as a page with no icons.
        TableViewCell* cell = g->tableView.get()->cellAtIndex(page);
        if (!cell) return out;
        for (Node* n : Director::nodesInDrawOrder(cell, false))
            if (dynamic_cast<MenuItem*>(n)) out.push_back(n->getTag());
        return out;
    }
};

TEST_F(GamesLayerTest, TheListHasTwentyAppsWithThisOneAmongThem) {
    const auto list = GamesLayer::makeItems();
    ASSERT_EQ(list.size(), 20u);
    std::set<std::string> packages;
    int own = 0;
    for (const auto& item : list) {
        EXPECT_FALSE(item->strTitle.empty());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(item->strIcon.rfind("games/", 0), 0u) << item->strIcon;
        // The set drops duplicates, so it reaches 20 only if all the packages differ.
        packages.insert(item->strPackage);
        own += item->strPackage == "com.qv.zk" ? 1 : 0;
    }
    EXPECT_EQ(packages.size(), 20u) << "each app once";
    EXPECT_EQ(own, 1);
    EXPECT_EQ(titles(GamesLayer::makeItems()), titles(list)) << "a fixed order";
}

// Each entry from the last down is swapped with one drawn modulo count - 1, from the one random
// source; a list of one would draw modulo 0.
TEST_F(GamesLayerTest, TheShuffleSwapsFromTheLastEntryDownWithADrawAmongAllButTheLastPlace) {
    for (size_t count : {0u, 1u, 2u, 3u, 20u}) {
        SCOPED_TRACE(count);
        std::vector<Ref<gameItem>> list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(gameItem::create(std::to_string(i), "p", "games/i.png"));
        // Seeding with 5 here and again before the real shuffle makes both draw the same numbers,
        // so the expected order can be worked out by hand.
        Random::shared().seed(5);
        std::vector<std::string> expected = titles(list);
        if (count >= 2)
            for (size_t i = count; i-- > 0;) {
                // One draw per entry, index 0 included. With three entries i runs 2, 1, 0 and j is
                // 0 or 1 each time. Dropping the draw for index 0 would change the order and leave
                // the shared generator one step behind.
                const size_t j = engine::arc4random() % (count - 1);
                std::swap(expected[i], expected[j]);
            }
        Random::shared().seed(5);
        GamesLayer::shuffle(list);
        EXPECT_EQ(titles(list), expected);
        // With two entries every draw is modulo 1: index 1 swaps with 0, then 0 with itself, so
        // the pair always ends up reversed, whatever the seed.
        if (count == 2) {
            EXPECT_EQ(titles(list), (Lines{"1", "0"})) << "the only draw is 0";
        }
    }
    // The screen shuffles the list anew each time it is built.
    Random::shared().seed(9);
    // Both screens draw from one generator seeded once, so the second continues where the first
    // stopped. Seeding again between them would give equal lists and fail the check below.
    auto a = GamesLayer::create();
    auto b = GamesLayer::create();
    EXPECT_NE(titles(a->items), titles(b->items));
    EXPECT_NE(titles(a->items), titles(GamesLayer::makeItems()));
}

TEST_F(GamesLayerTest, FromTheMenuThePlainListClosesBackToTheMenu) {
    GamesLayer* g = fromTheMenu();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->bExitOffer);
    EXPECT_EQ(director().sceneStackDepth(), 2u) << "pushed over the menu";
    EXPECT_TRUE(showsText("More Games from same Developer"));
    EXPECT_TRUE(showsText("Tap icon to download game"));
    EXPECT_FALSE(showsText("Exit Game"));
    EXPECT_TRUE(findShown(Match::Picture, "leaderboard/btcancel.png", false).empty());
    auto close = findShown(Match::Picture, "leaderboard/btclose.png", true);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_FLOAT_EQ(close[0]->getScale(), 1.3f);

    // Drops what was recorded on the way in, so that only the close button's click is left to
    // compare.
    AudioEngine::shared().clearCalls();
    tap("leaderboard/btclose.png");
    frames(1);
    EXPECT_EQ(sounds(), Lines{"sfx/click_btn.mp3"});
    EXPECT_EQ(director().sceneStackDepth(), 1u);
    EXPECT_NE(runningScreen<BingoMenu>(), nullptr);
    EXPECT_FALSE(director().hasEnded());
}

TEST_F(GamesLayerTest, FromTheThemesTheExitOfferEndsTheAppOrGoesBack) {
    GamesLayer* g = fromTheThemes();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->bExitOffer);
    EXPECT_TRUE(showsText("Exit Game"));
    EXPECT_TRUE(showsText("More games from same developer, tap icon to download"));
    EXPECT_FALSE(showsText("More Games from same Developer"));
    EXPECT_TRUE(findShown(Match::Picture, "leaderboard/btclose.png", false).empty());

    // Cancel: back to the chooser, which goes on as before.
    const int theme = gameData::getData()->nTheme;
    tap("leaderboard/btcancel.png");
    frames(1);
    EXPECT_EQ(director().sceneStackDepth(), 1u);
    ASSERT_NE(runningScreen<ThemeScene>(), nullptr);
    // The theme was read while the offer was up; cancelling must not change it.
    EXPECT_EQ(gameData::getData()->nTheme, theme);
    EXPECT_FALSE(director().hasEnded());

    // Again, and its exit: the engine ends, which ends the app.
    ASSERT_NE(fromTheThemes(), nullptr);
    tap("leaderboard/btexit.png");
    frames(1);
    EXPECT_TRUE(director().hasEnded());
}

TEST_F(GamesLayerTest, EachOpenerSetsTheModeJustBeforeItPushes) {
    // The exit offer comes first on purpose: it needs the mode on, so the menu's plain list shows
    // that its opener turns the mode off again instead of relying on a fresh start.
    ASSERT_TRUE(fromTheThemes()->bExitOffer);
    director().reset();
    ASSERT_FALSE(fromTheMenu()->bExitOffer);
    EXPECT_FALSE(GamesLayer::bExitAd);
}

TEST_F(GamesLayerTest, ThreePagesOfTwoRowsOfFourTheLastHalfFull) {
    GamesLayer* g = fromTheMenu();
    ASSERT_NE(g, nullptr);
    TableView* table = g->tableView.get();
    ASSERT_NE(table, nullptr);
    // Twenty entries at eight a page make 8 + 8 + 4, so three pages.
    EXPECT_EQ(table->numberOfCells(), 3u);
    // One page exactly: four columns of 305 make 1220 and two rows of 240 make 480.
    EXPECT_EQ(table->getViewSize(), Size(1220, 480));
    EXPECT_EQ(table->getPosition(), Vec2(30, 90));
    EXPECT_EQ(iconsOn(g, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Page 1's places: columns 305 apart from 152, rows 240 apart.
    TableViewCell* first = table->cellAtIndex(0);
    ASSERT_NE(first, nullptr);
    auto* page = dynamic_cast<GraphicsBase*>(first->getChildren().at(0).get());
    ASSERT_NE(page, nullptr);
    for (Node* n : Director::nodesInDrawOrder(page, false)) {
        auto* icon = dynamic_cast<MenuItemImage*>(n);
        if (!icon) continue;
        const int i = icon->getTag();
        const float x = 305.0f * static_cast<float>(i % 4) + 152;
        const float y = 240.0f * static_cast<float>(i / 4);
        // For entry 5, column 1 and row 1 give x = 305 + 152 = 457 and y = 240, so the centre is
        // worked out from 421 and 262 with the icon's own size.
        EXPECT_EQ(icon->getPosition(), page->layoutCentre(x - 36, y + 22, icon->getContentSize())) << i;
        EXPECT_FLOAT_EQ(icon->getScale(), 1.6f);
        EXPECT_EQ(icon->pictureName(), g->items[static_cast<size_t>(i)]->strIcon);
    }

    // A swipe below the icons moves the pages; a touch on a page alone does nothing.
    const Vec2 from(700, 120), to(200, 120);
    // One touch dragged 500 to the left in ten steps of 50, with a frame before each step. The
    // last value stays at the starting point throughout.
    director().touchesBegan({Touch{1, from, from, from}});
    for (int k = 1; k <= 10; ++k) {
        frames(1);
        const Vec2 at = from + (to - from) * (static_cast<float>(k) / 10);
        director().touchesMoved({Touch{1, at, at, from}});
    }
    director().touchesEnded({Touch{1, to, to, from}});
    run(1);
    // The offset goes negative as the pages move left. The bound is looser than the 500 dragged,
    // so it does not depend on the exact resting place.
    EXPECT_LT(table->getContentOffset().x, -400);
    EXPECT_EQ(games(), g);

    // Swiped to the end: entries 17 to 20 in the first row, nothing in the second.
    table->setContentOffset(table->minContentOffset());
    frames(1);
    // Tags are entry indexes, and page 2 starts at 2 * 8 = 16.
    EXPECT_EQ(iconsOn(g, 2), (std::vector<int>{16, 17, 18, 19}));
    EXPECT_TRUE(showsText(g->items[19]->strTitle));
}

TEST_F(GamesLayerTest, AnIconAsksForItsStorePageAndTheScreenStays) {
    gameData::DownloadMarket = 3;
    GamesLayer* g = fromTheMenu();
    ASSERT_NE(g, nullptr);
    EventLog::shared().clear();
    AudioEngine::shared().clearCalls();
    // The list is shuffled, so picture and expected package are both read from the same entry.
    // Entry 5 is on the first page and can be tapped without swiping.
    tap(g->items[5]->strIcon);
    Lines asked;
    for (const Event& e : EventLog::shared().events())
        if (e.kind == "java" && e.fields.at(0).second == "showAppDownload")
            asked.push_back(e.fields.at(1).second + " " + e.fields.at(2).second);
    // Comparing the whole list also proves that one tap asks only once. The 3 is the market set at
    // the top of the test.
    EXPECT_EQ(asked, Lines{g->items[5]->strPackage + " 3"});
    EXPECT_EQ(sounds(), Lines{"sfx/click_btn.mp3"});
    frames(1);
    EXPECT_EQ(games(), g);
}

}  // namespace
