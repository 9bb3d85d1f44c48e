#include "meta/exit_layer.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "app/notification_names.h"
#include "app/settings.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/net/http.h"
#include "engine/notification.h"
#include "meta/wallet.h"

using engine::Object;
using engine::Ref;

namespace {
constexpr float kBubbleRise = 100;
constexpr float kTextMargin = 20;  // points kept between a dialog's text and its sides
constexpr float kSceneSlideSeconds = 0.5f;
constexpr float kRaysTurnSeconds = 40;
constexpr float kTapGuardSeconds = 1;
constexpr float kHelpDrop = 50;

// Runs a link of DialogLinks when a module has filled it; says so in the log otherwise.
template <class Link, class... Args>
bool follow(const Link& link, const char* what, Args&&... args) {
    // A missing link makes the step a no-op that returns false, so callers can chain several steps
    // without testing each one.
    if (!isLinked(link, "ExitLayer", what)) return false;
    link(std::forward<Args>(args)...);
    return true;
}

// Switches scenes only when the factory is linked and yields a scene; in the other cases the
// current screen, with its dialog, stays up.
void replaceWith(const DialogLinks::SceneFactory& factory, const char* what) {
    if (!isLinked(factory, "ExitLayer", what)) return;
    if (auto scene = factory())
        engine::Director::shared().replaceScene(
            scene, engine::Transition::slideInRight(kSceneSlideSeconds));
}

// Removes just the named observers and leaves any others of the opener in place. A null opener is
// accepted, so callers need not check.
void removeObservers(GraphicsBase* opener, std::initializer_list<const char*> names) {
    if (!opener) return;
    auto& centre = engine::NotificationCenter::shared();
    for (const char* name : names) centre.removeObserver(opener, name);
}

// The pattern must take the number first and the word second. A pattern with only %d also works,
// because printf ignores surplus arguments, as in the low-tickets text.
std::string format(const char* pattern, int n, const std::string& word = {}) {
    char text[256];
    // Text beyond 255 characters is cut off, not overrun; keep that in mind when lengthening the
    // referral message, the longest one built here.
    std::snprintf(text, sizeof text, pattern, n, word.c_str());
    return text;
}
}  // namespace

// A function-local static is constructed on first call, so a module may fill the table at any
// point of start-up without depending on initialisation order between source files.
DialogLinks& ExitLayer::links() {
    static DialogLinks instance;
    return instance;
}

// The numbering must match the switch in credtiBonus, or the dialog would promise one balance and
// credit another. Anything outside 2 to 5 counts as coins in both places.
std::string ExitLayer::bonusKindWord(int bonusType) {
    switch (bonusType) {
        case 2: return "Tickets";
        case 3: return "Gems";
        case 4: return "Keys";
        case 5: return "Power ups";
        default: return "Coins";
    }
}

// The key is percent-encoded so that characters such as & or + in it stay part of the value
// instead of being read as query syntax.
std::string ExitLayer::referralLink(const std::string& key) {
    return "http://" + AppSettings::shared().referralHost + "/nuvora.aspx?key=" + engine::net::percentEncode(key);
}

// --- Frame and parts ----------------------------------------------------------------------------

void ExitLayer::initDialog(GraphicsBase* opener, int type) {
    // Shared start of most builders. It has to come first, since the layout that follows reads
    // nWidth, nHeight and the midpoints derived from the size.
    initBase(kWidth, kHeight);
    ownerLayer.reset(opener);
    nDialogType = type;
    addGraphics(0, 0, "quitbg.png");
}

Ref<engine::BitmapLabel> ExitLayer::addText(float x, float y, const std::string& text,
                                            double units) {
    auto label = addBMLabel(x, y, text, static_cast<float>(fontUnit(units)));
    // Centred at x, a line keeps inside the dialog: set smaller where it would reach its sides.
    const float room = 2 * std::min(x, static_cast<float>(nWidth) - x) - 2 * kTextMargin;
    if (room > 0) label->setFitWidth(room / label->getScale());
    return label;
}

