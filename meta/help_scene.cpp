#include "meta/help_scene.h"

#include <iterator>

#include "app/game_sound.h"
#include "app/java_invoke.h"
#include "app/links.h"
#include "engine/label.h"
#include "engine/scene.h"
#include "engine/sprite.h"

using engine::Ref;
using engine::Size;
using engine::Vec2;

// Plain constant data, so the pages can be constexpr arrays. fillRows turns each row into a
// helpItem, working out the font size and colour at that point.
struct HelpScene::Row {
    bool heading;  // green; the rest is white
    double units;  // font size in font units
    // Set by hand and not measured from the text. It is both the height of the cell and that of
    // the label's box, so a longer text or a larger font needs a larger value here.
    float height;
    const char* text;
};

namespace {

constexpr bool kGreen = true;
constexpr bool kWhite = false;
constexpr Size kHelpTable{HelpScene::kRowWidth, 462};
constexpr Vec2 kHelpTableOrigin{92, 70};  // the popup's own coordinates, y up
constexpr float kTableMargin = 50;        // around the pay table's list

using Row = HelpScene::Row;

// The row order matters: kRulePictures finds its rows by index, counted from 0 with the headings
// included. Adding or removing a row before the last picture, row 23, means renumbering the
// entries that follow it. Rows after that can change freely.
constexpr Row kHowToPlay[] = {
    {kGreen, 1, 150, "HOW TO PLAY"},
    {kWhite, 0.75, 330,
     "To start game first make sure you have Internet connection, sufficient tickets, To "
     "buy tickets tap Tickets button in top menu or wait for daily bonus; Tap on Play "
     "Button and select no of tickets to start game."},
    {kGreen, 1, 150, "NUVORA PRIZES"},
    {kWhite, 0.75, 330,
     "There are many prizes in game, initially Lines and Full Houses are available. As "
     "game progress other prizes are unlocked at different levels, following is list of "
     "prizes -"},
    {kWhite, 0.75, 220,
     "First Line (prize: 75 XP) - Match first row all numbers with the drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 220,
     "Second Line  (prize: 75 XP) - Match second row all numbers with the drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 220,
     "Third Line  (prize: 75 XP) - Match third row all numbers with the drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 220,
     "Full House  (prize: 100 XP) - Match all numbers on ticket with the drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 220,
     "Early Five  (prize: 60 XP) - You can claim this prize as soon as first five numbers "
     "on the ticket are matched with drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 220,
     "Early Seven  (prize: 60 XP) - You can claim this prize as soon as first seven "
     "numbers on the ticket are matched with drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 220,
     "Early Ten  (prize: 60 XP) - You can claim this prize as soon as first ten numbers on "
     "the ticket are matched with drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 250,
     "Corner  (prize: 40 XP) - You can claim this prize as soon as first and last number "
     "of first and third row is matched with the drawn balls"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 220,
     "Center Column  (prize: 40 XP) - You can claim this prize as soon as third number of "
     "each row is matched with the drawn ball number"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kWhite, 0.75, 260,
     "Safty Triangle  (prize: 40 XP) - You can claim this prize as soon as third number of "
     "first row and first and last number of third row is matched with the drawn ball "
     "number"},
    {kWhite, 0.75, 250, helpItem::kPicture},
    {kGreen, 1, 170, "RULES TO CALL FOR PRIZE"},
    {kWhite, 0.75, 520,
     "To call for a prize make sure all required number cells are marked and at least one "
     "prize is available in prize table, in case of false call the ticket is marked with "
     "'INVALID CALL' and you can not play further on that ticket. If prize win you can "
     "continue and earn more prizes on same ticket"},
    {kGreen, 1, 170, "POWER PLAY"},
    {kWhite, 0.75, 280,
     "Once player select ticket it takes player to the game screen, tap called number cell "
     "to mark it selected, You can use power play while calling numbers"},
    {kWhite, 0.75, 420,
     "To use power play tap on Power button shown in top menu; power is effective only if "
     "it is charged enough ( 2nd or 3rd level ). Power play marks a favorable cell wild "
     "and it is not counted in BINGO check"},
    {kGreen, 1, 170, "GAME COLLECTIBLE"},
    {kWhite, 0.75, 290,
     "While playing game player can collect the displayed collectible like trunk, coin or "
     "ticket etc, trunk can be open in the Reward screen."},
    {kWhite, 0.75, 280,
     "Player can buy keys using coins, by completing a collection get more daily bonus "
     "tickets and collectible during play"},
    {kGreen, 1, 150, "GAME ACHIEVEMENTS"},
    {kWhite, 0.75, 300,
     "Game achievements are displayed in achievement screen, by unlocking an achievement "
     "you can claim the bonus coins, keys, tickets etc"},
};

// This page has no picture rows, so its rows can be moved or added without touching kRulePictures.
constexpr Row kFriends[] = {
    {kGreen, 1, 100, "HOW TO PLAY WITH FRIENDS"},
    {kWhite, 0.75, 280,
     "Nuvora Live mode is played with friends for better experience, go to settings "
     "generate new pass code"},
    {kWhite, 0.75, 180, "Share the pass code with friends using Invite Friends button"},
    {kWhite, 0.75, 270,
     "To start a new game tap Start New Game button, it initiates game and keeps game in "
     "paused state so that friends come and join the game"},
    {kWhite, 0.75, 180, "Once your friends join the game tap Resume button in game screen to play"},
    {kWhite, 0.75, 180, "During game play you can pause game if needed using Pause button"},
    {kWhite, 0.75, 270,
     "Once current game is over, to start next game tap Start New Game button, it resets "
     "game and sends new ticket to all the players"},
    {kGreen, 1, 100, "JOIN A GAME"},
    {kWhite, 0.75, 270,
     "Tap settings button to launch settings screen tap Join Game button, enter invite "
     "pass code and then tap Join button, go back to game screen to play"},
    {kGreen, 1, 100, "MODIFY PRIZE"},
    {kWhite, 0.75, 180,
     "Tap settings button to launch settings screen tap Modify Prize, enter number of "
     "prizes and then tap Modify button tp apply"},
    {kGreen, 1, 100, "MODIFY DISPLAY NAME"},
    {kWhite, 0.75, 180,
     "Tap settings button to launch settings screen tap Modify Name, enter name then tap "
     "Modify button"},
    {kGreen, 1, 100, "GAME MESSAGING"},
    {kWhite, 0.75, 180, "Tap chat button it launches the popup screen for instant messaging"},
};

// These rows are display text only, so a change to a payout here changes what the player reads and
// no calculation in this popup. The title is an ordinary white row in a larger font, not a green
// heading.
constexpr Row kPayTable[] = {
    {kWhite, 1.3, 150, "Pay Table"},
    {kWhite, 0.75, 100, "1 Number X 35"},
    {kWhite, 0.75, 100, "2 Numbers (Split Bet) X 17"},
    {kWhite, 0.75, 100, "3 Numbers (3 Line Bet) X 11"},
    {kWhite, 0.75, 100, "4 Numbers (4 Corner Bet) X 8"},
    {kWhite, 0.75, 100, "4 numbers (1st Four) X 6"},
    {kWhite, 0.75, 100, "6 numbers (6 Line) X 5"},
    {kWhite, 0.75, 100, "12 numbers (Column Bet) X 2"},
    {kWhite, 0.75, 100, "12 numbers (Dozen Bet) X 2"},
    {kWhite, 0.75, 100, "24 numbers (Split Dozens Bet) X 2"},
    {kWhite, 0.75, 100, "Even/Odd X 1"},
    {kWhite, 0.75, 100, "Red/Black X 1"},
    {kWhite, 0.75, 100, "1-18/19-36 X 1"},
};

// The rule pictures of the how-to-play page, by row index.
struct RulePicture {
    size_t index;
    const char* file;
};
// Row 4 of kHowToPlay describes the first line and row 5 is its picture, hence {5, rule1}. The
// pairs go on in steps of two up to the triangle in row 23.
constexpr RulePicture kRulePictures[] = {
    {5, "rules/rule1.png"},        {7, "rules/rule2.png"},       {9, "rules/rule3.png"},
    {11, "rules/rule4.png"},       {13, "rules/ruleFive.png"},   {15, "rules/ruleSeven.png"},
    {17, "rules/rule10.png"},      {19, "rules/ruleCorner.png"}, {21, "rules/ruleColumn.png"},
    {23, "rules/ruleTriangle.png"},
};
constexpr Vec2 kRulePictureAt{191, 0};  // in the row, lower-left corner

}  // namespace

