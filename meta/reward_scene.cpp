#include "meta/reward_scene.h"

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "app/notification_names.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/random.h"
#include "meta/achievement_layer.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"
#include "meta/theme_scene.h"
#include "meta/wallet.h"

using engine::Ref;
using engine::Vec2;

namespace {
constexpr float kBubbleRise = 100;
// Where a chest's prize shows on the chest layer, and how it flies.
constexpr float kPrizeX = 350;
constexpr float kPrizeY = 310;
constexpr float kPrizeFrom = 0.2f;
constexpr float kPrizeTo = 3.0f;
constexpr float kPrizeGrowSeconds = 0.5f;
constexpr float kPrizeRiseSeconds = 1.7f;
constexpr float kPrizeRise = 665;

std::string format(const char* pattern, int value) {
    // Longer text is cut to 63 characters. The pattern must hold one int conversion and nothing
    // that reads another argument.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The key line as the chest layer is built.
std::string keyLine(int keys) {
    return format(keys > 1 ? "You have: %d Keys" : "You have: %d Key", keys);
}
}  // namespace

RewardLinks& RewardScene::links() {
    static RewardLinks l;
    return l;
}

Ref<RewardScene> RewardScene::create(const GameRewards& brought) {
    return engine::create<RewardScene>(brought);
}

Ref<engine::Scene> RewardScene::scene(const GameRewards& brought) {
    return wrapInScene(create(brought));
}

// The chest layer registers this scene as an observer and goToMenu removes it; this covers a scene
// destroyed in another way.
RewardScene::~RewardScene() { engine::NotificationCenter::shared().removeAllObservers(this); }

bool RewardScene::init() {
    if (!initBase()) return false;
    bChestOpened = false;
    bPieceWon = false;
    engine::log("RewardScene");
    addNode(getBackGroundLayer(gameData::getData()->nTheme, false), nullptr);
    getRewardsLayer();
    engine::log("RewardScene1");
    javaInvoke::showAd(javaInvoke::kInterstitialAd);
    return true;
}

void RewardScene::raise(int id, int amount) {
    AchievementLayer::updateAchievement(id, amount, this);
}

void RewardScene::addBox(float x, float y, int count, const std::string& icon, float iconX,
                         float iconY, float iconScale) {
    // Draws into currentLayer, which has to be set first. Offsets run from the box's own position:
    // the coin box at (w2 - 470, 375) has its count at (w2 - 393, 450) and its icon at (w2 - 290,
    // 430).
    GraphicsBase* layer = currentLayer.get();
    layer->addGraphics(x, y, "stripbox.png");
    layer->addBMLabel(x + 77, y + 75, format("%d", count), static_cast<float>(fontUnit(1)));
    if (!icon.empty()) layer->addGraphics(x + iconX, y + iconY, icon)->setScale(iconScale);
}

void RewardScene::getRewardsLayer() {
    // Added first, so that the overlays raised below lie above it.
    currentLayer = GraphicsBase::create();
    currentLayer->initBase(kLayerWidth, kLayerHeight);
    const int lift = nHeight / 2 - static_cast<int>(kLayerHeight) / 2;
    currentLayer->setPosition(0, static_cast<float>(lift));
    addNode(currentLayer, nullptr);
    GraphicsBase* layer = currentLayer.get();
    const float w2 = layoutWidth / 2;
    const float w = layoutWidth;
    const auto unit = static_cast<float>(fontUnit(1));

    layer->addGraphics(w2 - 566, 0, "xpbg.png");
    layer->addGraphics(w2 - 103, 73, "rewardstext.png");
    layer->addGraphics(w2 - 76, 142, "xp.png")->setScale(0.8f);
    layer->addBMLabel(w2, 283, format("%d", rewards.nXp), unit);

    addBox(w2 - 470, 180, rewards.nTrunks, "collectionicon.png", 165, 55, 1.2f);
    addBox(w2 + 172, 180, rewards.nKeys, "key1.png", 165, 50, 1.6f);
    addBox(w2 - 470, 375, rewards.nCoins, "coin1.png", 180, 55, 1.8f);
    addBox(w2 - 149, 375, rewards.nDaubs, "tile1.png", 155, 25, 1);
    addBox(w2 + 172, 375, rewards.nBingo, "bingo1.png", 160, 30, 1.1f);

    // Continue sits near the middle unless there are bonus games, whose box and caption take that
    // row and push it to the right.
    float continueX = w2 - 138;
    if (rewards.nGames >= 1) {
        const float x = w2 - 470;
        const float y = 550;
        addBox(x, y, rewards.nGames, "", 0, 0, 1);
        const int game = rewards.nBonusGame;
        const char* icon = game == kFortuneWheel  ? "bonus/wheelicon.png"
                           : game == kScratchCard ? "bonus/scratchcardicon1.png"
                                                  : "bonus/roulleteicon.png";
        auto button = layer->addButton(x + 150, y + 35, icon, icon, icon, this,
                                       &RewardScene::playBonusGames);
        if (game == kScratchCard) button->setScaleX(0.75f);
        layer->addBMLabel(w2, 615, game == kScratchCard ? "Tap Icon to Play" : "Tap Icon to Spin",
                          static_cast<float>(static_cast<int>(1.1 * fontUnit(0.5))));
        continueX = w - 477;
    }
    layer->addButton(continueX, 570, "contnunormal.png", "contnupressed.png", "contnupressed.png",
                     this, &RewardScene::continueCallback);

    engine::log("getRewardsLayer");
    raise(AchievementLayer::PLAY_GAMES, 1);
    raise(AchievementLayer::DAUBS, rewards.nDaubs);
    raise(AchievementLayer::OBTAIN_BINGOS, rewards.nBingo);
    raise(AchievementLayer::OBTAIN_XP, rewards.nXp);
    engine::log("getRewardsLayer1");
    // rewards.nXp is shown and reported above but not added to nLevelXp, so this check relies on
    // the game having added it already.
    levelUp();
}

void RewardScene::openOverlay(int type) {
    auto overlay = ExitLayer::create();
    overlay->UnlockedScreenLayer(this, type);
    openPopupZoomed(overlay);
}

// Grants at most one level a call and carries the surplus over: 30 XP above levelTarget leaves
// nLevelXp at 30, and exactly the target leaves 0. A surplus that still reaches the target waits
// for the next call.
void RewardScene::levelUp() {
    gameData* data = gameData::getData();
    if (data->nLevelXp < gameData::levelTarget) return;
    data->nPlayerLevel += 1;
    javaInvoke::logFirebaseEvent("Level", format("LEVEL%d", data->nPlayerLevel));
    data->nLevelXp -= gameData::levelTarget;
    raise(AchievementLayer::REACH_LEVEL3, 1);
    raise(AchievementLayer::REACH_LEVEL6, 1);
    data->save();
    // The theme after the selected one opens at the level of its entry.
    const int next = data->nTheme;
    constexpr int kEntries = static_cast<int>(std::size(ThemeScene::nThemeLeve));
    // The range check comes first because nTheme may lie past the table's end. Equality shows the
    // overlay only on the level-up that reaches the entry: for an entry of 5, going from 4 to 5
    // shows it and from 5 to 6 does not.
    if (next >= 0 && next < kEntries && data->nPlayerLevel == ThemeScene::nThemeLeve[next])
        openOverlay(ExitLayer::kThemeUnlocked);
    openOverlay(ExitLayer::kLevelUp);
}

void RewardScene::goToMenu() {
    if (bLeaving) return;
    bLeaving = true;
    engine::NotificationCenter::shared().removeObserver(this, notification::kUpdateKeys);
    const auto& factory = links().menuScene;
    Ref<engine::Scene> menu = isLinked(factory, "RewardScene", "main menu") ? factory() : nullptr;
    if (!menu) return;
    engine::Director::shared().replaceScene(menu,
                                            engine::Transition::slideInRight(kTransitionSeconds));
}

void RewardScene::continueCallback(engine::Object*) {
    if (bDialogOpen || bLeaving) return;
    gameSound::playEffect("click1");
    if (rewards.nTrunks > 0) {
        // The old layer has to go before getTrunkLayer reassigns currentLayer, or its buttons
        // would stay on screen with nothing here to remove them by.
        currentLayer->removeFromParentAndCleanup(true);
        getTrunkLayer();
    } else {
        goToMenu();
    }
}

void RewardScene::playBonusGames(engine::Object*) {
    if (bDialogOpen || rewards.nGames < 1) return;
    gameData* data = gameData::getData();
    const int game = rewards.nBonusGame;
    float zoomTo = 0;
    if (game == kScratchCard) {
        wallet::credit(data->nScratchCard, rewards.nGames);
        zoomTo = 1.0f;
    } else if (game == kFortuneWheel) {
        wallet::credit(data->nWheelSpin, rewards.nGames);
        zoomTo = 1.1f;
    }
    rewards.nGames = 0;
    if (zoomTo == 0) return;
    data->save();  // the games found are the player's even if the app is killed in them
    Ref<GraphicsBase> popup = links().bonusGame ? links().bonusGame(game) : nullptr;
    if (popup)
        openPopupZoomed(popup, zoomTo);
    else
        engine::log("RewardScene: no bonus game %d to open", game);
}

// --- Chests -------------------------------------------------------------------------------------

void RewardScene::buildTrunkPool() {
    // populateItems fills the shared listItems for the current theme, and the loop turns them into
    // pool entries. Each piece keeps its row and column, which openCallback needs to record it in
    // the collection. The collection is new, so bCollectionShown is reset with it.
    trunkPool.clear();
    collection = CollectionLayer::create();
    bCollectionShown = false;
    collection->populateItems(gameData::getData()->nTheme);
    for (size_t r = 0; r < CollectionLayer::listItems.size(); ++r) {
        const auto& row = CollectionLayer::listItems[r];
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c]->nState == collectItem::BLANK) continue;
            auto piece = trunkItem::create(trunkItem::PIECE, 0);
            piece->nRow = static_cast<int>(r);
            piece->nColumn = static_cast<int>(c);
            piece->nPieceState = row[c]->nState;
            piece->strImage = row[c]->strImage;
            trunkPool.push_back(piece);
        }
    }
    // One coin twice as often as two.
    for (int i = 0; i < kCoinEntries; ++i) {
        // Remainders 0 and 1 give one coin, and 2 gives two. The amount is fixed here, not when
        // the chest opens.
        const int coins = static_cast<int>(engine::arc4random() % 3);
        trunkPool.push_back(trunkItem::create(trunkItem::COINS, coins == 0 ? 1 : coins));
    }
    trunkPool.push_back(trunkItem::create(trunkItem::KEYS, 1));
    trunkPool.push_back(trunkItem::create(trunkItem::TICKETS, 1));
    // The draw is random already; the shuffle matters to pieceFor, which searches onward from the
    // drawn place and would otherwise follow the order of the collection's rows. The key and
    // ticket entries keep size above zero for the modulo.
    const size_t size = trunkPool.size();
    for (size_t i = 0; i < size; ++i) {
        const size_t j = engine::arc4random() % size;
        if (j != i) std::swap(trunkPool[i], trunkPool[j]);
    }
}

