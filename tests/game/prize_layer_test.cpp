#include "game/prize_layer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/sprite.h"
#include "support/screen_fixture.h"
#include "support/touches.h"

namespace {

using namespace engine;

// What a row shows.
struct Row {
    std::string text;
    Color3B colour;
    bool locked = false;
};

class PrizeLayerTest : public testing_support::ScreenTest {
protected:
    // A panel built for `level`, added beside the tickets as a game screen does.
    Ref<PrizeLayer> panel(int level) {
        auto p = PrizeLayer::create();
        p->selectTicketScreenLayer(level);
        p->setPosition(30, 200);
        screen->addChild(p);
        return p;
    }

    // The row as it is drawn, or nullopt when it is not on the table (scrolled away).
    static std::optional<Row> shown(PrizeLayer& p, size_t index) {
        TableViewCell* cell = p.tableView->cellAtIndex(index);
        if (!cell) return std::nullopt;
        Row row;
        for (const auto& child : cell->getChildren()) {
            if (auto* label = dynamic_cast<BitmapLabel*>(child.get())) {
                row.text = label->getString();
                row.colour = label->getColor();
            }
            if (child->pictureName() == "lock.png") row.locked = true;
        }
        return row;
    }

    // The centre of a row on the screen.
    static Vec2 rowPoint(PrizeLayer& p, size_t index) {
        const Rect r = p.tableView->cellRect(index);
        return p.tableView->getContainer()->convertToWorldSpace({r.midX(), r.midY()});
    }
    // A finger drags the table from its middle by dy (up is positive).
    static void dragTable(PrizeLayer& p, float dy) {
        const Rect box = p.tableView->getWorldBoundingBox();
        const Vec2 from{box.midX(), box.midY()};
        testing_support::dragTouch(from, {from.x, from.y + dy});
    }
    static std::string bubbleText(PrizeLayer& p) {
        auto* bubble = p.messageBubble.get();
        return bubble ? bubble->getString() : std::string();
    }
    static int openTotal(const PrizeLayer& p) {
        int total = 0;
        for (const auto& e : p.prizeList)
            if (e->state != PrizeLayer::kStateLocked) total += e->count;
        return total;
    }
};

TEST_F(PrizeLayerTest, BuildsThePanelWithTheTenKindsInTableOrder) {
    auto p = panel(7);
    EXPECT_EQ(p->nWidth, 192);
    EXPECT_EQ(p->nHeight, 511);
    EXPECT_EQ(p->nLevel, 7);

    const auto kids = p->sortedChildren();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->pictureName(), "prizepanelbig.png");
    EXPECT_EQ(kids[0]->getScaleX(), 0.7f);
    EXPECT_EQ(kids[0]->getScaleY(), 0.85f);
    EXPECT_EQ(kids[0]->getPosition(), Vec2(50, 511 + 20 - 50)) << "top-left at (0, -20), unscaled";
    auto* title = dynamic_cast<BitmapLabel*>(kids[1]);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Prizes");
    EXPECT_EQ(title->getPosition(), Vec2(96, 511 - 39));
    EXPECT_EQ(title->getColor(), Color3B::black());
    EXPECT_FLOAT_EQ(title->getScale(), 25 * 1.9f / 64);
    EXPECT_EQ(kids[2], p->tableView.get());
    EXPECT_EQ(p->tableView->getPosition(), Vec2(1, 10));
    EXPECT_EQ(p->tableView->getViewSize(), Size(192, 449));

    const struct {
        int type;
        const char* text;
        int amount;
        const char* image;
    } rows[] = {
        {callItem::LINE1, "Line1  25", 75, "line1.png"},
        {callItem::LINE2, "Line2  20", 75, "line2.png"},
        {callItem::LINE3, "Line3  25", 75, "line3.png"},
        {callItem::FULLHOUSE, "Full House  15", 100, "fullhouse.png"},
        {callItem::EARLY5, "Early5  15", 60, "early5.png"},
        {callItem::CORNER, "Corner  15", 40, "corner.png"},
        {callItem::EARLY7, "Early7  15", 60, "early7.png"},
        {callItem::CENTER_COLUMN, "Center Column  8", 40, "centercolumn.png"},
        {callItem::EARLY10, "Early10  10", 60, "early10.png"},
        {callItem::SAFETY_TRIANGLE, "Safety Triangle  10", 40, "safetytriangle.png"},
    };
    ASSERT_EQ(p->prizeList.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(rows[i].text);
        const callItem& e = *p->prizeList[i];
        EXPECT_EQ(e.type, rows[i].type);
        EXPECT_EQ(e.amount, rows[i].amount);
        EXPECT_EQ(e.image, rows[i].image);
        EXPECT_EQ(e.state, 0);
        // The first rows are on the table at once; the last one only after scrolling.
        if (auto row = shown(*p, i)) {
            EXPECT_EQ(row->text, rows[i].text);
        }
    }
    EXPECT_EQ(openTotal(*p), 158);

