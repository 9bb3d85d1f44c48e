// The bonus games reached from the real menu's daily icon, with the links as launched.

#include <gtest/gtest.h>

#include <string>

#include "app/game_data.h"
#include "bonus/fortune_wheel_dialog.h"
#include "bonus/fortune_wheel_scene.h"
#include "bonus/scratch_card_scene.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/testing/scene_query.h"
#include "meta/bingo_menu.h"
#include "support/engine_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;

class BonusFromTheMenu : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;

    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-bonus-menu-"));
        Random::shared().seed(2);
    }

    // A first run's menu, whose icon offers the day's free play of `game` (0 wheel, 1 card).
    BingoMenu* firstMenu(int game) {
        auto& store = KeyValueStore::shared();
        store.setInt("dailywheelbonus", game);
        store.setInt("ticket", 50);
        store.setInt("wheelspin", 0);
        store.setInt("scratchcard", 0);
        director().runWithScene(BingoMenu::scene());
        frames(2);
        return runningScreen<BingoMenu>();
    }
    template <class T>
    static T* popupOf(Node* owner) {
        for (const auto& child : owner->getChildren())
            if (auto* p = dynamic_cast<T*>(child.get())) return p;
        return nullptr;
    }
    static void tap(const std::string& picture) {
        auto found = findShown(Match::Picture, picture, true);
        ASSERT_FALSE(found.empty()) << picture << " is not shown";
        director().tap(hitPoint(found.front()));
    }
};

// The free spin comes with the wheel; the purchase dialog opens over the menu, and closing it
// leaves the menu waiting on the wheel until the wheel closes too.
TEST_F(BonusFromTheMenu, TheWheelsDialogHoldsTheMenuOnlyWithTheWheel) {
    BingoMenu* menu = firstMenu(0);
    ASSERT_NE(menu, nullptr);
    tap("bonus/wheelicon.png");
    run(0.4);
    auto* wheel = popupOf<FortuneWheelScene>(menu);
    ASSERT_NE(wheel, nullptr);
    EXPECT_FLOAT_EQ(wheel->getScale(), 1.1f);
    EXPECT_EQ(gameData::getData()->nWheelSpin, 1);
    EXPECT_EQ(wheel->countLabel->displayText(), "1");

    wheel->spinCallback(nullptr);
    run(2.1);
    gameData::getData()->nWheelSpin = 0;  // whatever the segment gave
    wheel->spinCallback(nullptr);
    auto* dialog = popupOf<FortuneWheelDialog>(menu);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(menu->openPopupCount(), 2u);
    dialog->noCallback(nullptr);
    EXPECT_TRUE(menu->bDialogOpen) << "the wheel is still open";
    run(0.4);
    EXPECT_FALSE(FortuneWheelScene::buyDialogShown);
    wheel->closeCallback(nullptr);
    EXPECT_FALSE(menu->bDialogOpen);
}

TEST_F(BonusFromTheMenu, TheScratchCardComesWithItsFreeCard) {
    BingoMenu* menu = firstMenu(1);
    ASSERT_NE(menu, nullptr);
    tap("bonus/scratchcardicon.png");
    run(0.4);
    auto* card = popupOf<ScratchCardScene>(menu);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->countLabel->displayText(), "1");
    EXPECT_EQ(card->captionLabel->displayText(), "NEW");
    EXPECT_EQ(KeyValueStore::shared().getInt("scratchcard"), 1) << "stored with the tap";
    EXPECT_TRUE(menu->bDialogOpen);
}

}  // namespace
