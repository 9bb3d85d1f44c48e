// How often the menu offers the referral dialog by itself: one later entry in nine, never the
// run's first. Measured over many entries of the launched game, each the way a player comes back
// to the menu from a game's reward screen, the random source seeded.

#include <gtest/gtest.h>

#include "driver/screen_cases.h"
#include "meta/reward_scene.h"

namespace {

using namespace layout_testing;

class ReferralChance : public Layout {
protected:
    // Back to the menu from a reward screen, as its continue button goes (the reward screen may
    // hold an overlay of its own that a player taps away first); whether the menu then opened
    // the referral dialog.
    static bool enterMenu() {
        show(RewardScene::scene({.nTrunks = 0, .nGames = 0}));
        director().replaceScene(RewardScene::links().menuScene(), engine::Transition::slideInRight(0.5f));
        settle();
        auto* menu = runningScreen<BingoMenu>();
        if (!menu) {
            ADD_FAILURE() << "the continue button did not lead to the menu but to " << runningName();
            return false;
        }
        for (const auto& child : menu->getChildren())
            if (auto* dialog = dynamic_cast<ExitLayer*>(child.get());
                dialog && (dialog->nDialogType == ExitLayer::kReferralOffer ||
                           dialog->nDialogType == ExitLayer::kReferralCredit))
                return true;
        return false;
    }
};

TEST_F(ReferralChance, IsOneLaterMenuEntryInNine) {
    gameData::bAdSupported = true;
    BingoMenu::isFirst = true;
    EXPECT_FALSE(enterMenu()) << "the run's first entry never offers it";
    constexpr int kEntries = 1000;
    int offered = 0;
    int entries = 0;
    for (; entries < kEntries && !HasFailure(); ++entries) offered += enterMenu() ? 1 : 0;
    ASSERT_EQ(entries, kEntries);
    // 1000 / 9 = 111, with a standard deviation of 10: four of them either way.
    EXPECT_GT(offered, 71) << offered << " of " << kEntries;
    EXPECT_LT(offered, 151) << offered << " of " << kEntries;
    RecordProperty("referralOffers", offered);
}

}  // namespace