HelpLinks& HelpScene::links() {
    // Created on the first call and kept until the program ends. Callers get a reference to this
    // one instance, so whatever is filled in through it is what menuCloseCallback later reads.
    static HelpLinks instance;
    return instance;
}

std::string HelpScene::rulePicture(size_t index) {
    for (const RulePicture& p : kRulePictures)
        if (p.index == index) return p.file;
    // An index without a picture gives an empty name, which cellAt takes as a sign to leave the
    // row blank.
    return {};
}

// --- Pages --------------------------------------------------------------------------------------

void HelpScene::addHelpFrame() {
    // Sets the popup's own size before anything is placed in it. Both help pages get theirs here,
    // while the pay table sets a different one in its builder.
    initBase(kWidth, kHeight);
    addGraphics(0, 0, "popupbg.png");
    // The negative y puts the button's top edge 23 units above the top of the frame, so it
    // overlaps the corner.
    addButton(1087, -23, "closebutton.png", "", "", this, &HelpScene::menuCloseCallback);
    addButton(107, 65, "leaderboard/btprivacy.png", "", "", this, &HelpScene::privacyCallback)
        ->setScale(0.8f);
    addGraphics(513, 75, "helptext.png");
}

void HelpScene::fillRows(const Row* rows, size_t count) {
    // Emptied first, so the table shows the rows of one page only, even if a builder runs again on
    // the same popup.
    helpRows.clear();
    for (size_t i = 0; i < count; ++i) {
        const Row& r = rows[i];
        const auto color = r.heading ? engine::Color3B::green() : engine::Color3B::white();
        helpRows.push_back(helpItem::create(r.text, color,
                                            static_cast<float>(fontUnit(r.units)), r.height));
    }
}