// The three trailing names let another skin reuse the layout: they are joined to the folder, so it
// must end with a slash when not empty. The pressed image also serves as the third button image.
void ExitLayer::addYesNo(void (ExitLayer::*yes)(Object*), void (ExitLayer::*no)(Object*),
                         const char* folder, const char* yesPressed, const char* noNormal,
                         const char* noPressed) {
    const std::string dir = folder;
    // Layout y grows downward, so this places the row near the bottom edge. With a width of 800,
    // Yes goes to x 79 and No to 479; addOk uses the same 121 offset and lands midway, at 279.
    const auto y = static_cast<float>(nHeight - 120);
    addButton(static_cast<float>(nWidth / 4 - 121), y, dir + "yesnormal.png", dir + yesPressed,
              dir + yesPressed, this, yes);
    addButton(static_cast<float>(3 * nWidth / 4 - 121), y, dir + noNormal, dir + noPressed,
              dir + noPressed, this, no);
}

void ExitLayer::addOk(void (ExitLayer::*ok)(Object*)) {
    addButton(static_cast<float>(nWidth / 2 - 121), static_cast<float>(nHeight - 120),
              "oknormal.png", "okpress.png", "okpress.png", this, ok);
}

Ref<engine::Label> ExitLayer::addBoxText(float x, float y, const std::string& text, const std::string& font,
                                         engine::TextVAlign valign) {
    auto label = engine::Label::create(text, font, static_cast<float>(fontUnit(0.5)),
                                       engine::Size(650, 400), engine::TextHAlign::Center, valign);
    label->setPosition(layoutPoint(x, y));
    addNode(label, nullptr);
    return label;
}

void ExitLayer::noCallback(Object*) {
    if (bDialogOpen) return;  // a popup of its own is open (the options panel's help)
    closePopup();
}
void ExitLayer::noCallback1(Object* sender) { noCallback(sender); }
void ExitLayer::noCallback2(Object* sender) { noCallback(sender); }

// --- Leaving a game or the menu -------------------------------------------------------------

ExitLayer* ExitLayer::getExitScreenLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    addText(midX(), midY() - 110, "Do you Want to Exit", 0.7);
    addText(midX(), midY() + 10, "Game Screen ?", 0.7);
    addYesNo(&ExitLayer::yesCallback);
    return this;
}

// Dispatches on the type given to the builder; a type outside these three does nothing and leaves
// the dialog open.
void ExitLayer::yesCallback(Object*) {
    GraphicsBase* opener = ownerLayer.get();
    switch (nDialogType) {
        case kLeaveGame: leaveGameScreen(opener); break;
        case kLeaveMenu:
        case kLeaveAfterReset: leaveMenu(opener); break;
        default: break;
    }
    // The screen switch takes the dialog away with its opener.
}

void ExitLayer::leaveGameScreen(GraphicsBase* opener) {
    const DialogLinks& l = links();
    if (!isLinked(l.offlineGame, "ExitLayer", "game mode") || l.offlineGame()) {
        removeObservers(opener, {notification::kNetworkConnection, notification::kUpdateMessage,
                                 notification::kConnectionStatus});
    } else {
        // The connection goes first, whatever the state of the game.
        if (opener) follow(l.closeGameSocket, "live game socket", opener);
        removeObservers(opener, {notification::kNetworkConnection, notification::kUpdateMessage,
                                 notification::kConnectionStatus, notification::kReconnectServer,
                                 notification::kGameCommand});
        follow(l.dropChatObserver, "chat observer");
    }
    javaInvoke::showAds(0);
    replaceWith(l.menuScene, "menu");
}

// Also serves the exit after a reset. Unlike leaving a game, it drops every observer of the
// opener, so no list of names has to be maintained here.
void ExitLayer::leaveMenu(GraphicsBase* opener) {
    const DialogLinks& l = links();
    follow(l.disconnectChat, "chat connection");
    if (opener) engine::NotificationCenter::shared().removeAllObservers(opener);
    replaceWith(l.themeScene, "theme chooser");
}

// --- Live game ----------------------------------------------------------------------------------

