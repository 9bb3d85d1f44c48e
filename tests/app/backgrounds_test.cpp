/*
 * Builds the background layer of each theme on a test screen and checks its pictures, their places
 * and stacking order, the timers it starts and the paths its moving parts follow. The expected
 * values sit in tables given in layout coordinates, measured from the top left, and are turned
 * into the engine's bottom-up centre positions when compared. Tests move time on with run(), so
 * loops and timers are read at chosen moments. Timers and the boat and bat pointers belong to the
 * screen, not to the layer, so they have to be cleared or checked apart from it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/graphics_base.h"
#include "engine/random.h"
#include "support/screen_fixture.h"

namespace {

using namespace engine;

// Adds to the screen fixture a way to put a background in place and to read its children back in
// drawing order.
class Backgrounds : public testing_support::ScreenTest {
protected:
    // Built and added as the screens do: behind their content, at their next z-order.
    Ref<GraphicsBase> build(int theme, bool animate) {
        auto layer = screen->getBackGroundLayer(theme, animate);
        screen->addChild(layer, screen->nNextZ++);
        return layer;
    }
    // A child that is not a sprite stays in the list as null. The count and the positions
    // therefore still match the table, and the test reports the odd one at its own index.
    static std::vector<Sprite*> sprites(Node* layer) {
        std::vector<Sprite*> out;
        for (Node* n : layer->sortedChildren()) out.push_back(dynamic_cast<Sprite*>(n));
        return out;
    }
};

// No picture ships with the tests, so every sprite is the 100 x 100 placeholder: a top-left
// corner (x, y) puts its centre at (x + 50, 800 - y - 50).
struct Pic {
    const char* file;
    // The layout's top-left corner. A y of -1 marks a row chosen at random, whose height the table
    // test leaves out.
    float x = 0, y = 0;
    bool moves = false;     // runs a loop when animated
    bool mirrored = false;
};
struct ThemeRow {
    int theme;
    std::vector<Pic> pictures;
    // Expected with and without animation, unlike the bat timers.
    bool boatTimer = false;
    bool batTimers = false;  // when animated
    // Pictures that are missing from the still background. They are appended to the others, so
    // they must be the topmost ones.
    std::vector<Pic> animatedOnly = {};
};

// One row for each theme from 1 to 21, its pictures listed from back to front. The position in a
// list is also the expected z-order, so the order of entries matters.
const std::vector<ThemeRow>& themeTable() {
    static const std::vector<ThemeRow> rows = {
        {1, {{"citybg.png"}, {"carred.png", -100, 500, true}, {"carred.png", 680, 576, true, true},
             {"fogcloud.png", -1280, 0, true}}},
        {2, {{"partybg.png"}}},
        {3, {{"bgbeach.png"}, {"boat1.png", 0, 200, true}, {"boat2.png", 0, 200, true},
             {"beachumbrella.png", 800, 210}}, true},
        {4, {{"soccerbg.png"}, {"soccerball.png", 230, 700}}},
        {5, {{"forestbg.png"}}},
        {6, {{"halloweenbg.png"}}, false, true,
         {{"halobat1.png", 200, 255, true}, {"halobat1.png", 1280, 155, true}}},
        {7, {{"airportbg.png"}, {"airoplane.png", -250, 430, true}, {"fly-time.png", 980, 500, true},
             {"air-window.png"}, {"bag1.png", 0, 409}}},
        {8, {{"xmasbg.png"}}},
        {9, {{"bgwater.png"}}},
        {10, {{"candy2.png"}}},
        {11, {{"cruiseship.png"}}},
        {12, {{"golfbg.png"}}},
        {13, {{"bakerybg.png"}}},
        {14, {{"gardenbg.png"}}},
        {15, {{"bghotel1.png"}}},
        {16, {{"circus-bg1.png"}}},
        // The fish rows get a random offset, checked on their own below.
        {17, {{"bgacquirium.png"}, {"l179.png", -100, -1, true}, {"l175.png", 680, -1, true, true}}},
        {18, {{"vacationbg.png"}, {"vacationcar.png", 280, 300, true}}},
        {19, {{"birthdaybg.png"}}},
        {20, {{"basketball.png"}}},
        {21, {{"baseball.png"}}},
    };
    return rows;
}

TEST_F(Backgrounds, EveryThemeHasItsPicturesDecorationsAndTimers) {
    ASSERT_EQ(themeTable().size(), 21u);
    for (const ThemeRow& row : themeTable()) {
        for (bool animate : {false, true}) {
            SCOPED_TRACE("theme " + std::to_string(row.theme) + (animate ? " animated" : " still"));
            // The timers run on the screen and would outlive the layer: without this, the boat
            // timer of theme 3 would still be found when theme 4 is checked.
            screen->unscheduleAllCallbacks();
            auto layer = build(row.theme, animate);
            EXPECT_EQ(layer->getContentSize(), Size(1280, 800));
            EXPECT_EQ(layer->getPosition(), Vec2(0, 0));
            EXPECT_EQ(layer->nWidth, 1280);

            std::vector<Pic> want = row.pictures;
            if (animate) want.insert(want.end(), row.animatedOnly.begin(), row.animatedOnly.end());
            const auto got = sprites(layer);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                const Pic& p = want[i];
                Sprite* s = got[i];
                ASSERT_NE(s, nullptr);
                SCOPED_TRACE(p.file);
                EXPECT_EQ(s->pictureName(), "theme" + std::to_string(row.theme) + "/" + p.file);
                // The z-order starts at 1, so the backdrop at index 0 has 1 and the picture above
                // it 2.
                EXPECT_EQ(s->getLocalZOrder(), static_cast<int>(i) + 1);
                EXPECT_EQ(s->isFlippedX(), p.mirrored);
                EXPECT_EQ(s->getNumberOfRunningActions(), animate && p.moves ? 1u : 0u);
                // An animated picture may start somewhere else than its layout place, so positions
                // are compared only for still backgrounds. For example, the first red car at
                // (-100, 500) has its centre at (-50, 250).
                if (!animate) {
                    EXPECT_EQ(s->getPositionX(), p.x + 50);
                    if (p.y >= 0) {
                        EXPECT_EQ(s->getPositionY(), 800 - p.y - 50);
                    }
                }
            }
            EXPECT_EQ(screen->isScheduled(&GraphicsBase::hideShowBoats), row.boatTimer);
            EXPECT_EQ(screen->isScheduled(&GraphicsBase::batAmin), row.batTimers && animate);
            EXPECT_EQ(screen->isScheduled(&GraphicsBase::batAmin1), row.batTimers && animate);
            layer->removeFromParent();
        }
    }
}

TEST_F(Backgrounds, ThemesOutsideTheRangeGiveAnEmptyFullScreenLayer) {
    // The nearest numbers on both sides of the valid range 1 to 21, and a negative one.
    for (int theme : {0, 22, -1}) {
        auto layer = screen->getBackGroundLayer(theme, true);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getChildrenCount(), 0u);
        EXPECT_EQ(layer->getContentSize(), Size(1280, 800));
        EXPECT_EQ(layer->getParent(), nullptr) << "the caller adds it";
    }
    EXPECT_FALSE(screen->isScheduled(&GraphicsBase::hideShowBoats));
}

TEST_F(Backgrounds, BatsAreScaledAndTurnedAndCycleFourFrames) {
    auto layer = build(6, true);
    Sprite* bat1 = screen->batSprite1.get();
    Sprite* bat2 = screen->batSprite2.get();
    ASSERT_NE(bat1, nullptr);
    ASSERT_NE(bat2, nullptr);
    EXPECT_FLOAT_EQ(bat1->getScale(), 0.4f);
    EXPECT_FLOAT_EQ(bat2->getScale(), 0.3f);
    EXPECT_EQ(bat2->getRotation(), 180);
    std::vector<std::string> frames1, frames2;
    // Six steps of 0.2 s go past the fourth frame and show the wrap: 2, 3, 4, 1, 2, 3.
    for (int i = 0; i < 6; ++i) {
        run(0.2);
        frames1.push_back(bat1->pictureName());
        frames2.push_back(bat2->pictureName());
    }
    const std::vector<std::string> want = {"theme6/halobat2.png", "theme6/halobat3.png",
                                           "theme6/halobat4.png", "theme6/halobat1.png",
                                           "theme6/halobat2.png", "theme6/halobat3.png"};
    EXPECT_EQ(frames1, want) << "starting with the second frame";
    EXPECT_EQ(frames2, want);
}

// Both boats are visible until the first tick after 4 s. From then on exactly one is shown, the
// second boat first.
TEST_F(Backgrounds, BoatsTakeTurnsEvenWhenStill) {
    auto layer = build(3, false);
    Sprite* boat1 = screen->boatSprite1.get();
    Sprite* boat2 = screen->boatSprite2.get();
    ASSERT_NE(boat1, nullptr);
    const Vec2 at = boat1->getPosition();
    EXPECT_TRUE(boat1->isVisible());
    EXPECT_TRUE(boat2->isVisible());
    std::vector<std::pair<bool, bool>> shown;
    for (int i = 0; i < 3; ++i) {
        run(4);
        shown.emplace_back(boat1->isVisible(), boat2->isVisible());
    }
    EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}, {false, true}}));
    EXPECT_EQ(boat1->getPosition(), at) << "still boats do not move";

    // A screen that drops its background keeps ticking without touching the freed boats.
    layer->removeFromParent();
    // The local reference is the last one, so the boats are freed here and not when the layer
    // leaves the screen. The screen's pointers must then read as null, and the next 8 s cover two
    // more ticks of the timer.
    layer.reset();
    EXPECT_EQ(screen->boatSprite1.get(), nullptr);
    run(8);
}

// Where a sprite is at the end of each leg of its loop, from the start of the loop.
struct Leg {
    double at;  // seconds since the background was built
    Vec2 pos;
};
struct LoopCase {
    const char* name;
    int theme;
    // Index in drawing order, where 0 is the backdrop.
    size_t child;
    Vec2 start;
    std::vector<Leg> legs;
};

TEST_F(Backgrounds, DecorationsFollowTheirLoops) {
    // The times add up leg by leg. The vacation car crosses in 7 s, drops out of view in 1 s,
    // returns below the screen in 4 s, rises in 2 s and is across again at 21 s. The last leg of a
    // case that goes past one round proves that the loop repeats.
    const std::vector<LoopCase> cases = {
        {"drive type 1: vacation car (7 s, 4 s)", 18, 1, {-2816, 450},
         {{7, {2816, 450}}, {8, {2816, -800}}, {12, {-2816, -800}}, {14, {-2816, 450}},
          {21, {2816, 450}}}},
        {"drive type 2: mirrored car (5.5 s, 6 s)", 1, 2, {2816, 174},
         {{5.5, {-2816, 174}}, {6.5, {-2816, -800}}, {12.5, {2816, -800}}, {14.5, {2816, 174}}}},
        {"drive type 4: boat (20 s, 1 s)", 3, 1, {-384, 550},
         {{20, {2560, 550}}, {21, {2560, -800}}, {22, {-384, -800}}, {24, {-384, 550}},
          {44, {2560, 550}}}},
        {"bat type 2 (5 s, 1 s)", 6, 2, {2816, 595},
         {{5, {-1536, 595}}, {6, {-1536, -800}}, {7, {1536, -800}}, {9, {1536, 595}},
          {14, {-1536, 595}}}},
        {"banner", 7, 2, {1030, 250},
         {{0.9, {215, 675}}, {1.8, {1380, -100}}, {7.8, {1380, -100}}, {8.7, {390, 500}},
          {9.6, {1380, -100}}}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each case, so that nothing from the previous background is left
        // running.
        TearDown();
        SetUp();
        auto layer = build(c.theme, true);
        Node* sprite = layer->sortedChildren().at(c.child);
        EXPECT_EQ(sprite->getPosition(), c.start);
        double now = 0;
        for (const Leg& leg : c.legs) {
            // The legs hold times since the start, while run() takes a duration, so only the
            // difference is passed: from 14 s to 21 s it is 7.
            run(leg.at - now);
            now = leg.at;
            EXPECT_NEAR(sprite->getPositionX(), leg.pos.x, 0.05) << "at " << leg.at;
            EXPECT_NEAR(sprite->getPositionY(), leg.pos.y, 0.05) << "at " << leg.at;
        }
    }
}

TEST_F(Backgrounds, FishRowsDifferFromCallToCallWithinTheirRanges) {
    // A fixed seed makes the drawn rows the same in every run, so the counts of distinct rows
    // below cannot fail by chance.
    Random::shared().seed(17);
    std::set<float> firstRows, secondRows;
    for (int i = 0; i < 40; ++i) {
        auto layer = screen->getBackGroundLayer(17, false);
        const auto fish = sprites(layer);
        // Layout y = 800 - engine y - 50 for the 100 x 100 placeholder.
        const float y1 = 800 - fish[1]->getPositionY() - 50;
        const float y2 = 800 - fish[2]->getPositionY() - 50;
        // The first fish has 100 possible rows, 240 to 339, and the second 200, 306 to 505. More
        // than ten different values in 40 builds shows that the row is drawn anew for each layer.
        EXPECT_GE(y1, 240);
        EXPECT_LE(y1, 339);
        EXPECT_GE(y2, 306);
        EXPECT_LE(y2, 505);
        firstRows.insert(y1);
        secondRows.insert(y2);
    }
    EXPECT_GT(firstRows.size(), 10u);
    EXPECT_GT(secondRows.size(), 10u);
}

}  // namespace
