#include "game/bingo_main.h"

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/notification_names.h"
#include "engine/actions.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "meta/achievement_layer.h"
#include "meta/wallet.h"

using engine::Ref;
using engine::Vec2;

namespace {

constexpr int kCoinsPerPrize = 100;
constexpr int kChargePerDaub = 15;
constexpr float kWinRise = 100;
constexpr float kWinSeconds = 1.2f;
constexpr float kBubbleRise = 100;
constexpr float kInvalidGrowSeconds = 1;
constexpr float kInvalidHoldSeconds = 0.4f;

// Falls back to one ticket when no hook is set. init and getMainScreenMenuLayer each ask for the
// number, so the hook must give the same answer to both, or the draw pace would not match the
// tickets dealt.
int chosenTickets() {
    const auto& chosen = gameLinks().chosenTickets;
    return chosen ? chosen() : 1;
}

// Ticket layers of the two views, from the layer's origin.
GameScreenBase::TicketGeometry singleViewGeometry() {
    GameScreenBase::TicketGeometry g;
    g.call = {-137, 385};
    g.callScale = 0.85f;
    g.firstClaim = {168, 380};
    g.claimStep = 150;
    g.claimScale = 1;
    return g;
}

// The larger claim scale makes up for the smaller layers of this view: 1.25 in a layer scaled by
// 0.8 and 0.7 comes to 1.0 wide and 0.875 high, near the 0.97 of the single view.
GameScreenBase::TicketGeometry pairedViewGeometry() {
    GameScreenBase::TicketGeometry g;
    g.call = {-62, -73};
    g.callScale = 0.85f;
    g.firstClaim = {203, -55};
    g.claimStep = 183;
    g.claimScale = 1.25f;
    return g;
}

}  // namespace

Ref<engine::Scene> BingoMain::scene() { return wrapInScene(create()); }

BingoMain::~BingoMain() {
    // The blink and the draw must not outlive the records they read.
    unscheduleAllCallbacks();
}

bool BingoMain::init() {
    if (!initBase()) return false;
    const float w = layoutWidth;
    const float h = layoutHeight;
    gameData* data = gameData::getData();

    gameState = kBuilding;
    intervalDivisor = 1;
    nPrizesLeft = 50;
    ticketDetails::hiddenBonusGame =
        (engine::arc4random() & 1) ? cell::kScratchCard : cell::kFortuneWheel;

    const int n = chosenTickets();
    bSingleView = data->nTicketScreen == 1 || n == 1;
    addNode(getBackGroundLayer(data->nTheme, !bSingleView), nullptr);
    if (bSingleView) addGraphics(0, h - 140, "banner.png");

    addNode(getMainScreenMenuLayer(), nullptr);

    nPlayerTickets = n;
    // The chooser lets through only a count the player holds; spent from here on, whatever
    // happens later.
    if (!wallet::spend(data->nTicket, n))
        engine::log("offline game: %d tickets chosen, %d held", n, data->nTicket);
    data->save();

    auto& centre = engine::NotificationCenter::shared();
    centre.addObserver(this, &BingoMain::networkNotification, notification::kNetworkConnection);

    if (data->bNetworkUp) {
        playGame(nPlayerTickets);
        gameState = kRunning;
    } else {
        openNetworkError();
    }

    numbersLeftLabel = addBMLabel(w - 575, 18, "90", static_cast<float>(fontUnit(0.5)));
    numbersLeftLabel->setColor(engine::Color3B::green());

    addCalledNumbersPanel();

    centre.addObserver<GameScreenBase>(this, &GameScreenBase::messageUpdate,
                                      notification::kUpdateMessage);
    centre.addObserver(this, &BingoMain::connectionStatus, notification::kConnectionStatus);

    if (!data->bGameOffline) {
        data->bGameOffline = true;
        data->save();
        javaInvoke::logFirebaseEvent("Game_type", "Offline");
    }
    return true;
}

void BingoMain::onEnterTransitionDidFinish() {
    GameScreenBase::onEnterTransitionDidFinish();
    if (bSingleView) javaInvoke::showAds(1);
}