ExitLayer* ExitLayer::getNewGameLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    addText(midX(), midY() - 110, "Old game ended", 0.7);
    addText(midX(), midY() + 10, "New ticket will be issued", 0.7);
    addOk(&ExitLayer::newGameStart);
    return this;
}

// The dialog closes even when the opener is gone or nothing is linked, so the player is not left
// stuck on it.
void ExitLayer::newGameStart(Object*) {
    if (GraphicsBase* opener = ownerLayer.get()) follow(links().startNewGame, "new game", opener);
    closePopup();
}

ExitLayer* ExitLayer::getSettingsScreenLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    addButton(static_cast<float>(nWidth - 46), -23, "closebutton.png", "closebutton.png",
              "closebutton.png", this, &ExitLayer::noCallback);
    const auto right = static_cast<float>(nWidth - 350);
    addButton(right, 130, "joingame.png", "joingame1.png", "joingame1.png", this,
              &ExitLayer::joinGame1);
    auto previous = addButton(right, 230, "prevgame.png", "prevgame1.png", "prevgame1.png", this,
                              &ExitLayer::playPrevGame);
    // Hidden while there is no earlier game to rejoin; playPrevGame repeats the test when tapped.
    previous->setVisible(!gameData::getData()->strJoinGameId.empty());
    addButton(120, 130, "newgame.png", "newgame1.png", "newgame1.png", this, &ExitLayer::hostGame);
    addButton(120, 230, "sharecode.png", "sharecode1.png", "sharecode1.png", this,
              &ExitLayer::shareGameCode);
    addButton(120, 330, "helplive.png", "helplive1.png", "helplive1.png", this,
              &ExitLayer::helpCallback);
    return this;
}

// The scene is pushed, not replaced, so the current game screen remains underneath and is there
// again when the settings are popped.
void ExitLayer::pushLiveSettings(int launch) {
    const auto& factory = links().liveSettingsScene;
    if (!isLinked(factory, "ExitLayer", "live-game settings")) return;
    if (auto scene = factory(launch)) engine::Director::shared().pushScene(scene);
}

void ExitLayer::joinGame1(Object*) {
    // The panel's buttons stay in place beneath its help popup; this test, repeated in the sibling
    // handlers, keeps them from acting while that popup is open.
    if (bDialogOpen) return;
    pushLiveSettings(3);
    closePopup();
}

void ExitLayer::playPrevGame(Object*) {
    if (bDialogOpen) return;
    if (!gameData::getData()->strJoinGameId.empty())
        engine::NotificationCenter::shared().postNotification(notification::kGameCommand,
                                                              std::string(gamecommand::kJoin));
    else
        pushLiveSettings(3);
    closePopup();
}

void ExitLayer::hostGame(Object*) {
    if (bDialogOpen) return;
    engine::NotificationCenter::shared().postNotification(notification::kGameCommand,
                                                          std::string(gamecommand::kRestart));
    closePopup();
}

// Neither outcome closes this panel: with a code the share call is made and the panel stays,
// without one the settings scene is pushed over it with launch 1.
void ExitLayer::shareGameCode(Object*) {
    if (bDialogOpen) return;
    const std::string& code = gameData::getData()->strCode;
    if (!code.empty()) {
        javaInvoke::shareGameID(code, gameData::DownloadMarket);
        return;
    }
    showMessageBubble(midX(), midY(), "Invalid pass code, Tap settings button to generate new pass code!",
                      static_cast<float>(fontUnit(0.7)), kBubbleRise)
        ->setColor(engine::Color3B::red());
    pushLiveSettings(1);
}

void ExitLayer::helpCallback(Object*) {
    if (bDialogOpen) return;
    const auto& factory = links().friendsHelpPopup;
    if (!isLinked(factory, "ExitLayer", "help")) return;
    javaInvoke::showAds(0);
    auto help = factory();
    if (!help) return;
    // Opened on this dialog, not on its opener, which is what raises this dialog's own bDialogOpen
    // and blocks its buttons.
    openPopup(help);
    // The shift is relative to where the help stands after openPopup, so it must follow that call.
    help->setPositionY(help->getPositionY() - kHelpDrop);
}

// --- Boosters -------------------------------------------------------------------------------------

