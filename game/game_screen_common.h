#pragma once
// What the offline and the live game screens share: their members, the head-up display with the
// 90 balls and the strip of the last five, the ticket layer, paging, the call button, the cycling
// pattern image, the chat button and badge, the fly-up images and the claim animation. Each
// screen derives from GameScreenBase and adds its own draw, daubing and claiming.

#include <array>
#include <functional>
#include <map>
#include <string>

#include "app/graphics_base.h"
#include "engine/containers.h"
#include "engine/label.h"
#include "engine/progress.h"
#include "engine/texture.h"
#include "game/called_numbers_scene.h"
#include "game/claim_tag.h"
#include "game/claim_rules.h"
#include "game/prize_layer.h"
#include "game/ticket_records.h"

// What the game screens reach in the other subsystems, filled at launch (app/links.h); an empty
// entry is skipped (logged where the player would miss it).
struct GameLinks {
    // Tickets chosen for the next offline game (the ticket chooser's count); empty: 1.
    std::function<int()> chosenTickets;
    // Unread chat lines for the badge; empty: none.
    std::function<int()> unreadChatLines;
    // Connects the chat server (when it is not connected).
    std::function<void()> connectChat;
    // The chat popup, built for a game screen (no ads while it is open).
    std::function<engine::Ref<GraphicsBase>()> chatPopup;
};
GameLinks& gameLinks();

class GameScreenBase : public GraphicsBase, public ClaimRules {
public:
    // What the game is doing (gameState). The draw goes on only while kRunning, and the pattern
    // image cycles and cells take daubs only while it is neither kBuilding nor kOver.
    enum GameState : int {
        kBuilding = 0,     // the screen is being built
        kAnnouncing = 0,   // offline: the draw pauses while a prize kind's end is announced
        kRunning = 1,
        kOver = 2,
        kInvalidText = 3,  // offline: the text of an invalid claim grows; the draw waits
    };
    static constexpr int kStripSlots = 5;
    // Tuning both games share: the pattern image's pace, and the experience of each correct
    // daub at the end of a game.
    static constexpr float kPatternSeconds = 2;
    static constexpr int kXpPerDaub = 5;
    // The chat popup over a game screen: squeezed across and raised, but never so far that the
    // close button over its top edge (kPopupCloseOverhang) leaves the screen.
    static constexpr float kChatSqueeze = 0.85f;
    static constexpr float kChatRaise = 120;
    static constexpr float kPopupCloseOverhang = 23;
    // Fly-up images and found items draw above the tickets and the panels.
    static constexpr float kFlyUpZ = 20000;

    // Where a ticket layer puts its parts, from the layer's origin (x, y) in layout coordinates.
    struct TicketGeometry {
        float shift = 0;  // art, cells and labels move right by this much
        engine::Vec2 call;
        float callScale = 1;
        engine::Vec2 firstClaim;  // the first claim button of the first button row
        float claimStep = 150;    // between claim buttons of a row
        float claimRowStep = 60;
        float claimScale = 1;
    };

    ~GameScreenBase() override;

    // --- Head-up display -------------------------------------------------------------------------
    // A new full-screen layer with the top bar, the booster widgets, the strip of the last five
    // balls, home, chat with its badge, the counters and the pattern image; also the 90 balls and
    // their draw queue. The caption "Numbers left" goes on the screen itself at captionY; the
    // players counter starts at `players`. The layer is kept in menuLayer; the caller adds it.
    engine::Ref<GraphicsBase> buildHud(float captionY, int players);
    // Balls from + 1 to `to` of one colour group, into allBalls and ballMap.
    void addBallDetails(int colour, int from, int to);
    // A strip slot on `layer`: the ball picture, a caption and a number label, all hidden.
    engine::Ref<ballInfo> addBallGraphics(float x, float y, float size, const char* image,
                                          float fontSize, GraphicsBase* layer);
    // The strip moves on by one and slot "1" shows `ball`.
    void showBallInStrip(ballDetails* ball);
    // The strip's picture of a colour group: "ball%d1.png" for the newest ball, else "ball%d.png".
    engine::Texture* ballPictureOf(int colour, bool newest);
    // A called ball leaves the queue for drawnBalls; the count left shows, red from five.
    void moveToDrawn(ballDetails* ball);
    // The ball's voice, when sound is on (whatever the effects switch).
    static void sayNumber(const ballDetails* ball);
    ballDetails* ballOf(int number) const;

    // --- Tickets ---------------------------------------------------------------------------------
    // The layer of player ticket `index` with its origin at layout (x, y): background, caption,
    // 27 cell buttons with their numbers and hidden-item icons, the call button and one hidden
    // claim button per open kind of the prize list (up to the first locked one).
    engine::Ref<GraphicsBase> buildTicketLayer(int index, float x, float y,
                                               const TicketGeometry& geometry);
    // The picture of a hidden item (a cell::HiddenItem) on its cell and as it is found; null for
    // none and for any other value.
    static const char* hiddenItemPicture(int type);
    // Scales a ticket layer about the centre of its content (layers otherwise scale about their
    // lower-left corner).
    static void scaleAboutContentCentre(engine::Node* layer, float sx, float sy);
    // The ticket a button's tag names (ClaimTag), or null (tags below -19 and beyond the tickets).
    ticketDetails* ticketOfTag(int tag) const;
    int ticketIndex(const ticketDetails* ticket) const;
    // The call button's faces: "cancel" while the claim buttons show, "call" otherwise.
    static void showCallFace(ticketDetails* ticket, bool claimsShown);
    // A cell's face from its daub: pressed while daubed or wild, normal otherwise.
    static void showCellFace(cell* c);
    // Before a claim: every number cell's daub is read again from its button, as shown.
    static void readDaubsFromButtons(ticketDetails* ticket);
    // The player's correct daubs: cells daubed (or whose button shows a daub), not free, whose
    // ball has been called.
    int countCorrectDaubs() const;
    // prizeLayer goes beside the tickets, and the counters show the prizes it offers (now
    // nPrizesLeft) and `players`.
    void addPrizePanel(int players);
    // The booster widgets together (the live screen hides them for good).
    void setBoosterWidgetsVisible(bool visible);

