#include "bonus/scratch_card_scene.h"

#include <cmath>

#include "app/game_data.h"
#include "app/java_invoke.h"
#include "app/notification_names.h"
#include "app/text_format.h"
#include "bonus/fortune_wheel_dialog.h"
#include "bonus/fortune_wheel_scene.h"
#include "engine/actions.h"
#include "engine/notification.h"
#include "engine/random.h"
#include "meta/wallet.h"

using engine::Object;
using engine::Ref;
using engine::Vec2;

namespace {
constexpr const char* kPrefix = "bonus/scratch/";
// The pool holds these nine, four times over in this order; three of them pay nothing.
constexpr const char* kSymbols[9] = {"gems_1.png",   "collectionicon_1.png", "ticketsmall_1.png",
                                     "xp20_1.png",   "powericon_1.png",      "key1_1.png",
                                     "xp5_1.png",    "coin_1.png",           "xp10_1.png"};
struct PayRow {
    const char* symbol;
    const char* caption;
};
constexpr PayRow kPayTable[ScratchCardScene::kPayRows] = {
    {"gems_1.png", " x 1 Gem "},      {"ticketsmall_1.png", " x 1 Ticket "},
    {"powericon_1.png", " x 1 Booster "}, {"key1_1.png", " x 1 Key "},
    {"coin_1.png", " x 5 Coins "},    {"xp10_1.png", " x 10 XP "}};
constexpr float kCellScale = 1.05f;
constexpr float kPayScale = 0.5f;
constexpr float kCaptionGap = 6;  // points between a pay row's third icon and its caption
constexpr uint8_t kUnmatchedOpacity = 130;
// Length of one scaling step of the verdict. It is longer than kPulseInterval, so a new step
// starts while the one before is still running.
constexpr float kVerdictSeconds = 1;

std::string symbolPicture(const std::string& symbol) { return kPrefix + symbol; }
}  // namespace

// The row must be 0 to kPayRows - 1; it is not checked.
const char* ScratchCardScene::payCaption(int row) { return kPayTable[row].caption; }

void ScratchCardScene::init1() {
    symbolPool.clear();
    for (int copy = 0; copy < 4; ++copy)
        for (const char* s : kSymbols) symbolPool.emplace_back(s);
    paySymbols.clear();
    for (const PayRow& row : kPayTable) paySymbols.emplace_back(row.symbol);
}

Ref<ScratchCardScene> ScratchCardScene::popup() {
    auto card = create();
    if (card) card->getPopupLayer();
    return card;
}

ScratchCardScene* ScratchCardScene::getPopupLayer() {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    setTouchEnabled(true);
    setTouchMode(TouchMode::AllAtOnce);
    init1();
    bCardDone = true;
    nCardState = NOT_BOUGHT;

    addGraphics(w / 2 - 566, h / 2 - 360, "buybg.png");
    DrawImage();
    addButton(w / 2 + 520, h / 2 - 383, "closebutton.png", "closebutton.png", "closebutton.png",
              this, &ScratchCardScene::menuCloseCallback);
    addBMLabel(w / 2 + 130, 130, "Swipe finger across the card to scratch",
               static_cast<float>(fontUnit(0.6)))
        ->setColor(engine::Color3B::white());

    addButton(150, 90, "buttonyellow.png", "buttonyellow.png", "buttonyellow.png", this,
              &ScratchCardScene::playcallback);
    // The count's badge goes first, so that the button's caption draws over its corner.
    addGraphics(232, 61, "bonus/wheel/nospins.png")->setScale(1.4f);
    captionLabel = addBMLabel(202, 133, "", static_cast<float>(fontUnit(0.5)));
    countLabel = addBMLabel(254, 80, "", static_cast<float>(fontUnit(0.4)));
    showCount();

    statusLabel = addBMLabel(w / 2, h / 2, "", static_cast<float>(fontUnit(0.9)));
    statusLabel->setColor(engine::Color3B::red());

    // A video grants as many cards as the wheel's video grants spins.
    videoLabel = addBMLabel(400, h - 100,
                            textFormat("+%d cards, watch video ad", FortuneWheelScene::videoSpins()),
                            static_cast<float>(fontUnit(0.45)));
    videoButton = addButton(w - 600, h - 140, "viewVideo.png", "viewVideo.png", "viewVideo.png",
                            this, &ScratchCardScene::viewVideoCallback);
    videoButton->setScale(0.8f);

    const bool video = javaInvoke::isVideoAdAvailable();
    videoLabel->setVisible(video);
    videoButton->setVisible(video);
    using Self = ScratchCardScene;
    observeWhileShown(
        {{notification::kUpdateInventory, engine::weakCall(this, &Self::updateCardCount)},
         {notification::kEarnedRewardScratch, engine::weakCall(this, &Self::updateInventory)}});
    return this;
}

// --- The card -----------------------------------------------------------------------------------