    dragTable(*p, 200);
    auto last = shown(*p, 9);
    ASSERT_TRUE(last.has_value()) << "scrolled into view";
    EXPECT_EQ(last->text, "Safety Triangle  10");
}

TEST_F(PrizeLayerTest, KindsBelowTheLevelAreLockedAndTellWhereTheyOpen) {
    const struct {
        int level;
        int lockedFrom;  // first locked row, 10 for none
        int total;
    } cases[] = {{1, 4, 85}, {2, 5, 100}, {3, 6, 115}, {6, 9, 148}, {7, 10, 158}, {100, 10, 158}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        auto p = panel(c.level);
        EXPECT_EQ(openTotal(*p), c.total);
        for (size_t i = 0; i < 10; ++i) {
            const bool locked = static_cast<int>(i) >= c.lockedFrom;
            EXPECT_EQ(p->prizeList[i]->state, locked ? 4 : 0) << "row " << i;
            if (i == 9) dragTable(*p, 200);
            auto row = shown(*p, i);
            ASSERT_TRUE(row.has_value()) << "row " << i;
            EXPECT_EQ(row->locked, locked) << "row " << i;
        }
        // A player taps every row: only locked rows speak, each with its own level.
        dragTable(*p, -200);
        for (size_t i = 0; i < 10; ++i) {
            if (i == 8) dragTable(*p, 200);
            director().tap(rowPoint(*p, i));
            const bool locked = static_cast<int>(i) >= c.lockedFrom;
            EXPECT_EQ(bubbleText(*p),
                      locked ? "Unlocks at Level " + std::to_string(i - 2) : std::string())
                << "row " << i;
            if (auto* b = p->messageBubble.get()) b->removeFromParent();
        }
        p->removeFromParent();
    }
}

TEST_F(PrizeLayerTest, TheLockBubbleStandsBesideItsRowAndRises) {
    auto p = panel(1);
    director().tap(rowPoint(*p, 5));  // Corner
    auto* bubble = p->messageBubble.get();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getString(), "Unlocks at Level 3");
    EXPECT_EQ(bubble->getParent(), p.get());
    // At x 0, y half the height + 50; centred on the screen's left edge half of it would be off
    // the screen, so it is moved in.
    EXPECT_EQ(bubble->getPositionY(), 511 - (255 + 50));
    EXPECT_NEAR(bubble->getWorldBoundingBox().minX(), 10, 0.01f);
    EXPECT_FLOAT_EQ(bubble->getScale(), 35 * 1.9f / 64) << "0.55 font unit";

    director().tap(rowPoint(*p, 4));  // Early5 replaces it at once
    ASSERT_NE(p->messageBubble.get(), nullptr);
    EXPECT_EQ(p->messageBubble.get()->getString(), "Unlocks at Level 2");
    EXPECT_EQ(p->messageBubble.get()->getPositionY(), 511 - 255);
    run(3.1);
    EXPECT_EQ(p->messageBubble.get(), nullptr) << "gone after its rise";
}

TEST_F(PrizeLayerTest, RowsShowTheCountsAndStatesOfTheList) {
    auto p = panel(100);
    // Offline wins lower counts; the live game sets states from the server.
    p->prizeList[0]->count = 0;                              // open, none left: orange
    p->prizeList[1]->state = PrizeLayer::kStateWon;          // green
    p->prizeList[2]->state = PrizeLayer::kStateLost;         // red
    p->prizeList[3]->state = 3;                              // the font's own colour
    p->prizeList[4]->state = PrizeLayer::kStateWon;
    p->prizeList[4]->count = 0;                              // won, none left: still green
    p->reloadTable();

    const std::vector<Row> expected = {
        {"Line1  0", PrizeLayer::kOrange},
        {"Line2  20", Color3B::green()},
        {"Line3  25", Color3B::red()},
        {"Full House  15", Color3B()},  // the font's own colour
        {"Early5  0", Color3B::green()},
        {"Corner  15", Color3B::white()},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        auto row = shown(*p, i);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->text, expected[i].text);
        EXPECT_EQ(row->colour, expected[i].colour) << "row " << i;
        EXPECT_FALSE(row->locked);
    }
    EXPECT_EQ(PrizeLayer::rowColour(*p->prizeList[3]), std::nullopt) << "not recoloured";

    // A tap on an open row with no prizes left says nothing.
    director().tap(rowPoint(*p, 0));
    EXPECT_EQ(p->messageBubble.get(), nullptr);
}

