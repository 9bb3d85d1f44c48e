#include "live/bingo_main1.h"

#include <algorithm>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "app/notification_names.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "live/user_info.h"
#include "meta/exit_layer.h"
#include "meta/wallet.h"

using engine::Ref;

namespace {

// What the menu and the table list hand the next live round, as a run starts.
struct Handover {
    int liveGamePG = BingoMain1::kPublicTables;
    bool nPGListShown = false;
} handover;

}  // namespace

int& BingoMain1::liveGamePG = handover.liveGamePG;
bool& BingoMain1::nPGListShown = handover.nPGListShown;

void BingoMain1::resetStatics() { handover = {}; }

namespace {

constexpr float kEndMessageDelay = 3;
constexpr float kEndAdDelay = 5;
constexpr float kMenuOptionDelay = 8;
// The players counter until the table's list comes.
constexpr int kPlayersAtStart = 0;

gameData& player() { return *gameData::getData(); }

}  // namespace

LiveLinks& BingoMain1::links() {
    // Created at the first call, so launch can fill the links before any live screen exists, and
    // every later screen shares them.
    static LiveLinks instance;
    return instance;
}

Ref<engine::Scene> BingoMain1::scene() { return wrapInScene(create()); }

// The session leaves the game, if it is still in one, as it goes with the screen.
BingoMain1::~BingoMain1() { unscheduleAllCallbacks(); }

bool BingoMain1::init() {
    if (!initBase()) return false;
    enterRound();
    buildRound();
    observe();
    start();
    return true;
}

void BingoMain1::enterRound() {
    gameData& p = player();
    nPGListShown = false;
    p.nGameState = gameData::kConnected;
    strPlayerId = p.strUuid;
    ticketRecord = LiveTicketRecord::load();
    // Before the head-up display, whose badge counts the chat's unread lines.
    if (const auto& chat = links().enterTableChat)
        chat([screen = engine::Weak<BingoMain1>(this)](const std::string& text) {
            if (BingoMain1* live = screen.get()) live->sendTableMessage(text);
        });
    ticketDetails::hiddenBonusGame = 0;
}

void BingoMain1::buildRound() {
    const float w = layoutWidth;
    const float h = layoutHeight;
    addNode(getBackGroundLayer(player().nTheme, false), nullptr);
    bannerSprite = addGraphics(0, h - 140, "banner.png");

    auto hud = buildHud(18, kPlayersAtStart);
    addButton(276, 17, "mainsetting.png", "mainsetting.png", "mainsetting.png", this,
              &BingoMain1::settingsCallback, hud);
    pauseButton = addButton(407, 32, "resume_game.png", "resume_game.png", "resume_game.png", this,
                            &BingoMain1::pauseCallback, hud);
    setBoosterWidgetsVisible(false);
    addNode(hud, nullptr);

    nPlayerTickets = 1;

    statusLabel = addBMLabel(w / 2 + 200, 160, "Game: Disconnected",
                             static_cast<float>(fontUnit(0.55)));
    statusLabel->setColor(engine::Color3B::red());

    playerLayer = PlayerLayer::create();
    playerLayer->selectTicketScreenLayer(100);
    playerLayer->setPosition(0, 220);
    addNode(playerLayer, nullptr);

    buildPrizePanel();
    gameState = kRunning;

    numbersLeftLabel = addBMLabel(w - 575, 18, "90", static_cast<float>(fontUnit(0.5)));
    numbersLeftLabel->setColor(engine::Color3B::green());

    addCalledNumbersPanel();
}

void BingoMain1::observe() {
    auto& centre = engine::NotificationCenter::shared();
    centre.addObserver<GameScreenBase>(this, &GameScreenBase::messageUpdate,
                                       notification::kUpdateMessage);
    centre.addObserver(this, &BingoMain1::reconnectServerCallback,
                       notification::kReconnectServer);
    centre.addObserver(this, &BingoMain1::gameCommandCallback, notification::kGameCommand);
}

void BingoMain1::start() {
    gameData& p = player();
    schedule(&BingoMain1::changePattern, kPatternSeconds);
    runWatchdogEvery(static_cast<float>(nPingInterval));
    p.bNetworkPopup = false;
    javaInvoke::showAds(1);

    const bool publicTables = liveGamePG == kPublicTables;
    if (publicTables) {
        setButtonImage(pauseButton, "showtables.png", "showtables.png", "");
        playPGCallback(nullptr);
    } else {
        showPrivateGameOptions(nullptr);
    }

    // Once per installation and mode.
    bool& logged = publicTables ? p.bGameLive : p.bGameFriend;
    if (!logged) {
        logged = true;
        p.save();
        javaInvoke::logFirebaseEvent("Game_type", publicTables ? "Live" : "with_Friends");
    }
}