void BingoMain::onKeyReleased(int) { openLeaveQuestion(0); }

Ref<GraphicsBase> BingoMain::getMainScreenMenuLayer() {
    auto hud = buildHud(15, onlinePlayers);
    baseInterval = drawInterval = baseIntervalFor(chosenTickets());
    intervalDivisor = 1;
    lastBall = -1;
    lastDrawTime = 0;
    schedule(&BingoMain::drawBallTimer, 0.5f, engine::kRepeatForever, 1.5f);
    schedule(&BingoMain::changePattern, kPatternSeconds);
    schedule(&BingoMain::chargeAutomatically, 2.5f);
    return hud;
}

void BingoMain::playGame(int n) {
    gameData* data = gameData::getData();
    tickets.clear();
    prizeLayer = PrizeLayer::create();
    prizeLayer->selectTicketScreenLayer(data->nPlayerLevel);

    auto dealt = [this](int number, bool player) {
        auto ticket = ticketDetails::createDealtBy(true);
        ticket->ticketNo = number;
        ticket->prizes.reserve(prizeLayer->prizeList.size());
        for (const auto& entry : prizeLayer->prizeList)
            if (entry->state == PrizeLayer::kStateOpen)
                ticket->prizes[std::to_string(entry->type)] = prizeDetails::create(entry->type);
        ticket->fillTicket(player);
        return ticket;
    };
    for (int i = 1; i <= n; ++i) tickets.push_back(dealt(i, true));
    otherTickets.clear();
    simulated_.clear();  // new tickets may take the old ones' places in memory
    for (int i = 0; i < onlinePlayers; ++i) otherTickets.push_back(dealt(n + 1 + i, false));

    bSingleView = data->nTicketScreen == 1 || n == 1;
    refTicketLayer.reset();
    for (int i = 0; i < n; ++i) {
        Ref<GraphicsBase> layer;
        if (bSingleView) {
            layer = getTicketLayer(i, 135, 150);
            scaleAboutContentCentre(layer, 0.97f, 0.97f);
            layer->setVisible(i == 0);
        } else {
            const bool second = i % 2 == 1;
            layer = getTicketLayer(i, 135, second ? 530 : 80);
            scaleAboutContentCentre(layer, 0.8f, 0.7f);
            layer->setVisible(i < 2);
        }
        addNode(layer, menuLayer);
        if (!refTicketLayer) refTicketLayer = layer;
        lastTicketLayer = layer;
    }

    upButton = addButton<GameScreenBase>(10, 160, "arrowup.png", "arrowup.png", "arrowup.png",
                                         this, &GameScreenBase::upCallback, menuLayer);
    downButton = addButton<GameScreenBase>(10, 420, "arrowdown.png", "arrowdown.png",
                                           "arrowdown.png", this, &GameScreenBase::downCallback,
                                           menuLayer);
    upButton->setTag(0);
    downButton->setTag(0);
    pageTick = addGraphics(20, 300, "tick1.png", menuLayer);
    pageTick->setVisible(false);
    upButton->setVisible(false);
    downButton->setVisible(bSingleView ? n > 1 : n > 2);

    addPrizePanel(onlinePlayers);
}

Ref<GraphicsBase> BingoMain::getTicketLayer(int index, float x, float y) {
    const bool paired = !bSingleView && tickets.size() > 1;
    return buildTicketLayer(index, x, y, paired ? pairedViewGeometry() : singleViewGeometry());
}

// A number without a ball counts as not called.
bool BingoMain::isNumberCalled(int number) const {
    const ballDetails* ball = ballOf(number);
    return ball && ball->bDrawn == 1;
}

// --- Daubing ------------------------------------------------------------------------------------

