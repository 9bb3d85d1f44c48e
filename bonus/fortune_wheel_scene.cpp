#include "bonus/fortune_wheel_scene.h"

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/notification_names.h"
#include "app/text_format.h"
#include "bonus/fortune_wheel_dialog.h"
#include "engine/actions.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "meta/achievement_layer.h"
#include "meta/wallet.h"

using engine::Object;
using engine::Ref;

namespace {
// What wheelItem::create is given. Empty and Star have amount 0: the first pays nothing, and
// starWon works out the second.
struct Segment {
    const char* name;
    int amount;
    int kind;
};
// In list order; segment s of the painted wheel gives item s - 1, segment 0 the last.
constexpr Segment kItems[FortuneWheelScene::kSegments] = {
    {"Coins", 10, wheelItem::COINS},     {"Ticket", 1, wheelItem::TICKET},
    {"Empty", 0, wheelItem::EMPTY},      {"Coins", 2, wheelItem::COINS},
    {"Key", 1, wheelItem::KEY},          {"Coins", 20, wheelItem::COINS},
    {"Ticket", 1, wheelItem::TICKET},    {"Star", 0, wheelItem::SPECIAL},
    {"Coins", 8, wheelItem::COINS},      {"Key", 1, wheelItem::KEY},
    {"Coins", 15, wheelItem::COINS},     {"Ticket", 1, wheelItem::TICKET},
    {"Empty", 0, wheelItem::EMPTY},      {"Coins", 5, wheelItem::COINS},
    {"Key", 1, wheelItem::KEY},          {"Spin again", 1, wheelItem::SPECIAL}};

// In the order updateSpinText takes them: normal, selected, disabled.
constexpr const char* kNewSpin[3] = {"new-spin-nor.png", "new-spin-focus.png",
                                     "new-spin-disable.png"};
constexpr const char* kSpinAgain[3] = {"spinagain-nor.png", "spinagain-focus.png",
                                       "spinagain-disable.png"};
constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseScale = 1.5f;
constexpr float kButtonScale = 1.4f;
}  // namespace

Ref<FortuneWheelScene> FortuneWheelScene::popup() {
    auto wheel = create();
    if (wheel) wheel->getPopupLayer();
    return wheel;
}

FortuneWheelScene* FortuneWheelScene::getPopupLayer() {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    items.clear();
    for (const Segment& s : kItems) items.push_back(wheelItem::create(s.name, s.amount, s.kind));
    nStars = 0;
    nRunningWin = 0;

    addGraphics(w / 2 - 550, h / 2 - 327.5f, picture("bgwof.png"));
    addButton(w / 2 + 493, h / 2 - 347.5f, picture("closewof.png"), picture("closewof.png"),
              picture("closewof.png"), this, &FortuneWheelScene::closeCallback);

    spinButton = addButton(w / 2 + 235, h / 2 + 228, picture(kNewSpin[0]), picture(kNewSpin[1]),
                           picture(kNewSpin[2]), this, &FortuneWheelScene::spinCallback);
    spinButton->setScale(kButtonScale);
    addGraphics(w / 2 + 423, h / 2 + 179, picture("nospins.png"))->setScale(kButtonScale);
    countLabel = addBMLabel(w / 2 + 445, h / 2 + 198, "", static_cast<float>(fontUnit(0.5)));

    // The jackpot legend: three stars 600, two 200, one 50.
    const auto title = static_cast<float>(fontUnit(0.5));
    const auto small = static_cast<float>(fontUnit(0.4));
    addBMLabel(w / 2 - 405, h / 2 - 75, "JACKPOT", title)->setColor(engine::Color3B::white());
    const char* legend[kStreak] = {"600", "200", "50"};
    for (int row = 0; row < kStreak; ++row) {
        const float y = h / 2 - 25 + 50.0f * static_cast<float>(row);
        for (int star = 0; star < kStreak - row; ++star)
            addGraphics(w / 2 - 510 + 45.0f * static_cast<float>(star), y, picture("starwof.png"));
        addBMLabel(w / 2 - 330, y + 21, legend[row], small)->setColor(engine::Color3B::white());
    }

    addBMLabel(w / 2 + 395, h / 2 - 75, "WIN PAID", title)->setColor(engine::Color3B::white());
    addGraphics(w / 2 + 300, h / 2 - 25, picture("boxwof.png"));
    winLabel = addBMLabel(w / 2 + 395, h / 2 + 4, "0", small);
    starSprites.clear();
    for (int star = 0; star < kStreak; ++star)
        starSprites.push_back(addGraphics(w / 2 + 328 + 45.0f * static_cast<float>(star),
                                          h / 2 + 65, picture("starwof1.png")));

    addGraphics(w / 2 - 139, 100, picture("wheel-back.png"));
    wheelSprite = addGraphics(w / 2 - 241, h / 2 - 232, picture("wheelfortune.png"));
    addGraphics(w / 2 - 22, 130, picture("point.png"));

    videoLabel = addBMLabel(270, 110, textFormat("+%d Spins, watch video ad", videoSpins()),
                            static_cast<float>(fontUnit(0.5)));
    videoButton = addButton(210, 140, "viewVideo.png", "viewVideo.png", "viewVideo.png", this,
                            &FortuneWheelScene::viewVideoCallback);
    const bool video = javaInvoke::isVideoAdAvailable();
    videoLabel->setVisible(video);
    videoButton->setVisible(video);
    updateSpinText(kNewSpin[0], kNewSpin[1], kNewSpin[2]);
    using Self = FortuneWheelScene;
    observeWhileShown(
        {{notification::kUpdateInventory, engine::weakCall(this, &Self::updateSpinCallback)},
         {notification::kEarnedRewardWheel, engine::weakCall(this, &Self::updateInventory)}});
    return this;
}

