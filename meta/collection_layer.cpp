#include "meta/collection_layer.h"

#include <algorithm>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>

#include "app/game_data.h"
#include "app/notification_names.h"
#include "engine/actions.h"
#include "engine/json_members.h"
#include "engine/log.h"
#include "engine/notification.h"
#include "engine/store.h"
#include "meta/achievement_layer.h"
#include "meta/exit_layer.h"
#include "meta/wallet.h"

using engine::Ref;

namespace {

constexpr int kMask[CollectionLayer::kRows][CollectionLayer::kColumns] = {
    {1, 1, 1, 1, 0, 1, 1, 1, 1},
    {1, 1, 1, 0, 0, 0, 1, 1, 1},
    {1, 1, 1, 1, 0, 1, 1, 1, 1},
};
constexpr float kTextGap = 8;  // points between the rewards text and the grid or the popup's foot

// Theme 3 is stored under "levelachv3". Changing the format would cut players off from the records
// they already have.
std::string keyOf(int theme) {
    char key[32];
    std::snprintf(key, sizeof key, "levelachv%d", theme);
    return key;
}

// None: no record under the key. Damaged: the text is not a JSON object. Read: it is one, even if
// some of its rows or cells had to be ignored; populateItems then leaves the stored text as it is.
enum class Stored { None, Damaged, Read };

// The stored states of a theme over its initial ones. A damaged record reads as the initial one;
// a value out of place (a blank cell that is not blank, an item neither hidden nor collected)
// reads as blank or hidden, so that damage can neither invent an item nor lock one away.
Stored readStates(int theme, CollectionLayer::States& states) {
    // Filled in first, so that each early return and each skipped row or cell below leaves a valid
    // state behind.
    states = CollectionLayer::initialStates();
    const std::string key = keyOf(theme);
    if (!engine::KeyValueStore::shared().has(key)) return Stored::None;
    const std::string text = CollectionLayer::getLevelAchievement(theme, std::string());
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        engine::log("collection record %s is damaged, read as its default", key.c_str());
        return Stored::Damaged;
    }
    bool outOfPlace = false;
    for (int r = 0; r < CollectionLayer::kRows; ++r) {
        const rapidjson::Value* row = engine::json::memberOf(doc, std::to_string(r).c_str());
        if (!row || !row->IsArray()) continue;
        const auto& cells = row->GetArray();
        // A short row leaves its remaining cells at their initial state; cells beyond the ninth
        // are ignored.
        for (int c = 0; c < CollectionLayer::kColumns && c < static_cast<int>(cells.Size()); ++c) {
            if (!cells[c].IsInt()) continue;
            const int v = cells[c].GetInt();
            if (!CollectionLayer::isItemCell(r, c)) {
                outOfPlace |= v != collectItem::BLANK;
            } else if (v == collectItem::HIDDEN || v == collectItem::COLLECTED) {
                states[r][c] = v;
            } else {
                outOfPlace = true;
            }
        }
    }
    if (outOfPlace)
        engine::log("collection record %s has cells out of place, read as their default",
                    key.c_str());
    return Stored::Read;
}

int countCollected(const CollectionLayer::States& states) {
    int n = 0;
    for (const auto& row : states)
        for (int s : row) n += s == collectItem::COLLECTED;
    return n;
}

// The hidden-item unlock dialog over the collection popup's owner.
void openUnlockDialog(GraphicsBase* owner) {
    owner->openPopupZoomed(ExitLayer::create()->getHiddenUnlockScreenLayer(owner, 11));
}

}  // namespace

// False outside the grid too, so callers may pass coordinates they have not checked.
bool CollectionLayer::isItemCell(int row, int column) {
    return row >= 0 && row < kRows && column >= 0 && column < kColumns && kMask[row][column] == 1;
}

// The picture number is the count of item cells in reading order up to and including this one.
// Theme 3, row 1, column 6: 8 from row 0 plus 4 in row 1 gives 12, so "theme3/l312.png". A blank
// cell gets the number of the item before it, but its picture is not drawn.
std::string CollectionLayer::itemImage(int theme, int row, int column) {
    int number = 0;
    for (int r = 0; r <= row && r < kRows; ++r)
        for (int c = 0; c < kColumns && (r < row || c <= column); ++c) number += kMask[r][c];
    char name[64];
    std::snprintf(name, sizeof name, "theme%d/l%d%d.png", theme, theme, number);
    return name;
}

CollectionLayer::States CollectionLayer::initialStates() {
    States s{};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            s[r][c] = isItemCell(r, c) ? collectItem::HIDDEN : collectItem::BLANK;
    return s;
}