void HelpScene::addTable(Size viewSize, Vec2 origin) {
    tableView = engine::TableView::create(this, viewSize);
    tableView->setDirection(engine::ScrollView::Direction::Vertical);
    // Puts row 0 at the top, so the page reads in array order.
    tableView->setVerticalFillOrder(engine::TableView::FillOrder::TopDown);
    tableView->setDelegate(this);
    tableView->setPosition(origin);
    // The table is added directly as a child and takes the next z number itself, which keeps it
    // above the frame added before it.
    addChild(tableView, nNextZ++);
    // Comes last: loading asks cellCount and cellSize about helpRows, so the rows must already be
    // there.
    tableView->reloadData();
}

Ref<HelpScene> HelpScene::howToPlayPopup() {
    auto help = create();
    if (help) help->getBackGroundLayer();
    return help;
}

Ref<HelpScene> HelpScene::friendsHelpPopup() {
    auto help = create();
    if (!help) return nullptr;
    help->getBackGroundLayer2();
    help->bRestoreAds = true;
    return help;
}

HelpScene* HelpScene::getBackGroundLayer() {
    addHelpFrame();
    // std::size passes the real length of the array, so rows can be added to a page without
    // updating a count.
    fillRows(kHowToPlay, std::size(kHowToPlay));
    addTable(kHelpTable, kHelpTableOrigin);
    return this;
}

