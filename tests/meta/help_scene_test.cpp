// The help popup: its three pages row by row, the cells the table shows, and how it closes from
// each of its openers.

#include "meta/help_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/game_sound.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/testing/scene_query.h"
#include "meta/bingo_menu.h"
#include "meta/exit_layer.h"
#include "support/java_calls.h"
#include "support/screen_fixture.h"
#include "support/temp_store.h"

namespace {

using namespace engine;
using engine::testing::findShown;
using engine::testing::hitPoint;
using engine::testing::Match;
using testing_support::javaCalls;
using Calls = std::vector<std::vector<std::string>>;

// Each test gets a host screen from ScreenTest, a store of its own and a counter behind the
// payTableClosed link. SetUp installs that link anew for each test because the lambda captures the
// fixture object it belongs to.
class HelpTest : public testing_support::ScreenTest {
protected:
    testing_support::TempStore tempStore;
    int payTableClosed = 0;

    void SetUp() override {
        ScreenTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-help-"));
        HelpScene::links().payTableClosed = [this] { ++payTableClosed; };
    }

    // The builder is a pointer to member, so one helper serves all three pages. It runs on the
    // fresh scene before openPopup, so the page has its rows and size when the screen takes it.
    // The returned Ref keeps the page readable after it has closed, which Closing needs to ask for
    // its parent.
    Ref<HelpScene> openPage(HelpScene* (HelpScene::*page)()) {
        auto help = HelpScene::create();
        ((*help).*page)();
        screen->openPopup(help);
        return help;
    }
    // Goes through the recorded audio calls and counts only starts of the click effect. The file
    // name is put together from gameSound's own prefix and lookup, so a renamed sound file does
    // not break the count.
    static int clicks() {
        const std::string click = gameSound::pref + gameSound::fileForEffect("click1");
        int n = 0;
        for (const auto& c : AudioEngine::shared().calls())
            n += c.kind == "sound" && c.op == "play" && c.file == click ? 1 : 0;
        return n;
    }
    // Exactly one such picture must be shown, or the tap could land on the wrong one. A failed
    // ASSERT leaves only this helper: the calling test runs on without the tap.
    static void tap(const std::string& picture) {
        auto found = findShown(Match::Picture, picture, true);
        ASSERT_EQ(found.size(), 1u) << picture;
        director().tap(hitPoint(found[0]));
    }
    // The one label or sprite of a cell's row layer.
    template <class T>
    static T* rowContent(TableViewCell* cell) {
        // A missing cell, a cell without exactly one row layer, a layer without exactly one child
        // and a child of another type all give null, so callers need a single null check.
        if (!cell || cell->getChildren().size() != 1) return nullptr;
        Node* row = cell->getChildren()[0].get();
        if (row->getChildren().size() != 1) return nullptr;
        return dynamic_cast<T*>(row->getChildren()[0].get());
    }
};

// What one page must hold. The numbers in texts and headings are zero-based indices into helpRows.
struct PageCase {
    const char* name;
    HelpScene* (HelpScene::*build)();
    Size popup;
    size_t rows;
    std::vector<std::pair<size_t, std::string>> texts;  // typos and double blanks as written
    std::vector<size_t> headings;                       // the green rows
    float firstHeight;
    int firstSize;  // points: 1 unit is 64, 1.3 is 83
};
// GoogleTest picks this overload up by argument type and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class Pages : public HelpTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(Pages, HoldTheirRowsAsWritten) {
    const PageCase& c = GetParam();
    auto help = openPage(c.build);
    EXPECT_EQ(help->getContentSize(), c.popup);
    // The two counts are asserted, not just expected, because the checks below index helpRows up
    // to c.rows.
    ASSERT_EQ(help->helpRows.size(), c.rows);
    ASSERT_EQ(help->tableView->numberOfCells(), c.rows);
    for (const auto& [index, text] : c.texts) EXPECT_EQ(help->helpRows[index]->text->value, text);

    const helpItem& first = *help->helpRows[0];
    EXPECT_EQ(first.height, c.firstHeight);
    EXPECT_EQ(first.fontSize, c.firstSize);
    for (size_t i = 0; i < c.rows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const helpItem& row = *help->helpRows[i];
        const bool heading =
            std::find(c.headings.begin(), c.headings.end(), i) != c.headings.end();
        EXPECT_EQ(row.color, heading ? Color3B::green() : Color3B::white());
        // Row 0 is left out since its size is a case value of its own: the pay table starts with a
        // white row of 83 points, which fits neither 64 for a heading nor 48 for plain text.
        if (i > 0) {
            EXPECT_EQ(row.fontSize, heading ? 64 : 48);
        }
        EXPECT_EQ(help->cellSize(help->tableView.get(), i), Size(HelpScene::kRowWidth, row.height));
    }
}