// Writes {"0":[...],"1":[...],"2":[...]} with nine state numbers a row, blanks included, so that a
// position in the array is the column. readStates looks the rows up by these same keys.
std::string CollectionLayer::encodeRecord(const States& states) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (int r = 0; r < kRows; ++r) {
        writer.Key(std::to_string(r).c_str());
        writer.StartArray();
        for (int s : states[r]) writer.Int(s);
        writer.EndArray();
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string CollectionLayer::getLevelAchievement(int theme, const std::string& fallback) {
    return engine::KeyValueStore::shared().getString(keyOf(theme), fallback);
}

void CollectionLayer::setLevelAchievement(const std::string& text, int theme) {
    engine::KeyValueStore::shared().setString(keyOf(theme), text);
}

// Reads the store without touching listItems or nLevel, so it can be asked about one theme while
// another is loaded. A missing or damaged record counts as 0.
int CollectionLayer::getCollectionCount(int theme) {
    States states;
    readStates(theme, states);
    return countCollected(states);
}

// Each theme is loaded before it is overwritten because storeRecord writes listItems under nLevel.
// The last theme stays loaded afterwards, so an open collection must be populated again before it
// is changed.
void CollectionLayer::reset() {
    auto layer = create();
    const States initial = initialStates();
    for (int theme = 1; theme <= 11; ++theme) {
        layer->populateItems(theme);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) listItems[r][c]->nState = initial[r][c];
        layer->storeRecord();
    }
}

// Covers a layer destroyed without its close button, which would otherwise leave the notification
// center calling a dead object.
CollectionLayer::~CollectionLayer() {
    engine::NotificationCenter::shared().removeAllObservers(this);
}

bool CollectionLayer::init() {
    if (!initBase()) return false;
    // The list is static, so merely creating a layer unloads the current theme;
    // updateCollectedItem then logs and does nothing until populateItems runs.
    listItems.clear();
    return true;
}

// Builds new item objects without cover sprites; those are attached when getPopupScreenLayer draws
// the grid.
void CollectionLayer::populateItems(int theme) {
    nLevel = theme;
    listItems.clear();
    nCollected = 0;
    States states;
    const Stored stored = readStates(theme, states);
    for (int r = 0; r < kRows; ++r) {
        engine::Array<collectItem> row;
        for (int c = 0; c < kColumns; ++c) {
            auto item = collectItem::create();
            item->strImage = itemImage(theme, r, c);
            item->nState = states[r][c];
            row.push_back(item);
        }
        listItems.push_back(std::move(row));
    }
    nCollected = countCollected(states);
    // A first load writes the record; so does a damaged one, which now reads as the initial one.
    if (stored != Stored::Read) setLevelAchievement(encodeRecord(states), theme);
}

// Needs a fully loaded grid and does not check for one. The record goes to the theme in nLevel,
// whichever layer loaded it.
void CollectionLayer::storeRecord() {
    States states{};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) states[r][c] = listItems[r][c]->nState;
    setLevelAchievement(encodeRecord(states), nLevel);
}

void CollectionLayer::updateCollectedItem(int row, int column) {
    if (listItems.size() != kRows || row < 0 || row >= kRows || column < 0 || column >= kColumns) {
        engine::log("collection: no loaded cell %d,%d", row, column);
        return;
    }
    collectItem& item = *listItems[row][column];
    // Only the step from hidden to collected counts for the achievements. A repeated call for the
    // same item, or one for a blank cell, rewrites the record unchanged and stops there.
    const bool gained = item.nState == collectItem::HIDDEN;
    if (gained) item.nState = collectItem::COLLECTED;
    storeRecord();
    if (!gained) return;
    AchievementLayer::updateAchievement(AchievementLayer::COLLECT_ITEMS, 1, this);
    // The collection the item belongs to; every opener loads the selected theme.
    if (const int id = AchievementLayer::collectionAchievementId(nLevel))
        AchievementLayer::updateAchievement(id, 1, this);
}