void RewardScene::getTrunkLayer() {
    currentLayer = GraphicsBase::create();
    currentLayer->initBase(kLayerWidth, kLayerHeight);
    currentLayer->setPosition(static_cast<float>(nWidth / 2 - static_cast<int>(kLayerWidth) / 2),
                              static_cast<float>(nHeight / 2 - static_cast<int>(kLayerHeight) / 2));
    addNode(currentLayer, nullptr);
    GraphicsBase* layer = currentLayer.get();
    const auto unit = static_cast<float>(fontUnit(1));
    const auto small = static_cast<float>(fontUnit(2.0 / 3));
    const int keys = gameData::getData()->nKey;

    layer->addGraphics(0, 0, "popupbg.png");
    chestSprite = layer->addGraphics(0, 0, "closechest.png");
    chestCountLabel = layer->addBMLabel(460, 480, format("X %d", rewards.nTrunks), unit);

    layer->addButton(725, 200, "nedmorekeybg.png", "nedmorekeybg.png", "nedmorekeybg.png", this,
                     &RewardScene::needkeyCallback);
    layer->addGraphics(685, 300, "keys.png");
    layer->addGraphics(780, 220, "needmorekeytext.png");

    keyLabel = layer->addBMLabel(855, 490, keyLine(keys), small);
    if (keys < rewards.nTrunks) keyLabel->setColor(engine::Color3B::red());

    buildTrunkPool();
    bPieceWon = false;
    skipButton = layer->addButton(105, 555, "skip.png", "skippress.png", "skippress.png", this,
                                  &RewardScene::skipCallback);
    openButton = layer->addButton(675, 552, "openchestsbutton.png", "openchestspress.png",
                                  "openchestspress.png", this, &RewardScene::openCallback);
    // The cost sits on the open button: added after it, so that it draws over it.
    const int chests = rewards.nTrunks;
    costLabel =
        layer->addBMLabel(890, 610, format(chests > 1 ? "%d Keys" : "%d Key", chests), small);
    engine::NotificationCenter::shared().addObserver(this, &RewardScene::updateKeys,
                                                     notification::kUpdateKeys);
}

