// Placeholders of the menu's daily ticket bonus, bonus-game icon and video reward. The set-up and
// the "assigninappads" observer call them where they belong; until they are built the menu
// credits no daily bonus, counts nothing down and shows neither the bonus-game icon nor the
// video button.

#include "meta/bingo_menu.h"

// Of the set-up's part, only the referral button for now.
void BingoMenu::claimBonus(bool bStart) {
    if (bStart) addReferralButton();
}

void BingoMenu::bonusTimer(float) {}

void BingoMenu::showWheelOfFortune() { videoButton = nullptr; }

void BingoMenu::wheelCallback(engine::Object*) {}

void BingoMenu::videoAdCallback(engine::Object*) {}

void BingoMenu::launchVideoAdCallback(float) {}

void BingoMenu::assignInAppAdIncentive(engine::Object*) {}
