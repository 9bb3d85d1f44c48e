#include "meta/games_layer.h"

#include <utility>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "engine/director.h"
#include "engine/random.h"

using engine::Object;
using engine::Ref;
using engine::Size;

namespace {
constexpr float kTitleGap = 12;  // points kept between a title and a button or a neighbour
}  // namespace

// The maker's apps, this one among them, and one app of another maker.
const GamesLayer::Entry GamesLayer::kEntries[kItems] = {
    {"Lantern Rows", "com.qv.lanternrows", "games/lanternrows.png"},
    {"Marble Drift", "com.qv.marbledrift", "games/marbledrift.png"},
    {"Kite Harbor", "com.qv.kiteharbor", "games/kiteharbor.png"},
    {"Pebble Sums", "com.qv.pebblesums", "games/pebblesums.png"},
    {"Orchard Match", "com.qv.orchardmatch", "games/orchardmatch.png"},
    {"Tidal Tiles", "com.qv.tidaltiles", "games/tidaltiles.png"},
    {"Copper Keys", "com.qv.copperkeys", "games/copperkeys.png"},
    {"Sky Ladders", "com.qv.skyladders", "games/skyladders.png"},
    {"Meadow Dominoes", "com.qv.meadowdominoes", "games/meadowdominoes.png"},
    {"Nuvora Rivez", "com.qv.zk", "games/nuvora.png"},
    {"Glass Garden", "com.qv.glassgarden", "games/glassgarden.png"},
    {"Rally Dice", "com.qv.rallydice", "games/rallydice.png"},
    {"Puzzle Pier", "com.qv.puzzlepier", "games/puzzlepier.png"},
    {"Starling Cards", "com.qv.starlingcards", "games/starlingcards.png"},
    {"Comet Hopper", "com.qv.comethopper", "games/comethopper.png"},
    {"Velvet Ludo", "com.qv.velvetludo", "games/velvetludo.png"},
    {"Frost Fishing", "com.qv.frostfishing", "games/frostfishing.png"},
    {"Clockwork Words", "com.qv.clockworkwords", "games/clockworkwords.png"},
    {"Ember Checkers", "com.qv.embercheckers", "games/embercheckers.png"},
    {"Harbor Chess", "org.example.harborchess", "games/harborchess.png"},
};

Ref<engine::Scene> GamesLayer::scene() { return wrapInScene(create()); }

Ref<engine::Scene> GamesLayer::scene(bool exitOffer) {
    bExitAd = exitOffer;
    return scene();
}

void GamesLayer::pushExitOffer() {
    if (auto offer = scene(true)) engine::Director::shared().pushScene(offer);
}

std::vector<Ref<gameItem>> GamesLayer::makeItems() {
    std::vector<Ref<gameItem>> list;
    for (int i = 0; i < kItems; ++i)
        list.push_back(gameItem::create(kEntries[i].title, kEntries[i].package, kEntries[i].icon));
    return list;
}

void GamesLayer::shuffle(std::vector<Ref<gameItem>>& list) {
    // The draw takes the remainder by count - 1, which is 0 for a list of one.
    if (list.size() < 2) return;
    // With 20 entries this is 19, so the draws run from 0 to 18. The first step swaps place 19
    // with an earlier one, and no later step touches place 19 again.
    const auto places = static_cast<uint32_t>(list.size() - 1);
    // The test runs before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index does not wrap inside it.
    for (size_t i = list.size(); i-- > 0;) std::swap(list[i], list[engine::arc4random() % places]);
}

