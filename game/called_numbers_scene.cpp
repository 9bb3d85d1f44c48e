#include "game/called_numbers_scene.h"

#include <charconv>

#include "app/notification_names.h"
#include "engine/label.h"
#include "engine/notification.h"
#include "engine/sprite.h"
#include "game/panel_table.h"

using engine::Ref;

namespace {
constexpr engine::Size kTableSize{120, 442};
constexpr engine::Vec2 kTablePosition{88, 19};
constexpr int kNumbers = 90;
constexpr int kNumberTag = 1;
}  // namespace

calledNumbersScene::~calledNumbersScene() {
    engine::NotificationCenter::shared().removeObserver(this, notification::kNumberCalled);
}

calledNumbersScene* calledNumbersScene::getBackGroundLayer(const std::vector<std::string>& called) {
    initBase(kWidth, kHeight);
    auto background = addGraphics(40, -15, "prizepanelbig.png");
    background->setScale(0.55f, 0.82f);
    addBMLabel(135, 27, "Nums", static_cast<float>(fontUnit(0.4)));

    numberList.clear();
    for (int n = 1; n <= kNumbers; ++n) numberList.push_back(calledNum::create(n));
    for (const std::string& text : called) markCalled(text);

    tableView = panelTable(*this, kTableSize, kTablePosition);
    addNode(tableView, nullptr);
    tableView->reloadData();

    auto& centre = engine::NotificationCenter::shared();
    centre.removeObserver(this, notification::kNumberCalled);
    centre.addObserver(this, &calledNumbersScene::numberCalled, notification::kNumberCalled);
    return this;
}

void calledNumbersScene::resetList() {
    for (auto& row : numberList) row->bCalled = false;
    if (tableView) tableView->reloadData();
}

std::vector<size_t> calledNumbersScene::markCalled(const std::string& text) {
    std::vector<size_t> marked;
    // Row n - 1 holds n's text, so a number's text finds its row at once; the rows are all
    // compared only when it is not there.
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    const auto row = static_cast<size_t>(n - 1);
    const bool placed = ec == std::errc() && end == text.data() + text.size() && n >= 1 &&
                        row < numberList.size() && numberList[row]->text == text;
    for (size_t i = placed ? row : 0; i < numberList.size(); ++i) {
        if (numberList[i]->text != text) continue;
        numberList[i]->bCalled = true;
        marked.push_back(i);
        if (placed) break;  // a number's text stands on one row
    }
    return marked;
}

void calledNumbersScene::numberCalled(engine::Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    if (!text) return;
    for (size_t index : markCalled(text->value))
        if (tableView) tableView->updateCellAtIndex(index);
}

size_t calledNumbersScene::cellCount(engine::TableView*) { return numberList.size(); }

engine::Size calledNumbersScene::cellSize(engine::TableView*, size_t) { return kRowSize; }

Ref<engine::TableViewCell> calledNumbersScene::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    if (index >= numberList.size()) return cell;
    const calledNum& row = *numberList[index];

    auto panel = engine::Sprite::create("prizepanel.png");
    panel->setScale(0.5f, 1.1f);
    panel->setAnchorPoint({0, 0});
    panel->setPosition(0, 0);
    cell->addChild(panel);

    auto label = engine::BitmapLabel::create(row.text, BMfontName);
    label->setScale(1.3f);
    label->setAnchorPoint({0, 0});
    label->setPosition(25, 0);
    label->setColor(row.bCalled ? engine::Color3B::green() : engine::Color3B::white());
    cell->addChild(label, 0, kNumberTag);
    return cell;
}

bool calledNumbersScene::refreshCell(engine::TableView*, engine::TableViewCell* cell, size_t index) {
    auto* label = dynamic_cast<engine::BitmapLabel*>(cell->getChildByTag(kNumberTag));
    if (!label || index >= numberList.size()) return false;
    const calledNum& row = *numberList[index];
    label->setString(row.text);
    label->setColor(row.bCalled ? engine::Color3B::green() : engine::Color3B::white());
    return true;
}