HelpScene* HelpScene::getBackGroundLayer2() {
    addHelpFrame();
    // Frame and table are the same as on the how-to-play page; the rows are the only difference.
    fillRows(kFriends, std::size(kFriends));
    addTable(kHelpTable, kHelpTableOrigin);
    return this;
}

HelpScene* HelpScene::getBackGroundLayer1() {
    initBase(kPayTableWidth, kPayTableHeight);
    const auto w = static_cast<float>(nWidth);
    const auto h = static_cast<float>(nHeight);
    addGraphics(0, 0, "roulette/popupbg.png");
    addButton(w / 2 + 441, h / 2 - 306, "roulette/close.png", "", "", this,
              &HelpScene::menuCloseCallback);
    fillRows(kPayTable, std::size(kPayTable));
    // The list is smaller than the popup by the margin on both sides and starts one margin in from
    // the lower-left corner, which leaves 50 units free on all four sides.
    addTable(Size(w - 2 * kTableMargin, h - 2 * kTableMargin), Vec2(kTableMargin, kTableMargin));
    return this;
}

// --- Buttons ------------------------------------------------------------------------------------

void HelpScene::menuCloseCallback(engine::Object*) {
    gameSound::playEffect("click1");
    const HelpLinks& l = links();
    // This runs whichever of the three pages is closed, not just the pay table, so the linked
    // callback must cope with being called after a help page too.
    if (isLinked(l.payTableClosed, "HelpScene", "roulette pay table")) l.payTableClosed();
    // Copied before closePopup, which may release this popup; reading the member afterwards could
    // touch a destroyed object. For the same reason, nothing after the close should use this
    // object.
    const bool restoreAds = bRestoreAds;
    closePopup();
    if (restoreAds) javaInvoke::showAds(1);
}

void HelpScene::privacyCallback(engine::Object*) {
    gameSound::playEffect("click1");
    // The popup stays open underneath, as nothing here closes it.
    javaInvoke::showPrivacy();
}

// --- Table --------------------------------------------------------------------------------------

size_t HelpScene::cellCount(engine::TableView*) { return helpRows.size(); }

Size HelpScene::cellSize(engine::TableView*, size_t index) {
    // An index past the end gets height 0 instead of reading outside the list; cellAt answers the
    // same case with an empty cell.
    const float height = index < helpRows.size() ? helpRows[index]->height : 0;
    return {kRowWidth, height};
}

Ref<engine::TableViewCell> HelpScene::cellAt(engine::TableView* table, size_t index) {
    Ref<engine::TableViewCell> cell = table->dequeueOrCreateCell();
    if (index >= helpRows.size()) return cell;
    const helpItem& item = *helpRows[index];

    auto row = engine::Layer::create();
    row->setContentSize(Size(kRowWidth, item.height));
    if (item.isPicture()) {
        // The picture is chosen by the row's index, as the row's text is just the marker that
        // makes isPicture true.
        const std::string file = rulePicture(index);
        if (!file.empty()) {
            auto picture = engine::Sprite::create(file);
            // With the anchor at the lower-left corner, kRulePictureAt is where that corner goes
            // and not the picture's centre.
            picture->setAnchorPoint(Vec2(0, 0));
            picture->setPosition(kRulePictureAt);
            row->addChild(picture);
        }
    } else {
        // The box is as large as the whole row, so long text wraps at the row's width. With top
        // alignment, height the text does not need becomes a gap below it, which separates the
        // paragraphs.
        auto label = engine::Label::create(item.text->value, fontname, item.fontSize,
                                           Size(kRowWidth, item.height),
                                           engine::TextHAlign::Center, engine::TextVAlign::Top);
        // The centre of the row, which suits a label placed by its middle: a row 330 high puts it
        // at y 165, and the box then covers the row exactly.
        label->setPosition(kRowWidth / 2, item.height / 2);
        label->setColor(item.color);
        row->addChild(label);
    }
    cell->addChild(row, static_cast<int>(index));
    return cell;
}