CollectionLayer* CollectionLayer::getPopupScreenLayer(int theme) {
    // Overlays opened over this layer before it is shown (a piece from a chest completing an
    // achievement) stay open above the collection.
    std::vector<Ref<ExitLayer>> waiting;
    for (const auto& child : getChildren())
        if (auto* overlay = dynamic_cast<ExitLayer*>(child.get())) waiting.emplace_back(overlay);
    const bool dialogOpen = bDialogOpen && !waiting.empty();
    initBase(kWidth, kHeight);
    populateItems(theme);
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    addGraphics(0, 0, "popupbg.png");
    closeButton = addButton(w / 2 + 520, h / 2 - 380, "closebutton.png", "", "", this,
                            &CollectionLayer::menuCloseCallback);
    addGraphics(w / 2 - 271, 65, "tilehavencollection-text" + std::to_string(theme) + ".png");

    addGraphics(227, 570, "items.png");
    addBMLabel(402, 645, std::to_string(nCollected) + "/22", static_cast<float>(fontUnit(0.5)));
    addGraphics(632, 500, "collectionrewards.png")->setScale(0.6f);
    auto rewards =
        addLabel(800, 680, "By Completing collection get more Bonus Tickets and Collectible",
                 static_cast<float>(fontUnit(0.4)));
    rewards->setDimensions(engine::Size(300, 200));

    shovelButton = addButton(120, 65, "shawel.png", "", "", this, &CollectionLayer::unlockCallback);
    shovelButton->setScale(0.75f);
    shovelButton->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.7f, 0.95f), engine::ScaleTo::create(0.7f, 0.65f))));
    addBMLabel(w / 2, 135, "Tap Shovel to unlock items", static_cast<float>(fontUnit(0.5)));

    engine::NotificationCenter::shared().addObserver(this, &CollectionLayer::enableShowel,
                                                     notification::kEnableShovel);

    auto grid = GraphicsBase::create();
    addChild(grid, nNextZ++);
    auto ticket = addGraphics(100, 240, "mainticketbg.png", grid);
    addGraphics(107, 250, "ticketheader.png", grid);
    addBMLabel(557, 280, "Nuvora Ticket No. 00345621", static_cast<float>(fontUnit(0.45)), grid);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const auto x = static_cast<float>(107 + 100 * c);
            const auto y = static_cast<float>(301 + 100 * r);
            addGraphics(x, y, "tile2.png", grid);
            if (!isItemCell(r, c)) continue;
            collectItem& item = *listItems[r][c];
            auto button = addButton(x, y, item.strImage, item.strImage, item.strImage, this,
                                    &CollectionLayer::unlockHidden, grid);
            button->setScale(0.87f);
            button->setTag(r * kColumns + c);
            if (item.nState == collectItem::COLLECTED) continue;
            item.coverSprite.reset(addGraphics(x, y, "tile2.png", grid).get());
            item.coverSprite2.reset(addGraphics(x, y, "tile2.png", grid).get());
        }
    }

    keepBelow(*rewards, 240 + ticket->getContentSize().height);

    bDialogOpen = dialogOpen;
    for (const auto& overlay : waiting) {
        overlay->setPosition(static_cast<float>(nWidth / 2 - overlay->nWidth / 2),
                             static_cast<float>(nHeight / 2 - overlay->nHeight / 2));
        reorderChild(overlay, static_cast<int>(getChildrenCount()) + 1);
    }
    return this;
}

void CollectionLayer::keepBelow(engine::Label& text, float gridBottom) {
    // Its 300 x 200 box, centred at (800, 680), reaches up under the ticket grid and down past
    // the popup's foot: the text keeps to the part of it below the grid and inside the popup.
    const float top = std::max(680.0f - 100, gridBottom + kTextGap);
    const float bottom = std::min(680.0f + 100, static_cast<float>(nHeight) - kTextGap);
    text.setDimensions(engine::Size(300, std::max(0.0f, bottom - top)));
    text.setPosition(layoutPoint(800, (top + bottom) / 2));
}

// The close button is switched together with the shovel, so the collection cannot be closed by it
// while the unlock dialog is up. A null or non-string payload disables both.
void CollectionLayer::enableShowel(engine::Object* payload) {
    auto* text = dynamic_cast<engine::String*>(payload);
    const bool on = text && text->value == "1";
    if (shovelButton) shovelButton->setEnabled(on);
    if (closeButton) closeButton->setEnabled(on);
}

void CollectionLayer::unlockCallback(engine::Object*) {
    if (bDialogOpen) return;
    if (gameData::getData()->nGems < kUnlockCost) {
        showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2),
                          "Gems are not sufficient!", static_cast<float>(fontUnit(0.8)), 100);
        return;
    }
    GraphicsBase* owner = ownerLayer.get();
    if (!owner) return;
    engine::NotificationCenter::shared().postNotification(notification::kEnableShovel,
                                                          std::string("0"));
    openUnlockDialog(owner);
}

void CollectionLayer::unlockHidden(engine::Object* sender) {
    if (!ExitLayer::bUnlockHidden) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    const int row = button->getTag() / kColumns;
    const int column = button->getTag() % kColumns;
    if (listItems.size() != kRows || !isItemCell(row, column)) return;
    collectItem& item = *listItems[row][column];
    if (item.nState != collectItem::HIDDEN) return;  // the shovel stays armed
    ExitLayer::bUnlockHidden = false;
    gameData* data = gameData::getData();
    // The gems were counted when the shovel was armed; they may have gone since.
    if (!wallet::spend(data->nGems, kUnlockCost)) {
        showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2),
                          "Gems are not sufficient!", static_cast<float>(fontUnit(0.8)), 100);
        return;
    }
    data->save();
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory,
                                                          std::string());
    if (auto* cover = item.coverSprite.get()) cover->setVisible(false);
    if (auto* cover = item.coverSprite2.get()) cover->setVisible(false);
    updateCollectedItem(row, column);
    showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2),
                      "Item unlocked successfully!", static_cast<float>(fontUnit(1)), 100);
}

void CollectionLayer::menuCloseCallback(engine::Object*) {
    engine::NotificationCenter::shared().removeObserver(this, notification::kEnableShovel);
    closePopup();
}
