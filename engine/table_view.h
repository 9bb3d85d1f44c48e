#pragma once
// Scroll views and table views.
//
// A scroll view is a rectangle (its content size, placed by its lower-left corner) that shows a
// container node moved by the content offset: the offset is the container's position in the
// view, so (0, 0) shows the container's lower-left corner at the view's and scrolling towards the
// container's far end makes the offset negative. The offsets that keep the view covered run from
// minContentOffset() (view size minus the container's scaled size, at most 0) to (0, 0).
//
// Offsets set by code are taken as they are, even past those bounds; dragging by touch keeps them
// inside. Every change of the offset, each frame of an animated one included, is reported to the
// delegate's scrolled(). Content is clipped to the view's rectangle: clipRect() is the rectangle
// for the drawing back end, and hit tests of anything inside the container skip points outside.
//
// A table view lays cells from the data source along one direction and keeps only the cells that
// overlap the view in the container; the others go to a reuse queue (dequeueCell). Vertical tables
// fill bottom-up by default (index 0 at the bottom) or top-down (index 0 at the top). Along the
// scrolling direction the container is at least as long as the view, so a short top-down table
// starts at the view's top. A tap (a touch that did not move past kDragThreshold) on a visible cell
// reports cellTouched(); a drag scrolls.

#include <map>
#include <vector>

#include "engine/scene.h"

namespace engine {

class ScrollView;
class TableView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrolled(ScrollView*) {}
    virtual void zoomed(ScrollView*) {}
};

class ScrollView : public Layer {
public:
    enum class Direction { Horizontal, Vertical, Both };
    // Distance a touch must move before it counts as a drag rather than a tap.
    static constexpr float kDragThreshold = 10;
    // Duration of setContentOffset(..., true).
    static constexpr float kAnimatedScrollDuration = 0.15f;

    static Ref<ScrollView> create(Size viewSize) { return engine::create<ScrollView>(viewSize); }
    bool init(Size viewSize);

    virtual void setViewSize(Size s);
    Size getViewSize() const { return getContentSize(); }
    Node* getContainer() const { return container_.get(); }
    // The container's unscaled size (what there is to scroll over).
    void setContainerSize(Size s);
    Size getContainerSize() const;
    virtual void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    // Held weakly: a delegate that has gone hears nothing.
    void setDelegate(WeakInterface<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    ScrollViewDelegate* getDelegate() const { return delegate_.get(); }

    Vec2 getContentOffset() const;
    // Animated: moves there over kAnimatedScrollDuration, reporting each frame and ending exactly
    // on the offset. A new offset replaces a running animation.
    void setContentOffset(Vec2 offset, bool animated = false);
    void setContentOffsetInDuration(Vec2 offset, float seconds);
    bool isScrollAnimating() const;
    void stopScrollAnimation();
    Vec2 minContentOffset() const;
    Vec2 maxContentOffset() const { return {0, 0}; }
    // The offset moved into the bounds.
    Vec2 clampOffset(Vec2 offset) const;

    // Scales the container; reported to the delegate's zoomed().
    void setZoomScale(float scale);
    float getZoomScale() const;
    void setMinZoomScale(float s) { minZoom_ = s; }
    void setMaxZoomScale(float s) { maxZoom_ = s; }

    void setClippingToBounds(bool clip) { clipping_ = clip; }
    bool isClippingToBounds() const { return clipping_; }
    // The view's rectangle in world coordinates.
    Rect clipRect() const { return getWorldBoundingBox(); }
    bool clipsOutWorldPoint(Vec2 world) const override;

    bool isDragging() const { return dragging_; }
    bool isTouchInside() const { return tracking_; }

    TouchMode touchMode() const override;
    bool onTouchBegan(const Touch& t) override;
    void onTouchMoved(const Touch& t) override;
    void onTouchEnded(const Touch& t) override;
    void onTouchCancelled(const Touch& t) override;
    void onExit() override;

    const char* kindName() const override { return "scrollview"; }

protected:
    // Moves the container; reports when the offset changed.
    void applyOffset(Vec2 offset);
    // After each offset or zoom change, before the delegate hears of it.
    virtual void contentMoved() {}
    // A touch started on the view, ended without dragging, or turned into a drag / was cancelled.
    virtual void pressBegan(Vec2) {}
    virtual void tapped(Vec2) {}
    virtual void pressCancelled() {}
    // Whether the container can be seen (and touched) at a world point.
    bool isInView(Vec2 world) const;

private:
    friend class ScrollOffsetAnimation;
    void endTouch();

    Ref<Node> container_;
    Direction direction_ = Direction::Both;
    WeakInterface<ScrollViewDelegate> delegate_;
    float minZoom_ = 0.5f, maxZoom_ = 2;
    bool clipping_ = true;
    bool tracking_ = false, dragging_ = false;
    int touchId_ = 0;
    Vec2 touchStart_, dragBaseOffset_;
};

class TableViewCell : public Node {
public:
    static constexpr size_t kNoIndex = static_cast<size_t>(-1);
    static Ref<TableViewCell> create() { return engine::create<TableViewCell>(); }
    size_t getIndex() const { return index_; }
    void setIndex(size_t i) { index_ = i; }
    // Called when the cell goes to the reuse queue.
    virtual void reset() { index_ = kNoIndex; }
    const char* kindName() const override { return "tablecell"; }

private:
    size_t index_ = kNoIndex;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t cellCount(TableView* table) = 0;
    virtual Size cellSize(TableView* table, size_t index) = 0;
    // A cell for the index: a new one or table->dequeueCell() set up again.
    virtual Ref<TableViewCell> cellAt(TableView* table, size_t index) = 0;
    // Brings a shown cell up to date with its index's data in place; false (the default) has the
    // table ask cellAt for a new one.
    virtual bool refreshCell(TableView*, TableViewCell*, size_t) { return false; }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void cellTouched(TableView*, TableViewCell*) {}
    virtual void cellHighlighted(TableView*, TableViewCell*) {}
    virtual void cellUnhighlighted(TableView*, TableViewCell*) {}
    virtual void cellWillRecycle(TableView*, TableViewCell*) {}
};

class TableView : public ScrollView {
public:
    enum class FillOrder { BottomUp, TopDown };