void BingoMain::cellTapCallback(engine::Object* sender) {
    auto* button = dynamic_cast<engine::MenuItemSprite*>(sender);
    cell* c = button ? dynamic_cast<cell*>(button->getUserObject()) : nullptr;
    ticketDetails* ticket = c ? c->ticket.get() : nullptr;
    if (!ticket) return;
    // kBuilding stands for kAnnouncing too: no daubs while a prize kind's end is announced.
    if ((ticket->bClosed && !ticket->bCompleted) || gameState == kBuilding || gameState == kOver ||
        c->bFree || bDialogOpen)
        return;
    gameSound::playEffect("click1");
    // Tag 1 means daubed, so a second tap takes the daub back. The charge it earned stays, and
    // bCharged on the ball keeps a new daub from earning it again.
    if (button->getTag() == 1) {
        button->unselected();
        button->setTag(0);
        c->bMarked = false;
        return;
    }
    daub(c);
}

void BingoMain::daub(cell* c) {
    auto* button = c->button.get();
    button->selected();
    button->setTag(1);
    c->bMarked = true;

    std::string flyUp = "xp5.png";
    for (auto it = drawnBalls.rbegin(); it != drawnBalls.rend(); ++it) {
        ballDetails* ball = it->get();
        if (ball->number != c->number) continue;
        if (!ball->bCharged) {
            ball->bCharged = true;
            chargePower(kChargePerDaub);
        }
        engine::Node* icon = c->hiddenIcon.get();
        if (c->hiddenType != cell::kNoItem && icon && icon->isVisible() && showHiddenUp(c))
            flyUp = "xp10.png";
        break;
    }
    showDaubReward(c, flyUp);
}

// --- Claiming -----------------------------------------------------------------------------------

void BingoMain::hideShowButtons(ticketDetails* ticket) {
    if (!ticket) return;
    const bool show = ticket->bButtonsHidden;
    // Starts at 1, so the first button, the one claimLost disables, keeps its visibility.
    for (size_t i = 1; i < ticket->buttons.size(); ++i) ticket->buttons[i]->setVisible(show);
    ticket->bButtonsHidden = !show;
    showCallFace(ticket, show);
}

// The pointer belongs to prizeLayer. Null means no such prize, which bingCallback treats like a
// prize that has run out.
callItem* BingoMain::prizeEntry(int kind) const {
    if (!prizeLayer) return nullptr;
    for (const auto& entry : prizeLayer->prizeList)
        if (entry->type == kind) return entry.get();
    return nullptr;
}

void BingoMain::bingCallback(engine::Object* sender) {
    auto* button = dynamic_cast<engine::MenuItemSprite*>(sender);
    if (!button || gameState == kOver || bDialogOpen || !blinkingCells.empty()) return;
    const ClaimTag tag = ClaimTag::of(button->getTag());
    ticketDetails* ticket = ticketOfTag(button->getTag());
    if (!ticket) return;
    const int index = tag.ticket;
    if (!gameData::getData()->bNetworkUp) {
        openNetworkError();
        return;
    }
    if (ticket->bClosed) {
        if (!ticket->bCompleted)
            showMessageBubble(layoutWidth / 2, layoutHeight / 2, "TICKET IS INVALID!",
                              static_cast<float>(fontUnit(0.6)), kBubbleRise);
        return;
    }

    gameSound::playEffect("click1");
    button->setEnabled(false);
    const int kind = tag.kind;
    auto record = ticket->prizes.find(std::to_string(kind));
    if (record == ticket->prizes.end() || record->second->status != prizeDetails::kOpen) return;
    record->second->status = prizeDetails::kClaiming;
    readDaubsFromButtons(ticket);
    engine::log("bingo call 1");

    callItem* entry = prizeEntry(kind);
    const bool prizesLeft = entry && entry->count > 0;
    if (prizesLeft && isValidBingo(ticket, kind))
        claimWon(ticket, index, kind, entry);
    else
        claimLost(ticket, index, kind, prizesLeft);
}

