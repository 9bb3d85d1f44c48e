#pragma once
// The main menu, the hub of the game: the balances, the level and its progress, a top and a
// bottom bar of buttons (exchange, achievements, collections, settings, help, chat, sharing,
// more games) and the three ways into a game: offline, live at a public table, live with friends.
// It also hosts the daily ticket bonus, the bonus-game icon, the video reward and the referral
// button.
//
// Files: bingo_menu.cpp (set-up, bars, buttons, observers, leaving, the links registered in other
// screens), bingo_menu_bonus.cpp (daily bonus, bonus-game icon and video reward).
//
// The menu leaves for good by the live buttons, the leave and reset-done dialogs and the start of
// an offline game by the ticket chooser; each path removes its five observers first, and its
// destruction removes any left.

#include <functional>

#include "app/graphics_base.h"
#include "engine/progress.h"

class gameData;

// What the menu reaches in the other subsystems, filled at launch (app/links.h). An empty entry
// is logged and its button does nothing (a live button then does not leave the menu at all).
struct MenuLinks {
    using SceneFactory = std::function<engine::Ref<engine::Scene>()>;
    using PopupFactory = std::function<engine::Ref<GraphicsBase>()>;

    // The exchange popup on a tab (GemsBuyLayer::kCoinsTab, kTicketsTab), shown centred, and
    // the key shop, which places itself: the counters' and the keys button's.
    std::function<engine::Ref<GraphicsBase>(int tab)> exchangePopup;
    PopupFactory keyExchangePopup;
    PopupFactory settingsPopup;  // the settings button's popup
    PopupFactory helpPopup;      // the help button's: how to play
    // The chat: back to the public chat's lines as the menu is set up, the unread lines for the
    // badge, the chat server's connection (made by the chat button, ended when the menu is left
    // for good) and the chat popup.
    std::function<void()> resetPublicChat;
    std::function<int()> unreadMessages;
    std::function<void()> connectChat;
    std::function<void()> disconnectChat;
    PopupFactory chatPopup;
    // The live game of the live and friends buttons: at public tables (1) or with friends (0),
    // and its screen.
    std::function<void(int publicTables)> setLiveGamePG;
    SceneFactory liveGameScene;
    SceneFactory moreGamesScene;  // the more-games button's screen, the plain list
    SceneFactory supportScene;    // the profile button's support screen, on its first page
    // The ticket game: the mode of the next game, offline or live (the play buttons set it
    // first), and the play button's ticket chooser, which starts an offline game.
    std::function<void(bool offline)> setGameMode;
    PopupFactory ticketChooser;
    // The bonus games of the daily icon: the roulette's screen, pushed over the menu, and the
    // scratch card's and the fortune wheel's popups.
    SceneFactory rouletteScene;
    PopupFactory scratchCardPopup;
    PopupFactory fortuneWheelPopup;
};

class BingoMenu : public GraphicsBase {
public:
    static constexpr float kTopBarHeight = 800;
    static constexpr float kBottomBarWidth = 1280;
    static constexpr float kBottomBarHeight = 215;
    static constexpr float kLevelFillSeconds = 1;
    static constexpr float kLiveTransitionSeconds = 0.5f;
    static constexpr float kBubbleRise = 100;
    static constexpr int kLowTickets = 2;  // at or below: the low-tickets dialog at set-up
    static constexpr int kLowTicketsDialog = 4;
    static constexpr int kLeaveDialog = 2;
    static constexpr int kReferralChance = 9;  // one entry in nine offers the referral dialog
    static constexpr int kRatingEntry = 3;     // Count on the run's second menu entry
    static constexpr float kReferralPulseSeconds = 2;
    static constexpr float kReferralPulseScale = 0.85f;
    static constexpr const char* kRatingTitle = "Nuvora Rivez";
    static constexpr const char* kShareTitle = "Tavelo";

    // Run-long (start values in meta_statics.cpp).
    static gameData*& data;  // the player state, stored at every set-up
    static bool& isFirst;    // no menu has finished entering in this run yet
    static int& Count;       // 1 at the start of the run, one more at every set-up
    static bool& bAddSpins;        // a free spin or card is due when the bonus icon is tapped
    static bool& bAddSpinClaimed;  // the day's free play was offered in this run