// Each case's last text sits on the page's final row (33 of 34, 14 of 15, 12 of 13), so text that
// slipped by a row further up also shows there.
const PageCase kPages[] = {
    {"HowToPlay", &HelpScene::getBackGroundLayer, {1133, 720}, 34,
     {{0, "HOW TO PLAY"},
      {6, "Second Line  (prize: 75 XP) - Match second row all numbers with the drawn balls"},
      {22, "Safty Triangle  (prize: 40 XP) - You can claim this prize as soon as third number of "
           "first row and first and last number of third row is matched with the drawn ball "
           "number"},
      {25, "To call for a prize make sure all required number cells are marked and at least one "
           "prize is available in prize table, in case of false call the ticket is marked with "
           "'INVALID CALL' and you can not play further on that ticket. If prize win you can "
           "continue and earn more prizes on same ticket"},
      {33, "Game achievements are displayed in achievement screen, by unlocking an achievement "
           "you can claim the bonus coins, keys, tickets etc"}},
     {0, 2, 24, 26, 29, 32}, 150, 64},
    {"PlayWithFriends", &HelpScene::getBackGroundLayer2, {1133, 720}, 15,
     {{0, "HOW TO PLAY WITH FRIENDS"},
      {10, "Tap settings button to launch settings screen tap Modify Prize, enter number of "
           "prizes and then tap Modify button tp apply"},
      {14, "Tap chat button it launches the popup screen for instant messaging"}},
     {0, 7, 9, 11, 13}, 100, 64},
    {"PayTable", &HelpScene::getBackGroundLayer1, {1028, 612}, 13,
     {{0, "Pay Table"}, {5, "4 numbers (1st Four) X 6"}, {9, "24 numbers (Split Dozens Bet) X 2"},
      {12, "1-18/19-36 X 1"}},
     {}, 150, 83},
};
// The generator turns the case names into test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Help, Pages, ::testing::ValuesIn(kPages),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HelpTest, RulePicturesOnlyOnTheirRowsOfHowToPlay) {
    const std::vector<std::string> expected = {
        "rules/rule1.png",     "rules/rule2.png",     "rules/rule3.png",
        "rules/rule4.png",     "rules/ruleFive.png",  "rules/ruleSeven.png",
        "rules/rule10.png",    "rules/ruleCorner.png", "rules/ruleColumn.png",
        "rules/ruleTriangle.png"};
    auto help = openPage(&HelpScene::getBackGroundLayer);
    std::vector<std::string> pictures;
    for (size_t i = 0; i < help->helpRows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // Odd rows from 5 to 23 make ten picture rows, one for each entry in expected. The text
        // row explaining a picture comes before or after it, so the even rows in that range must
        // not be pictures.
        const bool pictureRow = i >= 5 && i <= 23 && i % 2 == 1;
        EXPECT_EQ(help->helpRows[i]->isPicture(), pictureRow);
        auto cell = help->cellAt(help->tableView.get(), i);
        if (!pictureRow) continue;
        EXPECT_EQ(help->helpRows[i]->height, 250);
        Sprite* picture = rowContent<Sprite>(cell.get());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getPosition(), Vec2(191, 0));
        EXPECT_EQ(picture->getAnchorPoint(), Vec2(0, 0));
        // Collected in row order, so the comparison after the loop also fixes which picture
        // belongs to which row: row 5 has rule1.png and row 23 ruleTriangle.png.
        pictures.push_back(picture->pictureName());
    }
    EXPECT_EQ(pictures, expected);

    for (auto page : {&HelpScene::getBackGroundLayer2, &HelpScene::getBackGroundLayer1}) {
        auto other = openPage(page);
        for (const auto& row : other->helpRows) EXPECT_FALSE(row->isPicture());
    }
    // A picture row elsewhere than the rule rows stays empty.
    EXPECT_EQ(HelpScene::rulePicture(4), "");
    // 25 is the next odd index after the last rule row, and 4 lies just before the first, so both
    // ends of the range are covered.
    EXPECT_EQ(HelpScene::rulePicture(25), "");
}

