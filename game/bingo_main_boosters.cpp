// The booster meter, which charges with time and with first daubs and earns boosters that turn a
// random undaubed number of a ticket wild, and the items hidden under the player's numbers.

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "engine/actions.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/bingo_main.h"
#include "meta/achievement_layer.h"
#include "meta/exit_layer.h"
#include "meta/wallet.h"

namespace {
constexpr int kChargeIcons = 3;
constexpr float kMeterSeconds = 0.5f;
constexpr int kBoosterAchievement = 6;
constexpr int kCoinsAchievement = 11;
constexpr int kKeysAchievement = 12;
constexpr int kCoinsPerFind = 5;
constexpr int kPurchaseDialog = 2;
constexpr float kFindStartScale = 0.1f;
constexpr float kFindScale = 1.75f;
constexpr float kFindGrowSeconds = 0.5f;
constexpr float kFindRise = 200;
constexpr float kFindRiseSeconds = 1;
}  // namespace

int BingoMain::boostersAvailable() const { return gameData::getData()->nThunder + nPowersEarned; }

// The buy button shows just when no booster is left, the same moment the count turns red.
void BingoMain::showBoosterCount(int available) {
    if (powerLabel) {
        powerLabel->setString(std::to_string(available));
        powerLabel->setColor(available > 0 ? engine::Color3B::black() : engine::Color3B::red());
    }
    if (addPowerButton) addPowerButton->setVisible(available <= 0);
}

// The meter runs from 0 to 100, and kPointsPerIcon is 100, so chargePower can pass its points as
// the percentage.
void BingoMain::moveMeterTo(int percent) {
    if (!powerBar) return;
    // A newer charge replaces a move still under way.
    powerBar->stopAllActions();
    powerBar->runAction(engine::ProgressTo::create(kMeterSeconds, static_cast<float>(percent)));
}

void BingoMain::chargeAutomatically(float) { chargePower(1); }

// Fills the meter, then an icon, then a booster. Points past a full meter are dropped: 95 plus a
// daub's 15 fills the icon and starts again at 0, not 10.
void BingoMain::chargePower(int points) {
    // The limit is on earned boosters still unused. Charging stops at two, points arriving then
    // are lost, and it resumes once one is spent.
    if (nPowersEarned >= kMaxPowersEarned) return;
    nChargePoints += points;
    if (nChargePoints < kPointsPerIcon) {
        moveMeterTo(nChargePoints);
        return;
    }
    if (nChargeIcon >= 0 && static_cast<size_t>(nChargeIcon) < chargeIcons.size())
        chargeIcons[static_cast<size_t>(nChargeIcon)]->setTexture("powercharged.png");
    ++nChargeIcon;
    if (nChargeIcon >= kChargeIcons) {
        // Raised before the count is shown, because boostersAvailable includes it.
        ++nPowersEarned;
        showBoosterCount(boostersAvailable());
        nChargeIcon = 0;
        for (const auto& icon : chargeIcons) icon->setTexture("poweruncharged.png");
    }
    nChargePoints = 0;
    // At the limit the bar is left where it stood, since nothing will charge it for now.
    if (nPowersEarned < kMaxPowersEarned) moveMeterTo(0);
}

void BingoMain::openBoosterPurchase() {
    auto dialog = ExitLayer::create();
    dialog->getPowerBuyLayer(this, kPurchaseDialog);
    openPopup(dialog);
}

// One tap spends at most one booster. In the paired view the next ticket is tried when the current
// one refuses, being closed or having no number left to turn wild.
void BingoMain::powerCallback(engine::Object*) {
    if (bDialogOpen) return;
    if (boostersAvailable() < 1) {
        javaInvoke::showAds(0);
        openBoosterPurchase();
        return;
    }
    if (nCurrentTicket < 0 || static_cast<size_t>(nCurrentTicket) >= tickets.size()) return;
    const auto index = static_cast<size_t>(nCurrentTicket);
    if (ApplyPowerOnTicket(tickets[index].get()) || bSingleView) return;
    if (index + 1 < tickets.size()) ApplyPowerOnTicket(tickets[index + 1].get());
}

void BingoMain::addpowerCallback(engine::Object*) {
    if (bDialogOpen) return;
    openBoosterPurchase();
}

bool BingoMain::ApplyPowerOnTicket(ticketDetails* ticket) {
    if (!ticket || ticket->bClosed || boostersAvailable() <= 0) return false;
    std::vector<cell*> candidates;
    for (const auto& row : ticket->rows)
        for (const auto& c : row) {
            if (c->bFree || c->number == 0) continue;
            const auto* button = c->button.get();
            if (c->bMarked || (button && button->getTag() == 1)) continue;
            candidates.push_back(c.get());
        }
    if (candidates.empty()) return false;

    cell* c = candidates[engine::arc4random() % candidates.size()];
    c->bFree = true;
    if (auto* button = dynamic_cast<engine::MenuItemImage*>(c->button.get())) {
        button->setSelectedImageFile("tile4.png");
        button->setDisabledImageFile("tile4.png");
        button->selected();
        button->setTag(1);
    }
    if (c->hiddenType != cell::kNoItem) showHiddenUp(c);

    gameData* data = gameData::getData();
    if (nPowersEarned > 0) {
        --nPowersEarned;
    } else {
        wallet::spend(data->nThunder, 1);  // held: none earned, so the stock has one
        data->save();
    }
    showBoosterCount(boostersAvailable());
    AchievementLayer::updateAchievement(kBoosterAchievement, 1, this);
    return true;
}

void BingoMain::PowerPurchased() {
    // Boosters earned in this game stay usable beside the bought ones.
    showBoosterCount(boostersAvailable());
}

bool BingoMain::showHiddenUp(cell* c) {
    if (!c || c->hiddenType == cell::kNoItem) return false;
    engine::Node* icon = c->hiddenIcon.get();
    const char* image = hiddenItemPicture(c->hiddenType);
    if (!image) {
        if (icon) icon->setVisible(false);
        return false;
    }
    switch (c->hiddenType) {
        case cell::kCoins:
            nCoinsFound += kCoinsPerFind;
            AchievementLayer::updateAchievement(kCoinsAchievement, kCoinsPerFind, this);
            break;
        case cell::kTrunk: ++nTrunksFound; break;
        case cell::kKey:
            ++nKeysFound;
            AchievementLayer::updateAchievement(kKeysAchievement, 1, this);
            break;
        default: ++nBonusGamesFound; break;
    }
    if (icon) icon->setVisible(false);

    // Over the cell, wherever its ticket layer is scaled to.
    auto* button = c->button.get();
    const engine::Vec2 at = button ? button->convertToWorldSpace(button->getAnchorPointInPoints())
                                   : layoutPoint(layoutWidth / 2, layoutHeight / 2);
    auto sprite = engine::Sprite::create(image);
    sprite->setPosition(convertToNodeSpace(at));
    sprite->setScale(kFindStartScale);
    // Above the tickets and the panels, with the daubs' fly-up images.
    sprite->setGlobalZOrder(kFlyUpZ);
    addChild(sprite, static_cast<int>(kFlyUpZ));
    sprite->runAction(engine::Sequence::create(engine::ScaleTo::create(kFindGrowSeconds, kFindScale),
                                               engine::MoveBy::create(kFindRiseSeconds,
                                                                      engine::Vec2(0, kFindRise)),
                                               engine::RemoveSelf::create()));
    return true;
}