void ScratchCardScene::DrawImage() {
    const auto w = static_cast<float>(nWidth);
    cardRows.assign(kCardSide, {});
    for (int r = 0; r < kCardSide; ++r)
        for (int c = 0; c < kCardSide; ++c) {
            auto cell = maincarddetail::create();
            cell->symbol = symbolPool[engine::arc4random() % symbolPool.size()];
            cell->sprite = addGraphics(170 + 150.0f * static_cast<float>(c),
                                       245 + 150.0f * static_cast<float>(r),
                                       symbolPicture(cell->symbol));
            cell->sprite->setScale(kCellScale);
            cardRows[static_cast<size_t>(r)].push_back(cell);
        }

    payRows.assign(kPayRows, {});
    for (int j = 0; j < kPayRows; ++j) {
        const float y = 200 + 80.0f * static_cast<float>(j);
        for (int m = 0; m < kMatchesToPay; ++m) {
            auto icon = paycarddetail::create();
            icon->symbol = paySymbols[static_cast<size_t>(j)];
            icon->sprite = addGraphics(w - 550 + 80.0f * static_cast<float>(m), y,
                                       symbolPicture(icon->symbol));
            icon->sprite->setOpacity(kUnmatchedOpacity);
            icon->sprite->setScale(kPayScale);
            if (m == kMatchesToPay - 1) {
                icon->caption = addBMLabel(w - 220, y, kPayTable[j].caption,
                                           static_cast<float>(fontUnit(0.5)));
                // Centred beside the third icon: a caption keeps clear of it, set smaller if long.
                const float room = 2 * (icon->caption->getPositionX() - icon->sprite->getBoundingBox().maxX() - kCaptionGap);
                icon->caption->setFitWidth(room / icon->caption->getScale());
            }
            payRows[static_cast<size_t>(j)].push_back(icon);
        }
    }

    filmRows.assign(kFilmRows, {});
    for (int j = 0; j < kFilmRows; ++j)
        for (int m = 0; m < kFilmColumns; ++m) {
            auto tile = Flimdetail::create();
            tile->sprite = addGraphics(160 + 40.0f * static_cast<float>(m),
                                       225 + 40.0f * static_cast<float>(j),
                                       symbolPicture("film.png"));
            filmRows[static_cast<size_t>(j)].push_back(tile);
        }
    nScratched = 0;
    Checkmaching();
}

void ScratchCardScene::Checkmaching() {
    for (auto& row : payRows) {
        if (row.empty()) continue;
        int count = 0;
        for (const auto& cells : cardRows)
            for (const auto& cell : cells) count += cell->symbol == row.front()->symbol ? 1 : 0;
        // More than three matches pay no more than three do. Nine cells can hold three different
        // triples, so up to three rows may match on one card.
        for (auto& icon : row) icon->bMatched = count >= kMatchesToPay;
    }
}

// Takes the sprites off the screen before the lists are dropped. DrawImage() overwrites the lists,
// so without this call first the old card would stay visible with nothing left here to remove it
// by.
void ScratchCardScene::clearCard() {
    for (auto& cells : cardRows)
        for (auto& cell : cells) cell->sprite->removeFromParentAndCleanup(true);
    for (auto& row : payRows)
        for (auto& icon : row) {
            icon->sprite->removeFromParentAndCleanup(true);
            if (icon->caption) icon->caption->removeFromParentAndCleanup(true);
        }
    for (auto& row : filmRows)
        for (auto& tile : row)
            if (tile->sprite) tile->sprite->removeFromParentAndCleanup(true);
    cardRows.clear();
    payRows.clear();
    filmRows.clear();
}

// --- Rubbing ------------------------------------------------------------------------------------

void ScratchCardScene::onTouchesBegan(const std::vector<engine::Touch>&) {
    // After a won or lost card the state is no longer NOT_BOUGHT, so the hint appears only until
    // the first card is bought.
    if (nCardState != NOT_BOUGHT) return;
    showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2),
                      "Tap New Button before you scratch card", static_cast<float>(fontUnit(0.6)),
                      kBubbleRise);
}

void ScratchCardScene::onTouchesMoved(const std::vector<engine::Touch>& touches) {
    if (bCardDone) return;
    for (const engine::Touch& t : touches) {
        const Vec2 local = convertToNodeSpace(t.location);
        // The fraction is cut off, so tiles are tested against whole coordinates.
        scratchAt(Vec2(std::trunc(local.x), std::trunc(local.y)));
    }
    // Called once after all fingers are handled, so one event can take several tiles and still
    // judges the card at most once.
    remainingflim();
}

void ScratchCardScene::scratchAt(Vec2 point) {
    for (auto& row : filmRows)
        for (auto& tile : row) {
            if (!tile->sprite) continue;
            const engine::Rect box = tile->sprite->getBoundingBox();
            // All four comparisons are strict: a point exactly on a tile's edge does not take that
            // tile.
            if (point.x > box.minX() && point.x < box.maxX() && point.y > box.minY() &&
                point.y < box.maxY()) {
                tile->sprite->removeFromParentAndCleanup(true);
                // The tile object stays in its row with an empty sprite; remainingflim() counts
                // these, and clearCard() skips them.
                tile->sprite = nullptr;
                break;  // one tile a row
            }
        }
}

