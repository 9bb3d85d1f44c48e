#include "meta/achievement_layer.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "app/game_data.h"
#include "app/jsonx.h"
#include "app/notification_names.h"
#include "engine/json_members.h"
#include "engine/log.h"
#include "engine/progress.h"
#include "engine/store.h"
#include "meta/collection_layer.h"
#include "meta/exit_layer.h"

using engine::Ref;
using engine::Size;
using engine::Vec2;

namespace {

// A fixed table line, which defaultRecord() turns into a target. The kind is one of the reward
// constants of target, and goal must be at least 1, since storedRecord() rejects a record with a
// smaller one.
struct Row {
    int id;
    int goal;
    int bonus;
    int kind;
};

// List order: id 27 stands between 23 and 24.
constexpr Row kRows[] = {
    {1, 250, 50, target::COINS},    {3, 100, 5, target::KEYS},    {4, 50, 5, target::GEMS},
    {5, 400, 50, target::COINS},    {6, 50, 50, target::COINS},   {7, 40, 5, target::KEYS},
    {8, 10000, 5, target::TICKETS}, {9, 2, 50, target::COINS},    {10, 5, 5, target::TICKETS},
    {11, 150, 2, target::KEYS},     {12, 50, 15, target::COINS},  {13, 30, 20, target::COINS},
    {14, 75, 4, target::TICKETS},   {15, 25, 5, target::KEYS},    {16, 22, 2, target::GEMS},
    {17, 22, 5, target::TICKETS},   {18, 30, 2, target::GEMS},    {19, 20, 2, target::COINS},
    {20, 25, 2, target::KEYS},      {21, 35, 2, target::TICKETS}, {22, 30, 5, target::COINS},
    {23, 35, 2, target::KEYS},      {27, 25, 1, target::GEMS},    {24, 30, 5, target::GEMS},
    {25, 25, 2, target::KEYS},      {26, 30, 1, target::TICKETS}, {28, 350, 2, target::GEMS},
    {29, 22, 100, target::COINS},   {40, 22, 100, target::COINS}, {41, 22, 100, target::COINS},
    {42, 22, 100, target::COINS},   {43, 22, 100, target::COINS}, {44, 22, 100, target::COINS},
    {45, 22, 100, target::COINS},   {46, 22, 100, target::COINS}, {47, 22, 100, target::COINS},
    {48, 22, 100, target::COINS},   {49, 22, 100, target::COINS}, {50, 22, 100, target::COINS},
};
// Ties the table to the count in the header: adding or removing a row without changing
// kTargetCount stops the build.
static_assert(std::size(kRows) == AchievementLayer::kTargetCount);

// The texts are fixed and do not follow the goal in the table, so a changed goal needs its text
// changed here as well. A null result tells defaultRecord() to build the text from the theme
// number.
const char* messageOf(int id) {
    switch (id) {
        case 1: return "Play 250 Games";
        case 3: return "Open 100 Chest";
        case 4: return "Obtain 50 Bingos";
        case 5: return "400 Daubs";
        case 6: return "Use 50 Power";
        case 7: return "Collect 40 Collectible";
        case 8: return "Obtain 10000 EXP";
        case 9: return "Reach Level 3 Reach";
        case 10: return "Reach Level 6";
        case 11: return "Collect 150 Coins from ticket";
        case 12: return "Collect 50 Keys from tickets";
        case 13: return "Obtain 30 Keys in Chest";
        case 14: return "Obtain 75 Coins in Chest";
        case 15: return "Obtain 25 Tickets in Chest";
        case 18: return "Obtain 30 line1 prize";
        case 19: return "Obtain 20 line2 prize";
        case 20: return "Obtain 25 line3 prize";
        case 21: return "Obtain 35 Fullhouse prize";
        case 22: return "Obtain 30 Center Column prize";
        case 23: return "Obtain 35 Safety Triangle prize";
        case 24: return "Obtain 30 Early Five prize";
        case 25: return "Obtain 25 Early Seven prize";
        case 26: return "Obtain 30 Early Ten prize";
        case 27: return "Obtain 25 Corner prize";
        case 28: return "350 Wheel Spins";
        default: return nullptr;  // the theme collections
    }
}

// Inverts collectionAchievementId() by trying the themes in turn: id 16 gives 1, id 43 gives 7
// because 36 + 7 = 43, and id 5 gives 0. The upper bound has to grow together with the themes
// handled there.
int themeOfCollectionId(int id) {
    for (int theme = 1; theme <= 14; ++theme)
        if (AchievementLayer::collectionAchievementId(theme) == id) return theme;
    return 0;
}

// An unknown kind gives an empty name, which cellAt() takes as no picture to draw.
const char* iconOf(int kind) {
    switch (kind) {
        case target::COINS: return "coin1.png";
        case target::KEYS: return "key1.png";
        case target::TICKETS: return "ticketsmall.png";
        case target::GEMS: return "gems.png";
        default: return "";
    }
}

const char* rewardName(int kind) {
    switch (kind) {
        case target::COINS: return "Coins";
        case target::KEYS: return "Keys";
        case target::TICKETS: return "Tickets";
        case target::GEMS: return "Gems";
        default: return "";
    }
}

// Progress and flag keep the initial values of target, 0 and false. For id 40 messageOf() has no
// text, so the message becomes "Complete theme 4 collection".
Ref<target> defaultRecord(const Row& row) {
    auto t = target::create();
    t->nId = row.id;
    t->nTarget = row.goal;
    t->nBonus = row.bonus;
    t->nBonusType = row.kind;
    if (const char* msg = messageOf(row.id))
        t->strMsg = msg;
    else
        t->strMsg = "Complete theme " + std::to_string(themeOfCollectionId(row.id)) + " collection";
    t->strIcon = iconOf(row.kind);
    return t;
}

// Null means the id is not in the table, which is how updateAchievement() comes to ignore gaps
// such as 2 or 30.
const Row* findRow(int id) {
    for (const Row& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

// Id 27 gives "target27". Players' progress is stored under these names, so another format would
// leave the existing records unread. The longest int still fits the buffer.
std::string keyOf(int id) {
    char key[32];
    std::snprintf(key, sizeof key, "target%d", id);
    return key;
}

// The record stored for a table row: the row itself when none is stored, and when the stored
// text is damaged (noted, so that one bad record costs only its own progress).
Ref<target> storedRecord(const Row& row) {
    // The default serves twice: encoded, as the text to read when nothing is stored, and as it is,
    // when the stored text cannot be used. The first case thus goes through the same decoding as a
    // real record.
    const Ref<target> fallback = defaultRecord(row);
    const std::string text =
        AchievementLayer::getTargetString(row.id, AchievementLayer::encodeTarget(*fallback));
    bool valid = false;
    Ref<target> stored = AchievementLayer::decodeTarget(text, &valid);
    // A goal below 1 would pay the reward on any raise.
    if (valid && stored->nTarget >= 1) {
        // Progress runs from 0 to the record's own goal, whatever a damaged text says.
        stored->nScore = std::clamp(stored->nScore, 0, stored->nTarget);
        // The goal, reward and text are still those of the stored record here, not the table's,
        // and the icon is empty because it is not part of the text. getTargets() replaces them for
        // display.
        return stored;
    }
    engine::log("achievement record %s is damaged, read as its default", keyOf(row.id).c_str());
    return fallback;
}

// The sum is made in 64 bits, where two ints cannot overflow, and then held to the int range:
// INT_MAX plus 5 stays INT_MAX instead of turning into a negative balance.
int saturatingAdd(int a, int b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

// Adds to the balance of a reward kind; another kind credits nothing.
void credit(int kind, int amount) {
    gameData* data = gameData::getData();
    int* balance = nullptr;
    switch (kind) {
        case target::COINS: balance = &data->nCoin; break;
        case target::KEYS: balance = &data->nKey; break;
        case target::TICKETS: balance = &data->nTicket; break;
        case target::GEMS: balance = &data->nGems; break;
        default: return;
    }
    *balance = saturatingAdd(*balance, amount);
    // Saved at once, so the paid amount does not wait for a later save.
    data->save();
}

}  // namespace

// --- Records ------------------------------------------------------------------------------------

engine::Array<target> AchievementLayer::getDefaultTargets() {
    engine::Array<target> out;
    out.reserve(kTargetCount);
    for (const Row& row : kRows) out.push_back(defaultRecord(row));
    return out;
}

// The icon is left out, since it follows from the reward kind. The member names must match those
// read in decodeTarget(), where a name that is not found silently becomes a default.
std::string AchievementLayer::encodeTarget(const target& record) {
    JSONX json;
    json.addInt("id", record.nId);
    json.addInt("target", record.nTarget);
    json.addInt("scr", record.nScore);
    json.addInt("bonustype", record.nBonusType);
    json.addInt("bonus", record.nBonus);
    json.AddMember("isachieved", rapidjson::Value(record.bAchieved), json.GetAllocator());
    json.add("msg", record.strMsg);
    return json.getJSON();
}

// The defaults used for missing members equal the initial fields of target. The text "{}"
// therefore gives the same record as unreadable text, and just the valid flag tells the two apart.
Ref<target> AchievementLayer::decodeTarget(const std::string& text, bool* valid) {
    auto t = target::create();
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    const bool ok = !doc.HasParseError() && doc.IsObject();
    if (valid) *valid = ok;
    if (!ok) return t;
    using engine::json::intOf;
    t->nId = intOf<int>(doc, "id", 1);
    t->nTarget = intOf<int>(doc, "target", 200);
    t->nScore = intOf<int>(doc, "scr", 0);
    t->nBonusType = intOf<int>(doc, "bonustype", target::COINS);
    t->nBonus = intOf<int>(doc, "bonus", 400);
    t->bAchieved = engine::json::boolOf(doc, "isachieved", false);
    t->strMsg = engine::json::textOf(doc, "msg", t->strMsg);
    return t;
}

std::string AchievementLayer::getTargetString(int id, const std::string& fallback) {
    return engine::KeyValueStore::shared().getString(keyOf(id), fallback);
}

// Replaces the whole record, so the text should come from encodeTarget() with every field set. The
// arguments stand in the opposite order to those of getTargetString().
void AchievementLayer::setTargetString(const std::string& text, int id) {
    engine::KeyValueStore::shared().setString(keyOf(id), text);
}

engine::Array<target> AchievementLayer::getTargets() {
    engine::Array<target> out;
    out.reserve(kTargetCount);
    for (const Row& row : kRows) {
        const Ref<target> table = defaultRecord(row);
        Ref<target> t = storedRecord(row);
        // A record reached under an older goal is not listed as reached under the new one. This
        // changes the returned copy alone; the stored flag stays, and updateAchievement() goes by
        // that one.
        if (t->nTarget != table->nTarget) t->bAchieved = false;
        t->nTarget = table->nTarget;
        // Listed against the table's goal: a record kept under another goal shows no more.
        t->nScore = std::min(t->nScore, t->nTarget);
        t->strMsg = table->strMsg;
        t->strIcon = table->strIcon;
        t->nBonus = table->nBonus;
        t->nBonusType = table->nBonusType;
        // Themes 1 to 10 count their items; the later ones keep the raised progress.
        if (const int theme = themeOfCollectionId(row.id); theme >= 1 && theme <= 10) {
            // The item count replaces the stored progress for these themes. A full set raises the
            // flag in the list without paying anything, while a smaller count does not take a
            // stored flag away.
            t->nScore = CollectionLayer::getCollectedItemCount(theme);
            t->nTarget = CollectionLayer::kItems;
            if (t->nScore == CollectionLayer::kItems) t->bAchieved = true;
        }
        out.push_back(t);
    }
    return out;
}

// The first three themes have scattered ids, the others run on from 40: theme 4 gives 40 and theme
// 14 gives 50. The ids must exist in the table, or the collection has no record to list or raise.
int AchievementLayer::collectionAchievementId(int theme) {
    if (theme == 1) return 16;
    if (theme == 2) return 17;
    if (theme == 3) return 29;
    if (theme >= 4 && theme <= 14) return 36 + theme;
    return 0;
}

// Null entries are skipped, and a list without the theme's record counts as not complete. With a
// list from getTargets(), themes 1 to 10 are judged by their item counts too.
bool AchievementLayer::isCollectionComplete(const engine::Array<target>& targets, int theme) {
    const int id = collectionAchievementId(theme);
    if (id == 0) return false;
    for (const auto& t : targets)
        if (t && t->nId == id) return t->bAchieved;
    return false;
}

void AchievementLayer::updateAchievement(int id, int amount, GraphicsBase* screen) {
    const Row* row = findRow(id);
    if (!row) return;
    Ref<target> t = storedRecord(*row);
    if (t->bAchieved) return;
    const int64_t sum = static_cast<int64_t>(t->nScore) + amount;
    t->nScore = static_cast<int>(std::clamp<int64_t>(sum, 0, t->nTarget));
    t->bAchieved = sum >= t->nTarget;
    setTargetString(encodeTarget(*t), id);
    if (!t->bAchieved) return;
    engine::log("achievement %d reached", id);
    credit(t->nBonusType, t->nBonus);
    engine::NotificationCenter::shared().postNotification(notification::kUpdateInventory,
                                                          std::string());
    openUnlockedOverlay(screen);
}

void AchievementLayer::reset() {
    // The list stands in table order with one entry per row, which makes the index valid for kRows
    // below. Goal, text and reward are stored again as listed.
    const engine::Array<target> list = getTargets();
    for (size_t i = 0; i < list.size(); ++i) {
        target& t = *list[i];
        // Keyed by the table: a damaged record's own id must not leave it behind.
        t.nId = kRows[i].id;
        t.nScore = 0;
        t.bAchieved = false;
        setTargetString(encodeTarget(t), t.nId);
    }
}

void AchievementLayer::openUnlockedOverlay(GraphicsBase* screen) {
    // Callers may pass null to raise progress without a screen; the reward is paid, just not
    // celebrated.
    if (!screen) return;
    screen->openPopupZoomed(
        ExitLayer::create()->UnlockedScreenLayer(screen, ExitLayer::kAchievementUnlocked));
}

// --- Popup --------------------------------------------------------------------------------------

AchievementLayer* AchievementLayer::getPopupScreenLayer(int) {
    initBase(kWidth, kHeight);
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    addGraphics(0, 0, "popupbg.png");
    addButton(w / 2 + 520, h / 2 - 383, "closebutton.png", "", "", this,
              &AchievementLayer::menuCloseCallback);
    addGraphics(w / 2 - 160, 80, "achievementtext.png");

    // Filled before the table view exists, since cellCount() and cellAt() read it. It is a
    // snapshot taken when the popup is built.
    records = getTargets();
    tableView = engine::TableView::create(this, Size(kRowWidth, 462));
    tableView->setDirection(engine::ScrollView::Direction::Vertical);
    tableView->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    tableView->setDelegate(this);
    tableView->setPosition(92, 70);
    addChild(tableView, nNextZ++);
    tableView->reloadData();
    return this;
}

void AchievementLayer::menuCloseCallback(engine::Object*) {
    closePopup();
}

size_t AchievementLayer::cellCount(engine::TableView*) { return records.size(); }

Size AchievementLayer::cellSize(engine::TableView*, size_t) { return {kRowWidth, kRowHeight}; }

Ref<engine::TableViewCell> AchievementLayer::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    // An index past the records gives a cell with nothing added instead of reading beyond the
    // array.
    if (index >= records.size()) return cell;
    const target& t = *records[index];

    // Row coordinates: pictures by their lower-left corner, labels by their centre.
    auto picture = [&](const std::string& file, float x, float y, int z, float scale = 1) {
        auto s = engine::Sprite::create(file);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        s->setScale(scale);
        cell->addChild(s, z);
        return s;
    };
    picture("achievestrip1.png", 0, 0, 1);
    picture("achievestrip2.png", -10, 0, 4);
    picture("achievestrip3.png", 162, 10, 5);

    // Starts empty and fills to its value within 0.2 seconds each time the row is built. Its
    // z-order of 6 puts it above the strips and below the texts.
    auto bar = engine::ProgressBar::create("achievestrip4.png");
    bar->setType(engine::ProgressBar::Type::Bar);
    bar->setOrigin(engine::ProgressBar::Origin::Left);
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(175, 19);
    bar->setPercentage(0);
    cell->addChild(bar, 6);
    // 30 of 40 gives 75. The cast comes before the division, which would otherwise drop the
    // fraction, and a goal of 0 leaves the bar empty.
    const float percent =
        t.nTarget > 0 ? static_cast<float>(t.nScore) / static_cast<float>(t.nTarget) * 100 : 0;
    bar->runAction(engine::ProgressTo::create(0.2f, percent));

    const int size = fontUnit(0.6);
    // Relates the font size to the screen width: for a size of 24 on a width of 960 the divisor is
    // 48 and the scale 24 * 1.9 / 48 = 0.95.
    const auto scale = static_cast<float>(size * 1.9 / (visibleSize.width / 480 * 24));
    auto text = [&](const std::string& s, float y, int z) {
        auto label = engine::BitmapLabel::create(s, BMfontName, 0, engine::TextHAlign::Left);
        label->setPosition(490, y);
        label->setScale(scale);
        cell->addChild(label, z);
        return label;
    };
    text(t.strMsg, 120, 7);
    char line[128];
    // Reads like "12/50     [Bonus: 5 Gems]". Three ints at full length and the longest reward
    // name stay well below the buffer's size.
    std::snprintf(line, sizeof line, "%d/%d     [Bonus: %d %s]", t.nScore, t.nTarget, t.nBonus,
                  rewardName(t.nBonusType));
    text(line, 70, 8)->setColor(engine::Color3B::black());

    if (!t.strIcon.empty()) {
        // Each picture gets its own offset and scale; tickets take the default branch at their
        // natural size.
        switch (t.nBonusType) {
            case target::GEMS: picture(t.strIcon, 35, 40, 9, 1.1f); break;
            case target::KEYS: picture(t.strIcon, 20, 20, 9, 1.2f); break;
            case target::COINS: picture(t.strIcon, 30, 40, 9, 1.4f); break;
            default: picture(t.strIcon, 30, 35, 9); break;
        }
    }
    if (t.bAchieved) picture("ticketchecksmall.png", 30, 45, 10, 0.7f);
    return cell;
}
