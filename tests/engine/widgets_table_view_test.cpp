#include <gtest/gtest.h>

#include <vector>

#include "engine/menu.h"
#include "engine/table_view.h"
#include "support/engine_fixture.h"
#include "support/touches.h"

namespace {
using namespace engine;
using testing_support::dragTouch;

// A list of equal cells that records what the table tells it.
struct Rows : Object, TableViewDataSource, TableViewDelegate {
    size_t count = 20;
    Size size{100, 50};
    int created = 0, asked = 0;
    std::vector<Vec2> scrolls;
    std::vector<size_t> touched, highlighted;

    size_t cellCount(TableView*) override { return count; }
    Size cellSize(TableView*, size_t) override { return size; }
    Ref<TableViewCell> cellAt(TableView* table, size_t index) override {
        ++asked;
        Ref<TableViewCell> cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            ++created;
        }
        cell->setTag(static_cast<int>(index));
        return cell;
    }
    void scrolled(ScrollView* v) override { scrolls.push_back(v->getContentOffset()); }
    void cellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIndex()); }
    void cellHighlighted(TableView*, TableViewCell* cell) override { highlighted.push_back(cell->getIndex()); }
};

std::vector<size_t> visibleIndices(const TableView& t) {
    std::vector<size_t> out;
    for (auto* c : t.visibleCells()) out.push_back(c->getIndex());
    return out;
}

std::vector<size_t> range(size_t from, size_t to) {
    std::vector<size_t> out;
    for (size_t i = from; i < to; ++i) out.push_back(i);
    return out;
}

class TableViewTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
    }

    // A table at (x, y) in the scene, its source also its delegate, loaded.
    Ref<TableView> addTable(Rows& rows, Size view, ScrollView::Direction dir, Vec2 at,
                            TableView::FillOrder order = TableView::FillOrder::BottomUp) {
        auto t = TableView::create(&rows, view);
        t->setDirection(dir);
        t->setVerticalFillOrder(order);
        t->setDelegate(&rows);
        t->setPosition(at);
        scene->addChild(t);
        t->reloadData();
        return t;
    }

    // A source kept for the test (tables hold theirs weakly).
    template <class T = Rows>
    T& keep(T* source) {
        kept.emplace_back(source);
        return *source;
    }

    Ref<Scene> scene;
    std::vector<Ref<Object>> kept;
};

TEST_F(TableViewTest, HorizontalPagingBoundsAndAnimatedOffsetsReportEveryFrameAndEndExactly) {
    // The theme chooser's shape: 21 cards of 287 in a view of four.
    Rows& rows = keep(new Rows);
    rows.count = 21;
    rows.size = {287, 500};
    auto t = addTable(rows, {1148, 500}, ScrollView::Direction::Horizontal, {66, 50});
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(t->minContentOffset(), Vec2(-4879, 0));
    EXPECT_EQ(t->maxContentOffset(), Vec2(0, 0));
    EXPECT_EQ(visibleIndices(*t), range(0, 4));  // card 4 starts exactly at the view's edge

    rows.scrolls.clear();
    t->setContentOffsetInDuration({-287, 0}, 0.2f);
    EXPECT_TRUE(t->isScrollAnimating());
    for (int frame = 1; frame <= 12; ++frame) {
        Director::shared().stepFrame();
        ASSERT_EQ(rows.scrolls.size(), static_cast<size_t>(frame));
        if (frame > 1) {
            EXPECT_LT(rows.scrolls[frame - 1].x, rows.scrolls[frame - 2].x);
        }
    }
    // 0.2 s is 12 frames; the last report is the target itself, to the bit.
    EXPECT_EQ(rows.scrolls.back(), Vec2(-287, 0));
    EXPECT_EQ(t->getContentOffset(), Vec2(-287, 0));
    EXPECT_FALSE(t->isScrollAnimating());
    EXPECT_EQ(visibleIndices(*t), range(1, 5));
    Director::shared().advance(0.5);
    EXPECT_EQ(rows.scrolls.size(), 12u);

    // The default animated duration; a second request replaces the first.
    rows.scrolls.clear();
    t->setContentOffset({-1000, 0}, true);
    Director::shared().stepFrame();
    t->setContentOffset({-574, 0}, true);
    Director::shared().advance(1);
    EXPECT_EQ(rows.scrolls.size(), 1u + 9u);  // 0.15 s is 9 frames
    EXPECT_EQ(rows.scrolls.back(), Vec2(-574, 0));

    // Set by code, the offset is taken as it is, even past the end (the key shop's fixed -861
    // with six cards in 867 must be reached for its paging to finish).
    t->setContentOffset({-4900, 0});
    EXPECT_EQ(t->getContentOffset(), Vec2(-4900, 0));
    EXPECT_EQ(visibleIndices(*t), range(17, 21));
}

