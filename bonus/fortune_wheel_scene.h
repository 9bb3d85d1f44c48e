#pragma once
// The fortune wheel: a full-screen popup over the menu (its bonus-game icon) or the reward screen
// (its games box). Each spin spends a wheel spin and turns the wheel of 16 segments to one chosen
// uniformly, which pays coins, a ticket, a key, nothing, a free spin or a star; three stars in a
// row build a jackpot. With no spins left the spin button opens the purchase dialog instead.
//
// A spin is settled at its press: the segment drawn, the spin spent and the prize credited in
// one save. The turn and the labels only show it, so an app killed while the wheel turns loses
// neither the spin nor its prize.

#include <string>

#include "bonus/bonus_popup.h"
#include "engine/containers.h"

// One segment's prize: `amount` of its kind.
class wheelItem : public engine::Object {
public:
    enum { EMPTY = 0, COINS = 1, TICKET = 2, KEY = 3, SPECIAL = -1 /* a star or a free spin */ };

    static engine::Ref<wheelItem> create(const std::string& name, int amount, int kind) {
        return engine::create<wheelItem>(name, amount, kind);
    }
    bool init(const std::string& item_name, int item_amount, int item_kind) {
        name = item_name;
        amount = item_amount;
        kind = item_kind;
        return true;
    }

    std::string name;
    int amount = 0;
    int kind = EMPTY;
};

class FortuneWheelScene : public BonusPopup {
public:
    static constexpr int kSegments = 16;
    static constexpr float kSegmentDegrees = 22.5f;
    static constexpr float kTurnSeconds = 2;
    static constexpr int kStarSegment = 8;
    static constexpr int kSpinAgainSegment = 0;
    static constexpr int kStreak = 3;
    // What the first, second and third star of a streak add to the streak's running win.
    static constexpr int kStarSteps[kStreak] = {50, 200, 600};
    static constexpr int kSpinAchievement = 28;
    static constexpr int kVideoKind = 3;
    // Spins a video grants at most, whatever the Java side says.
    static constexpr int kMaxVideoSpins = 50;
    static constexpr float kZoomFromMenu = 1.1f;

    // The purchase dialog is open: spin and the scratch card's play button do nothing (run-long,
    // start value in bonus_statics.cpp).
    static bool& buyDialogShown;

    static engine::Ref<FortuneWheelScene> create() { return engine::create<FortuneWheelScene>(); }
    bool init() override { return initBase(); }

    // Builds the content; the opener then shows the popup over itself, zoomed.
    FortuneWheelScene* getPopupLayer();
    // A new wheel, built, for its opener to show.
    static engine::Ref<FortuneWheelScene> popup();

    void spinCallback(engine::Object* sender);
    // The end of the turn: the labels show the prize the press credited.
    void spinDone();
    void closeCallback(engine::Object* sender);
    void viewVideoCallback(engine::Object* sender);
    void updateSpinCallback(engine::Object* payload);  // "updateinventory"
    void updateInventory(engine::Object* payload);     // "earnedReward_wheel"
    // The spin button's faces (under the wheel's folder) and the spins owned.
    void updateSpinText(const char* normal, const char* selected, const char* disabled);

    // The item a segment gives: segment 0 the last item ("Spin again"), segment s item s - 1.
    const wheelItem& itemFor(int segment) const;
    // The turn for a segment, in whole degrees.
    static int turnDegrees(int segment);
    // The spins a rewarded video grants: "RewardSpin", kept within 0 and kMaxVideoSpins.
    static int videoSpins();

    std::string strPrefix = "bonus/wheel/";
    engine::Array<wheelItem> items;
    engine::Ref<engine::MenuItemImage> spinButton;
    engine::Ref<engine::Sprite> wheelSprite;
    engine::Ref<engine::BitmapLabel> countLabel;
    engine::Ref<engine::BitmapLabel> winLabel;
    engine::Ref<engine::BitmapLabel> videoLabel;
    engine::Ref<engine::MenuItemImage> videoButton;
    engine::Array<engine::Sprite> starSprites;
    int nSegment = 0;
    int nStars = 0;
    int nRunningWin = 0;
    bool bSpinning = false;
    // What "WIN PAID" shows when the wheel stops.
    std::string strWinShown;

private:
    std::string picture(const char* name) const { return strPrefix + name; }
    // Credits the prize of `nSegment` and moves the streak on, saved at once; the free spins it
    // gave.
    int settle();
    void showStars(int lit);
    void pulseWin(const std::string& text);
};