void BingoMain::claimWon(ticketDetails* ticket, int index, int kind, callItem* entry) {
    engine::log("bingo call 2");
    ticket->prizes[std::to_string(kind)]->status = prizeDetails::kWon;
    --entry->count;
    prizeLayer->reloadTable();
    --nPrizesLeft;
    setNumberText(prizesLabel, nPrizesLeft);
    gameSound::playEffect("bingo");
    gameData* data = gameData::getData();
    wallet::credit(data->nCoin, kCoinsPerPrize);
    data->save();
    showMessageBubble(layoutWidth / 2, layoutHeight / 2, "Win Prize : +100 Coins !",
                      static_cast<float>(fontUnit(1)), kBubbleRise)
        ->setColor(engine::Color3B::green());

    bool resolved = true;
    for (const auto& [type, record] : ticket->prizes)
        if (record->status == prizeDetails::kOpen) resolved = false;
    if (resolved) {
        ticket->bClosed = true;
        ticket->bCompleted = true;
        ++nClosedTickets;
    }
    if (const PrizeKind* k = callItem::kind(kind))
        AchievementLayer::updateAchievement(k->achievement, 1, this);
    showFlyUp("xp20.png", ticketMiddle(ticket), kWinRise, kWinSeconds);
    animateCells(kind, index);
}

void BingoMain::claimLost(ticketDetails* ticket, int index, int kind, bool prizesLeft) {
    ticket->bClosed = true;
    ++nClosedTickets;
    engine::log("bingo call 3");
    ticket->prizes[std::to_string(kind)]->status = prizeDetails::kInvalid;
    if (!ticket->buttons.empty()) ticket->buttons[0]->setEnabled(false);
    gameSound::playEffect("nobingo");
    gameState = kInvalidText;

    if (auto* old = bingoMsgLabel.get()) old->removeFromParentAndCleanup(true);
    auto label = addLabel(layoutWidth / 2, layoutHeight / 2,
                          prizesLeft ? "INVALID CALL" : "INVALID CALL, NO MORE PRIZES!",
                          static_cast<float>(fontUnit(prizesLeft ? 2 : 1.5)));
    label->setColor(PrizeLayer::kOrange);
    label->setTag(index);
    label->setScale(0.2f);
    label->runAction(engine::Sequence::create(engine::ScaleTo::create(kInvalidGrowSeconds, 1),
                                              engine::CallFunc::create(engine::weakCall(this, &BingoMain::bingoCallDone))));
    bingoMsgLabel.reset(label.get());
    animateCells(kind, index);
}

void BingoMain::bingoCallDone() { scheduleOnce(&BingoMain::hideBingoMsg, kInvalidHoldSeconds); }

void BingoMain::hideBingoMsg(float) {
    // The message moves from the middle of the screen onto its ticket, where it stays as a mark.
    // Text and colour are copied before the label is removed.
    if (engine::Label* label = bingoMsgLabel.get()) {
        const int index = label->getTag();
        if (index >= 0 && static_cast<size_t>(index) < tickets.size()) {
            ticketDetails* ticket = tickets[static_cast<size_t>(index)].get();
            if (engine::Node* layer = ticket->ticketLayer.get())
                addBMLabel(ticket->posX + 457, ticket->posY + 190, label->getString(),
                           static_cast<float>(fontUnit(1)), layer)
                    ->setColor(label->getColor());
        }
        label->removeFromParentAndCleanup(true);
        bingoMsgLabel.reset();
    }
    // A game that ended meanwhile stays over.
    if (gameState != kOver) gameState = kRunning;
}

// --- Buttons and observers ----------------------------------------------------------------------

void BingoMain::homeCallback(engine::Object*) { openLeaveQuestion(0); }

void BingoMain::networkNotification(engine::Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    // A payload that is not a string counts as 0, a lost connection.
    const int state = text ? text->intValue() : 0;
    engine::log("NETWORK: %d", state);
    gameData* data = gameData::getData();
    if (state >= 1) {
        // Nothing needs restarting: drawBall checks this flag, so the next ball due is drawn
        // again.
        data->bNetworkUp = true;
        return;
    }
    data->bNetworkUp = false;
    if (!bDialogOpen) openNetworkError();
}

void BingoMain::connectionStatus(engine::Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    engine::log("NETWORK: %d", text ? text->intValue() : 0);
}
