#include "game/ticket_selection_layer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "game/countdown_scene.h"
#include "game/ticket_records.h"

using engine::Ref;
using engine::Vec2;

namespace {
constexpr float kBubbleRise = 100;
constexpr float kCaptionGap = 10;  // points between the view caption and its toggle
// Back and front pictures of each card.
constexpr const char* kCardBack[TicketSelectionLayer::kCards] = {"ticket_1.png", "ticket_2.png",
                                                                 "ticket_3.png", "ticket_4.png"};
constexpr const char* kCardFront[TicketSelectionLayer::kCards] = {"ticket1.png", "ticket2.png",
                                                                  "ticket3.png", "ticket4.png"};

// The level a card needs; 0 for the cards open from the start.
int levelNeeded(int card) {
    if (card == 2) return TicketSelectionLayer::kThreeTicketsLevel;
    if (card == 3) return TicketSelectionLayer::kFourTicketsLevel;
    return 0;
}

// A card's part, placed by its lower-left corner in the card.
void addCardPart(engine::Node* card, const std::string& file, float x, float y) {
    auto sprite = engine::Sprite::create(file);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(x, y);
    // The order grows with the child count, so each part is drawn above those added before it.
    // Callers therefore add the base first and the lock or tick last.
    card->addChild(sprite, static_cast<int>(card->getChildrenCount()) + 1);
}

// Maps the current setting to a picture: 1 gives "twoticket.png", any other value
// "threeticket.png".
const char* toggleImage(int ticketsPerScreen) {
    return ticketsPerScreen == 1 ? "twoticket.png" : "threeticket.png";
}
}  // namespace

Ref<TicketSelectionLayer> TicketSelectionLayer::popup() {
    auto chooser = create();
    if (chooser) chooser->selectTicketScreenLayer(0);
    return chooser;
}

void TicketSelectionLayer::setGameMode(bool offline) {
    ticketDetails::localTicket = offline ? 1 : 0;
    nTickets = 1;
}

TicketSelectionLayer* TicketSelectionLayer::selectTicketScreenLayer(int) {
    gameData* data = gameData::getData();
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);

    addGraphics(w / 2 - 566, h / 2 - 360, "popupbg.png");
    addButton(w / 2 + 520, h / 2 - 383, "closebutton.png", "closebutton.png", "closebutton.png",
              this, &TicketSelectionLayer::closeCallback);
    addGraphics(w / 2 - 373, 110, "tilehaventext" + std::to_string(data->nTheme) + ".png");
    addGraphics(w - 545, 116, "chooseyourtickrt.png");

    tableView = engine::TableView::create(this, kStripSize);
    tableView->setDirection(engine::ScrollView::Direction::Horizontal);
    tableView->setDelegate(this);
    tableView->setPosition(kStripOrigin);
    addNode(tableView, nullptr);
    tableView->reloadData();

    addButton(152, h - 354, "left.png", "left.png", "left.png", this,
              &TicketSelectionLayer::leftCallback);
    addButton(1077, h - 354, "right.png", "right.png", "right.png", this,
              &TicketSelectionLayer::rightCallback);

    // Every opening starts from one ticket a screen; the menu's choice is only written later.
    data->nTicketScreen = 1;
    auto caption = addLabel(w / 2, 230, "Tickets shown in game screen", fontName,
                            static_cast<float>(fontUnit(0.5)));
    const char* image = toggleImage(data->nTicketScreen);
    toggleButton = addButton(w - 360, 200, image, image, image, this,
                             &TicketSelectionLayer::toggleCallback);
    // Centred at w/2, the caption keeps clear of the toggle on its right.
    caption->setFitWidth(2 * (toggleButton->getBoundingBox().minX() - caption->getPositionX() - kCaptionGap));
    return this;
}

void TicketSelectionLayer::closeCallback(engine::Object*) {
    // After a choice the popup must stay until leaveForCountdown closes it.
    if (bChosen) return;
    closePopup();
}

void TicketSelectionLayer::toggleCallback(engine::Object*) {
    if (bChosen) return;
    gameData* data = gameData::getData();
    // Any value other than 2 becomes 2, so the setting only alternates between 1 and 2.
    data->nTicketScreen = data->nTicketScreen == 2 ? 1 : 2;
    const char* image = toggleImage(data->nTicketScreen);
    setButtonImage(toggleButton.get(), image, image, "");
    data->save();
}

// The flag and target are set before the animation starts, so scrolled() can already compare
// against them on its first call.
void TicketSelectionLayer::pageTo(float target) {
    bPaging = true;
    pageTarget = target;
    tableView->setContentOffsetInDuration(Vec2(target, 0), kPagingSeconds);
}