ExitLayer* ExitLayer::getPowerBuyLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    // The amounts are typed into the text, while powerAddCallback uses kBoostersPerPack and
    // kGemsPerBoosterPack; change them together.
    addText(midX(), midY() - 160, "Buy 20 Booster for 30 Gems", 0.65);
    addText(midX(), midY() - 80, "Booster is used to mark a ", 0.6);
    addText(midX(), midY() - 10, "ticket cell wild (*)", 0.6);
    addText(midX(), midY() + 65, "Do you Want to Buy Booster ?", 0.6);
    addYesNo(&ExitLayer::powerAddCallback);
    return this;
}

void ExitLayer::powerAddCallback(Object*) {
    GraphicsBase* opener = ownerLayer.get();
    gameData& data = *gameData::getData();
    const int size = fontUnit(0.7);
    // The dialog stays open, and so its opener's flag stays raised.
    if (!wallet::spend(data.nGems, kGemsPerBoosterPack)) {
        showMessageBubble(midX(), midY(), "Gems are not sufficient!", static_cast<float>(size),
                          kBubbleRise);
        return;
    }
    wallet::credit(data.nThunder, kBoostersPerPack);
    data.save();
    if (opener) follow(links().boostersPurchased, "booster counter", opener);
    closePopup();
    if (opener)
        opener->showMessageBubble(static_cast<float>(opener->nWidth / 2),
                                  static_cast<float>(opener->nHeight / 2),
                                  "Booster purchased successfully", static_cast<float>(size),
                                  kBubbleRise);
    javaInvoke::showAds(1);
}

// --- Hidden items -------------------------------------------------------------------------------

ExitLayer* ExitLayer::getHiddenUnlockScreenLayer(GraphicsBase* opener, int type) {
    // Clears the answer of an earlier dialog; otherwise a No here would still read as that earlier
    // Yes.
    bUnlockHidden = false;
    initDialog(opener, type);
    addText(midX(), midY() - 140, "1 hidden item unlock cost 5 Gems,", 0.6);
    addText(midX(), midY() - 80, "Do you want to unlock ?", 0.6);
    addText(midX(), midY() + 25, "after closing this dialog tap on", 0.5);
    addText(midX(), midY() + 75, "the item which you want to unlock", 0.5);
    addYesNo(&ExitLayer::yesUnlock, &ExitLayer::UnlockShowelNo);
    return this;
}

// Takes no gems itself. The flag is set before the shared closing code posts its notification, so
// an observer that checks it then sees the Yes.
void ExitLayer::yesUnlock(Object* sender) {
    bUnlockHidden = true;
    UnlockShowelNo(sender);
}

void ExitLayer::UnlockShowelNo(Object*) {
    // The opener keeps its flag: the collection popup is still open on it.
    closePopup();
    engine::NotificationCenter::shared().postNotification(notification::kEnableShovel,
                                                          std::string("1"));
}

// --- Celebration overlay ----------------------------------------------------------------------

ExitLayer* ExitLayer::UnlockedScreenLayer(GraphicsBase* opener, int type) {
    // Skips initDialog because this overlay has its own size and no dialog background; the opener
    // and type are therefore recorded by hand.
    initBase(1280, 800);
    ownerLayer.reset(opener);
    nDialogType = type;
    setAnchorPoint({0.5f, 0.5f});
    // Here the flag guards the overlay's own taps: they count once it is set.
    bDialogOpen = false;

    const auto w2 = static_cast<float>(nWidth / 2);
    const auto h2 = static_cast<float>(nHeight / 2);
    // With the 1280 by 800 size the centre is 640, 400, so the rays go to 128, -112 and begin
    // above the panel's upper edge. Rays and base are both buttons, so a tap on either closes the
    // overlay.
    auto rays = addButton(w2 - 512, h2 - 512, "unlockrays.png", "unlockrays.png", "unlockrays.png",
                          this, &ExitLayer::closeUnlock);
    // One full turn takes 40 seconds and the reverse another 40, so the endless loop repeats every
    // 80 seconds without a jump in angle.
    auto turn = engine::RotateBy::create(kRaysTurnSeconds, 360);
    rays->runAction(engine::RepeatForever::create(
        engine::Sequence::create(turn, turn->reverse())));
    addButton(w2 - 198, h2 - 213, "unlockbase.png", "unlockbase.png", "unlockbase.png", this,
              &ExitLayer::closeUnlock)
        ->setScale(1.2f);

    switch (type) {
        case kThemeUnlocked: addGraphics(w2 - 99, h2 - 38, "txtthemeunlock.png")->setScale(1.3f); break;
        case kLevelUp: addGraphics(w2 - 87, h2 - 18, "txtlevelup.png")->setScale(1.65f); break;
        case kAchievementUnlocked:
            addGraphics(w2 - 132, h2 - 38, "txtachievementunlock.png")->setScale(1.2f);
            break;
        default: break;
    }
    // For the first second closeUnlock ignores taps, so one meant for the screen below cannot
    // dismiss the overlay before it is seen.
    scheduleOnce(&ExitLayer::enableTap, kTapGuardSeconds);
    return this;
}