void ScratchCardScene::remainingflim() {
    nScratched = 0;
    for (const auto& row : filmRows)
        for (const auto& tile : row) nScratched += tile->sprite ? 0 : 1;
    // Counted afresh on each drag. 74 tiles gone are not enough; the 75th finishes the card, and
    // the 68 or fewer left are removed below.
    if (bCardDone || nScratched <= kScratchedToFinish) return;
    // Set before the verdict, so later drags return early and the card cannot be paid twice.
    bCardDone = true;
    for (auto& row : filmRows)
        for (auto& tile : row)
            if (tile->sprite) {
                tile->sprite->removeFromParentAndCleanup(true);
                tile->sprite = nullptr;
            }
    changImage();
}

// --- The verdict --------------------------------------------------------------------------------

void ScratchCardScene::changImage() {
    bool won = false;
    for (size_t j = 0; j < payRows.size(); ++j) {
        auto& row = payRows[j];
        paycarddetail& last = *row.back();
        // Every caption turns red first, then those of matched rows turn green, so all six rows
        // show a result.
        last.caption->setColor(engine::Color3B::red());
        if (!row.front()->bMatched) continue;
        last.caption->setColor(engine::Color3B::green());
        for (auto& icon : row) icon->sprite->setOpacity(255);
        // Each matched row is credited, saved and announced on its own.
        credit(static_cast<int>(j));
        won = true;
    }
    nCardState = won ? WON : LOST;
    statusLabel->setString(won ? "You Win" : "Try again");
    statusLabel->setColor(won ? engine::Color3B::green() : engine::Color3B::red());
    // Sprites of a card bought since the label was made were added after it; the high z keeps the
    // verdict in front of them.
    statusLabel->setLocalZOrder(kVerdictZ);
    // Starting from zero makes the first pulse a growing one.
    nPulseTicks = 0;
    schedule(&ScratchCardScene::pulseVerdict, kPulseInterval, kPulseSteps - 1);
}

void ScratchCardScene::credit(int row) {
    gameData* data = gameData::getData();
    switch (row) {
        case 0: wallet::credit(data->nGems, 1); break;
        case 1: wallet::credit(data->nTicket, 1); break;
        case 2: wallet::credit(data->nThunder, 1); break;
        case 3: wallet::credit(data->nKey, 1); break;
        case 4: wallet::credit(data->nCoin, 5); break;
        default: wallet::credit(data->nLevelXp, 10); break;
    }
    data->save();
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory,
                                                          std::string());
}

void ScratchCardScene::pulseVerdict(float) {
    // Even ticks grow the label to double size and odd ticks bring it back to 1.
    const float to = nPulseTicks % 2 == 0 ? 2.0f : 1.0f;
    statusLabel->runAction(engine::ScaleTo::create(kVerdictSeconds, to));
    ++nPulseTicks;
}

// --- Buttons and notifications ------------------------------------------------------------------

void ScratchCardScene::showCount() {
    const int cards = gameData::getData()->nScratchCard;
    countLabel->setString(textFormat("%d", cards));
    captionLabel->setString(cards < 1 ? "BUY" : "NEW");
}

void ScratchCardScene::playcallback(Object*) {
    if (bDialogOpen || FortuneWheelScene::buyDialogShown) return;
    gameData* data = gameData::getData();
    if (data->nScratchCard < 1) {
        FortuneWheelDialog::openOver(this, FortuneWheelDialog::kScratchCards);
        return;
    }
    if (!bCardDone) return;  // a card is being scratched
    nCardState = BOUGHT;
    wallet::spend(data->nScratchCard, 1);  // held: checked above
    data->save();
    showCount();
    clearCard();
    DrawImage();
    unschedule(&ScratchCardScene::pulseVerdict);
    statusLabel->stopAllActions();
    statusLabel->setScale(1);
    statusLabel->setString("");
    bCardDone = false;
}

void ScratchCardScene::menuCloseCallback(Object*) {
    // Comes first, so no notification is handled while the popup is being removed.
    stopObserving();
    removeDialogZoomed(this);
}

void ScratchCardScene::viewVideoCallback(Object*) {
    // Nothing is credited here; the cards come with the "earnedReward_scratch" notification.
    javaInvoke::showVideoAd(kVideoKind, FortuneWheelScene::videoSpins());
}

void ScratchCardScene::updateCardCount(Object*) { showCount(); }

void ScratchCardScene::updateInventory(Object*) {
    gameData* data = gameData::getData();
    wallet::credit(data->nScratchCard, FortuneWheelScene::videoSpins());
    data->save();
    showCount();
    // The offer is hidden when no further video is ready; nothing in this class shows it again
    // before the popup is rebuilt.
    if (!javaInvoke::isVideoAdAvailable()) {
        videoLabel->setVisible(false);
        videoButton->setVisible(false);
    }
}