void TicketSelectionLayer::leftCallback(engine::Object*) {
    if (bChosen || !tableView) return;
    const float x = tableView->getContentOffset().x;
    engine::log("fx: %.0f", x);
    // Offsets are zero or negative as the strip moves on. The cast cuts toward zero to land on a
    // card edge: from -574, (-574 + 287) / 287 is -1, giving -287; from -100 it is 0.65, cut to 0.
    // While bPaging is set, further taps are ignored.
    if (x < 0 && !bPaging) pageTo(static_cast<int>((x + kCardSize.width) / kCardSize.width) *
                                  kCardSize.width);
}

void TicketSelectionLayer::rightCallback(engine::Object*) {
    if (bChosen || !tableView) return;
    const float x = tableView->getContentOffset().x;
    engine::log("fx: %.0f", x);
    // The same cut toward zero applies: from -100, (-100 - 287) / 287 is about -1.35, cut to -1,
    // so the target is -287.
    if (x > -kLastPage * kCardSize.width && !bPaging)
        pageTo(static_cast<int>((x - kCardSize.width) / kCardSize.width) * kCardSize.width);
}

void TicketSelectionLayer::scrolled(engine::ScrollView* view) {
    // Scrolling not started by an arrow has no target to check. The half-point tolerance spares an
    // exact float comparison.
    if (!bPaging || !view) return;
    // A drag stops the paging animation short of its target; the arrows must work again after.
    if (std::fabs(view->getContentOffset().x - pageTarget) < 0.5f || view->isDragging())
        bPaging = false;
}

size_t TicketSelectionLayer::cellCount(engine::TableView*) { return kCards; }

engine::Size TicketSelectionLayer::cellSize(engine::TableView*, size_t) { return kCardSize; }

Ref<engine::TableViewCell> TicketSelectionLayer::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> card = table->dequeueOrCreateCell();
    const int i = static_cast<int>(index);
    addCardPart(card, "ticketbase.png", 0, 0);
    addCardPart(card, kCardBack[i], 2, 5);
    addCardPart(card, kCardFront[i], 1, 3);
    addCardPart(card, "tickettext.png", 8, 3);
    // The lock is only a picture. A locked card can still be tapped, and chooseCard refuses it
    // with a message.
    if (gameData::getData()->nPlayerLevel < levelNeeded(i)) addCardPart(card, "lock.png", 100, 150);
    // Keeps the tick on the chosen card if the table builds it again before the screen changes.
    if (i == nChosenCard) addCardPart(card, "ticketcheck.png", 0, 30);
    return card;
}

void TicketSelectionLayer::cellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (cell) chooseCard(static_cast<int>(cell->getIndex()));
}

// A refused card leaves all state as it was, so the player can pick again. The level is checked
// first: card index 2 below level 3 reports the level even when tickets are short too. At level 3
// it still needs three tickets in stock. The stock is only compared here, not reduced.
void TicketSelectionLayer::chooseCard(int index) {
    if (bChosen || index < 0 || index >= kCards) return;
    gameData* data = gameData::getData();
    const float cx = static_cast<float>(nWidth / 2);
    const float cy = static_cast<float>(nHeight / 2);
    const auto bubbleSize = static_cast<float>(fontUnit(1));
    if (const int level = levelNeeded(index); data->nPlayerLevel < level) {
        showMessageBubble(cx, cy, "Unlocks at Level " + std::to_string(level), bubbleSize,
                          kBubbleRise);
        return;
    }
    if (data->nTicket < index + 1) {
        showMessageBubble(cx, cy, "Tickets are not sufficient!", bubbleSize, kBubbleRise);
        return;
    }
    nTickets = index + 1;
    // Set before the delayed call is scheduled, so a second tap cannot schedule another departure.
    bChosen = true;
    nChosenCard = index;
    gameSound::playEffect("okbingo");
    // The card is already built, so the tick is added directly instead of reloading the strip.
    // With no cell returned for the index, nChosenCard lets cellAt draw it later.
    if (engine::TableViewCell* card = tableView->cellAtIndex(static_cast<size_t>(index)))
        addCardPart(card, "ticketcheck.png", 0, 30);
    // The delay leaves the tick visible for half a second before the screen changes.
    scheduleOnce(&TicketSelectionLayer::leaveForCountdown, kLeaveSeconds);
}

void TicketSelectionLayer::leaveForCountdown(float) {
    if (GraphicsBase* owner = ownerLayer.get()) {
        // The menu leaves with the chooser: none of its observers may outlive it.
        engine::NotificationCenter::shared().removeAllObservers(owner);
    }
    // Holds this layer until the method returns, so closing the popup cannot destroy it midway.
    Ref<TicketSelectionLayer> keep(this);
    closePopup();
    // A null scene skips the replacement, with the popup already closed.
    if (auto next = WaitScene::scene())
        engine::Director::shared().replaceScene(next, engine::Transition::slideInRight(0.5f));
}