TEST_F(TableViewTest, DragScrollsWithinBoundsAndIsNotATap) {
    Rows& rows = keep(new Rows);
    rows.count = 10;
    rows.size = {200, 100};
    // View 400 x 100 at (100, 100): cells 0 and 1 visible.
    auto t = addTable(rows, {400, 100}, ScrollView::Direction::Horizontal, {100, 100});
    rows.scrolls.clear();

    dragTouch({400, 150}, {250, 150});  // finger moves left by 150: content follows
    EXPECT_EQ(t->getContentOffset(), Vec2(-150, 0));
    EXPECT_EQ(visibleIndices(*t), range(0, 3));
    EXPECT_TRUE(rows.touched.empty());
    EXPECT_FALSE(rows.scrolls.empty());
    EXPECT_EQ(rows.scrolls.back(), Vec2(-150, 0));

    // Past either end the drag stops at the bound; a vertical wobble does not move a horizontal table.
    dragTouch({300, 150}, {-2000, 190}, 8);
    EXPECT_EQ(t->getContentOffset(), Vec2(-1600, 0));
    dragTouch({300, 150}, {3000, 120}, 8);
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    EXPECT_TRUE(rows.touched.empty());

    // A wobble below the threshold is still a tap, of the cell under the finger.
    auto& d = Director::shared();
    rows.highlighted.clear();
    Vec2 p{350, 150};  // x 250 inside the view: cell 1
    d.touchesBegan({Touch{1, p, p, p}});
    d.touchesMoved({Touch{1, p + Vec2(5, 3), p, p}});
    d.touchesEnded({Touch{1, p + Vec2(5, 3), p, p}});
    EXPECT_EQ(rows.touched, std::vector<size_t>{1});
    EXPECT_EQ(rows.highlighted, (std::vector<size_t>{1}));
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
}

TEST_F(TableViewTest, TapSelectsTheRightCellAndClippingHidesTheRest) {
    Rows& rows = keep(new Rows);
    rows.count = 10;
    rows.size = {150, 100};
    // View 400 wide at x 100: cells 0, 1 whole, cell 2 from 300 to 450 of which 300..400 shows.
    auto t = addTable(rows, {400, 100}, ScrollView::Direction::Horizontal, {100, 100});
    EXPECT_EQ(t->clipRect(), Rect(100, 100, 400, 100));
    ASSERT_EQ(visibleIndices(*t), range(0, 3));

    struct Case {
        Vec2 at;
        std::vector<size_t> touched;
    } cases[] = {
        {{110, 150}, {0}},
        {{260, 150}, {1}},
        {{480, 150}, {2}},  // the shown part of a half-visible cell
        {{530, 150}, {}},   // the same cell's clipped part
        {{300, 250}, {}},   // above the view
    };
    for (const auto& c : cases) {
        rows.touched.clear();
        Director::shared().tap(c.at);
        EXPECT_EQ(rows.touched, c.touched) << c.at.x << "," << c.at.y;
    }

    // Scrolled by half a cell the indices follow the content.
    t->setContentOffset({-75, 0});
    rows.touched.clear();
    Director::shared().tap({110, 150});  // content x 85: cell 0
    Director::shared().tap({130, 150});  // content x 105... still 0
    Director::shared().tap({180, 150});  // content x 155: cell 1
    EXPECT_EQ(rows.touched, (std::vector<size_t>{0, 0, 1}));

    // A button inside a cell cannot be pressed where the cell is clipped away.
    int presses = 0;
    TableViewCell* cell2 = t->cellAtIndex(2);
    ASSERT_NE(cell2, nullptr);
    auto menu = Menu::create();
    menu->setContentSize({150, 100});
    menu->setPosition(0, 0);
    auto button = MenuItemImage::create("cell_button.png", "", "", [&](Object*) { ++presses; });
    button->setPosition(75, 50);  // 100 x 100 placeholder over the cell's middle
    menu->addChild(button);
    cell2->addChild(menu);
    t->setContentOffset({0, 0});
    // Cell 2 spans 400..550 on screen; its button 425..525, only 425..500 inside the view.
    Director::shared().tap({450, 150});
    EXPECT_EQ(presses, 1);
    Director::shared().tap({510, 150});
    EXPECT_EQ(presses, 1);
}

