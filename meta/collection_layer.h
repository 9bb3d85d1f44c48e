#pragma once
// Collections: every theme hides 22 items laid out like a ticket, three rows of nine cells of
// which five stay blank. Items come from chests or, one at a time, from the shovel for 5 gems;
// each raises achievement 7 and the theme's collection achievement.
//
// A theme's cell states live in the key-value store as one JSON record under "levelachv%d":
// {"0":[9 states],"1":[...],"2":[...]}, 0 hidden, 1 collected, 2 blank.
//
// CollectionLayer is the popup that shows a theme's collection and holds the loaded theme's cells.

#include <array>
#include <string>
#include <vector>

#include "app/graphics_base.h"
#include "engine/containers.h"

// One cell of a collection.
class collectItem : public engine::Object {
public:
    static engine::Ref<collectItem> create() { return engine::create<collectItem>(); }
    bool init() { return true; }

    enum { HIDDEN = 0, COLLECTED = 1, BLANK = 2 };

    std::string strImage;  // blank cells hold a name that is never drawn
    int nState = HIDDEN;
    // Drawn over an uncollected item while the popup shows it.
    engine::Weak<engine::Sprite> coverSprite;
    engine::Weak<engine::Sprite> coverSprite2;
};

class CollectionLayer : public GraphicsBase {
public:
    static constexpr int kRows = 3;
    static constexpr int kColumns = 9;
    static constexpr int kItems = 22;
    static constexpr int kUnlockCost = 5;  // gems
    static constexpr float kWidth = 1133;
    static constexpr float kHeight = 720;
    using States = std::array<std::array<int, kColumns>, kRows>;

    // Run-long (start values in meta_statics.cpp). The loaded theme's cells, three rows of nine.
    static std::vector<engine::Array<collectItem>>& listItems;
    // The theme whose cells listItems holds.
    static int& nLevel;

    // Whether a cell holds an item (the others stay blank).
    static bool isItemCell(int row, int column);
    // "theme%d/l%d%d.png" of theme, theme and item number (1 to 22, in reading order).
    static std::string itemImage(int theme, int row, int column);
    // Every item hidden, every blank cell blank.
    static States initialStates();
    static std::string encodeRecord(const States& states);

    // The text stored under "levelachv%d", or `fallback` when there is none.
    static std::string getLevelAchievement(int theme, const std::string& fallback);
    static void setLevelAchievement(const std::string& text, int theme);

    // Collected items of a theme, 0 to 22; 0 when the theme has no record.
    static int getCollectionCount(int theme);
    static int getCollectedItemCount(int theme) { return getCollectionCount(theme); }
    // Themes 1 to 11 back to no item collected; the later themes keep theirs.
    static void reset();

    // A full-screen collection layer; empties listItems.
    static engine::Ref<CollectionLayer> create() { return engine::create<CollectionLayer>(); }
    ~CollectionLayer() override;
    bool init() override;

    // Loads a theme's cells into listItems, writing the first record of a theme never loaded.
    void populateItems(int theme);
    // Marks a loaded cell collected (raising the achievements when it was hidden) and stores
    // the loaded theme's record.
    void updateCollectedItem(int row, int column);

    // Sizes the popup and shows the theme's collection; returns the popup.
    CollectionLayer* getPopupScreenLayer(int theme);
    void unlockCallback(engine::Object* sender);
    void unlockHidden(engine::Object* sender);
    void menuCloseCallback(engine::Object* sender);
    void enableShowel(engine::Object* payload);

    int nCollected = 0;
    engine::Ref<engine::MenuItemImage> shovelButton;
    engine::Ref<engine::MenuItemImage> closeButton;

private:
    // Fits the rewards text to its box below the ticket grid, whose bottom edge is given.
    void keepBelow(engine::Label& text, float gridBottom);
    void storeRecord();
};
