#include "meta/bingo_menu.h"

#include <cstdio>
#include <string>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "app/network_error_layer.h"
#include "app/notification_names.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/store.h"
#include "meta/achievement_layer.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"

using engine::Object;
using engine::Ref;

namespace {
constexpr const char* kObserved[] = {
    notification::kNetworkConnection, notification::kUpdateInventory, notification::kAssignInAppAds,
    notification::kReferralAvailable, notification::kUpdateMessage};

// Whether a link of MenuLinks is filled; says so in the log when it is not.
template <class Link>
bool linked(const Link& link, const char* what) {
    return isLinked(link, "BingoMenu", what);
}

// Opens the popup a link makes over the menu, when the link is filled.
template <class Factory, class... Args>
void openLinked(GraphicsBase* menu, const Factory& factory, const char* what, Args... args) {
    if (!linked(factory, what)) return;
    // A filled factory may still return nothing, and then no popup opens. The extra arguments go
    // to the factory unchanged, as the tab number does in showBuyScreen().
    if (auto popup = factory(args...)) menu->openPopup(popup);
}

// Pushes the scene a link makes over the menu, when the link is filled.
void pushLinked(const MenuLinks::SceneFactory& factory, const char* what) {
    if (!linked(factory, what)) return;
    // The scene is pushed, so the menu stays on the stack beneath it with its observers, unlike in
    // playLive(), which replaces it.
    if (auto next = factory()) engine::Director::shared().pushScene(next);
}

// The patterns are the menu's own, with "%d" for each number.
template <class... Numbers>
std::string format(const char* pattern, Numbers... numbers) {
    // A result longer than 63 characters is cut, not overrun. The numbers must be ints to match
    // "%d", as the compiler does not check a pattern passed in this way.
    char text[64];
    std::snprintf(text, sizeof text, pattern, numbers...);
    return text;
}
}  // namespace

// One instance for the whole run, made on the first call. Filling it through the returned
// reference reaches menus that already exist, since the handlers look the links up at each tap.
MenuLinks& BingoMenu::links() {
    static MenuLinks instance;
    return instance;
}

// The notification centre must not call a menu that is gone, whichever way it was left.
BingoMenu::~BingoMenu() { engine::NotificationCenter::shared().removeAllObservers(this); }

// --- Set-up -------------------------------------------------------------------------------------

bool BingoMenu::init() {
    if (!initBase()) return false;
    const MenuLinks& l = links();
    if (linked(l.resetPublicChat, "public chat")) l.resetPublicChat();
    // Cleared before the bonus is claimed, because onEnterTransitionDidFinish() announces whatever
    // count stands here.
    nBonusCredited = 0;
    data = gameData::getData();

    // The reward values handed over by the Java side are copied into gameData and saved before the
    // rest of the menu is built from it.
    data->nRewardType = javaInvoke::getRewardType();
    engine::log("reward type %d", data->nRewardType);
    data->nRewardCoins = javaInvoke::getRewardCoins();
    data->nRewardSpin = javaInvoke::getRewardSpins();
    data->nOpenAds = javaInvoke::getOpenAds();
    data->save();

    bDialogOpen = false;
    addNode(getBackGroundLayer(data->nTheme, true), nullptr);
    addTopBar();

    javaInvoke::getNetworkStatus();  // answered by "networkconnection"
    claimBonus(true);
    ++Count;
    showWheelOfFortune();
    // Compared for equality, so the rating request comes at one particular entry and not at each
    // later one.
    if (gameData::bAdSupported && Count == kRatingEntry)
        javaInvoke::showAppRating(kRatingTitle, gameData::packageID, gameData::DownloadMarket);
    if (data->nTicket <= kLowTickets) {
        auto dialog = ExitLayer::create();
        dialog->getLowTicketsLayer(this, kLowTicketsDialog);
        openPopup(dialog);
    }
    // By now both bars exist, so a notification finds its labels to write to.
    addObservers();
    // A connection kept from an earlier menu is used on. playLive() sets the flag back to 0, which
    // makes the next menu connect again.
    if (data->nChatConnected == 0 && linked(l.connectChat, "chat connection")) l.connectChat();
    javaInvoke::showAds(0);  // no banner over the menu
    return true;
}

void BingoMenu::addObservers() {
    auto& centre = engine::NotificationCenter::shared();
    centre.addObserver(this, &BingoMenu::networkNotification, notification::kNetworkConnection);
    centre.addObserver(this, &BingoMenu::updateInventoryNotification,
                       notification::kUpdateInventory);
    centre.addObserver(this, &BingoMenu::assignInAppAdIncentive, notification::kAssignInAppAds);
    centre.addObserver(this, &BingoMenu::referralBonus, notification::kReferralAvailable);
    centre.addObserver(this, &BingoMenu::messageUpdate, notification::kUpdateMessage);
}

