#include "meta/key_buy_layer.h"

#include <cmath>
#include <string>

#include "app/game_data.h"
#include "app/notification_names.h"
#include "app/text_format.h"
#include "engine/notification.h"
#include "engine/sprite.h"
#include "meta/wallet.h"

using engine::Object;
using engine::Ref;
using engine::Vec2;

namespace {
struct Pack {
    int keys;
    int price;
};
// The order is that of the cells and of the index buy takes. The price per key falls with size,
// from 30 for one key to 1100 / 50 = 22. The length is kPacks, so a row left out would become a
// pack of 0 keys for 0 coins.
constexpr Pack kPackList[KeyBuyLayer::kPacks] = {{1, 30},   {2, 58},   {5, 130},
                                                 {10, 250}, {20, 450}, {50, 1100}};
constexpr float kNumberScale = 1.9f * 2 / 3;
constexpr float kOnTarget = 0.5f;

// A part of a cell, by its lower-left corner in the cell.
Ref<engine::Sprite> addCellPart(engine::Node* cell, const char* file, float x, float y) {
    auto sprite = engine::Sprite::create(file);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(x, y);
    // The z order is one more than the children already there: the first part gets 1, the next 2,
    // and later parts draw over earlier ones.
    cell->addChild(sprite, static_cast<int>(cell->getChildrenCount()) + 1);
    return sprite;
}

void addCellNumber(engine::Node* cell, int number, float x, float y) {
    auto label = engine::BitmapLabel::create(std::to_string(number), GraphicsBase::BMfontName);
    label->setPosition(x, y);
    label->setScale(kNumberScale);
    cell->addChild(label, static_cast<int>(cell->getChildrenCount()) + 1);
}
}  // namespace

Ref<KeyBuyLayer> KeyBuyLayer::popup(int mode) {
    auto shop = create();
    if (shop) shop->KeyBuyScreenLayer(mode);
    return shop;
}

KeyBuyLayer* KeyBuyLayer::KeyBuyScreenLayer(int) {
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    setPosition(0, 0);
    // Cleared so that a second build does not double the packs, and filled before the strip loads,
    // because cellAt reads them.
    keyItems.clear();
    for (const Pack& p : kPackList) keyItems.push_back(engine::create<keyItem>(p.keys, p.price));

    addGraphics(w / 2 - 565, h / 2 - 267, "keybuybg.png");
    addButton(w / 2 + 519, h / 2 - 290, "closebutton.png", "closebutton.png", "closebutton.png",
              this, &KeyBuyLayer::closeScreenCallback);
    addGraphics(w / 2 - 54, h / 2 - 207, "keystext.png");
    keysLabel = addBMLabel(w / 2 + 365, h / 2 - 177, "", static_cast<float>(fontUnit(0.7)));
    showKeys();

    packStrip = engine::TableView::create(this, kStripSize);
    packStrip->setDirection(engine::ScrollView::Direction::Horizontal);
    packStrip->setDelegate(this);
    packStrip->setPosition(kStripOrigin);
    addNode(packStrip, nullptr);
    packStrip->reloadData();
    bScrolling = false;

    addButton(152, h - 394, "left.png", "left.png", "left.png", this, &KeyBuyLayer::leftCallback);
    addButton(1077, h - 394, "right.png", "right.png", "right.png", this,
              &KeyBuyLayer::rightCallback);
    return this;
}

void KeyBuyLayer::showKeys() {
    if (keysLabel) keysLabel->setString(textFormat("Keys: %d", gameData::getData()->nKey));
}

void KeyBuyLayer::closeScreenCallback(Object*) { closePopup(); }

// Clears the flag where scrolled cannot. Six cells are 1722 wide in a strip of 867, which leaves
// 855 to scroll, so a strip held at its end stays 6 short of -861, outside kOnTarget.
bool KeyBuyLayer::arrowMoving() {
    if (bScrolling && !packStrip->isScrollAnimating()) bScrolling = false;
    return bScrolling;
}

void KeyBuyLayer::scrollTo(float offset) {
    bScrolling = true;
    targetOffset = offset;
    packStrip->setContentOffsetInDuration(Vec2(offset, 0), kScrollSeconds);
}

void KeyBuyLayer::leftCallback(Object*) {
    if (!packStrip) return;
    const float x = packStrip->getContentOffset().x;
    if (x >= 0 || arrowMoving()) return;
    // Offsets are negative here and truncation goes towards zero, so the target is a whole number
    // of packs: -574 gives -1 and scrolls to -287, while -100 gives 0 and returns to the start.
    scrollTo(std::trunc((x + kCellSize.width) / kCellSize.width) * kCellSize.width);
}

void KeyBuyLayer::rightCallback(Object*) {
    if (!packStrip) return;
    const float x = packStrip->getContentOffset().x;
    if (x <= kLastOffset || arrowMoving()) return;
    // From -100 the quotient is -1.35, cut to -1, and the strip goes to -287. The check above
    // keeps x over -861, so the target never passes -861.
    scrollTo(std::trunc((x - kCellSize.width) / kCellSize.width) * kCellSize.width);
}

void KeyBuyLayer::scrolled(engine::ScrollView* view) {
    if (bScrolling && view && std::fabs(view->getContentOffset().x - targetOffset) < kOnTarget)
        bScrolling = false;
}

size_t KeyBuyLayer::cellCount(engine::TableView*) { return kPacks; }

engine::Size KeyBuyLayer::cellSize(engine::TableView*, size_t) { return kCellSize; }

Ref<engine::TableViewCell> KeyBuyLayer::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    if (index >= keyItems.size()) return cell;
    const keyItem& pack = *keyItems[index];
    addCellPart(cell, "keybg1.png", 0, 0);
    // The pack's card goes under its key count and the count's badge, or it hides how many keys
    // the pack gives.
    addCellPart(cell, "keybg2.png", 1, 3);
    addCellPart(cell, "keylabel.png", 155, 123);
    addCellNumber(cell, pack.keys, 210, 153);
    addCellPart(cell, "key2.png", 20, 110)->setScale(0.65f);
    addCellPart(cell, "coin1.png", 20, 30);
    addCellNumber(cell, pack.price, 150, 55);
    return cell;
}

void KeyBuyLayer::cellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (cell) buy(static_cast<int>(cell->getIndex()));
}

void KeyBuyLayer::buy(int index) {
    if (index < 0 || index >= static_cast<int>(keyItems.size())) return;
    const keyItem& pack = *keyItems[static_cast<size_t>(index)];
    gameData* data = gameData::getData();
    const float x = static_cast<float>(nWidth / 2);
    const float y = static_cast<float>(nHeight / 2);
    const auto size = static_cast<float>(fontUnit(1));
    if (!wallet::spend(data->nCoin, pack.price)) {
        showMessageBubble(x, y, "Coins are not sufficient!", size, kBubbleRise);
        return;
    }
    wallet::credit(data->nKey, pack.keys);
    data->save();
    showKeys();
    showMessageBubble(x, y, "Purchased successfully", size, kBubbleRise);
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory);
}
