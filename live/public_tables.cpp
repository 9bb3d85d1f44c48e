#include "live/public_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/clock.h"
#include "app/notification_names.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "live/bingo_main1.h"

using engine::Ref;
using engine::Vec2;

namespace {

constexpr float kBubbleRise = 100;
constexpr engine::Color3B kOrange{255, 127, 0};
constexpr float kCardMargin = 16;  // points of a card kept free on either side of its texts

// The pattern must take a string and then a long long, in that order, since snprintf cannot check
// them. Results over 255 bytes are cut.
std::string format(const char* pattern, const std::string& text, long long n) {
    char out[256];
    std::snprintf(out, sizeof out, pattern, text.c_str(), n);
    return out;
}

std::string format(const char* pattern, long long n) {
    char out[64];
    std::snprintf(out, sizeof out, pattern, n);
    return out;
}

// A bitmap-font label of a table cell, centred at (x, y) of the cell (y up).
Ref<engine::BitmapLabel> cellLabel(engine::Node* cell, const std::string& text, float x, float y,
                                   double units, int z) {
    auto label = engine::BitmapLabel::create(text, GraphicsBase::BMfontName);
    label->setScale(static_cast<float>(GraphicsBase::fontUnit(units) * 1.9 / 64));
    // Centred at x, it keeps inside its card (a longer name or count is set smaller).
    const float room = 2 * std::min(x, PGLayer::kCellSize.width - x) - kCardMargin;
    label->setFitWidth(room / label->getScale());
    label->setPosition(x, y);
    cell->addChild(label, z);
    return label;
}

Ref<engine::Sprite> cellPicture(engine::Node* cell, const char* file, float x, float y, int z) {
    auto sprite = engine::Sprite::create(file);
    // With the anchor at zero, x and y give the picture's lower left corner, unlike cellLabel,
    // which places by the centre.
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(x, y);
    cell->addChild(sprite, z);
    return sprite;
}

long long now() { return engine::Clock::shared().nowSeconds(); }

}  // namespace

// --- Table list ---------------------------------------------------------------------------------

PGLayer* PGLayer::PGScreenLayer(std::shared_ptr<PublicGames> tables) {
    initBase();
    setContentSize(engine::Size(layoutWidth, layoutHeight));
    setPosition(0, 0);
    publicGames = tables ? std::move(tables) : std::make_shared<PublicGames>();
    const float w = layoutWidth;
    const float h = layoutHeight;

    addGraphics(w / 2 - 565, h / 2 - 267, "keybuybg.png");
    addButton(w / 2 + 519, h / 2 - 290, "closebutton.png", "closebutton.png", "closebutton.png", this,
              &PGLayer::closeScreenCallback);
    titleLabel = addBMLabel(w / 2, h / 2 - 177, "Select room to join game",
                            static_cast<float>(fontUnit(0.7)));

    tableView = engine::TableView::create(this, kTableSize);
    tableView->setDirection(engine::ScrollView::Direction::Horizontal);
    tableView->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    tableView->setPosition(210, 186);
    tableView->setDelegate(this);
    addNode(tableView, nullptr);
    tableView->reloadData();

    addButton(152, h - 394, "left.png", "left.png", "left.png", this, &PGLayer::leftCallback);
    addButton(1077, h - 394, "right.png", "right.png", "right.png", this, &PGLayer::rightCallback);

    schedule(&PGLayer::updateTime, 1.0f);
    return this;
}

void PGLayer::reloadCards() {
    if (tableView) tableView->reloadData();
}

void PGLayer::updateTime(float) {
    // Once a join is under way the cells are left as they are, so the mark on the chosen ticket is
    // not redrawn away.
    if (!bJoining) reloadCards();
}

void PGLayer::closeScreenCallback(engine::Object*) {
    BingoMain1::nPGListShown = false;
    closePopup();
}

void PGLayer::leftCallback(engine::Object*) {
    // Offsets run from 0 at the first page down into negative values, so paging left adds to the
    // offset and paging right subtracts from it.
    if (tableView && tableView->getContentOffset().x < 0) page(kPage);
}

void PGLayer::rightCallback(engine::Object*) {
    if (tableView && tableView->getContentOffset().x > kLastPageOffset) page(-kPage);
}

void PGLayer::page(float step) {
    // Taps during a running page turn are ignored; otherwise a new target would be computed from a
    // half-way offset.
    if (bPaging) return;
    bPaging = true;
    const float x = tableView->getContentOffset().x;
    // Snaps the target to a whole page by dropping the fraction towards zero. If kPage were 800,
    // paging right from -810 would give -1610 / 800, about -2.01, hence page -2 and a target of
    // -1600.
    pageTarget = std::trunc((x + step) / kPage) * kPage;
    engine::log("fx: %.0f", static_cast<double>(x));
    tableView->setContentOffsetInDuration(Vec2(pageTarget, 0), kPagingSeconds);
}

void PGLayer::scrolled(engine::ScrollView* view) {
    // Offsets passed on the way differ from the target, so the arrows stay locked until the scroll
    // lands exactly on it.
    if (view && view->getContentOffset().x == pageTarget) bPaging = false;
}

size_t PGLayer::cellCount(engine::TableView*) { return publicGames ? publicGames->size() : 0; }