TEST_F(HelpTest, TextCellsCentreTheirRowAtTheTopInItsColour) {
    auto help = openPage(&HelpScene::getBackGroundLayer);
    // Rows 0 and 24 are green headings and row 1 is plain white text, so both colours and both
    // sizes go through the cell code.
    for (size_t i : {size_t{0}, size_t{1}, size_t{24}}) {
        SCOPED_TRACE("row " + std::to_string(i));
        const helpItem& row = *help->helpRows[i];
        auto cell = help->cellAt(help->tableView.get(), i);
        ASSERT_EQ(cell->getChildren().size(), 1u);
        EXPECT_EQ(cell->getChildren()[0]->getLocalZOrder(), static_cast<int>(i));
        EXPECT_EQ(cell->getChildren()[0]->getContentSize(), Size(958, row.height));
        Label* label = rowContent<Label>(cell.get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), row.text->value);
        EXPECT_EQ(label->getFontName(), GraphicsBase::fontname);
        EXPECT_EQ(label->getFontSize(), row.fontSize);
        EXPECT_EQ(label->getDimensions(), Size(958, row.height));
        EXPECT_EQ(label->getHorizontalAlignment(), TextHAlign::Center);
        EXPECT_EQ(label->getVerticalAlignment(), TextVAlign::Top);
        // The label is as large as its row and placed by its middle: 479 is half of 958. The text
        // still begins at the upper edge because of the Top alignment checked above.
        EXPECT_EQ(label->getPosition(), Vec2(479, row.height / 2));
        EXPECT_EQ(label->getColor(), row.color);
    }
}

TEST_F(HelpTest, FramesOfTheTwoSizes) {
    auto help = openPage(&HelpScene::getBackGroundLayer);
    // 1133 / 2 counts as the whole number 566 here, which gives 74; with 566.5 the popup would
    // stand at 73.5.
    EXPECT_EQ(help->getPosition(), Vec2(74, 40));  // centred: 640 - 1133 / 2, 400 - 720 / 2
    EXPECT_EQ(help->tableView->getPosition(), Vec2(92, 70));
    EXPECT_EQ(help->tableView->getViewSize(), Size(958, 462));
    auto close = findShown(Match::Picture, "closebutton.png", true);
    ASSERT_EQ(close.size(), 1u);
    // Top-left at (1087, -23) of the popup: sticks out above its top-right corner.
    const Rect box = close[0]->getWorldBoundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 74 + 1087);
    // The offset is measured downwards from the popup's top edge, so -23 adds to the height: 40 +
    // 720 + 23 = 783.
    EXPECT_FLOAT_EQ(box.maxY(), 40 + 720 + 23);
    // findShown looks at what is on display, so the first page goes before the pay table is
    // searched; otherwise its pictures could be found too.
    help->closePopup();

    auto pay = openPage(&HelpScene::getBackGroundLayer1);
    EXPECT_EQ(pay->tableView->getPosition(), Vec2(50, 50));
    // The table leaves a margin of 50 on each side: 1028 - 100 = 928 and 612 - 100 = 512.
    EXPECT_EQ(pay->tableView->getViewSize(), Size(928, 512));
    EXPECT_TRUE(findShown(Match::Picture, "leaderboard/btprivacy.png", true).empty());
    auto payClose = findShown(Match::Picture, "roulette/close.png", true);
    ASSERT_EQ(payClose.size(), 1u);
    // The button is placed from the popup's middle: 514 is half of 1028, and 441 further right
    // puts its left edge 955 into the popup. Its top is flush with the popup's top edge.
    EXPECT_FLOAT_EQ(payClose[0]->getWorldBoundingBox().minX(), pay->getPositionX() + 514 + 441);
    EXPECT_FLOAT_EQ(payClose[0]->getWorldBoundingBox().maxY(), pay->getPositionY() + 612);
}

// One page with the picture that closes it. restoreAds is both the flag the test puts on the popup
// and the answer to whether the banner must come back.
struct CloseCase {
    const char* name;
    HelpScene* (HelpScene::*build)();
    const char* closeButton;
    bool restoreAds;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class Closing : public HelpTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, ClicksReleasesTheOwnerAndClearsThePayTableFlag) {
    const CloseCase& c = GetParam();
    auto help = openPage(c.build);
    // Set by hand because no real opener takes part here; the HelpOpeners tests check who sets it.
    help->bRestoreAds = c.restoreAds;
    ASSERT_TRUE(screen->bDialogOpen);
    tap(c.closeButton);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(payTableClosed, 1);  // whichever page closed
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_EQ(help->getParent(), nullptr);
    // With the flag set there must be exactly one showAds call with "1"; without it the banner
    // must not be touched at all.
    EXPECT_EQ(javaCalls("showAds"), c.restoreAds ? Calls{{"1"}} : Calls{});
}

