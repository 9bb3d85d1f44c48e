// The end of an offline game: what the player achieved goes into the player state, and the reward
// screen takes over with it.

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/notification_names.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "game/bingo_main.h"
#include "meta/exit_layer.h"
#include "meta/wallet.h"

namespace {
constexpr int kXpPerPrize = 20;
constexpr int kXpPerChestOrKey = 5;
constexpr float kSlideSeconds = 0.5f;
// The reward screen opens the bonus game found by the code of its hidden item.
static_assert(RewardScene::kFortuneWheel == cell::kFortuneWheel &&
              RewardScene::kScratchCard == cell::kScratchCard);
}  // namespace

GameRewards BingoMain::countResult() const {
    GameRewards r;
    for (const auto& ticket : tickets)
        for (const auto& [type, record] : ticket->prizes)
            if (record->status == prizeDetails::kWon) ++r.nBingo;
    r.nDaubs = countCorrectDaubs();
    r.nTrunks = nTrunksFound;
    r.nKeys = nKeysFound;
    r.nCoins = nCoinsFound;
    r.nXp = kXpPerDaub * r.nDaubs + kXpPerPrize * r.nBingo + r.nCoins +
            kXpPerChestOrKey * (r.nTrunks + r.nKeys);
    r.nGames = nBonusGamesFound;
    r.nBonusGame = ticketDetails::hiddenBonusGame;
    return r;
}

void BingoMain::collectGameAchievements() {
    // The draw and the game-over display can both get here; the player is credited once.
    if (bGameEnded) return;
    bGameEnded = true;

    const GameRewards r = countResult();
    nCorrectDaubs = r.nDaubs;

    gameData* data = gameData::getData();
    wallet::credit(data->nKey, r.nKeys);
    data->nBingoTotal += r.nBingo;
    data->nLevelXp += r.nXp;
    data->nDaubTotal += r.nDaubs;
    data->nXpTotal += kXpPerDaub * r.nDaubs;
    wallet::credit(data->nCoin, r.nCoins);
    data->save();

    auto& centre = engine::NotificationCenter::shared();
    for (const char* name : {notification::kNetworkConnection, notification::kUpdateMessage,
                              notification::kConnectionStatus})
        centre.removeObserver(this, name);
    if (const auto& drop = ExitLayer::links().dropChatObserver) drop();
    javaInvoke::showAds(0);
    engine::log("offline game over: %d prizes, %d daubs, %d xp", r.nBingo, r.nDaubs, r.nXp);

    auto next = RewardScene::scene(r);
    if (!next) {
        engine::log("offline game over: no reward screen");
        return;
    }
    engine::Director::shared().replaceScene(next, engine::Transition::slideInRight(kSlideSeconds));
}
