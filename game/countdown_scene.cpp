#include "game/countdown_scene.h"

#include <string>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/network_error_layer.h"
#include "app/notification_names.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/bingo_main.h"
#include "game/prize_layer.h"

using engine::Ref;

namespace {
constexpr float kGrowFrom = 0.2f;
constexpr float kGrowSeconds = 0.6f;
constexpr float kPulseSeconds = 0.7f;
constexpr float kPulseScale = 0.96f;
constexpr int kDarkTheme = 6;

// Voice files play whatever the effects switch says.
void playVoice(const char* file) {
    if (gameSound::bSound) engine::AudioEngine::shared().playEffect(gameSound::pref + file);
}

// The prizes of a game at this level: the counts of the kinds that are not locked.
int prizesAtLevel(int level) {
    auto table = PrizeLayer::create();
    return table->selectTicketScreenLayer(level)->prizesOffered();
}
}  // namespace

CountdownLinks& WaitScene::links() {
    static CountdownLinks l;
    return l;
}

WaitScene::~WaitScene() { engine::NotificationCenter::shared().removeAllObservers(this); }

bool WaitScene::init() {
    if (!initBase()) return false;
    gameData* data = gameData::getData();
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);

    engine::NotificationCenter::shared().addObserver(this, &WaitScene::networkNotification,
                                                     notification::kNetworkConnection);
    auto background = getBackGroundLayer(data->nTheme, true);
    addNode(background, nullptr);

    // 1 and 2 a quarter of the time each, 3 half of the time.
    const unsigned n = engine::arc4random() & 3;
    nCountdown = n == 3 ? 3 : static_cast<int>(n) + 1;
    if (nCountdown == 3) playVoice("three.mp3");

    titleLabel = addBMLabel(w / 2, h / 4 - 150, "Next game will start at",
                            static_cast<float>(fontUnit(0.8)));

    BingoMain::onlinePlayers =
        kFewestPlayers + static_cast<int>(engine::arc4random() % kPlayerSpread);
    playersLabel = addLabel(w / 4, h / 4 - 70,
                            "Players: " + std::to_string(BingoMain::onlinePlayers), fontName,
                            static_cast<float>(fontUnit(0.6)));

    prizesLabel = addBMLabel(3 * w / 4, h / 4 - 70,
                             "Prizes: " + std::to_string(prizesAtLevel(data->nPlayerLevel)),
                             static_cast<float>(fontUnit(0.6)));
    playersLabel->runAction(engine::pulseForever(kPulseSeconds, kPulseScale));
    prizesLabel->runAction(engine::pulseForever(kPulseSeconds, kPulseScale));

    countdownLabel = addLabel(w / 2, h / 2, std::to_string(nCountdown), fontName,
                              static_cast<float>(fontUnit(5)));
    growCountdown();

    if (data->nTheme == kDarkTheme) {
        for (engine::Node* label : std::initializer_list<engine::Node*>{
                 titleLabel.get(), playersLabel.get(), prizesLabel.get(), countdownLabel.get()})
            label->setColor(engine::Color3B::black());
    }
    schedule(&WaitScene::countdownTick, kTickSeconds);
    return true;
}

void WaitScene::growCountdown() {
    // Ends a growth still running, so two scale actions never compete for the label.
    countdownLabel->stopAllActions();
    countdownLabel->setScale(kGrowFrom);
    countdownLabel->runAction(engine::ScaleTo::create(kGrowSeconds, 1));
}

void WaitScene::countdownTick(float) {
    if (nCountdown <= 1) {
        countdownLabel->setString("GO");
        unschedule(&WaitScene::countdownTick);
        gameSound::playEffect("go");
        engine::NotificationCenter::shared().removeObserver(this, notification::kNetworkConnection);
        leaveFor(BingoMain::scene(), "offline game");
        return;
    }
    --nCountdown;
    countdownLabel->setString(std::to_string(nCountdown));
    growCountdown();
    playVoice(nCountdown == 2 ? "two.mp3" : "one.mp3");
}

void WaitScene::networkNotification(engine::Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    if (!text) return;
    const int state = text->intValue();
    engine::log("NETWORK: %d", state);
    gameData* data = gameData::getData();
    // State 1 means connected, and any other value counts as a loss. A connection that returns
    // during the menu delay updates the flag but does not restart the countdown.
    if (state == 1) {
        data->bNetworkUp = true;
        return;
    }
    data->bNetworkUp = false;
    // One popup and one way back, however often the loss is reported; the game must not start.
    if (bLeaving) return;
    bLeaving = true;
    unschedule(&WaitScene::countdownTick);
    NetworkErrorLayer::open(this);
    // The delay leaves the error popup on the screen for a second before the menu replaces it.
    scheduleOnce(&WaitScene::returnToMenu, kMenuDelay);
}

void WaitScene::returnToMenu(float) {
    engine::NotificationCenter::shared().removeObserver(this, notification::kNetworkConnection);
    leaveFor(links().menuScene ? links().menuScene() : nullptr, "main menu");
}

void WaitScene::leaveFor(Ref<engine::Scene> next, const char* what) {
    // Set even when there is no scene to go to, so the scene stays where it is and ignores later
    // loss reports.
    bLeaving = true;
    if (!next) {
        engine::log("WaitScene: no %s to go to", what);
        return;
    }
    engine::Director::shared().replaceScene(next,
                                            engine::Transition::slideInRight(kTransitionSeconds));
}