const CloseCase kClosings[] = {
    {"HowToPlay", &HelpScene::getBackGroundLayer, "closebutton.png", false},
    {"FriendsFromAnOpenerThatHidTheBanner", &HelpScene::getBackGroundLayer2, "closebutton.png",
     true},
    {"PayTable", &HelpScene::getBackGroundLayer1, "roulette/close.png", false},
};
INSTANTIATE_TEST_SUITE_P(Help, Closing, ::testing::ValuesIn(kClosings),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HelpTest, PrivacyOpensThePolicyAndStays) {
    auto help = openPage(&HelpScene::getBackGroundLayer2);
    tap("leaderboard/btprivacy.png");
    EXPECT_EQ(clicks(), 1);
    // The inner braces stand for one call without arguments, whereas Calls{} would mean no call.
    EXPECT_EQ(javaCalls("showPrivacy"), Calls{{}});
    EXPECT_EQ(help->getParent(), screen.get());
    EXPECT_TRUE(screen->bDialogOpen);
}

TEST_F(HelpTest, RowsTakeNoTaps) {
    auto help = openPage(&HelpScene::getBackGroundLayer);
    auto rows = findShown(Match::Text, "HOW TO PLAY", true);
    ASSERT_EQ(rows.size(), 1u);
    // The title lies inside the table, so this tap would reach a row handler if there were one.
    // Neither a click, a close nor the link may follow.
    director().tap(hitPoint(rows[0]));
    EXPECT_EQ(help->getParent(), screen.get());
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(payTableClosed, 0);
}

// The openers as linked at launch: the menu's help button and the live options panel.
class HelpOpeners : public testing_support::EngineTest {
protected:
    testing_support::TempStore tempStore;
    // Based on EngineTest rather than ScreenTest because each test brings its own owner for the
    // popup: the real menu, or an options panel on a plain screen.
    void SetUp() override {
        EngineTest::SetUp();
        setLogToStderr(false);
        ASSERT_TRUE(tempStore.open("nuvora-help-openers-"));
    }
    template <class T>
    static std::vector<T*> childrenOf(Node* n) {
        // Looks at direct children only, so a help page attached to another node than the expected
        // owner is not found.
        std::vector<T*> out;
        for (const auto& c : n->getChildren())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
};

TEST_F(HelpOpeners, MenuHelpButtonShowsHowToPlay) {
    BingoMenu::isFirst = true;
    director().runWithScene(BingoMenu::scene());
    auto* menu = runningScreen<BingoMenu>();
    ASSERT_NE(menu, nullptr);
    // Called directly with a null sender, so the test does not depend on where the button stands.
    menu->helpCallback(nullptr);
    auto helps = childrenOf<HelpScene>(menu);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0]->helpRows.size(), 34u);
    EXPECT_FALSE(helps[0]->bRestoreAds);
    EXPECT_TRUE(menu->bDialogOpen);
    helps[0]->menuCloseCallback(nullptr);
    EXPECT_FALSE(menu->bDialogOpen);
}

TEST_F(HelpOpeners, OptionsPanelHelpShowsFriendsAndTheBannerAfter) {
    auto scene = startScene();
    auto game = engine::create<testing_support::PlainScreen>();
    scene->addChild(game);
    auto panel = ExitLayer::create();
    panel->getSettingsScreenLayer(game.get(), 1);
    // Three levels are stacked: the game screen owns the panel, and the panel owns the help page.
    // Each owner has its own bDialogOpen, so closing the help must release the panel's flag and
    // leave the game's set.
    game->openPopup(panel);
    panel->helpCallback(nullptr);
    auto helps = childrenOf<HelpScene>(panel.get());
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0]->helpRows.size(), 15u);
    EXPECT_TRUE(helps[0]->bRestoreAds);
    EXPECT_TRUE(panel->bDialogOpen);
    helps[0]->menuCloseCallback(nullptr);
    EXPECT_FALSE(panel->bDialogOpen);
    EXPECT_TRUE(game->bDialogOpen);  // the panel itself stays
    // Hidden for the help, shown again after it.
    EXPECT_EQ(javaCalls("showAds"), (Calls{{"0"}, {"1"}}));
}

}  // namespace