TEST_F(TableViewTest, VerticalTopDownFillsFromTheTopAndScrollsToTheEnd) {
    Rows& rows = keep(new Rows);
    rows.count = 20;
    rows.size = {200, 50};
    auto t = addTable(rows, {200, 200}, ScrollView::Direction::Vertical, {0, 0},
                      TableView::FillOrder::TopDown);
    // Index 0 at the top: offset shows the container's top edge.
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -800));
    EXPECT_EQ(t->minContentOffset(), Vec2(0, -800));
    EXPECT_EQ(visibleIndices(*t), range(0, 4));
    EXPECT_EQ(t->cellAtIndex(0)->getWorldBoundingBox(), Rect(0, 150, 200, 50));
    EXPECT_EQ(t->cellAtIndex(3)->getWorldBoundingBox(), Rect(0, 0, 200, 50));
    Director::shared().tap({100, 190});
    Director::shared().tap({100, 10});
    EXPECT_EQ(rows.touched, (std::vector<size_t>{0, 3}));

    // A finger moving up brings later rows up.
    dragTouch({100, 20}, {100, 120});
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -700));
    EXPECT_EQ(visibleIndices(*t), range(2, 6));

    t->scrollToEnd();
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(visibleIndices(*t), range(16, 20));

    // A reload keeps the view's distance from the top, and one more row keeps the same rows in view.
    t->setContentOffset({0, -700});
    rows.count = 21;
    t->reloadData();
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -750));
    EXPECT_EQ(visibleIndices(*t), range(2, 6));

    // A short table starts at the top of the view.
    Rows& few = keep(new Rows);
    few.count = 2;
    few.size = {200, 50};
    auto s = addTable(few, {200, 200}, ScrollView::Direction::Vertical, {300, 0},
                      TableView::FillOrder::TopDown);
    EXPECT_EQ(s->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(s->cellAtIndex(0)->getWorldBoundingBox(), Rect(300, 150, 200, 50));
    EXPECT_EQ(s->cellAtIndex(1)->getWorldBoundingBox(), Rect(300, 100, 200, 50));
    dragTouch({400, 100}, {400, 180});
    EXPECT_EQ(s->getContentOffset(), Vec2(0, 0));  // nothing to scroll

    // Bottom-up puts index 0 at the bottom.
    Rows& up = keep(new Rows);
    up.count = 20;
    up.size = {200, 50};
    auto u = addTable(up, {200, 200}, ScrollView::Direction::Vertical, {600, 0});
    EXPECT_EQ(u->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(u->cellAtIndex(0)->getWorldBoundingBox(), Rect(600, 0, 200, 50));
}

TEST_F(TableViewTest, CellsAreRecycledAndReloadsMoveBackInsideBounds) {
    Rows& rows = keep(new Rows);
    rows.count = 100;
    rows.size = {100, 50};
    auto t = addTable(rows, {100, 200}, ScrollView::Direction::Vertical, {0, 0},
                      TableView::FillOrder::TopDown);
    for (int i = 0; i < 40; ++i) t->setContentOffset(t->getContentOffset() + Vec2(0, 25));
    // 20 rows scrolled past: one cell asked for each, all but a view's worth reused.
    EXPECT_EQ(rows.asked, 4 + 20);
    EXPECT_EQ(rows.created, 5);
    for (auto* c : t->visibleCells()) EXPECT_EQ(c->getTag(), static_cast<int>(c->getIndex()));

    int before = rows.asked;
    t->updateCellAtIndex(t->visibleCells().front()->getIndex());
    EXPECT_EQ(rows.asked, before + 1);
    t->updateCellAtIndex(0);  // not visible: nothing asked
    EXPECT_EQ(rows.asked, before + 1);

    // The list shrinks under an in-bounds offset: back inside the new bounds.
    t->scrollToEnd();
    rows.count = 10;
    t->reloadData();
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(visibleIndices(*t), range(6, 10));
    rows.count = 0;
    t->reloadData();
    EXPECT_TRUE(t->visibleCells().empty());
    Director::shared().tap({50, 100});
    EXPECT_TRUE(rows.touched.empty());
}

// A source that brings a shown cell up to date in place: an update touches that cell alone.
TEST_F(TableViewTest, AnUpdateRefreshesTheOneCellInPlaceWhenTheSourceCan) {
    struct Refreshing : Rows {
        std::vector<size_t> refreshed;
        bool refreshCell(TableView*, TableViewCell* cell, size_t index) override {
            refreshed.push_back(index);
            cell->setTag(100 + static_cast<int>(index));
            return true;
        }
    };
    Refreshing& rows = keep(new Refreshing);
    auto t = addTable(rows, {100, 200}, ScrollView::Direction::Vertical, {0, 0},
                      TableView::FillOrder::TopDown);
    const std::vector<TableViewCell*> before = t->visibleCells();
    const int asked = rows.asked;
    t->updateCellAtIndex(2);
    t->updateCellAtIndex(10);  // not shown: asked for when it scrolls in
    EXPECT_EQ(rows.refreshed, std::vector<size_t>{2});
    EXPECT_EQ(rows.asked, asked) << "no cell made again";
    EXPECT_EQ(t->visibleCells(), before);
    EXPECT_EQ(t->cellAtIndex(2)->getTag(), 102);
    EXPECT_EQ(t->cellAtIndex(1)->getTag(), 1);

    t->refreshVisibleCells();
    EXPECT_EQ(rows.refreshed, (std::vector<size_t>{2, 0, 1, 2, 3}));
    EXPECT_EQ(t->visibleCells(), before);

    // A source that cannot: the cell is made again, in its place, and the others stay.
    Rows& plain = keep(new Rows);
    auto u = addTable(plain, {100, 200}, ScrollView::Direction::Vertical, {200, 0},
                      TableView::FillOrder::TopDown);
    TableViewCell* first = u->cellAtIndex(0);
    const Vec2 at = u->cellAtIndex(1)->getPosition();
    const int plainAsked = plain.asked;
    u->updateCellAtIndex(1);
    EXPECT_EQ(plain.asked, plainAsked + 1);
    EXPECT_EQ(u->cellAtIndex(0), first);
    EXPECT_EQ(u->cellAtIndex(1)->getPosition(), at);
    EXPECT_EQ(visibleIndices(*u), range(0, 4));
}

TEST_F(TableViewTest, ZoomReportsAndHiddenTablesTakeNoTouches) {
    struct Zooms : Rows {
        int zooms = 0;
        void zoomed(ScrollView*) override { ++zooms; }
    };
    Zooms& rows = keep(new Zooms);
    auto t = addTable(rows, {100, 200}, ScrollView::Direction::Vertical, {0, 0});
    t->setZoomScale(2);
    EXPECT_EQ(rows.zooms, 1);
    EXPECT_EQ(visibleIndices(*t), range(0, 2));
    t->setZoomScale(2);
    EXPECT_EQ(rows.zooms, 1);
    t->setZoomScale(1);

    t->setVisible(false);
    Director::shared().tap({50, 20});
    EXPECT_TRUE(rows.touched.empty());
    t->setVisible(true);
    t->setTouchEnabled(false);
    Director::shared().tap({50, 20});
    EXPECT_TRUE(rows.touched.empty());
    t->setTouchEnabled(true);
    Director::shared().tap({50, 20});
    EXPECT_EQ(rows.touched, std::vector<size_t>{0});
}

}  // namespace
