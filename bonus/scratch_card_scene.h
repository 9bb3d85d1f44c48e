#pragma once
// The scratch card: a full-screen popup over the menu (its bonus-game icon) or the reward screen
// (its games box). NEW spends a scratch card and draws a 3 x 3 card of symbols under a film of
// 11 x 13 tiles; rubbing takes the film away, and once 75 tiles are gone the card is judged
// against six pay rows, each paying when its symbol shows at least three times. With no cards
// left the button reads BUY and opens the purchase dialog.

#include <string>
#include <vector>

#include "bonus/bonus_popup.h"
#include "engine/containers.h"

// One cell of the card.
class maincarddetail : public engine::Object {
public:
    static engine::Ref<maincarddetail> create() { return engine::create<maincarddetail>(); }
    bool init() { return true; }
    engine::Ref<engine::Sprite> sprite;
    std::string symbol;
};

// One icon of a pay row; the third of a row carries the row's caption.
class paycarddetail : public engine::Object {
public:
    static engine::Ref<paycarddetail> create() { return engine::create<paycarddetail>(); }
    bool init() { return true; }
    engine::Ref<engine::Sprite> sprite;
    std::string symbol;
    bool bMatched = false;
    engine::Ref<engine::BitmapLabel> caption;
};

// One tile of the film; its sprite goes once it is scratched off.
class Flimdetail : public engine::Object {
public:
    static engine::Ref<Flimdetail> create() { return engine::create<Flimdetail>(); }
    bool init() { return true; }
    engine::Ref<engine::Sprite> sprite;
};

class ScratchCardScene : public BonusPopup {
public:
    static constexpr int kPoolSize = 36;
    static constexpr int kCardSide = 3;
    static constexpr int kPayRows = 6;
    static constexpr int kFilmRows = 11;
    static constexpr int kFilmColumns = 13;
    // The card is judged once more tiles than this are gone (75 of the 143).
    static constexpr int kScratchedToFinish = 74;
    static constexpr int kMatchesToPay = 3;
    static constexpr int kVideoKind = 2;
    static constexpr float kBubbleRise = 100;
    static constexpr int kVerdictZ = 10000;
    static constexpr float kPulseInterval = 0.3f;
    static constexpr int kPulseSteps = 5;
    static constexpr float kZoomFromMenu = 1.0f;
    // Card states.
    enum { NOT_BOUGHT = 0, BOUGHT = 1, WON = 2, LOST = 3 };

    static engine::Ref<ScratchCardScene> create() { return engine::create<ScratchCardScene>(); }
    bool init() override { return initBase(); }

    // Builds the content; the opener then shows the popup over itself, zoomed.
    ScratchCardScene* getPopupLayer();
    // A new card, built, for its opener to show.
    static engine::Ref<ScratchCardScene> popup();
    // The symbol pool and the pay symbols.
    void init1();
    // A new card, its pay table and a whole film, then the matches.
    void DrawImage();
    // Marks every pay row whose symbol shows at least three times on the card.
    void Checkmaching();
    // Counts the tiles gone and finishes the card past the threshold.
    void remainingflim();
    // Judges the finished card and pays its matched rows.
    void changImage();

    void playcallback(engine::Object* sender);      // NEW / BUY
    void menuCloseCallback(engine::Object* sender);
    void viewVideoCallback(engine::Object* sender);
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    void onTouchesMoved(const std::vector<engine::Touch>& touches) override;
    void updateCardCount(engine::Object* payload);  // "updateinventory"
    void updateInventory(engine::Object* payload);  // "earnedReward_scratch"

    // The row's image and caption, top row first.
    static const char* payCaption(int row);

    std::vector<std::string> symbolPool;
    std::vector<std::string> paySymbols;
    std::vector<engine::Array<maincarddetail>> cardRows;
    std::vector<engine::Array<paycarddetail>> payRows;
    std::vector<engine::Array<Flimdetail>> filmRows;
    engine::Ref<engine::BitmapLabel> countLabel;
    engine::Ref<engine::BitmapLabel> captionLabel;
    engine::Ref<engine::BitmapLabel> statusLabel;
    engine::Ref<engine::BitmapLabel> videoLabel;
    engine::Ref<engine::MenuItemImage> videoButton;
    bool bCardDone = true;
    int nCardState = NOT_BOUGHT;
    int nScratched = 0;
    int nPulseTicks = 0;

private:
    void clearCard();
    void showCount();
    // Takes off the first remaining tile of each row that strictly holds the point.
    void scratchAt(engine::Vec2 point);
    void pulseVerdict(float dt);
    void credit(int row);
};