// Removes the observers by name and leaves other registrations of this object alone. playLive()
// can restore the same set with addObservers().
void BingoMenu::removeObserverListners() {
    auto& centre = engine::NotificationCenter::shared();
    for (const char* name : kObserved) centre.removeObserver(this, name);
}

// The one picture is passed for all three picture arguments. The button sits in the bar, but its
// handler is called on the menu.
Ref<engine::MenuItemImage> BingoMenu::addBarButton(GraphicsBase* bar, float x, float y,
                                                   const char* picture,
                                                   void (BingoMenu::*handler)(Object*)) {
    return bar->addButton(x, y, picture, picture, picture, this, handler);
}

void BingoMenu::addTopBar() {
    topBar = GraphicsBase::create();
    topBar->initBase();
    GraphicsBase* bar = topBar.get();
    const auto counterSize = static_cast<float>(fontUnit(0.6));

    bar->addGraphics(0, 0, "topmenubg.png");
    addBarButton(bar, 1084, 0, "logomoregame.png", &BingoMenu::moreGamesCallback);
    // The player's own button: where the account and the support team are found.
    addBarButton(bar, 10, 14, "buttonprofile.png", &BingoMenu::supportCallback);
    bar->addGraphics(35, 33, "user.png");
    // A plain picture, not a button: unlike the coin and ticket fields beside it, the gem field
    // opens no buy screen.
    bar->addGraphics(377, 14, "buttoncoin.png");
    bar->addGraphics(360, 30, "gems.png");
    gemsLabel = bar->addBMLabel(485, 62, "", counterSize);
    addBarButton(bar, 655, 14, "buttoncoin.png", &BingoMenu::coinsCallback);
    bar->addGraphics(627, 7, "coin.png")->setScale(0.8f);
    coinsLabel = bar->addBMLabel(755, 62, "", counterSize);
    addBarButton(bar, 920, 14, "buttonticket.png", &BingoMenu::ticketsCallback);
    bar->addGraphics(900, 7, "ticket.png")->setScale(0.75f);
    ticketsLabel = bar->addBMLabel(1036, 69, "", counterSize);
    // The three counters are created empty and get their first text here, so it has to follow
    // their creation.
    updateInventory();
    bonusCountdownLabel = bar->addBMLabel(1036, 139, "", static_cast<float>(fontUnit(0.4)));
    levelLabel = bar->addBMLabel(220, 62, format("LEVEL:  %d", data->nPlayerLevel),
                                 static_cast<float>(fontUnit(0.55)));
    addNode(topBar, nullptr);
    addBottomBar();
}

