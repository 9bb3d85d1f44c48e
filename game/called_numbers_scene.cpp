/*
 * Builds a scrolling table of ninety numbers and recolours a row when its number is announced. The
 * flags in numberList are the single source: markCalled sets them, and cellAt turns a flag into a
 * colour while it fills a cell. A changed flag therefore stays unseen until the table is reloaded
 * or that cell is updated.
 */
#include "game/called_numbers_scene.h"

#include "engine/label.h"
#include "engine/notification.h"
#include "engine/sprite.h"

using engine::Ref;

namespace {
constexpr engine::Size kTableSize{120, 442};
constexpr engine::Vec2 kTablePosition{88, 19};
constexpr int kNumbers = 90;
}  // namespace

calledNumbersScene::~calledNumbersScene() {
    // Ends the registration made while the panel was built, so that no notification is delivered
    // to a destroyed panel.
    engine::NotificationCenter::shared().removeObserver(this, kCalledNotification);
}

calledNumbersScene* calledNumbersScene::getBackGroundLayer(const std::vector<std::string>& called) {
    initBase(kWidth, kHeight);
    auto background = addGraphics(40, -15, "prizepanelbig.png");
    background->setScale(0.55f, 0.82f);
    addBMLabel(135, 27, "Nums", static_cast<float>(fontUnit(0.4)));

    // Starting from an empty list makes a second call begin with uncalled rows. Number n sits at
    // index n - 1.
    numberList.clear();
    for (int n = 1; n <= kNumbers; ++n) numberList.push_back(calledNum::create(n));
    for (const std::string& text : called) markCalled(text);

    tableView = engine::TableView::create(this, kTableSize);
    tableView->setDirection(engine::ScrollView::Direction::Vertical);
    tableView->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    tableView->setPosition(kTablePosition);
    tableView->setDelegate(this);
    addNode(tableView, nullptr);
    tableView->reloadData();

    auto& centre = engine::NotificationCenter::shared();
    // Removing first keeps a single registration when the panel is built twice.
    centre.removeObserver(this, kCalledNotification);
    centre.addObserver(this, &calledNumbersScene::numberCalled, kCalledNotification);
    return this;
}

void calledNumbersScene::resetList() {
    for (auto& row : numberList) row->bCalled = false;
    if (tableView) tableView->reloadData();
}

// "7" marks index 6 and returns {6}; "07" or "91" matches no row and returns an empty list, so the
// caller refreshes nothing.
std::vector<size_t> calledNumbersScene::markCalled(const std::string& text) {
    std::vector<size_t> marked;
    for (size_t i = 0; i < numberList.size(); ++i)
        if (numberList[i]->text == text) {
            numberList[i]->bCalled = true;
            marked.push_back(i);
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
    // The table still gets a cell for an index past the list, just an empty one.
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
    cell->addChild(label);
    return cell;
}
