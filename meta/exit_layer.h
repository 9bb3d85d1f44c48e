#pragma once
// The modal dialogs: leaving a game or the menu, the live game's new-game notice and options
// panel, buying boosters with gems, unlocking a hidden item, the celebration overlays, low
// tickets, resetting progress, the referral offer and credit, and the roulette's reset of bets.
//
// Each dialog is a fresh ExitLayer filled by one builder. The opener shows it as a popup
// (GraphicsBase::openPopup), which raises the opener's bDialogOpen; the dialog's buttons act on
// the player state and on the opener. Closing releases the opener, whose flag falls with its
// last open popup.

#include <functional>
#include <string>

#include "app/graphics_base.h"

// What the dialogs do on screens of other subsystems, filled at launch (app/links.h); an entry
// left empty is logged and skipped. The calls on the opener get it as is.
struct DialogLinks {
    using SceneFactory = std::function<engine::Ref<engine::Scene>()>;
    using PopupFactory = std::function<engine::Ref<GraphicsBase>()>;
    using OpenerCall = std::function<void(GraphicsBase* opener)>;

    // Whether the game being played is the offline one; empty: it is.
    std::function<bool()> offlineGame;
    SceneFactory menuScene;   // the main menu, after leaving a game
    SceneFactory themeScene;  // the theme chooser, after leaving the menu or a reset
    // The live-game settings screen that the options panel pushes, in the screen's own launch
    // mode: its first page before a new round (1), or joining by pass code (3).
    std::function<engine::Ref<engine::Scene>(int launch)> liveSettingsScene;
    PopupFactory friendsHelpPopup;     // help on its play-with-friends page, ads shown on close
    PopupFactory ticketExchangePopup;  // the exchange popup on its tickets tab
    std::function<void()> resetAchievements;
    std::function<void()> resetCollections;
    std::function<void()> disconnectChat;    // the chat server's connection
    std::function<void()> dropChatObserver;  // the chat popup's observer of new lines
    OpenerCall closeGameSocket;     // the live game leaves its game and closes its connection
    OpenerCall startNewGame;        // the live game asks for a new ticket
    OpenerCall boostersPurchased;   // the offline game shows the new booster count
    OpenerCall hideReferralBadge;   // the menu hides its referral badge and count
    OpenerCall resetBets;           // the roulette clears its table
};

class ExitLayer : public GraphicsBase {
public:
    static constexpr float kWidth = 787;
    static constexpr float kHeight = 500;
    static constexpr float kBetsWidth = 1028;
    static constexpr float kBetsHeight = 612;
    static constexpr int kGemsPerBoosterPack = 30;
    static constexpr int kBoostersPerPack = 20;
    static constexpr const char* kShareTitle = "Nuvora Rivez";
    static constexpr int kShareMarket = 10;

    // Dialog types that select what the shared Yes does.
    static constexpr int kLeaveGame = 1;
    static constexpr int kLeaveMenu = 2;
    static constexpr int kLeaveAfterReset = 4;
    // Overlay types.
    static constexpr int kAchievementUnlocked = 1;
    static constexpr int kLevelUp = 2;
    static constexpr int kThemeUnlocked = 3;
    // Referral types.
    static constexpr int kReferralOffer = 1;
    static constexpr int kReferralCredit = 2;

    // Armed by the hidden-item dialog's Yes: the collection popup unlocks the next item tapped
    // (run-long, start value in meta_statics.cpp).
    static bool& bUnlockHidden;

    static DialogLinks& links();

    // A new, initialised, empty dialog.
    static engine::Ref<ExitLayer> create() { return engine::create<ExitLayer>(); }
    bool init() override { return initBase(); }

    // Builders: each fills this dialog and returns it; `opener` becomes its owner.
    ExitLayer* getExitScreenLayer(GraphicsBase* opener, int type);
    ExitLayer* getNewGameLayer(GraphicsBase* opener, int type);
    ExitLayer* getSettingsScreenLayer(GraphicsBase* opener, int type);
    ExitLayer* getPowerBuyLayer(GraphicsBase* opener, int type);
    ExitLayer* getHiddenUnlockScreenLayer(GraphicsBase* opener, int type);
    ExitLayer* UnlockedScreenLayer(GraphicsBase* opener, int type);
    ExitLayer* getLowTicketsLayer(GraphicsBase* opener, int type);
    ExitLayer* getResetScreenLayer(GraphicsBase* opener, int type);
    ExitLayer* getResetConfirmScreenLayer(GraphicsBase* opener, int type);
    ExitLayer* getReferralScreenLayer(GraphicsBase* opener, int type);
    // The roulette's question; its caller sets the owner.
    ExitLayer* getExitScreenLayer1(int type);

    // Close: releases the opener and removes the dialog (three names, one behaviour).
    void noCallback(engine::Object* sender);
    void noCallback1(engine::Object* sender);
    void noCallback2(engine::Object* sender);

    void yesCallback(engine::Object* sender);
    void newGameStart(engine::Object* sender);
    void joinGame1(engine::Object* sender);
    void playPrevGame(engine::Object* sender);
    void hostGame(engine::Object* sender);
    void shareGameCode(engine::Object* sender);
    void helpCallback(engine::Object* sender);
    void powerAddCallback(engine::Object* sender);
    void yesUnlock(engine::Object* sender);
    void UnlockShowelNo(engine::Object* sender);
    void enableTap(float dt);
    void closeUnlock(engine::Object* sender);
    void buyTicketCallback(engine::Object* sender);
    void resetGame(engine::Object* sender);
    void launchThemeCallback(engine::Object* sender);
    void credtiBonus(engine::Object* sender);
    void shareCallback(engine::Object* sender);
    void yesCallback1(engine::Object* sender);

    // The referral bonus kind as a word: "Tickets", "Gems", "Keys", "Power ups" or "Coins".
    static std::string bonusKindWord(int bonusType);
    // The shared link of a referral key, on the configured referral host.
    static std::string referralLink(const std::string& key);

    int nDialogType = 0;

private:
    // The 787 x 500 frame shared by most dialogs.
    void initDialog(GraphicsBase* opener, int type);
    engine::Ref<engine::BitmapLabel> addText(float x, float y, const std::string& text,
                                             double units);
    // Yes at (W/4 - 121, H - 120), No at (3W/4 - 121, H - 120); pressed faces serve as disabled.
    void addYesNo(void (ExitLayer::*yes)(engine::Object*),
                  void (ExitLayer::*no)(engine::Object*) = &ExitLayer::noCallback,
                  const char* folder = "", const char* yesPressed = "yespress.png",
                  const char* noNormal = "nonormal.png", const char* noPressed = "nopress.png");
    void addOk(void (ExitLayer::*ok)(engine::Object*));
    // A system-font text in a 650 x 400 box, centred at a layout point.
    engine::Ref<engine::Label> addBoxText(float x, float y, const std::string& text,
                                          const std::string& font, engine::TextVAlign valign);
    // Leaves the opener for the menu or the theme chooser (yesCallback).
    void leaveGameScreen(GraphicsBase* opener);
    void leaveMenu(GraphicsBase* opener);
    void pushLiveSettings(int launch);
    float midX() const { return static_cast<float>(nWidth / 2); }
    float midY() const { return static_cast<float>(nHeight / 2); }
};