    // The source (usually the screen holding the table) is held weakly: once it has gone the
    // table has no cells.
    static Ref<TableView> create(WeakInterface<TableViewDataSource> source, Size viewSize) {
        return engine::create<TableView>(std::move(source), viewSize);
    }
    bool init(WeakInterface<TableViewDataSource> source, Size viewSize);

    void setDataSource(WeakInterface<TableViewDataSource> s) { source_ = std::move(s); }
    TableViewDataSource* getDataSource() const { return source_.get(); }
    // Sets the scroll delegate too; held weakly.
    void setDelegate(const WeakInterface<TableViewDelegate>& d);
    TableViewDelegate* getDelegate() const { return tableDelegate_.get(); }
    // Horizontal or vertical (Both is taken as vertical).
    void setDirection(Direction d) override;
    void setViewSize(Size s) override;
    void setVerticalFillOrder(FillOrder o);
    FillOrder getVerticalFillOrder() const { return fillOrder_; }

    // Asks the source again for everything. The first load shows the start (index 0); later loads
    // keep the position from the fill's start, moved back inside the bounds when an offset that
    // was inside them no longer is.
    void reloadData();
    // Asks the source again for one cell (when it is visible): refreshed in place when the source
    // can, otherwise made again; the other cells are left as they are.
    void updateCellAtIndex(size_t index);
    // The same for every visible cell, when the data changed but not the number or sizes of cells.
    void refreshVisibleCells();
    // The visible cell of an index, or null.
    TableViewCell* cellAtIndex(size_t index) const;
    // A cell from the reuse queue, or null.
    Ref<TableViewCell> dequeueCell();
    // A cell to fill for cellAt: one from the reuse queue emptied of what it showed, or a new one.
    Ref<TableViewCell> dequeueOrCreateCell();
    size_t numberOfCells() const { return sizes_.size(); }
    // Visible cells by index.
    std::vector<TableViewCell*> visibleCells() const;
    // The cell rectangle of an index in the container's coordinates.
    Rect cellRect(size_t index) const;
    // The offset that shows the far end (the last cells).
    Vec2 endOffset() const;
    void scrollToEnd(bool animated = false) { setContentOffset(endOffset(), animated); }

    const char* kindName() const override { return "table"; }

protected:
    void contentMoved() override;
    void pressBegan(Vec2 world) override;
    void tapped(Vec2 world) override;
    void pressCancelled() override;

private:
    bool vertical() const { return getDirection() != Direction::Horizontal; }
    bool topDown() const { return vertical() && fillOrder_ == FillOrder::TopDown; }
    Vec2 startOffset() const;
    size_t indexAt(Vec2 world) const;
    void recycle(size_t index);
    void layoutVisible();
    // Asks the source for the cell of a visible index and puts it in place.
    void placeCell(TableViewDataSource& source, size_t index);
    void sizeContainer();
    void unhighlight();

    WeakInterface<TableViewDataSource> source_;
    WeakInterface<TableViewDelegate> tableDelegate_;
    FillOrder fillOrder_ = FillOrder::BottomUp;
    std::vector<Size> sizes_;
    std::vector<float> starts_;  // along the fill direction, size+1 entries
    std::map<size_t, Ref<TableViewCell>> used_;
    std::vector<Ref<TableViewCell>> free_;
    Ref<TableViewCell> highlighted_;
    size_t pressedIndex_ = TableViewCell::kNoIndex;
    bool loaded_ = false;
    bool laying_ = false;
};

}  // namespace engine
