#pragma once
// The screen after every offline game: what the game brought (experience, chests, keys, coins,
// daubs, prizes), the achievements it raises, at most one level-up, the bonus games found on the
// tickets, and then the chests, each opened with a key for a collection piece, coins, a key or a
// ticket. It ends in the main menu, through the collection popup once when a piece was won.

#include <functional>
#include <string>

#include "app/graphics_base.h"
#include "engine/containers.h"

class CollectionLayer;

// One prize of the chests' pool.
class trunkItem : public engine::Object {
public:
    enum { PIECE = 0, COINS = 1, KEYS = 2, TICKETS = 3 };

    static engine::Ref<trunkItem> create(int kind, int amount) {
        return engine::create<trunkItem>(kind, amount);
    }
    bool init(int kind, int amount) {
        nKind = kind;
        nAmount = amount;
        return true;
    }

    int nKind = PIECE;
    int nRow = 0;     // pieces: the cell in the collection grid
    int nColumn = 0;
    int nAmount = 0;  // coins, keys or tickets given
    int nPieceState = 0;  // pieces: the collectItem state (hidden, collected) at the pool's making
    std::string strImage;  // pieces only
};

// What the reward screen reaches, filled at launch (app/links.h); an empty link is logged and
// skipped.
struct RewardLinks {
    // The main menu, where the screen ends.
    std::function<engine::Ref<engine::Scene>()> menuScene;
    // The key shop of the chest layer's more-keys button.
    std::function<engine::Ref<GraphicsBase>()> keyShop;
    // The popup of the bonus game found on the tickets (kFortuneWheel or kScratchCard).
    std::function<engine::Ref<GraphicsBase>(int game)> bonusGame;
};

// What an offline game brought, handed to the reward screen as the game ends.
struct GameRewards {
    int nBingo = 0;
    int nDaubs = 0;
    int nTrunks = 0;
    int nKeys = 0;
    int nCoins = 0;
    int nXp = 0;
    int nGames = 0;      // bonus games found on the tickets
    int nBonusGame = 3;  // which bonus game they are (RewardScene::kFortuneWheel, kScratchCard)
};

class RewardScene : public GraphicsBase {
public:
    static constexpr float kLayerWidth = 1133;
    static constexpr float kLayerHeight = 720;
    static constexpr float kTransitionSeconds = 0.5f;
    static constexpr float kResetSeconds = 2;
    static constexpr int kCoinEntries = 3;
    // Bonus games as ticketDetails::hiddenBonusGame names them.
    static constexpr int kFortuneWheel = 3;
    static constexpr int kScratchCard = 5;

    static RewardLinks& links();

    static engine::Ref<RewardScene> create(const GameRewards& brought);
    static engine::Ref<engine::Scene> scene(const GameRewards& brought);
    ~RewardScene() override;
    bool init(const GameRewards& brought) {
        rewards = brought;
        return init();
    }
    bool init() override;

    // What the game brought; the chests and the bonus games are used up from it.
    GameRewards rewards;

    // The result layer: the counts, the achievements they raise and the level-up.
    void getRewardsLayer();
    // The chest layer and its pool.
    void getTrunkLayer();

    void continueCallback(engine::Object* sender);
    void playBonusGames(engine::Object* sender);
    void skipCallback(engine::Object* sender);
    void openCallback(engine::Object* sender);
    void needkeyCallback(engine::Object* sender);
    // 2 s after a chest: the next one, or the way out.
    void resetChest(float dt);
    // "updateinventory1"
    void updateKeys(engine::Object* payload);

    engine::Ref<GraphicsBase> currentLayer;
    engine::Array<trunkItem> trunkPool;
    // The selected theme's collection: the chests' pieces are collected through it.
    engine::Ref<CollectionLayer> collection;
    bool bChestOpened = false;
    bool bPieceWon = false;
    engine::Ref<engine::Sprite> chestSprite;
    engine::Ref<engine::BitmapLabel> chestCountLabel;
    engine::Ref<engine::BitmapLabel> keyLabel;
    engine::Ref<engine::BitmapLabel> costLabel;
    engine::Ref<engine::MenuItemImage> skipButton;
    engine::Ref<engine::MenuItemImage> openButton;

private:
    void buildTrunkPool();
    // The entry a draw gives: an already collected piece yields to the next uncollected one.
    trunkItem* pieceFor(size_t drawn) const;
    void addBox(float x, float y, int count, const std::string& icon, float iconX, float iconY,
                float iconScale);
    void levelUp();
    void openOverlay(int type);
    void raise(int id, int amount);
    void offerCollection();
    void goToMenu();
    bool bLeaving = false;
    bool bCollectionShown = false;
};
