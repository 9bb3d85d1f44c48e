#pragma once
// Achievements: 39 fixed goals, each paying a reward in one of the four balances once reached.
//
// Progress lives in the key-value store, one JSON record per achievement under "target%d"; nothing
// is cached, every operation reads the store again. The games, the reward screen, the collections
// and the fortune wheel raise progress through updateAchievement(); completing a goal pays its
// reward at once and opens the achievement overlay over the screen that raised it.
//
// AchievementLayer is also the popup that lists the achievements.

#include <string>

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/table_view.h"

// One achievement.
class target : public engine::Object {
public:
    static engine::Ref<target> create() { return engine::create<target>(); }
    bool init() { return true; }

    // Reward kinds, named as the balances they credit.
    enum { COINS = 1, KEYS = 2, TICKETS = 3, GEMS = 4 };

    int nId = 1;
    int nTarget = 200;  // goal
    int nScore = 0;     // progress, 0 to nTarget
    int nBonus = 400;   // reward amount
    int nBonusType = COINS;
    bool bAchieved = false;  // reached and paid
    std::string strMsg;
    std::string strIcon;  // list icon of the reward kind; not stored
};

class AchievementLayer : public GraphicsBase,
                         public engine::TableViewDataSource,
                         public engine::TableViewDelegate {
public:
    enum {
        PLAY_GAMES = 1,
        OPEN_CHESTS = 3,
        OBTAIN_BINGOS = 4,
        DAUBS = 5,
        USE_POWER = 6,
        COLLECT_ITEMS = 7,
        OBTAIN_XP = 8,
        REACH_LEVEL3 = 9,
        REACH_LEVEL6 = 10,
        TICKET_COINS = 11,
        TICKET_KEYS = 12,
        CHEST_KEYS = 13,
        CHEST_COINS = 14,
        CHEST_TICKETS = 15,
        PRIZE_LINE1 = 18,
        PRIZE_LINE2 = 19,
        PRIZE_LINE3 = 20,
        PRIZE_FULLHOUSE = 21,
        PRIZE_CENTER_COLUMN = 22,
        PRIZE_SAFETY_TRIANGLE = 23,
        PRIZE_EARLY5 = 24,
        PRIZE_EARLY7 = 25,
        PRIZE_EARLY10 = 26,
        PRIZE_CORNER = 27,
        WHEEL_SPINS = 28,
    };
    static constexpr int kTargetCount = 39;
    static constexpr float kWidth = 1133;
    static constexpr float kHeight = 720;
    static constexpr float kRowWidth = 958;
    static constexpr float kRowHeight = 159;

    // --- Records -----------------------------------------------------------------------------
    // The 39 achievements in list order, no progress.
    static engine::Array<target> getDefaultTargets();
    // Compact record text: "id", "target", "scr", "bonustype", "bonus", "isachieved", "msg".
    static std::string encodeTarget(const target& record);
    // A record read from its text, missing members taking their defaults. Text that is not a
    // JSON object gives a record of defaults and, when `valid` is given, false there.
    static engine::Ref<target> decodeTarget(const std::string& text, bool* valid = nullptr);
    // The text stored under "target%d", or `fallback` when there is none.
    static std::string getTargetString(int id, const std::string& fallback);
    static void setTargetString(const std::string& text, int id);

    // The list's records in list order: the stored progress and flag with the table's goal,
    // text and reward; themes 1 to 10 show their collected item counts. Writes nothing.
    static engine::Array<target> getTargets();
    // The collection achievement of themes 1 to 14; 0 for any other theme.
    static int collectionAchievementId(int theme);
    // Whether the theme's collection achievement is reached, by the first record of its id.
    static bool isCollectionComplete(const engine::Array<target>& targets, int theme);

    // Adds progress; reaching the goal pays the reward and opens the overlay over `screen`.
    // Ids outside the table and achievements already reached change nothing.
    static void updateAchievement(int id, GraphicsBase* screen) {
        updateAchievement(id, 1, screen);
    }
    static void updateAchievement(int id, int amount, GraphicsBase* screen);
    // Every achievement back to no progress.
    static void reset();

    // The overlay that celebrates a reached achievement, opened over `screen`.
    static void openUnlockedOverlay(GraphicsBase* screen);

    // --- Popup -------------------------------------------------------------------------------
    static engine::Ref<AchievementLayer> create() { return engine::create<AchievementLayer>(); }
    bool init() override { return initBase(); }
    // Sizes the popup and builds its list; returns the popup. The argument is not used.
    AchievementLayer* getPopupScreenLayer(int);
    void menuCloseCallback(engine::Object* sender);

    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    void cellTouched(engine::TableView*, engine::TableViewCell*) override {}

    engine::Array<target> records;
    engine::Ref<engine::TableView> tableView;
};