    // --- Buttons and timers ------------------------------------------------------------------
    // Paging arrows; the index comes from the pressed arrow's tag.
    void upCallback(engine::Object* sender);
    void downCallback(engine::Object* sender);
    // Call button: shows or hides the ticket's claim buttons.
    void prizeCallback(engine::Object* sender);
    virtual void hideShowButtons(ticketDetails* ticket) = 0;
    virtual void cellTapCallback(engine::Object* sender) = 0;
    virtual void bingCallback(engine::Object* sender) = 0;
    // The blink of a claimed pattern has ended (blinkingCells is empty again).
    virtual void blinkEnded() {}
    virtual void homeCallback(engine::Object* sender) = 0;
    // The booster buttons (hidden on the live screen).
    virtual void powerCallback(engine::Object*) {}
    virtual void addpowerCallback(engine::Object*) {}
    void chatCallback(engine::Object* sender);
    // Every kPatternSeconds while the game is not building: c1 to c5 in turn.
    void changePattern(float dt);
    // "updatemessage": the unread-chat badge.
    void messageUpdate(engine::Object* payload);

    // --- Fly-up images and the claim animation ---------------------------------------------------
    // An image on top of the screen centred at a world point, rising `rise` over `seconds`.
    engine::Ref<engine::Sprite> showFlyUp(const std::string& image, engine::Vec2 world, float rise,
                                          float seconds);
    // A daub's fly-up over its cell.
    void showDaubReward(cell* c, const std::string& image);
    // Removes a fly-up image at the end of its rise.
    void cellRewardFinished(engine::Node* sprite);
    // The centre of a ticket's art, in world coordinates.
    engine::Vec2 ticketMiddle(const ticketDetails* ticket) const;
    void animateCells(int type, int ticketIndex);
    void blinkCells(float dt);

    // The called-numbers panel's background reaches under the prize rows beside it: once both
    // panels are on the screen, the prizes draw on top.
    void keepPrizesAboveCalledNumbers();
    // The called-numbers panel, with no number called, at its place right of the tickets (after
    // the prize panel).
    void addCalledNumbersPanel();

    // --- Popups ----------------------------------------------------------------------------------
    void openNetworkError();
    // The leave question, centred and raised by `raise`, unless a dialog is open.
    void openLeaveQuestion(float raise);

    // Cell view: one ticket per screen; otherwise two.
    bool bSingleView = true;

    engine::Ref<GraphicsBase> menuLayer;
    engine::Ref<engine::MenuItemImage> upButton, downButton;
    engine::Ref<engine::MenuItemImage> addPowerButton, powerButton;
    engine::Ref<engine::Sprite> powerBox;
    engine::Ref<engine::Label> powerLabel;
    engine::Ref<engine::ProgressBar> powerBar;
    engine::Array<engine::Sprite> chargeIcons;
    engine::Ref<GraphicsBase> refTicketLayer;
    engine::Ref<PrizeLayer> prizeLayer;
    engine::Ref<engine::Sprite> pageTick;
    int nCurrentTicket = 0;
    engine::Array<ticketDetails> tickets;
    engine::Array<ticketDetails> otherTickets;
    int nPrizesLeft = 0;
    int nPattern = 0;
    int nPlayerTickets = 0;

    engine::Array<ballDetails> ballQueue, allBalls, drawnBalls;
    std::map<std::string, engine::Ref<ballDetails>> ballMap;
    // The same balls by number, for the claim checks of every ticket after every draw.
    std::array<ballDetails*, 91> ballByNumber{};
    std::map<std::string, engine::Ref<ballInfo>> ballSlots;
    engine::Ref<engine::BitmapLabel> numbersLeftLabel;

    engine::Ref<engine::Label> prizesLabel, playersLabel;
    engine::Ref<engine::Sprite> patternSprite;
    engine::Weak<engine::Sprite> rewardSprite;
    engine::Ref<engine::MenuItemImage> chatButton;
    engine::Ref<engine::Sprite> chatBadge;
    engine::Ref<engine::Label> chatCountLabel;
    int nCorrectDaubs = 0;
    GameState gameState = kBuilding;
    engine::Ref<calledNumbersScene> calledPanel;

protected:
    // Shows or hides the ticket layer of index i, when there is one.
    void showTicket(int index, bool shown);
    void afterPaging(bool wentUp);

private:
    // The strip's pictures by colour group, once looked up.
    std::array<engine::Ref<engine::Texture>, 6> ballPictures_{}, newestBallPictures_{};
    // ballSlots' entries in strip order (newest first), held for the move of every ball.
    std::array<ballInfo*, kStripSlots> strip_{};

    void buildBoosterWidgets(GraphicsBase* hud);
    void buildStrip(GraphicsBase* hud);
    void buildDrawQueue();
};

// The number a text or label shows, as "%d".
void setNumberText(engine::Node* label, int value);