void BingoMain1::buildPrizePanel() {
    prizeLayer = PrizeLayer::create();
    prizeLayer->selectTicketScreenLayer(100);
    for (int i = 1; i <= nPlayerTickets; ++i) {
        auto ticket = ticketDetails::createDealtBy(false);
        ticket->ticketNo = i;
        for (const auto& entry : prizeLayer->prizeList)
            if (entry->state == PrizeLayer::kStateOpen) {
                ticket->prizes[std::to_string(entry->type)] = prizeDetails::create(entry->type);
                engine::log("prize %d", entry->type);
            }
        tickets.push_back(ticket);
    }

    upButton = addButton<GameScreenBase>(10, 210, "arrowup.png", "arrowup.png", "arrowup.png", this,
                                         &GameScreenBase::upCallback, menuLayer);
    downButton = addButton<GameScreenBase>(10, 470, "arrowdown.png", "arrowdown.png",
                                           "arrowdown.png", this, &GameScreenBase::downCallback,
                                           menuLayer);
    upButton->setVisible(false);
    downButton->setVisible(false);
    pageTick = addGraphics(20, 350, "tick1.png", menuLayer);
    pageTick->setVisible(false);

    addPrizePanel(kPlayersAtStart);
}

void BingoMain1::onKeyReleased(int) { openLeaveQuestion(50); }

void BingoMain1::showBubble(const std::string& text, engine::Color3B colour, double size) {
    bubbles.show(text, colour, size);
}

void BingoMain1::showStatus(const std::string& text, engine::Color3B colour) {
    statusBeforeLoading.reset();
    if (!statusLabel) return;
    statusLabel->setString(text);
    statusLabel->setColor(colour);
}

void BingoMain1::showStatus(const std::string& text) {
    statusBeforeLoading.reset();
    if (statusLabel) statusLabel->setString(text);
}

void BingoMain1::showLoadingStatus(const std::string& text, std::vector<std::string> requests,
                                   std::optional<StatusLine> onRefusal) {
    if (!statusLabel) return;
    statusBeforeLoading =
        onRefusal ? *onRefusal : StatusLine{statusLabel->getString(), statusLabel->getColor()};
    loadingFor = std::move(requests);
    statusLabel->setString(text);
}

// --- Run state and the screen's buttons ---------------------------------------------------------

void BingoMain1::updateGameState(bool playing) {
    gameData& p = player();
    if (ballQueue.empty() && bPrivateGame) openOptionsPanel();
    if (playing) {
        p.nGameState = gameData::kPlaying;
        showStatus("Game: Playing", engine::Color3B::green());
    } else {
        p.nGameState = gameData::kPaused;
        showStatus("Game: Paused", engine::Color3B::red());
    }
    if (liveGamePG == kWithFriends && pauseButton) {
        const char* face = p.nGameState == gameData::kPlaying ? "pause_game.png" : "resume_game.png";
        setButtonImage(pauseButton, face, face, "");
    }
}

void BingoMain1::openOptionsPanel() {
    if (bDialogOpen) return;
    auto panel = ExitLayer::create();
    panel->getSettingsScreenLayer(this, 1);
    openPopup(panel);
    panel->setPositionY(panel->getPositionY() + 50);
}

void BingoMain1::pauseCallback(engine::Object*) {
    if (bDialogOpen) return;
    gameData& p = player();
    if (!bPrivateGame) {
        nPGListShown = true;
        getPGListRequest();
        return;
    }
    if (p.strHostPlId.empty() && p.strHostPlId != p.strUuid) {
        hostGame(nullptr);
        return;
    }
    runStateBeforeStart = p.nGameState;
    if (p.nGameState == gameData::kPlaying)
        p.nGameState = gameData::kPaused;
    else if (p.nGameState == gameData::kPaused)
        p.nGameState = gameData::kPlaying;
    p.save();
    const bool fresh = p.strHostPlId.empty() || strTicketId.empty();
    const char* command = fresh ? gamecommand::kRestart : gamecommand::kStart;
    engine::NotificationCenter::shared().postNotification(notification::kGameCommand,
                                                          std::string(command));
}

void BingoMain1::hostGame(engine::Object*) {
    StartNewGame(player().nGameState, 1);
    if (bPrivateGame) openOptionsPanel();
}

void BingoMain1::newBingoGame(int kind) {
    gameData& p = player();
    if (p.strHostPlId.empty() || strTicketId.empty()) {
        askForTicket(false);
        return;
    }
    gameState = kRunning;
    p.bNewGame = true;
    p.save();
    auto notice = ExitLayer::create();
    notice->getNewGameLayer(this, kind);
    openPopup(notice);
    notice->setScale(0.85f);
    notice->setPosition(notice->getPosition() + engine::Vec2(100, 50));
}

void BingoMain1::startNewGame() { askForTicket(false); }

// --- Tickets and the balance --------------------------------------------------------------------

bool BingoMain1::ticketAffordable(bool newRound) const {
    // The ticket of a game the player holds already costs nothing (the server hands it back). A
    // new round's start is that game's only when the ticket held has heard no number yet: a
    // public table deals it in the break before the game.
    if (player().nTicket >= 1) return true;
    if (!newRound) return ticketRecord.isForGame(strGameId);
    return ticketRecord.isFor(strGameId, strTicketId) && ticketRecord.nums.empty();
}