void RewardScene::updateKeys(engine::Object*) {
    if (!keyLabel) return;
    const int keys = gameData::getData()->nKey;
    keyLabel->setString(format(keys == 1 ? "You have: %d Key" : "You have: %d Keys", keys));
}

trunkItem* RewardScene::pieceFor(size_t drawn) const {
    trunkItem* entry = trunkPool[drawn].get();
    if (entry->nPieceState != collectItem::COLLECTED) return entry;
    const size_t from = drawn + 1 == trunkPool.size() ? 0 : drawn + 1;
    for (size_t i = from; i < trunkPool.size(); ++i) {
        trunkItem* other = trunkPool[i].get();
        if (other->nKind == trunkItem::PIECE && other->nPieceState == collectItem::HIDDEN)
            return other;
    }
    return entry;
}

void RewardScene::openCallback(engine::Object*) {
    if (bDialogOpen || bLeaving || rewards.nTrunks < 1 || trunkPool.empty()) return;
    gameData* data = gameData::getData();
    GraphicsBase* layer = currentLayer.get();
    if (data->nKey < 1) {
        showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2),
                          "Keys are not sufficient!", static_cast<float>(fontUnit(1)),
                          kBubbleRise);
        return;
    }
    gameSound::playEffect("okbingo");
    openButton->setEnabled(false);
    rewards.nTrunks -= 1;

    const size_t drawn = engine::arc4random() % trunkPool.size();
    trunkItem* entry = trunkPool[drawn].get();
    std::string image;
    const std::string bubble = format("+%d", entry->nAmount);
    switch (entry->nKind) {
        case trunkItem::KEYS:
            wallet::credit(data->nKey, entry->nAmount);
            raise(AchievementLayer::CHEST_KEYS, entry->nAmount);
            image = "key1.png";
            break;
        case trunkItem::COINS:
            wallet::credit(data->nCoin, entry->nAmount);
            raise(AchievementLayer::CHEST_COINS, entry->nAmount);
            image = "coin.png";
            break;
        case trunkItem::TICKETS:
            wallet::credit(data->nTicket, entry->nAmount);
            raise(AchievementLayer::CHEST_TICKETS, entry->nAmount);
            image = "ticketsmall.png";
            break;
        default: {
            trunkItem* piece = pieceFor(drawn);
            collection->updateCollectedItem(piece->nRow, piece->nColumn);
            bPieceWon = true;
            image = piece->strImage;
            break;
        }
    }

    auto prize = layer->addGraphics(kPrizeX, kPrizeY, image);
    prize->setScale(kPrizeFrom);
    std::vector<Ref<engine::Action>> flight{
        engine::ScaleTo::create(kPrizeGrowSeconds, kPrizeTo),
        engine::MoveBy::create(kPrizeRiseSeconds, Vec2(0, kPrizeRise))};
    if (rewards.nTrunks == 0) {
        flight.push_back(engine::CallFunc::create(
            engine::weakCall(this, [](RewardScene& s) { s.skipCallback(nullptr); })));
    }
    flight.push_back(engine::RemoveSelf::create());
    prize->runAction(engine::Sequence::create(std::move(flight)));

    wallet::spend(data->nKey, 1);  // held: checked before the chest opened
    if (!bPieceWon)
        layer->showMessageBubble(kPrizeX, kPrizeY, bubble, static_cast<float>(fontUnit(2)),
                                 kBubbleRise);
    bChestOpened = true;
    raise(AchievementLayer::OPEN_CHESTS, 1);
    engine::NotificationCenter::shared().postNotification(notification::kUpdateKeys, std::string());
    data->save();
    setImage(chestSprite.get(), "openchest.png");
    scheduleOnce(&RewardScene::resetChest, kResetSeconds);
}