    static MenuLinks& links();

    static engine::Ref<BingoMenu> create() { return engine::create<BingoMenu>(); }
    static engine::Ref<engine::Scene> scene() { return wrapInScene(create()); }
    ~BingoMenu() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onKeyReleased(int code) override;

    // The five observers of the menu go.
    void removeObserverListners();
    // Coins, tickets and gems counters from the player state.
    void updateInventory();
    // The exchange popup on a tab: 2 gems for coins, 3 coins for tickets.
    void showBuyScreen(int tab);
    // Pushes the support screen: the profile button of the top bar.
    void supportCallback(engine::Object* sender);

    // Bars and their buttons.
    void addTopBar();
    void addBottomBar();
    void moreGamesCallback(engine::Object* sender);
    void coinsCallback(engine::Object* sender);
    void ticketsCallback(engine::Object* sender);
    void settingsCallback(engine::Object* sender);
    void helpCallback(engine::Object* sender);
    void facebookCallback(engine::Object* sender);
    void keysCallback(engine::Object* sender);
    void chatCallback(engine::Object* sender);
    void shareCallback(engine::Object* sender);
    void collectionCallback(engine::Object* sender);
    void achievementCallback(engine::Object* sender);
    void playCallback(engine::Object* sender);
    void playLiveCallback(engine::Object* sender);
    void playFriendsCallback(engine::Object* sender);

    // Observers.
    void networkNotification(engine::Object* payload);           // "networkconnection"
    void updateInventoryNotification(engine::Object* payload);   // "updateinventory"
    void assignInAppAdIncentive(engine::Object* payload);        // "assigninappads"
    void referralBonus(engine::Object* payload);                 // "referralAvailable"
    void messageUpdate(engine::Object* payload);                 // "updatemessage"

    // Daily bonus, bonus-game icon and video reward (bingo_menu_bonus.cpp).
    void claimBonus(bool bStart);
    void bonusTimer(float dt);
    void showWheelOfFortune();
    void wheelCallback(engine::Object* sender);
    void videoAdCallback(engine::Object* sender);
    void launchVideoAdCallback(float dt);

    // Referral: the dialog (offer, or credit while a bonus is pending) and the badge.
    void referralCallback(engine::Object* sender);
    void hideReferralBadge();
    // The referral button and badge, and the request of the pending bonus; made by the daily
    // bonus's set-up when ads are supported and a referral key and uid are stored.
    void addReferralButton();

    engine::Ref<engine::BitmapLabel> gemsLabel;
    engine::Ref<engine::BitmapLabel> coinsLabel;
    engine::Ref<engine::BitmapLabel> ticketsLabel;
    engine::Ref<engine::BitmapLabel> levelLabel;
    engine::Ref<engine::BitmapLabel> bonusCountdownLabel;
    int nDailyBonus = 0;
    int nBonusSeconds = 0;
    int nBonusCredited = 0;
    engine::Ref<engine::MenuItemImage> videoButton;
    engine::Ref<engine::MenuItemImage> referralButton;
    engine::Ref<engine::Sprite> referralBadge;
    engine::Ref<engine::BitmapLabel> referralCountLabel;
    engine::Ref<engine::Sprite> chatBadge;
    engine::Ref<engine::BitmapLabel> chatCountLabel;
    engine::Ref<engine::ProgressBar> levelBar;
    engine::Ref<GraphicsBase> topBar;
    engine::Ref<GraphicsBase> bottomBar;

private:
    // A button on a bar whose tap goes to a handler of the menu.
    engine::Ref<engine::MenuItemImage> addBarButton(GraphicsBase* bar, float x, float y,
                                                    const char* picture,
                                                    void (BingoMenu::*handler)(engine::Object*));
    void addObservers();
    void showChatBadge();
    void openReferralDialog();
    void playLive(int publicTables);
    void showBubble(const std::string& text, double units);
};