void ExitLayer::enableTap(float) { bDialogOpen = true; }

void ExitLayer::closeUnlock(Object*) {
    if (!bDialogOpen) return;
    closePopup();
}

// --- Low tickets ----------------------------------------------------------------------------------

ExitLayer* ExitLayer::getLowTicketsLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    addText(midX(), midY() - 160, format("You have %d tickets left", gameData::getData()->nTicket),
            0.65);
    addText(midX(), midY() - 80, "Buy to continue game play", 0.6);
    addText(midX(), midY() + 65, "Do you Want to Buy Ticket ?", 0.6);
    addYesNo(&ExitLayer::buyTicketCallback);
    return this;
}

// Without an opener there is nothing to hold the exchange popup, so the tap is ignored and the
// dialog stays.
void ExitLayer::buyTicketCallback(Object*) {
    GraphicsBase* opener = ownerLayer.get();
    if (!opener) return;
    gameSound::playEffect("click");
    const auto& factory = links().ticketExchangePopup;
    // An empty link and a factory that returns null end up the same way: one log line and a closed
    // dialog.
    auto shop = factory ? factory() : nullptr;
    if (!shop) {
        engine::log("ExitLayer: no ticket exchange linked");
        closePopup();
        return;
    }
    // The opener keeps its flag for the exchange popup.
    opener->openPopup(shop);
    closePopup();
}

// --- Reset --------------------------------------------------------------------------------------

ExitLayer* ExitLayer::getResetScreenLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    addText(midX(), midY() - 160, "Reset Game", 0.7);
    addText(midX(), midY() - 80, "This operation resets game progress,", 0.5);
    addText(midX(), midY() - 30, "achievements, collectibles, theme unlocked,", 0.5);
    addText(midX(), midY() + 20, "ticket unlocked to default", 0.5);
    addText(midX(), midY() + 75, "Do you Want to Reset Game ?", 0.55);
    addYesNo(&ExitLayer::resetGame);
    return this;
}

// Theme and player level restart at 1, the other counters at 0. The player data is saved before
// the linked achievement and collection resets run, so it is stored even if those are not linked.
void ExitLayer::resetGame(Object*) {
    gameData& data = *gameData::getData();
    // Balances, boosters, spins and cards stay.
    data.nTrunkTotal = 0;
    data.nTheme = 1;
    data.nBingoTotal = 0;
    data.nPlayerLevel = 1;
    data.nCollect = 0;
    data.nXpTotal = 0;
    data.nLevelXp = 0;
    data.nDaubTotal = 0;
    data.save();
    const DialogLinks& l = links();
    follow(l.resetAchievements, "achievements");
    follow(l.resetCollections, "collections");

    // The opener keeps its flag for the confirmation.
    if (GraphicsBase* opener = ownerLayer.get()) {
        // A second ExitLayer carries the confirmation, opened on the same opener before this one
        // closes.
        auto done = create();
        done->getResetConfirmScreenLayer(opener, 1);
        opener->openPopup(done);
    }
    closePopup();
}