void RewardScene::resetChest(float) {
    // With chests left, the lid closes and the counts are renewed. After the last one, a Continue
    // button replaces Skip and Open and shares skipCallback with Skip.
    if (rewards.nTrunks > 0) {
        setImage(chestSprite.get(), "closechest.png");
        chestCountLabel->setString(format("X %d", rewards.nTrunks));
        costLabel->setString(format("%d Keys", rewards.nTrunks));
    } else {
        skipButton->setVisible(false);
        openButton->setVisible(false);
        costLabel->setVisible(false);
        currentLayer->addButton(layoutWidth / 2 - 138, 570, "contnunormal.png", "contnupressed.png",
                                "contnupressed.png", this, &RewardScene::skipCallback);
    }
    openButton->setEnabled(true);
}

void RewardScene::needkeyCallback(engine::Object*) {
    if (bDialogOpen || bLeaving) return;
    gameSound::playEffect("click1");
    Ref<GraphicsBase> shop = links().keyShop ? links().keyShop() : nullptr;
    if (shop)
        openPopup(shop);
    else
        engine::log("RewardScene: no key shop to open");
}

// Serves Skip, the final Continue and the last prize's flight. The offer uses up bChestOpened:
// once a piece is won, the first call shows the collection and the next goes to the menu, unless
// another chest opened in between has set the flag again.
void RewardScene::skipCallback(engine::Object*) {
    if (bDialogOpen || bLeaving) return;
    gameSound::playEffect("click2");
    if (bChestOpened && bPieceWon && collection) {
        bChestOpened = false;
        offerCollection();
        return;
    }
    goToMenu();
}

void RewardScene::offerCollection() {
    if (bCollectionShown) {
        // Offered again after more chests: the popup is built afresh, and only the overlays of
        // achievements that the new pieces completed stay on it.
        std::vector<Ref<engine::Node>> content;
        // The nodes are gathered first, because removing a child while walking getChildren would
        // change the list under the loop. The references keep them alive until they have been
        // removed.
        for (const auto& child : collection->getChildren())
            if (!dynamic_cast<ExitLayer*>(child.get())) content.push_back(child);
        for (const auto& node : content) node->removeFromParentAndCleanup(true);
    }
    bCollectionShown = true;
    collection->getPopupScreenLayer(gameData::getData()->nTheme);
    openPopup(collection);
}
