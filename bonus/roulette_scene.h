#pragma once
// The roulette: a full screen pushed over the menu, on which the player stakes coins on 154
// betting spots, spins a single-zero wheel and is paid by the numbers each winning spot covers.
// Bets stay on the table across spins and visits (stored under "betkey").
//
// A spin charges the bets, draws the result and pays it in one write at the press; the wheel and
// the result only show it over the next 5.3 s, so an app killed meanwhile loses nothing.
// Everything that changes the bets or leaves waits while a spin, the chip tray or a popup runs.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/graphics_base.h"
#include "bonus/roulette_table.h"
#include "engine/containers.h"

// One betting spot.
class Bitdetails : public engine::Object {
public:
    static engine::Ref<Bitdetails> create() { return engine::create<Bitdetails>(); }
    bool init() { return true; }

    engine::Ref<engine::Sprite> sprite;     // hidden, "betspot.png" when empty, a chip with a bet
    engine::Ref<engine::Sprite> winSprite;  // the highlight of a spot that won the last spin
    bool bHasBet = false;
    bool bHighlighted = false;
    int x = 0;
    int y = 0;
    int stake = 0;
    std::vector<int> numbers;
};

// One bet as stored: the spot's row, its position in the row, the stake.
class Betinfo : public engine::Object {
public:
    static engine::Ref<Betinfo> create(int row, int spot, int stake) {
        return engine::create<Betinfo>(row, spot, stake);
    }
    bool init(int r, int s, int t) {
        row = r;
        spot = s;
        stake = t;
        return true;
    }
    int row = 0;
    int spot = 0;
    int stake = 0;
};

// One chip out of the chip tray; the button's tag is the chip.
class Bitdetail2 : public engine::Object {
public:
    static engine::Ref<Bitdetail2> create() { return engine::create<Bitdetail2>(); }
    bool init() { return true; }
    engine::Ref<engine::MenuItemImage> button;
};

// One entry of the result history.
class Numberdetails : public engine::Object {
public:
    static engine::Ref<Numberdetails> create(int n) { return engine::create<Numberdetails>(n); }
    bool init(int n) {
        number = n;
        return true;
    }
    engine::Ref<engine::BitmapLabel> label;  // null until shown
    int number = 0;
};

class NewGamescene : public GraphicsBase {
public:
    static constexpr int kAdEvery = 5;  // every fifth accepted spin press shows an ad instead
    static constexpr int kHistory = 5;
    static constexpr int kResetBetsDialog = 2;

    // The pay table is open (run-long, start value in bonus_statics.cpp).
    static bool& bPopupShown;
    // The help popup of the pay table has closed.
    static void payTableClosed() { bPopupShown = false; }

    static engine::Ref<NewGamescene> create() { return engine::create<NewGamescene>(); }
    static engine::Ref<engine::Scene> scene() { return wrapInScene(create()); }
    bool init() override;
    void onKeyReleased(int code) override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;

    // Stored bets: "betkey" to savedBets and back.
    void loadbets();
    void savebets();
    // Clears the table (the reset dialog's Yes).
    void resetBets();
    // Shows what the spin's result won: the winning spots light up, the counters follow.
    void CheckWincondition();
    // What the bets charged at the last press win on `result`.
    int winFor(int result) const;

    void Rotatecallback(engine::Object* sender);     // spin
    void betcallback(engine::Object* sender);        // chip tray
    void Refreshcallback(engine::Object* sender);    // reset
    void quitGameCallback(engine::Object* sender);   // home
    void paytableCallback(engine::Object* sender);   // pay table
    void Getbittype(engine::Object* sender);         // a chip of the tray
    void keyBackClicked1();

    // The spot a layout point falls on: searched row by row, each row in order, the first hit
    // winning; null for none.
    Bitdetails* spotAt(int tx, int ty) const;

    std::string strPrefix = "roulette/";
    std::vector<engine::Array<Bitdetails>> spotRows;
    std::vector<std::string> chipImages;
    engine::Array<engine::Sprite> blinkList;
    engine::Array<Bitdetail2> trayChips;
    engine::Array<Numberdetails> history;
    engine::Array<Betinfo> savedBets;
    std::map<int, engine::Ref<engine::BitmapLabel>> numberLabels;
    engine::Ref<engine::BitmapLabel> winLabel;
    engine::Ref<engine::BitmapLabel> creditsLabel;
    engine::Ref<engine::BitmapLabel> betLabel;
    int nChip = 0;
    int nWin = 0;
    int nTrayY = 0;
    int nTotalBet = 0;
    int nResult = 0;
    bool bBusy = false;
    int nTrayIndex = -1;
    int nSpinPresses = 0;
    bool bSpotsShown = false;
    engine::Ref<engine::Layer> wheelLayer;
    engine::Ref<engine::Layer> ballLayer;
    // wheelTop ("3.png") and wheelInner ("4.png") turn together on wheelDisc.
    engine::Ref<engine::Node> wheelDisc;
    engine::Ref<engine::Sprite> wheelTop;
    engine::Ref<engine::Sprite> wheelInner;
    engine::Ref<engine::Sprite> ballSprite;
    engine::Ref<engine::Sprite> resultMarker;
    engine::Ref<engine::Label> bigNumber;
    int nBigSize = 0;
    int nBigTicks = 0;
    int nTurnTicks = 0;

private:
    void addBackground();
    void addButtons();
    // The grid's boxes and texts; the texts are returned, to be raised above the spots.
    std::vector<engine::Ref<engine::BitmapLabel>> addNumberGrid();
    void addSpots();
    void restoreBets();
    void addWheel();
    std::string art(const char* name) const { return strPrefix + name; }

    void placeBet(Bitdetails& spot, int row, int position);
    void removeBet(Bitdetails& spot, int row, int position);
    void showEmptySpots();
    void hideEmptySpots();
    void removeHighlight(Bitdetails& spot);
    void clearHighlights();
    void showCounters();

    void trayTick(float dt);
    void retractTray();
    void chipBack(Bitdetail2* chip);

    void turnTick(float dt);
    void resultStep(float dt);
    void bigTick(float dt);
    void spinFinished();
    void addHistory(int number);
    void blink(engine::Sprite* sprite);
    void blinkTick(float dt);

    // The spin under way holds the screen until its result has shown; a tray retraction that
    // ends meanwhile leaves it held.
    bool bSpinning = false;
    bool bLeaving = false;
    // The bets the last press charged, with their stakes: what its result pays.
    std::vector<std::pair<engine::Ref<Bitdetails>, int>> chargedBets;
};