void BingoMenu::addBottomBar() {
    bottomBar = GraphicsBase::create();
    bottomBar->initBase(kBottomBarWidth, kBottomBarHeight);
    bottomBar->setPosition(0, 0);
    GraphicsBase* bar = bottomBar.get();
    // The width of the menu, not of the bar: inside this method the member belongs to the menu.
    // The play buttons and the level bar are centred on it.
    const auto w = static_cast<float>(nWidth);

    bar->addGraphics(0, 0, "bottommenubg.png");
    bar->addGraphics(5, 96, "leftrightbuttonbase.png");
    bar->addGraphics(1007, 96, "leftrightbuttonbase.png");
    addBarButton(bar, 28, 116, "buttonyellow.png", &BingoMenu::settingsCallback);
    bar->addGraphics(37, 111, "setting_icon.png");
    addBarButton(bar, 155, 116, "buttonyellow.png", &BingoMenu::helpCallback);
    bar->addGraphics(159, 113, "help.png");
    addBarButton(bar, 1026, 116, "buttonyellow.png", &BingoMenu::facebookCallback);
    bar->addGraphics(1037, 119, "facebook.png");
    addBarButton(bar, 1145, 116, "buttonyellow.png", &BingoMenu::keysCallback);
    bar->addGraphics(1152, 116, "key.png")->setScale(0.8f);
    addBarButton(bar, 285, 116, "support.png", &BingoMenu::chatCallback)->setScale(1.2f);
    chatBadge = bar->addGraphics(330, 102, "chatnoti.png");
    chatBadge->setScale(1.7f);
    chatCountLabel = bar->addBMLabel(340, 114, "", static_cast<float>(fontUnit(0.5)));
    // Sets the first state of the badge and its number, and therefore comes after both are made.
    showChatBadge();
    if (gameData::bAdSupported)
        addBarButton(bar, 893, 116, "share.png", &BingoMenu::shareCallback);
    addBarButton(bar, 805, 68, "collectionicon.png", &BingoMenu::collectionCallback);
    addBarButton(bar, 387, 63, "collective.png", &BingoMenu::achievementCallback);
    addBarButton(bar, w / 2 - 143, -155, "playlive.png", &BingoMenu::playLiveCallback);
    addBarButton(bar, w / 2 - 143, -75, "playfriends.png", &BingoMenu::playFriendsCallback);
    addBarButton(bar, w / 2 - 164, 105, "play.png", &BingoMenu::playCallback);
    // The picture is chosen by number, theme 3 showing "tilehaven3.png", so each theme needs a
    // file of that name.
    bar->addGraphics(w / 2 - 162, 40, "tilehaven" + std::to_string(data->nTheme) + ".png");
    bar->addGraphics(w / 2 - 146, 15, "sliderblue.png");

    levelBar = engine::ProgressBar::create("sliderred.png");
    levelBar->setType(engine::ProgressBar::Type::Bar);
    levelBar->setOrigin(engine::ProgressBar::Origin::Left);
    levelBar->setPercentage(0);
    levelBar->setPosition(w / 2, 190);  // the bar's own coordinates, y up
    bar->addChild(levelBar, bar->nNextZ++);
    // Keeps the division below from dividing by zero when no level target is set. Being a double,
    // it also keeps the fraction: 150 points of 400 give 37.5, shown as 37, where whole numbers
    // would give 0.
    const double target = gameData::levelTarget > 0 ? gameData::levelTarget : 1;
    const int percent = static_cast<int>(data->nLevelXp / target * 100);
    levelBar->runAction(engine::ProgressTo::create(kLevelFillSeconds, static_cast<float>(percent)));
    bar->addLabel(w / 2, 23, format("%d/ %d", data->nLevelXp, gameData::levelTarget), fontName,
                  static_cast<float>(fontUnit(1 / 2.8)));

    addChild(bottomBar, static_cast<int>(getChildrenCount()) + 1);
}

// Copies the balances from gameData to the labels and changes no balance. Labels not made yet are
// skipped.
void BingoMenu::updateInventory() {
    if (coinsLabel) coinsLabel->setString(std::to_string(data->nCoin));
    if (ticketsLabel) ticketsLabel->setString(std::to_string(data->nTicket));
    if (gemsLabel) gemsLabel->setString(std::to_string(data->nGems));
}

void BingoMenu::showChatBadge() {
    const MenuLinks& l = links();
    // Tested directly instead of through linked(), so a missing link counts as no unread messages
    // and writes nothing to the log.
    const int unread = l.unreadMessages ? l.unreadMessages() : 0;
    const bool shown = unread >= 1;
    if (chatBadge) chatBadge->setVisible(shown);
    if (chatCountLabel) {
        chatCountLabel->setVisible(shown);
        // The text is renewed only when shown; while hidden the label keeps its old number.
        if (shown) chatCountLabel->setString(std::to_string(unread));
    }
}

void BingoMenu::showBubble(const std::string& text, double units) {
    showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2), text,
                      static_cast<float>(fontUnit(units)), kBubbleRise);
}

// --- Entering and the back key ------------------------------------------------------------------

void BingoMenu::onEnterTransitionDidFinish() {
    GraphicsBase::onEnterTransitionDidFinish();
    // Offered whether or not the low-tickets dialog is open.
    if (!isFirst && gameData::bAdSupported && engine::arc4random() % kReferralChance == 1)
        openReferralDialog();
    // Cleared after the test above, which keeps the offer away from the run's first menu.
    isFirst = false;
    if (nBonusCredited >= 1) {
        showBubble(format(nBonusCredited == 1 ? "+%d Bonus Ticket Credited"
                                              : "+%d Bonus Tickets Credited",
                          nBonusCredited),
                   0.8);
        // Cleared once announced, so that entering the same menu again does not repeat the
        // message.
        nBonusCredited = 0;
    }
}

void BingoMenu::onKeyReleased(int code) {
    // With a dialog open the back key is left alone here, and no second dialog is stacked on the
    // first.
    if (code != engine::keys::kBack || bDialogOpen) return;
    auto dialog = ExitLayer::create();
    dialog->getExitScreenLayer(this, kLeaveDialog);
    openPopup(dialog);
}

// --- Top bar ------------------------------------------------------------------------------------