// --- Spinning -----------------------------------------------------------------------------------

const wheelItem& FortuneWheelScene::itemFor(int segment) const {
    // Adding kSegments before taking 1 keeps the left side of % from going negative: segment 0
    // gives index kSegments - 1, segment 1 gives index 0.
    return *items[static_cast<size_t>((segment + kSegments - 1) % kSegments)];
}

// The extra kSegments segments make the wheel turn even for segment 0. The cast to int drops any
// fraction of a degree.
int FortuneWheelScene::turnDegrees(int segment) {
    return static_cast<int>(static_cast<float>(segment + kSegments) * kSegmentDegrees);
}

int FortuneWheelScene::videoSpins() {
    // The label, the ad request and the credit all take their number from here.
    return wallet::outsideAmount(gameData::getData()->nRewardSpin, kMaxVideoSpins);
}

void FortuneWheelScene::spinCallback(Object*) {
    if (bSpinning || buyDialogShown || bDialogOpen || items.empty()) return;
    gameData* data = gameData::getData();
    if (data->nWheelSpin < 1) {
        FortuneWheelDialog::openOver(this, FortuneWheelDialog::kSpins);
        return;
    }
    spinButton->setEnabled(false);
    AchievementLayer::updateAchievement(kSpinAchievement, this);
    winLabel->stopAllActions();
    winLabel->setScale(1);
    bSpinning = true;
    nSegment = static_cast<int>(engine::arc4random() & 0xF);
    wallet::spend(data->nWheelSpin, 1);  // held: checked above
    winLabel->setString(textFormat("%d", nRunningWin));
    if (nStars == kStreak) {
        nStars = 0;
        showStars(0);
    }
    const int spinsWon = settle();
    // The counter shows the spin spent; what the segment gave shows when the wheel stops.
    countLabel->setString(textFormat("%d", data->nWheelSpin - spinsWon));
    wheelSprite->setRotation(0);
    wheelSprite->runAction(engine::Sequence::create(
        engine::RotateBy::create(kTurnSeconds, static_cast<float>(turnDegrees(nSegment))),
        engine::CallFunc::create(
            engine::weakCall(this, [](FortuneWheelScene& wheel) { wheel.spinDone(); }))));
}