bool GamesLayer::init() {
    if (!initBase()) return false;
    bExitOffer = bExitAd;
    items = makeItems();
    shuffle(items);
    const auto w = static_cast<float>(nWidth);

    addGraphics(0, 0, "bgtheme.jpg");
    auto title = [&](float y, const char* text, double units) {
        auto label = addLabel(w / 2, y, text, fontName, static_cast<float>(fontUnit(units)));
        label->setColor(engine::Color3B::white());
        return label;
    };
    auto first = bExitOffer ? title(50, "Exit Game", 0.8) : title(40, "More Games from same Developer", 0.75);
    if (bExitOffer) title(150, "More games from same developer, tap icon to download", 0.5);
    else title(110, "Tap icon to download game", 0.6);
    const char* close = bExitOffer ? "leaderboard/btexit.png" : "leaderboard/btclose.png";
    auto closeButton = addButton(w - 177, 15, close, close, close, this, &GamesLayer::menuCloseCallback);
    closeButton->setScale(1.3f);
    // The first title stands level with the close button (and the cancel button, as far from the
    // other side): it keeps clear of them.
    first->setFitWidth(2 * (closeButton->getBoundingBox().minX() - w / 2 - kTitleGap));
    if (bExitOffer)
        addButton(27, 15, "leaderboard/btcancel.png", "leaderboard/btcancel.png",
                  "leaderboard/btcancel.png", this, &GamesLayer::menuCancelCallback)
            ->setScale(1.3f);

    auto table = engine::TableView::create(this, Size(pageWidth, pageHeight));
    table->setDirection(engine::ScrollView::Direction::Horizontal);
    table->setPosition(30, 90);  // its lower-left corner, in the screen's points
    table->setDelegate(this);
    addNode(table, nullptr);
    table->reloadData();
    tableView.reset(table.get());
    return true;
}

size_t GamesLayer::cellCount(engine::TableView*) {
    const size_t perPage = static_cast<size_t>(nRows * nColumns);
    // The + 1 covers the part-filled last page: 20 entries at 8 a page give 2 + 1 = 3 pages, the
    // third with 4 icons.
    return items.size() / perPage + 1;
}

Size GamesLayer::cellSize(engine::TableView*, size_t) { return Size(pageWidth, pageHeight); }

Ref<engine::TableViewCell> GamesLayer::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell =
        table ? table->dequeueOrCreateCell() : engine::TableViewCell::create();
    auto page = GraphicsBase::create();
    page->initBase(pageWidth, pageHeight);
    page->setPosition(0, 0);
    cell->addChild(page);
    const size_t perPage = static_cast<size_t>(nRows * nColumns);
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nColumns; ++c) {
            const size_t i = perPage * index + static_cast<size_t>(nColumns * r + c);
            if (i >= items.size()) return cell;
            const gameItem& item = *items[i];
            const float x = columnWidth * static_cast<float>(c) + 152;
            const float y = rowHeight * static_cast<float>(r);
            page->addGraphics(x - 79, y, "games/gamebase.png");
            const std::string& icon = item.strIcon;
            auto button = page->addButton(x - 36, y + 22, icon, icon, icon, this,
                                          &GamesLayer::gameClicked);
            button->setScale(1.6f);
            button->setTag(static_cast<int>(i));
            auto name = page->addBMLabel(x, y + 175, item.strTitle, static_cast<float>(fontUnit(0.55)));
            name->setColor(engine::Color3B::white());
            name->setFitWidth((columnWidth - kTitleGap) / name->getScale());  // clear of its neighbours
        }
    return cell;
}

void GamesLayer::gameClicked(Object* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    const int i = button->getTag();
    // Rejects a tag outside the list before it is used as an index.
    if (i < 0 || static_cast<size_t>(i) >= items.size()) return;
    gameSound::playEffect("positive");
    javaInvoke::showAppDownload(items[static_cast<size_t>(i)]->strPackage, gameData::DownloadMarket);
}

void GamesLayer::menuCloseCallback(Object*) {
    gameSound::playEffect("positive");
    if (bExitOffer)
        engine::Director::shared().end();  // the app ends with the engine
    else
        engine::Director::shared().popScene();
}

void GamesLayer::menuCancelCallback(Object*) {
    gameSound::playEffect("click1");
    engine::Director::shared().popScene();
}