engine::Size PGLayer::cellSize(engine::TableView*, size_t) { return kCellSize; }

Ref<engine::TableViewCell> PGLayer::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    if (!publicGames || index >= publicGames->size()) return cell;
    // Not const, because drawing a cell can mark its game as playing.
    publicGame& game = *(*publicGames)[index];

    cellPicture(cell, "keybg1.png", 0, 0, 1);
    cellPicture(cell, "keybg2.png", 1, 3, 3);

    std::string status = game.nPlaying == 1 ? "Playing" : "Waiting";
    // Whole seconds to the start, zero or negative once it has passed. With a start at 1000, a
    // clock at 997 shows "Next game: 3", and at 1000 the ball count replaces it.
    const long long left = game.nStartTime - now();
    std::string second;
    if (left < 1) {
        second = format("Balls: %lld / 90", game.nBalls);
        status = "Playing";
        // Written back into the shared game, so the title test below turns green in this same pass
        // and later draws agree.
        game.nPlaying = 1;
    } else {
        second = format("Next game: %lld", left);
    }
    auto title = cellLabel(cell, format("%s (%lld)", game.strName, game.nPlayers), 140, 233,
                           2.0 / 3, 7);
    if (game.nPlaying == 1) title->setColor(engine::Color3B::green());
    cellLabel(cell, second, 140, 153, 0.6, 7);
    auto state = cellLabel(cell, status, 150, 55, 2.0 / 3, 6);
    // A game flagged as playing ahead of its start time still shows the countdown, but with an
    // orange "Playing".
    if (left < 1 || game.nPlaying == 1) state->setColor(kOrange);
    return cell;
}

void PGLayer::cellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell || !publicGames || bJoining) return;
    const size_t index = cell->getIndex();
    if (index >= publicGames->size()) return;
    const publicGame& game = *(*publicGames)[index];
    if (now() < game.nStartTime) {
        showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2),
                          "Game is not started yet!", static_cast<float>(fontUnit(1.1)), kBubbleRise)
            ->setColor(engine::Color3B::green());
        return;
    }
    bJoining = true;
    unschedule(&PGLayer::updateTime);
    gameData::getData()->strPublicGameId = game.strTableId;
    engine::NotificationCenter::shared().postNotification(
        notification::kGameCommand, std::string(gamecommand::kJoinPublicGame));
    gameSound::playEffect("okbingo");
    cellPicture(cell, "ticketcheck.png", 0, 30, 5);
    scheduleOnce(&PGLayer::gotoGameScene, kCloseDelay);
}

void PGLayer::gotoGameScene(float) { closePopup(); }

// --- Players panel ------------------------------------------------------------------------------

PlayerLayer* PlayerLayer::selectTicketScreenLayer(int) {
    initBase(160, 430);
    addBMLabel(72, 27, "Players", static_cast<float>(fontUnit(0.45)));
    tableView = engine::TableView::create(this, tableSize);
    tableView->setDirection(engine::ScrollView::Direction::Vertical);
    tableView->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    tableView->setPosition(0, 20);
    tableView->setDelegate(this);
    addNode(tableView, nullptr);
    tableView->reloadData();
    return this;
}

void PlayerLayer::addPlayer(const std::string& name, const std::string& id,
                            const std::string& extra) {
    // Players are told apart by id alone: adding a known id again changes nothing, even with a new
    // name, while two players may share a name.
    for (const auto& p : playerList)
        if (p->strId == id) return;
    playerList.push_back(plDetails::create(name, id, extra));
    if (tableView) tableView->reloadData();
}

void PlayerLayer::removePlayer(const std::string& id) {
    // Runs from the back, so an erase moves only entries already checked. The test comes before
    // the decrement takes effect, so three players give indexes 2, 1, 0 and an empty list gives
    // none, without the unsigned index being used after wrapping.
    for (size_t i = playerList.size(); i-- > 0;) {
        if (playerList[i]->strId != id) continue;
        playerList.erase(playerList.begin() + static_cast<std::ptrdiff_t>(i));
        // Reloaded straight after the erase, so the table's row count does not lag behind the
        // list.
        if (tableView) tableView->reloadData();
    }
}

void PlayerLayer::clearList() {
    playerList.clear();
    if (tableView) tableView->reloadData();
}

size_t PlayerLayer::cellCount(engine::TableView*) { return playerList.size(); }

engine::Size PlayerLayer::cellSize(engine::TableView*, size_t) { return kRowSize; }

Ref<engine::TableViewCell> PlayerLayer::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    // A row index past the end, possible if the list has shrunk, returns the cell without reading
    // the list.
    if (index >= playerList.size()) return cell;
    cell->setTag(static_cast<int>(index));
    cellPicture(cell, "prizepanel.png", 0, 0, 1);
    auto label = engine::BitmapLabel::create(playerList[index]->strName, BMfontName, 160,
                                             engine::TextHAlign::Center);
    label->setScale(static_cast<float>(fontUnit(0.45) * 1.9 / 64));
    label->setColor(engine::Color3B::green());
    // The label is placed by its lower left corner, while the name is centred within its 160-wide
    // text area.
    label->setAnchorPoint({0, 0});
    label->setPosition(20, 20);
    cell->addChild(label, 2);
    return cell;
}