int FortuneWheelScene::settle() {
    gameData* data = gameData::getData();
    const wheelItem& won = itemFor(nSegment);
    int spinsWon = 0;
    if (nSegment == kStarSegment) {
        const int star = nStars;  // stars before this one
        nStars = star + 1;
        nRunningWin += kStarSteps[star];
        // Each star pays the streak's running win: 50, then 250, then 850; the first two give a
        // free spin too.
        wallet::credit(data->nCoin, nRunningWin);
        if (nStars < kStreak) spinsWon = 1;
        strWinShown = textFormat("%d Coins", nRunningWin);
        if (nStars == kStreak) nRunningWin = 0;
    } else if (nSegment == kSpinAgainSegment) {
        spinsWon = won.amount;  // the streak goes on
    } else {
        switch (won.kind) {
            case wheelItem::KEY:
                wallet::credit(data->nKey, won.amount);
                strWinShown = textFormat("%d Key", won.amount);
                break;
            case wheelItem::TICKET:
                wallet::credit(data->nTicket, won.amount);
                strWinShown = textFormat("%d Ticket", won.amount);
                break;
            case wheelItem::COINS:
                // Shown on top of a streak's win, though only the segment's coins are paid.
                wallet::credit(data->nCoin, won.amount);
                strWinShown = textFormat("%d Coins", nRunningWin + won.amount);
                break;
            default:
                strWinShown = winLabel->displayText();
                break;
        }
        nStars = 0;
        nRunningWin = 0;
    }
    wallet::credit(data->nWheelSpin, spinsWon);
    data->save();
    return spinsWon;
}

void FortuneWheelScene::spinDone() {
    spinButton->setEnabled(true);
    bSpinning = false;
    if (nSegment == kSpinAgainSegment) {
        updateSpinText(kSpinAgain[0], kSpinAgain[1], kSpinAgain[2]);
        return;
    }
    showStars(nStars);
    pulseWin(strWinShown);
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory,
                                                          std::string());
    if (nSegment == kStarSegment && nStars == 1)
        updateSpinText(kSpinAgain[0], kSpinAgain[1], kSpinAgain[2]);
    else if (nSegment == kStarSegment && nStars < kStreak)
        countLabel->setString(textFormat("%d", gameData::getData()->nWheelSpin));
    else
        updateSpinText(kNewSpin[0], kNewSpin[1], kNewSpin[2]);
}

// Lights the first `lit` sprites and dims the rest: 2 lights sprites 0 and 1, and 0 dims the whole
// row.
void FortuneWheelScene::showStars(int lit) {
    for (size_t i = 0; i < starSprites.size(); ++i)
        setImage(starSprites[i], picture(static_cast<int>(i) < lit ? "starwof.png" : "starwof1.png"));
}

void FortuneWheelScene::pulseWin(const std::string& text) {
    winLabel->setString(text);
    // Runs until the next spinCallback stops the label's actions.
    winLabel->runAction(engine::pulseForever(kPulseSeconds, kPulseScale));
}

// Also rewrites the count, so change nWheelSpin before calling it.
void FortuneWheelScene::updateSpinText(const char* normal, const char* selected,
                                       const char* disabled) {
    setButtonImage(spinButton.get(), picture(normal), picture(selected), picture(disabled));
    countLabel->setString(textFormat("%d", gameData::getData()->nWheelSpin));
}

// --- Closing, video, notifications --------------------------------------------------------------

void FortuneWheelScene::closeCallback(Object*) {
    // A running spin still has its prize to pay in spinDone, so the popup cannot be closed until
    // then.
    if (bSpinning || bDialogOpen) return;
    stopObserving();
    gameData::getData()->save();
    removeDialogZoomed(this);
}

void FortuneWheelScene::viewVideoCallback(Object*) {
    if (bDialogOpen) return;
    // Nothing is credited here: the spins come when "earnedReward_wheel" reaches updateInventory.
    javaInvoke::showVideoAd(kVideoKind, videoSpins());
}

void FortuneWheelScene::updateSpinCallback(Object*) {
    countLabel->setString(textFormat("%d", gameData::getData()->nWheelSpin));
}

void FortuneWheelScene::updateInventory(Object*) {
    gameData* data = gameData::getData();
    wallet::credit(data->nWheelSpin, videoSpins());
    data->save();
    countLabel->setString(textFormat("%d", data->nWheelSpin));
    // With no further ad ready the offer goes; only building the popup again can bring it back.
    if (!javaInvoke::isVideoAdAvailable()) {
        videoLabel->setVisible(false);
        videoButton->setVisible(false);
    }
}