void BingoMenu::moreGamesCallback(Object*) {
    if (bDialogOpen || !gameData::bAdSupported) return;
    pushLinked(links().moreGamesScene, "more-games screen");
}

void BingoMenu::coinsCallback(Object*) { showBuyScreen(2); }

void BingoMenu::ticketsCallback(Object*) { showBuyScreen(3); }

// The tab number goes straight to the exchange popup: 2 from the coin button, 3 from the ticket
// button.
void BingoMenu::showBuyScreen(int tab) {
    if (bDialogOpen) return;
    gameSound::playEffect("click");
    openLinked(this, links().exchangePopup, "exchange popup", tab);
}

void BingoMenu::supportCallback(Object*) {
    if (bDialogOpen) return;
    pushLinked(links().supportScene, "support screen");
}

// --- Bottom bar ---------------------------------------------------------------------------------

void BingoMenu::settingsCallback(Object*) {
    if (bDialogOpen) return;
    gameSound::playEffect("click");
    openLinked(this, links().settingsPopup, "settings popup");
}

void BingoMenu::helpCallback(Object*) {
    if (bDialogOpen) return;
    openLinked(this, links().helpPopup, "help popup");
}

void BingoMenu::facebookCallback(Object*) {
    if (bDialogOpen) return;
    javaInvoke::showFB();
}

void BingoMenu::keysCallback(Object*) {
    if (bDialogOpen) return;
    const MenuLinks& l = links();
    if (!linked(l.keyExchangePopup, "key exchange popup")) return;
    auto popup = l.keyExchangePopup();
    if (!popup) return;
    // Not centred: the key popup places itself.
    addPopup(popup);
}

void BingoMenu::chatCallback(Object*) {
    if (bDialogOpen) return;
    const MenuLinks& l = links();
    // Tested first, so that without a chat popup no connection is made and the badge keeps
    // showing.
    if (!linked(l.chatPopup, "chat popup")) return;
    if (data->nChatConnected == 0 && linked(l.connectChat, "chat connection")) l.connectChat();
    // Hidden at the tap, without waiting for the messages to be read. The next "updatemessage"
    // counts them anew through showChatBadge() and may bring the badge back.
    if (chatBadge) chatBadge->setVisible(false);
    if (chatCountLabel) chatCountLabel->setVisible(false);
    if (auto popup = l.chatPopup()) openPopup(popup);
}

void BingoMenu::shareCallback(Object*) {
    if (bDialogOpen) return;
    javaInvoke::showAppSharing(kShareTitle, gameData::packageID, gameData::DownloadMarket);
}

void BingoMenu::collectionCallback(Object*) {
    if (bDialogOpen) return;
    auto popup = CollectionLayer::create();
    popup->getPopupScreenLayer(data->nTheme);
    openPopup(popup);
}

void BingoMenu::achievementCallback(Object*) {
    if (bDialogOpen) return;
    auto popup = AchievementLayer::create();
    popup->getPopupScreenLayer(1);
    openPopup(popup);
}

// --- Games --------------------------------------------------------------------------------------

void BingoMenu::playCallback(Object*) {
    if (bDialogOpen) return;
    const MenuLinks& l = links();
    // The modes are set before the network test, so they stay set even when the error popup opens
    // instead of the ticket chooser.
    if (linked(l.setLiveGamePG, "live game mode")) l.setLiveGamePG(0);
    if (linked(l.setGameMode, "game mode")) l.setGameMode(true);
    data->nTicketScreen = 2;  // written with the next save
    // The last state noted by networkNotification(), not a new question to the system.
    if (!data->bNetworkUp) {
        NetworkErrorLayer::open(this);
        return;
    }
    openLinked(this, l.ticketChooser, "ticket chooser");
}

void BingoMenu::playLiveCallback(Object*) { playLive(1); }

void BingoMenu::playFriendsCallback(Object*) { playLive(0); }