void BingoMain1::askForTicket(bool newRound) {
    if (ticketAffordable(newRound))
        newTicketRequest();
    else
        watchWithoutTicket();
}

void BingoMain1::watchWithoutTicket() {
    gameData& p = player();
    showBubble("Tickets are not sufficient!", engine::Color3B::white(), 1);
    bWatching = true;
    p.bNewGame = false;
    p.save();
    // The game's numbers are shown; no ticket of an earlier game stays to daub or claim.
    if (!bPrivateGame) bInGame = true;
    if (auto* old = refTicketLayer.get()) old->removeFromParentAndCleanup(true);
    refTicketLayer.reset();
    if (!tickets.empty())
        for (const auto& row : tickets[0]->rows)
            for (const auto& c : row) {
                c->bMarked = false;
                c->bFree = true;
                c->number = 0;
            }
    if (calledPanel) calledPanel->resetList();
    initBalls();
    startTicketRound(true);
}

void BingoMain1::payForTicket() {
    gameData& p = player();
    paidTickets.insert(strTicketId);
    // The ticket before, for a game that called no number while it was held (one the player
    // hosted, say, and left for a friend's), is given back.
    if (!ticketRecord.ticketId.empty() && ticketRecord.gameId != strGameId &&
        ticketRecord.nums.empty())
        wallet::credit(p.nTicket, 1);
    ticketRecord = LiveTicketRecord{strGameId, strTicketId, {}, {}};
    ticketRecord.save();
}

void BingoMain1::settingsCallback(engine::Object*) {
    if (bDialogOpen) return;
    gameSound::playEffect("click");
    javaInvoke::showAds(0);
    pushSettingsScene();
}

void BingoMain1::pushSettingsScene() {
    const auto& settings = links().settingsScene;
    if (!isLinked(settings, "BingoMain1", "live-game settings")) return;
    if (auto next = settings(UserInfo::kFirst, bPrivateGame))
        engine::Director::shared().pushScene(next);
}

void BingoMain1::homeCallback(engine::Object*) { openLeaveQuestion(100); }

// --- Called numbers -----------------------------------------------------------------------------

void BingoMain1::drawBall(int number) {
    ballDetails* ball = ballOf(number);
    if (!ball || std::find(ballQueue.begin(), ballQueue.end(), Ref<ballDetails>(ball)) ==
                     ballQueue.end())
        return;
    moveToDrawn(ball);
    if (ballQueue.empty()) endGame(bLiveBall);
    engine::NotificationCenter::shared().postNotification(notification::kNumberCalled,
                                                          std::to_string(number));
    showBallInStrip(ball);
    if (bLiveDraw) sayNumber(ball);
}

void BingoMain1::initBalls() {
    for (const auto& ball : allBalls) ball->bDrawn = 0;
    calledNumbers.clear();
    drawnBalls.clear();
    // Every ball returns to the queue, which makes all numbers drawable again. The slots below let
    // go of their old balls, so the strip starts empty.
    ballQueue.assign(allBalls.begin(), allBalls.end());
    for (auto& [key, slot] : ballSlots) {
        for (engine::Node* n : {static_cast<engine::Node*>(slot->ballSprite.get()),
                                slot->captionLabel.get(), slot->numberLabel.get()})
            if (n) n->setVisible(false);
        slot->ball.reset();
        slot->bShown = 0;
    }
    nPrizesLeft = 0;
    setNumberText(prizesLabel, 0);
    setNumberText(numbersLeftLabel, 90);
}

// --- The end of a game --------------------------------------------------------------------------

void BingoMain1::endGame(bool credit) {
    closeClaims();
    if (!bEndShown) {
        bEndShown = true;
        scheduleOnce(&BingoMain1::showDelayedGameEndMsg, kEndMessageDelay);
    }
    if (credit && !bGameCredited) {
        bGameCredited = true;
        collectGameAchievements();
        scheduleOnce(&BingoMain1::showAdswithDelay, kEndAdDelay);
    }
}

void BingoMain1::showDelayedGameEndMsg(float) {
    gameSound::playEffect("over");
    showBubble(bAllPrizesWon ? "No more Prizes, Game over!" : "No more balls to draw, Game over!",
               engine::Color3B::white(), 1);
    scheduleOnce(&BingoMain1::showDelayedMenuOption, kMenuOptionDelay);
}

void BingoMain1::showDelayedMenuOption(float) {
    // A public table gets no panel here.
    if (bPrivateGame) openOptionsPanel();
}

void BingoMain1::showAdswithDelay(float) { javaInvoke::showAd(javaInvoke::kInterstitialAd); }

void BingoMain1::collectGameAchievements() {
    // With 12 correct daubs, both experience totals grow by 60 and the daub total by 12. Each call
    // adds again, so endGame guards it with bGameCredited.
    nCorrectDaubs = countCorrectDaubs();
    gameData& p = player();
    p.nLevelXp += kXpPerDaub * nCorrectDaubs;
    p.nDaubTotal += nCorrectDaubs;
    p.nXpTotal += kXpPerDaub * nCorrectDaubs;
    p.save();
}