// A win or the server's states change what the rows show, not the rows: each shown row takes its
// text, colour and lock in place.
TEST_F(PrizeLayerTest, AReloadShowsTheNewCountsAndStatesOnTheSameRows) {
    auto p = panel(1);
    TableViewCell* line1 = p->tableView->cellAtIndex(0);
    TableViewCell* corner = p->tableView->cellAtIndex(5);
    ASSERT_TRUE(line1 && corner);
    ASSERT_TRUE(shown(*p, 5)->locked);
    p->prizeList[0]->count = 24;
    p->prizeList[5]->state = PrizeLayer::kStateOpen;
    p->prizeList[5]->count = 0;
    p->reloadTable();
    EXPECT_EQ(p->tableView->cellAtIndex(0), line1);
    EXPECT_EQ(p->tableView->cellAtIndex(5), corner);
    EXPECT_EQ(shown(*p, 0)->text, "Line1  24");
    const auto opened = shown(*p, 5);
    EXPECT_EQ(opened->text, "Corner  0");
    EXPECT_EQ(opened->colour, PrizeLayer::kOrange);
    EXPECT_FALSE(opened->locked);
    p->prizeList[5]->state = PrizeLayer::kStateLocked;
    p->reloadTable();
    EXPECT_TRUE(shown(*p, 5)->locked);
    EXPECT_EQ(shown(*p, 5)->colour, Color3B::white()) << "back to the font's own colour";
    size_t locks = 0;
    for (const auto& child : corner->getChildren()) locks += child->pictureName() == "lock.png";
    EXPECT_EQ(locks, 1u);
}

TEST_F(PrizeLayerTest, AShorterListFromTheServerIsShownAsItIs) {
    auto p = panel(100);
    // The live game replaces the list with the kinds the server offers.
    p->prizeList.clear();
    p->prizeList.push_back(callItem::createForKind(callItem::LINE1, 3, 10));
    p->prizeList.push_back(callItem::createForKind(callItem::FULLHOUSE, 1, 50));
    p->reloadTable();
    EXPECT_EQ(p->tableView->numberOfCells(), 2u);
    EXPECT_EQ(shown(*p, 0)->text, "Line1  3");
    EXPECT_EQ(shown(*p, 1)->text, "Full House  1");
    EXPECT_EQ(p->tableView->cellAtIndex(2), nullptr);

    // A locked entry in a low row of a short list is not a levelled kind: no bubble.
    p->nLevel = 1;
    p->prizeList[1]->state = PrizeLayer::kStateLocked;
    p->reloadTable();
    director().tap(rowPoint(*p, 1));
    EXPECT_EQ(p->messageBubble.get(), nullptr);
}

TEST_F(PrizeLayerTest, TenRowsShareTheTableAndAShortListKeepsItsRows) {
    auto p = panel(100);
    // Ten rows of 50 would need 500 of the table's 449: they share its height.
    EXPECT_FLOAT_EQ(p->rowSize().height, 44.9f);
    const Rect view = p->tableView->getWorldBoundingBox();
    for (size_t i = 0; i < p->prizeList.size(); ++i) {
        const Vec2 centre = rowPoint(*p, i);
        EXPECT_TRUE(view.containsPoint(centre)) << "row " << i << " needs a scroll";
    }
    p->prizeList.resize(4);
    p->reloadTable();
    EXPECT_FLOAT_EQ(p->rowSize().height, 50);
}

TEST_F(PrizeLayerTest, ReleasingThePanelReleasesItsList) {
    auto p = panel(1);
    Weak<callItem> entry(p->prizeList[0].get());
    Weak<TableView> table(p->tableView.get());
    p->removeFromParent();
    p.reset();
    EXPECT_EQ(entry.get(), nullptr);
    EXPECT_EQ(table.get(), nullptr);
}

}  // namespace
