#pragma once
// The theme chooser, the first game screen of a run: the twenty-one themes as cards in a
// horizontal table, each locked until its unlock level or showing how much of its collection
// is found. Choosing a card stores "theme" (saved by the menu that follows) and opens the menu.
// The run's first chooser starts the background music; every later one shows an interstitial.
// The back key leaves the app.

#include <functional>

#include "app/graphics_base.h"
#include "engine/table_view.h"

class gameData;

// Where the chooser leads. Its links are filled at launch (app/links.h).
struct ThemeLinks {
    // The main menu, which a chosen theme opens.
    std::function<engine::Ref<engine::Scene>()> menuScene;
    // Pushes the more-games screen as the exit offer: the back key's, where the app may end.
    std::function<void()> pushExitOffer;
};

class ThemeScene : public GraphicsBase,
                   public engine::TableViewDataSource,
                   public engine::TableViewDelegate {
public:
    static constexpr int kThemes = 21;
    static constexpr int kItemsPerTheme = 22;
    static constexpr float kCardWidth = 287;
    static constexpr float kCardHeight = 363;
    static constexpr float kTableWidth = 1148;  // four cards
    static constexpr float kTableHeight = 500;
    // The offset that shows the last four cards: 1148 - 21 x 287.
    static constexpr float kLastOffset = kTableWidth - kThemes * kCardWidth;
    static constexpr float kPageSeconds = 0.2f;
    static constexpr float kMenuDelay = 0.7f;
    static constexpr float kFillSeconds = 0.4f;

    // The unlock level of theme i + 1 at index i; the last two entries belong to no theme yet.
    static constexpr int nThemeLeve[23] = {1,   4,   10,  20,  30,  45,  60,  75,
                                           95,  120, 145, 170, 200, 230, 260, 290,
                                           320, 350, 380, 410, 440, 470, 500};
    static const char* const kThemePictures[kThemes];

    // Run-long (start values in meta_statics.cpp).
    static gameData*& data;  // the player state
    static bool& isFirst;    // no chooser has finished entering in this run yet

    static ThemeLinks& links();

    static engine::Ref<ThemeScene> create() { return engine::create<ThemeScene>(); }
    static engine::Ref<engine::Scene> scene();

    // Theme 1 never is, whatever "level" holds.
    static bool isLocked(int index, int level);

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onKeyReleased(int code) override;

    void leftCallback(engine::Object* sender);
    void rightCallback(engine::Object* sender);
    void gotoMenuScene(float dt);

    // Table view
    size_t cellCount(engine::TableView* table) override;
    engine::Size cellSize(engine::TableView* table, size_t index) override;
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* table, size_t index) override;
    void cellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrolled(engine::ScrollView* view) override;

    engine::Weak<engine::TableView> tableView;
    bool bPaging = false;
    float fPageTarget = 0;

private:
    void pageTo(float target);
    void startMusic();
};