ExitLayer* ExitLayer::getResetConfirmScreenLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    addText(midX(), midY() - 100, "Reset Done Successfully", 0.7);
    addText(midX(), midY() + 35, "Select theme to play", 0.65);
    addOk(&ExitLayer::launchThemeCallback);
    return this;
}

void ExitLayer::launchThemeCallback(Object* sender) {
    // Overrides the type the confirmation was built with (resetGame passes 1), so that yesCallback
    // takes the leaveMenu branch.
    nDialogType = kLeaveAfterReset;
    yesCallback(sender);
}

// --- Referral -----------------------------------------------------------------------------------

ExitLayer* ExitLayer::getReferralScreenLayer(GraphicsBase* opener, int type) {
    initDialog(opener, type);
    const gameData& data = *gameData::getData();
    if (type == kReferralCredit) {
        addOk(&ExitLayer::credtiBonus);
        addText(midX(), midY() - 110,
                format("You have got Referral Bonus %d %s !", data.nReferralBonus,
                       bonusKindWord(data.nBonusType)),
                0.5);
    } else if (type == kReferralOffer) {
        addYesNo(&ExitLayer::shareCallback);
        auto offer = addBoxText(midX(), midY(),
                                format("Recommend 'Nuvora Rivez' to your friends; share on facebook, twitter, "
                                       "g+ etc and get free bonus %d %s per referral. Do you want to share ?",
                                       data.nPerReferralBonus, bonusKindWord(data.nBonusType)),
                                fontname, engine::TextVAlign::Top);
        auto note = addBoxText(midX(), midY() + 50,
                               "NOTE: Bonus will be given only if your friend visits app in app store through "
                               "shared link; Coins get sync in next app launch",
                               fontName, engine::TextVAlign::Center);
        // Both boxes are 400 high and 50 apart: the offer keeps to the part of its box above the
        // note's text, set smaller where it would not fit.
        const float top = midY() - 200;
        const float noteTop = midY() + 50 - note->textSize().height / 2;
        const float height = std::max(1.0f, noteTop - kTextMargin / 2 - top);
        offer->setDimensions(engine::Size(650, height));
        offer->setPosition(layoutPoint(midX(), top + height / 2));
    }
    return this;
}

void ExitLayer::credtiBonus(Object*) {
    gameData& data = *gameData::getData();
    int* balance = &data.nCoin;
    switch (data.nBonusType) {
        case 2: balance = &data.nTicket; break;
        case 3: balance = &data.nGems; break;
        case 4: balance = &data.nKey; break;
        case 5: balance = &data.nThunder; break;
        default: break;
    }
    *balance += data.nReferralBonus;
    data.nReferralBonus = 0;
    data.save();
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory,
                                                          std::string());
    if (GraphicsBase* opener = ownerLayer.get())
        follow(links().hideReferralBadge, "referral badge", opener);
    closePopup();
}

void ExitLayer::shareCallback(Object*) {
    javaInvoke::showAppSharing(kShareTitle, referralLink(gameData::getData()->strReferralKey),
                               kShareMarket);
    closePopup();
}

// --- Roulette -----------------------------------------------------------------------------------

ExitLayer* ExitLayer::getExitScreenLayer1(int type) {
    // Takes no opener and leaves ownerLayer untouched, so that has to be set separately for
    // yesCallback1 to reach the bets.
    initBase(kBetsWidth, kBetsHeight);
    nDialogType = type;
    addGraphics(0, 0, "roulette/popupbg.png");
    addText(midX(), midY() - 110, "Do you Want to Reset Bets ?", 0.6);
    addYesNo(&ExitLayer::yesCallback1, &ExitLayer::noCallback, "roulette/", "yesfocus.png",
             "no_normal.png", "no_focus.png");
    return this;
}

void ExitLayer::yesCallback1(Object*) {
    GraphicsBase* opener = ownerLayer.get();
    // Bets are reset only for type 2 with an opener present; for other types Yes merely closes the
    // dialog, as No does.
    if (nDialogType == 2 && opener) follow(links().resetBets, "roulette bets", opener);
    closePopup();
}
