#include "game/prize_layer.h"

#include <string>

#include "engine/label.h"
#include "engine/sprite.h"
#include "game/panel_table.h"

using engine::Ref;
using engine::Vec2;

namespace {
constexpr engine::Size kTableSize{192, 449};
constexpr Vec2 kTablePosition{1, 10};
// Rows from this one on open at a level of their own.
constexpr size_t kFirstLevelledRow = 4;
constexpr float kBubbleRise = 100;
constexpr int kRowLabelTag = 1;
constexpr int kRowLockTag = 2;

// Each row holds kind, count, amount and opening level. Levels never fall going down, so locked
// rows stay together at the end: level 3 opens rows 0 to 5 and locks 6 to 9.
const std::array<PrizeLayer::DefaultPrize, 10> kDefaults{{
    {callItem::LINE1, 25, 75, 1},
    {callItem::LINE2, 20, 75, 1},
    {callItem::LINE3, 25, 75, 1},
    {callItem::FULLHOUSE, 15, 100, 1},
    {callItem::EARLY5, 15, 60, 2},
    {callItem::CORNER, 15, 40, 3},
    {callItem::EARLY7, 15, 60, 4},
    {callItem::CENTER_COLUMN, 8, 40, 5},
    {callItem::EARLY10, 10, 60, 6},
    {callItem::SAFETY_TRIANGLE, 10, 40, 7},
}};
}  // namespace

const std::array<PrizeLayer::DefaultPrize, 10>& PrizeLayer::defaults() { return kDefaults; }

PrizeLayer* PrizeLayer::selectTicketScreenLayer(int level) {
    initBase(kWidth, kHeight);
    nLevel = level;

    auto background = addGraphics(0, -20, "prizepanelbig.png");
    background->setScale(0.7f, 0.85f);
    addBMLabel(96, 39, "Prizes", static_cast<float>(fontUnit(0.4)))
        ->setColor(engine::Color3B::black());

    prizeList.clear();
    for (const DefaultPrize& d : kDefaults)
        prizeList.push_back(callItem::createForKind(d.type, d.count, d.amount, kStateOpen));

    tableView = panelTable(*this, kTableSize, kTablePosition);
    addNode(tableView, nullptr);

    for (size_t row = 0; row < prizeList.size(); ++row)
        prizeList[row]->state = level < kDefaults[row].fromLevel ? kStateLocked : kStateOpen;
    reloadTable();
    return this;
}

int PrizeLayer::prizesOffered() const {
    int sum = 0;
    for (const auto& entry : prizeList)
        if (entry->state != kStateLocked) sum += entry->count;
    return sum;
}

void PrizeLayer::reloadTable() {
    if (!tableView) return;
    // The same rows: the shown ones take their new counts and states in place.
    if (tableView->numberOfCells() == prizeList.size())
        tableView->refreshVisibleCells();
    else
        tableView->reloadData();
}

// State decides before count: a won prize with count 0 is green, and only an open one turns
// orange. A locked row yields no colour, leaving the label as created.
std::optional<engine::Color3B> PrizeLayer::rowColour(const callItem& entry) {
    switch (entry.state) {
        case kStateLost: return engine::Color3B::red();
        case kStateWon: return engine::Color3B::green();
        case kStateOpen: return entry.count == 0 ? kOrange : engine::Color3B::white();
        default: return std::nullopt;
    }
}

size_t PrizeLayer::cellCount(engine::TableView*) { return prizeList.size(); }

engine::Size PrizeLayer::rowSize() const {
    // All ten rows at their full height are taller than the table: they share its height, so
    // that every prize can be seen without scrolling.
    const auto rows = static_cast<float>(prizeList.size());
    return {kRowSize.width, rows * kRowSize.height > kTableSize.height ? kTableSize.height / rows : kRowSize.height};
}

engine::Size PrizeLayer::cellSize(engine::TableView*, size_t) { return rowSize(); }

Ref<engine::TableViewCell> PrizeLayer::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    if (index >= prizeList.size()) return cell;

    auto panel = engine::Sprite::create("prizepanel.png");
    panel->setScale(0.67f, rowSize().height / kRowSize.height);
    panel->setAnchorPoint({0, 0});
    panel->setPosition(32, 0);
    cell->addChild(panel);

    auto label = engine::BitmapLabel::create("", BMfontName, kRowSize.width, engine::TextHAlign::Center);
    label->setFitWidth(kRowSize.width);  // one line a row: a long name is set smaller
    label->setScale(0.6f);
    label->setAnchorPoint({0, 0});
    label->setPosition(37, 3);
    cell->addChild(label, 0, kRowLabelTag);
    showEntry(cell, *prizeList[index]);
    return cell;
}

bool PrizeLayer::refreshCell(engine::TableView*, engine::TableViewCell* cell, size_t index) {
    if (index >= prizeList.size() || !cell->getChildByTag(kRowLabelTag)) return false;
    showEntry(cell, *prizeList[index]);
    return true;
}

void PrizeLayer::showEntry(engine::TableViewCell* cell, const callItem& entry) {
    auto* label = dynamic_cast<engine::BitmapLabel*>(cell->getChildByTag(kRowLabelTag));
    if (!label) return;
    label->setString(entry.name + "  " + std::to_string(entry.count));
    label->setColor(rowColour(entry).value_or(engine::Color3B::white()));

    engine::Node* lock = cell->getChildByTag(kRowLockTag);
    if (entry.state == kStateLocked && !lock) {
        // The lock goes under the text, so that the name and count stay readable over it.
        auto sprite = engine::Sprite::create("lock.png");
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(105, 0);
        sprite->setScale(0.3f);
        cell->addChild(sprite, -1, kRowLockTag);
    } else if (entry.state != kStateLocked && lock) {
        lock->removeFromParentAndCleanup(true);
    }
}

void PrizeLayer::cellTouched(engine::TableView*, engine::TableViewCell* cell) {
    const size_t row = cell->getIndex();
    // The first four rows open at level 1 and have nothing to announce. This return also keeps the
    // unsigned subtraction below from wrapping.
    if (row < kFirstLevelledRow || row >= kDefaults.size() || row >= prizeList.size()) return;
    const int opensAt = kDefaults[row].fromLevel;
    if (prizeList[row]->state != kStateLocked || nLevel >= opensAt) return;
    // Each row past the fourth shifts the bubble by 50: row 6, opening at level 4, gives half the
    // height plus 100.
    const float y = static_cast<float>(nHeight / 2) + 50.0f * static_cast<float>(row - kFirstLevelledRow);
    showMessageBubble(0, y, "Unlocks at Level " + std::to_string(opensAt),
                      static_cast<float>(fontUnit(0.55)), kBubbleRise);
}