// Shared by the two live buttons: 1 stands for public tables, 0 for friends. The ordinary game
// also passes 0 to setLiveGamePG, so it is setGameMode, false here and true there, that separates
// the two.
void BingoMenu::playLive(int publicTables) {
    if (bDialogOpen) return;
    // Checked before anything is taken down, so a player without tickets stays in a working menu.
    if (data->nTicket < 1) {
        showBubble("Tickets are not sufficient!", 1);
        return;
    }
    const MenuLinks& l = links();
    // Without the live game the menu stays as it is, observers and chat included.
    if (!linked(l.liveGameScene, "live game")) return;
    removeObserverListners();
    if (linked(l.disconnectChat, "chat connection")) l.disconnectChat();
    // Tells the next menu, or the chat button if this one goes on, that a new connection is
    // needed.
    data->nChatConnected = 0;
    if (linked(l.setLiveGamePG, "live game mode")) l.setLiveGamePG(publicTables);
    if (linked(l.setGameMode, "game mode")) l.setGameMode(false);
    data->bShowAds = true;
    // Written to the store at once, whereas the ticket screen number below waits for a later save
    // of gameData.
    engine::KeyValueStore::shared().setBool("bshowads", true);
    data->nTicketScreen = 1;  // written with the next save
    auto next = l.liveGameScene();
    if (!next) {  // the live game could not be built: the menu goes on
        // The observers come back, but the chat stays disconnected; chatCallback() connects it
        // again at the next tap because the flag is 0.
        addObservers();
        return;
    }
    // Further taps before the switch must not leave a second time.
    bDialogOpen = true;
    engine::Director::shared().replaceScene(
        next, engine::Transition::fadeTopRight(kLiveTransitionSeconds));
}

// --- Observers ----------------------------------------------------------------------------------

void BingoMenu::networkNotification(Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    // A missing payload or one of another type is ignored, as the cast gives null for both.
    if (!text) return;
    const int value = text->intValue();
    engine::log("NETWORK: %d", value);
    if (value >= 1) {
        data->bNetworkUp = true;
        return;
    }
    // The run's first menu hears the answer to its own question at set-up: no popup then.
    if (bDialogOpen || isFirst) return;
    // Noted before the popup opens; playCallback() reads this flag and shows the same popup until
    // an answer of 1 or more sets it again.
    data->bNetworkUp = false;
    NetworkErrorLayer::open(this);
}

// Achievement rewards announce themselves this way after crediting, so gameData already holds the
// new balances.
void BingoMenu::updateInventoryNotification(Object*) { updateInventory(); }

void BingoMenu::messageUpdate(Object*) { showChatBadge(); }

void BingoMenu::referralBonus(Object*) {
    // The badge is null when addReferralButton() has made no button, and the bonus then has
    // nowhere to show.
    if (!referralBadge) return;
    engine::log("referralBonus received");
    referralBadge->setVisible(true);
    if (referralCountLabel) {
        referralCountLabel->setVisible(true);
        // The number comes from gameData and not from the payload, so it must be stored there
        // before the notification is sent.
        referralCountLabel->setString(std::to_string(data->nReferralBonus));
    }
}

// --- Referral -----------------------------------------------------------------------------------

void BingoMenu::referralCallback(Object*) {
    if (bDialogOpen) return;
    openReferralDialog();
}

// Does not test bDialogOpen itself: referralCallback() does so for taps, while the random offer on
// entering goes ahead regardless. A pending bonus of at least 1 opens the credit page, none the
// offer page.
void BingoMenu::openReferralDialog() {
    auto dialog = ExitLayer::create();
    dialog->getReferralScreenLayer(this, data->nReferralBonus >= 1 ? ExitLayer::kReferralCredit
                                                                   : ExitLayer::kReferralOffer);
    openPopup(dialog);
}

void BingoMenu::addReferralButton() {
    // Both the key and the uid are needed. Without them the button, badge and label stay unmade,
    // which the other referral methods test for.
    if (!gameData::bAdSupported || data->strReferralKey.empty() || data->strReferralUid.empty())
        return;
    referralButton = addButton(15, 270, "referralbonus.png", "referralbonus.png",
                               "referralbonus.png", this, &BingoMenu::referralCallback);
    referralButton->runAction(engine::pulseForever(kReferralPulseSeconds, kReferralPulseScale));
    referralBadge = addGraphics(87, 285, "chatnoti.png");
    referralBadge->setScale(2.1f);
    referralCountLabel = addBMLabel(100, 295, "0", static_cast<float>(fontUnit(0.5)));
    // A bonus already waiting is shown at once, and the question below is skipped.
    if (data->nReferralBonus >= 1) {
        referralCountLabel->setString(std::to_string(data->nReferralBonus));
        return;
    }
    // Asked once a run, and only while nothing is pending.
    if (isFirst) data->getReferralBonus("bingo", data->strReferralUid);
    hideReferralBadge();
    if (data->nBonusType == 0) {
        // Withdrawn: it stays hidden for this menu, whatever a reply says later.
        referralButton->stopAllActions();
        referralButton->setVisible(false);
    }
}

// Hides the nodes without removing them, so that referralBonus() can show them again when a bonus
// arrives.
void BingoMenu::hideReferralBadge() {
    if (referralBadge) referralBadge->setVisible(false);
    if (referralCountLabel) referralCountLabel->setVisible(false);
}
