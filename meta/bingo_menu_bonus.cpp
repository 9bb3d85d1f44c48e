// The menu's daily incentives: the ticket bonus once a day with its countdown, the bonus-game
// icon (roulette, fortune wheel or scratch card) with one free spin or card a day, and the
// free-video button.
//
// Times are whole seconds since the epoch from the engine's clock, kept as doubles in the player
// state ("bonustime", "wheelshow").

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "app/text_format.h"
#include "engine/actions.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/random.h"
#include "meta/achievement_layer.h"
#include "meta/bingo_menu.h"
#include "meta/wallet.h"

using engine::Object;

namespace {

constexpr double kDay = 86400;
constexpr int kDailyTickets = 40;
constexpr int kDailyTicketsMarket4 = 10;  // the edition of gameData::inAppMarket 4
constexpr int kTicketsPerCollection = 4;
constexpr int kCollectionThemes = 14;   // themes 1 to 14 add to the bonus
constexpr double kRouletteFrom = 0.006;  // days after the free icon was used: about 8.6 minutes
constexpr int kRouletteTag = 1;
constexpr int kScratchCardTag = 0;
constexpr int kMenuVideo = 1;  // the kind of video the menu asks for
constexpr float kVideoDelay = 2;
// The most one video credits. The amount comes from the Java side; a reward far beyond any the
// game offers is not taken at its word.
constexpr int kMaxVideoReward = 10000;

double now() { return static_cast<double>(engine::Clock::shared().nowSeconds()); }

// Whole seconds until the next bonus, 86400 - diff, within what an int holds: a clock set back
// far gives a difference that does not fit.
int secondsUntilBonus(double diff) {
    const double left = kDay - diff;
    if (!(left > 0)) return 0;
    if (left >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(left);
}

// The amount of a video reward as the Java side wrote it: leading digits as atoi reads them,
// below 0 counting as 0 and at most kMaxVideoReward.
int videoReward(Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    if (!text) return 0;
    const long long amount = std::strtoll(text->c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(amount, 0, kMaxVideoReward));
}

}  // namespace

// --- Daily ticket bonus -------------------------------------------------------------------------

void BingoMenu::claimBonus(bool bStart) {
    const double time = now();
    if (data->bonusTime == 0) {  // the first run credits nothing and counts down a whole day
        data->bonusTime = time;
        data->save();
    }
    nDailyBonus = gameData::inAppMarket == 4 ? kDailyTicketsMarket4 : kDailyTickets;
    {
        const auto targets = AchievementLayer::getTargets();
        for (int theme = 1; theme <= kCollectionThemes; ++theme)
            if (AchievementLayer::isCollectionComplete(targets, theme))
                nDailyBonus += kTicketsPerCollection;
    }

    // More than a day since the last credit: one bonus, however long the gap.
    const double diff = time - data->bonusTime;
    if (static_cast<float>(diff / kDay) - 1 > 0) {
        wallet::credit(data->nTicket, nDailyBonus);
        nBonusCredited = nDailyBonus;
        data->bonusTime = time;
        data->save();
        if (ticketsLabel) ticketsLabel->setString(std::to_string(data->nTicket));
        nBonusSeconds = static_cast<int>(kDay);
    } else {
        nBonusSeconds = secondsUntilBonus(diff);
    }

    if (!bStart) return;
    schedule(&BingoMenu::bonusTimer, 1, engine::kRepeatForever, 1);
    javaInvoke::scheduledNotification1(nBonusSeconds / 3600, nBonusSeconds % 3600 / 60);
    addReferralButton();  // itself asks for ads and a stored referral key and uid
}

void BingoMenu::bonusTimer(float) {
    const int before = nBonusSeconds--;
    if (before <= 1) {
        claimBonus(false);
        return;
    }
    const int s = nBonusSeconds;
    if (bonusCountdownLabel)
        bonusCountdownLabel->setString(textFormat("+%d in %d:%d:%d", nDailyBonus, s / 3600,
                                                  s % 3600 / 60, s % 3600 % 60));
}

// --- Bonus-game icon and the free-video button --------------------------------------------------

void BingoMenu::showWheelOfFortune() {
    const auto w = static_cast<float>(nWidth);
    videoButton = nullptr;
    if (javaInvoke::isVideoAdAvailable()) {
        videoButton = addButton(w - 250, 220, data->nRewardType != 0 ? "freegems.png" : "coin2.png",
                                "", "", this, &BingoMenu::videoAdCallback);
        videoButton->setScale(1.2f);
        videoButton->runAction(engine::pulseForever(2, 1.3f));
    }

    const double time = now();
    const double lastUse = data->wheelShowTime;
    if (lastUse == 0) {
        data->wheelShowTime = time;
        data->save();
    }
    const double days = (time - data->wheelShowTime) / kDay;
    bAddSpins = false;

    if (lastUse != 0 && days >= kRouletteFrom && days <= 1) {
        auto roulette = addButton(w - 200, 420, "bonus/roulleteicon.png", "", "", this,
                                  &BingoMenu::wheelCallback);
        roulette->setScale(1.2f);
        roulette->runAction(engine::pulseForever(4, 1.3f));
        roulette->setTag(kRouletteTag);
        return;
    }
    if (lastUse == 0 || days > 1) {
        // The free play is offered once a run, to the menu that first finds it due.
        if (!bAddSpinClaimed) {
            bAddSpinClaimed = true;
            bAddSpins = true;
        }
        if (days > 1) {
            data->nDailyWheelBonus = static_cast<int>(engine::arc4random() & 1);
            data->save();
        }
    }
    if (data->nDailyWheelBonus == 1) {
        auto card = addButton(w - 360, 420, "bonus/scratchcardicon.png", "", "", this,
                              &BingoMenu::wheelCallback);
        card->setScale(0.5f);
        card->runAction(engine::pulseForever(4, 0.505f));
        card->setTag(kScratchCardTag);
    } else {
        auto wheel = addButton(w - 190, 420, "bonus/wheelicon.png", "", "", this,
                               &BingoMenu::wheelCallback);
        wheel->setScale(2.0f);
        wheel->runAction(engine::pulseForever(3, 1.2f));
    }
}

void BingoMenu::wheelCallback(Object* sender) {
    if (bDialogOpen) return;
    const MenuLinks& l = links();
    auto* icon = dynamic_cast<engine::Node*>(sender);
    if (icon && icon->getTag() == kRouletteTag) {
        if (!isLinked(l.rouletteScene, "BingoMenu", "roulette")) return;
        if (auto roulette = l.rouletteScene()) engine::Director::shared().pushScene(roulette);
        return;
    }

    const bool scratchCard = data->nDailyWheelBonus == 1;
    data->wheelShowTime = now();
    if (bAddSpins) {
        bAddSpins = false;
        (scratchCard ? data->nScratchCard : data->nWheelSpin) += 1;
    }
    data->save();  // the time and the free play in one write: a kill loses neither
    const auto& popup = scratchCard ? l.scratchCardPopup : l.fortuneWheelPopup;
    if (!isLinked(popup, "BingoMenu", scratchCard ? "scratch card" : "fortune wheel")) return;
    if (auto game = popup()) openPopupZoomed(game, scratchCard ? 1.0f : 1.1f);
}

// --- Video reward -------------------------------------------------------------------------------

void BingoMenu::videoAdCallback(Object*) {
    if (bDialogOpen || !videoButton) return;
    // One request at a time: a tap while the last one waits asks for no second video.
    if (isScheduled(&BingoMenu::launchVideoAdCallback)) return;
    showBubble(textFormat(data->nRewardType != 0 ? "+%d Gem, watch video ad"
                                                 : "+%d Coins, watch video ad",
                          data->nRewardCoins),
               0.9);
    scheduleOnce(&BingoMenu::launchVideoAdCallback, kVideoDelay);
}

void BingoMenu::launchVideoAdCallback(float) {
    if (!videoButton) return;
    videoButton->setVisible(false);
    javaInvoke::showVideoAd(kMenuVideo, data->nRewardCoins);
}

void BingoMenu::assignInAppAdIncentive(Object* payload) {
    const int amount = videoReward(payload);
    const bool gems = data->nRewardType != 0;
    wallet::credit(gems ? data->nGems : data->nCoin, amount);
    data->save();
    showBubble(textFormat(gems ? "+%d Reward Gem added!" : "+%d Reward Coins added!", amount), 0.9);
    updateInventory();
    if (videoButton && javaInvoke::isVideoAdAvailable()) videoButton->setVisible(true);
}
