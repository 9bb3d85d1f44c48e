#include "engine/table_view.h"

#include <algorithm>
#include <cmath>

#include "engine/actions.h"

namespace engine {
namespace {
constexpr int kScrollAnimationTag = 0x5C0110;
// Recycled cells kept for reuse; sources that never dequeue would otherwise pile them up.
constexpr size_t kMaxFreeCells = 64;
constexpr float kBoundsSlack = 1e-3f;

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// Moves a scroll view's offset over a duration, through the view so that each step is reported.
class ScrollOffsetAnimation : public IntervalAction {
public:
    static Ref<ScrollOffsetAnimation> create(float d, Vec2 to) {
        return engine::create<ScrollOffsetAnimation>(d, to);
    }
    bool init(float d, Vec2 to) {
        duration_ = d;
        to_ = to;
        return true;
    }
    void startWithTarget(Node* t) override {
        IntervalAction::startWithTarget(t);
        if (auto* v = dynamic_cast<ScrollView*>(t)) from_ = v->getContentOffset();
    }
    void update(float t) override {
        auto* v = dynamic_cast<ScrollView*>(target_);
        if (!v) return;
        v->applyOffset(t >= 1 ? to_ : from_ + (to_ - from_) * t);
    }
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), to_); }

private:
    Vec2 from_, to_;
};

// --- Scroll view -------------------------------------------------------------------------------

bool ScrollView::init(Size viewSize) {
    if (!Layer::init()) return false;
    setContentSize(viewSize);
    setTouchEnabled(true);
    setTouchMode(TouchMode::OneByOne);
    container_ = Node::create();
    // With the anchor at the lower left corner, the container's position is the content offset
    // itself.
    container_->setAnchorPoint({0, 0});
    container_->setContentSize(viewSize);
    addChild(container_);
    return true;
}

void ScrollView::setViewSize(Size s) {
    setContentSize(s);
    contentMoved();
}

void ScrollView::setContainerSize(Size s) {
    container_->setContentSize(s);
    contentMoved();
}

Size ScrollView::getContainerSize() const { return container_->getContentSize(); }

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

// An unchanged offset stops here, so the delegate hears only of real moves; a NaN or infinity is
// ignored. Nothing is clamped: callers that want bounds use clampOffset() first.
void ScrollView::applyOffset(Vec2 offset) {
    if (!finite(offset) || offset == container_->getPosition()) return;
    Ref<Node> keep(this);  // the delegate may remove the view
    container_->setPosition(offset);
    contentMoved();
    if (auto d = delegate_.lock()) d->scrolled(this);
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedScrollDuration);
        return;
    }
    stopScrollAnimation();
    applyOffset(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
    stopScrollAnimation();
    // Written this way so that NaN also takes the immediate path, along with zero and negative
    // times.
    if (!(seconds > 0)) {
        applyOffset(offset);
        return;
    }
    auto anim = ScrollOffsetAnimation::create(seconds, offset);
    anim->setTag(kScrollAnimationTag);
    runAction(anim);
}

bool ScrollView::isScrollAnimating() const { return getActionByTag(kScrollAnimationTag) != nullptr; }

void ScrollView::stopScrollAnimation() { stopActionByTag(kScrollAnimationTag); }

// The offset that brings the content's far edge to the view's far edge. A view 100 high over
// content 300 high gives -200, or -500 at zoom 2; content that fits gives 0.
Vec2 ScrollView::minContentOffset() const {
    Size v = getViewSize(), c = getContainerSize();
    float z = getZoomScale();
    return {std::min(0.0f, v.width - c.width * z), std::min(0.0f, v.height - c.height * z)};
}

Vec2 ScrollView::clampOffset(Vec2 o) const {
    Vec2 lo = minContentOffset(), hi = maxContentOffset();
    return {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
}

void ScrollView::setZoomScale(float scale) {
    if (!std::isfinite(scale)) return;
    scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
    if (scale == getZoomScale()) return;
    Ref<Node> keep(this);
    container_->setScale(scale);
    contentMoved();
    if (auto d = delegate_.lock()) d->zoomed(this);
}

float ScrollView::getZoomScale() const { return container_->getScaleX(); }

bool ScrollView::clipsOutWorldPoint(Vec2 world) const { return clipping_ && !containsWorldPoint(world); }

bool ScrollView::isInView(Vec2 world) const {
    return isVisibleInTree() && containsWorldPoint(world) && !isClippedAt(world);
}

Node::TouchMode ScrollView::touchMode() const {
    return isTouchEnabled() ? TouchMode::OneByOne : TouchMode::None;
}

bool ScrollView::onTouchBegan(const Touch& t) {
    if (tracking_ || !isInView(t.location)) return false;
    tracking_ = true;
    dragging_ = false;
    touchId_ = t.id;
    touchStart_ = t.location;
    pressBegan(t.location);
    return true;
}

void ScrollView::onTouchMoved(const Touch& t) {
    if (!tracking_ || t.id != touchId_) return;
    // In the view's own coordinates, where the offset lives (the view may sit in a scaled layer).
    Vec2 d = convertToNodeSpace(t.location) - convertToNodeSpace(touchStart_);
    if (!dragging_) {
        // Below this distance the touch may still become a tap, so neither the offset nor the
        // press changes.
        if (std::hypot(d.x, d.y) < kDragThreshold) return;
        dragging_ = true;
        stopScrollAnimation();
        // Read after the animation has stopped, so the drag starts from where the content is now.
        dragBaseOffset_ = getContentOffset();
        pressCancelled();
    }
    Vec2 now = getContentOffset();
    // Computed from the base each time, not added step by step, so rounding and clamping do not
    // pile up. From -50, a drag of 30 up gives -20.
    Vec2 o = clampOffset(dragBaseOffset_ + d);
    if (direction_ == Direction::Vertical) o.x = now.x;
    if (direction_ == Direction::Horizontal) o.y = now.y;
    applyOffset(o);
}

void ScrollView::onTouchEnded(const Touch& t) {
    if (!tracking_ || t.id != touchId_) return;
    bool wasDrag = dragging_;
    // The state is cleared before the hooks run, because a tap can lead to callbacks that use this
    // view again.
    endTouch();
    if (wasDrag) return;
    if (isInView(t.location))
        tapped(t.location);
    else
        pressCancelled();
}

void ScrollView::onTouchCancelled(const Touch& t) {
    if (!tracking_ || t.id != touchId_) return;
    endTouch();
    pressCancelled();
}

void ScrollView::onExit() {
    // Ends a touch still in progress, so the view does not come back tracking it and refusing new
    // ones.
    if (tracking_) {
        endTouch();
        pressCancelled();
    }
    Layer::onExit();
}

void ScrollView::endTouch() {
    tracking_ = false;
    dragging_ = false;
}

// --- Table view --------------------------------------------------------------------------------

bool TableView::init(WeakInterface<TableViewDataSource> source, Size viewSize) {
    if (!ScrollView::init(viewSize)) return false;
    source_ = std::move(source);
    ScrollView::setDirection(Direction::Vertical);
    return true;
}

void TableView::setDelegate(const WeakInterface<TableViewDelegate>& d) {
    tableDelegate_ = d;
    ScrollView::setDelegate(d.as<ScrollViewDelegate>());
}

void TableView::setDirection(Direction d) {
    ScrollView::setDirection(d == Direction::Both ? Direction::Vertical : d);
    if (loaded_) {
        // Clearing loaded_ makes reloadData() begin at the new direction's start instead of
        // keeping the old offset.
        loaded_ = false;
        reloadData();
    }
}

void TableView::setVerticalFillOrder(FillOrder o) {
    if (o == fillOrder_) return;
    fillOrder_ = o;
    if (loaded_) {
        loaded_ = false;
        reloadData();
    }
}

void TableView::setViewSize(Size s) {
    setContentSize(s);
    if (loaded_) sizeContainer();
    contentMoved();
}

// Container sizes are unscaled, so the view's size is divided by the zoom: a view 400 high at zoom
// 2 needs 200 units to be filled, and cells totalling 150 get a container of 200.
void TableView::sizeContainer() {
    Size v = getViewSize();
    float z = getZoomScale();
    float total = starts_.empty() ? 0 : starts_.back();
    // At least as long as the view, so a short top-down table starts at the view's top.
    getContainer()->setContentSize(vertical() ? Size(v.width / z, std::max(total, v.height / z))
                                              : Size(std::max(total, v.width / z), v.height / z));
}

Vec2 TableView::startOffset() const {
    return topDown() ? Vec2(0, minContentOffset().y) : Vec2(0, 0);
}

Vec2 TableView::endOffset() const {
    Vec2 now = getContentOffset(), lo = minContentOffset();
    if (!vertical()) return {lo.x, now.y};
    return {now.x, topDown() ? 0.0f : lo.y};
}

void TableView::reloadData() {
    Ref<Node> keep(this);
    unhighlight();
    pressedIndex_ = TableViewCell::kNoIndex;
    while (!used_.empty()) recycle(used_.begin()->first);

    Vec2 oldOffset = getContentOffset(), oldMin = minContentOffset();
    float oldHeight = getContainerSize().height;
    bool wasInside = oldOffset.x >= oldMin.x - kBoundsSlack && oldOffset.x <= kBoundsSlack &&
                     oldOffset.y >= oldMin.y - kBoundsSlack && oldOffset.y <= kBoundsSlack;

    auto source = source_.lock();
    size_t n = source ? source->cellCount(this) : 0;
    sizes_.assign(n, Size());
    starts_.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        Size s = source->cellSize(this, i);
        // Non-finite or negative sizes become 0 so that starts_ never decreases, which the binary
        // searches need. Heights 40 and 60 give starts 0, 40, 100.
        sizes_[i] = {std::isfinite(s.width) ? std::max(0.0f, s.width) : 0,
                     std::isfinite(s.height) ? std::max(0.0f, s.height) : 0};
        starts_[i + 1] = starts_[i] + (vertical() ? sizes_[i].height : sizes_[i].width);
    }
    sizeContainer();

    Vec2 offset = oldOffset;
    if (!loaded_) {
        offset = startOffset();
    } else if (!isScrollAnimating()) {
        // Keep the distance from the fill's start (a top-down table's top edge).
        if (topDown()) offset.y += (oldHeight - getContainerSize().height) * getZoomScale();
        // Growing from height 1000 to 1200 has moved a top-down offset of -600 to -800, so the
        // distance from the top is the same. Only an offset that was in bounds before is pulled
        // back into them.
        if (wasInside) offset = clampOffset(offset);
    }
    loaded_ = true;
    // applyOffset() ignores an unchanged offset, so the layout has to be asked for directly.
    if (offset == getContentOffset())
        layoutVisible();
    else
        applyOffset(offset);
}

Rect TableView::cellRect(size_t i) const {
    if (i >= sizes_.size()) return {};
    Size s = sizes_[i];
    float at = starts_[i];
    if (!vertical()) return {at, 0, s.width, s.height};
    if (!topDown()) return {0, at, s.width, s.height};
    // Top-down positions count from the container's top: with height 100 and cells of 40 and 60,
    // cell 0 sits at y = 60 and cell 1 at y = 0.
    return {0, getContainerSize().height - at - s.height, s.width, s.height};
}

void TableView::layoutVisible() {
    if (laying_ || !loaded_) return;
    laying_ = true;
    Ref<Node> keep(this);
    size_t n = sizes_.size();
    // The view's span along the fill, in the container's unscaled coordinates.
    float z = getZoomScale();
    Vec2 o = getContentOffset();
    Size v = getViewSize();
    float lo = -(vertical() ? o.y : o.x) / z;
    float hi = lo + (vertical() ? v.height : v.width) / z;
    if (topDown()) {
        float h = getContainerSize().height;
        float top = h - lo;
        lo = h - hi;
        hi = top;
    }
    // Cells that overlap the span: [first, last).
    size_t first = static_cast<size_t>(std::upper_bound(starts_.begin() + 1, starts_.end(), lo) -
                                       (starts_.begin() + 1));
    size_t last = first;
    while (last < n && starts_[last] < hi) ++last;

    std::vector<size_t> gone;
    for (auto& [i, cell] : used_)
        if (i < first || i >= last) gone.push_back(i);
    for (size_t i : gone) recycle(i);

    auto source = source_.lock();
    for (size_t i = first; i < last && source; ++i)
        if (!used_.count(i)) placeCell(*source.p, i);
    laying_ = false;
}

void TableView::placeCell(TableViewDataSource& source, size_t i) {
    Ref<TableViewCell> cell = source.cellAt(this, i);
    if (!cell) return;
    if (cell->getParent()) {
        std::erase_if(used_, [&](const auto& kv) { return kv.second == cell; });
        cell->removeFromParentAndCleanup(false);
    }
    Rect r = cellRect(i);
    cell->setIndex(i);
    cell->setAnchorPoint({0, 0});
    cell->setPosition(r.origin);
    if (cell->getContentSize() == Size()) cell->setContentSize(r.size);
    getContainer()->addChild(cell);
    used_[i] = cell;
}

void TableView::contentMoved() { layoutVisible(); }

// The entry leaves used_ before the delegate is told, so a nested call finds the cell already
// gone; the local reference keeps it alive meanwhile.
void TableView::recycle(size_t index) {
    auto it = used_.find(index);
    if (it == used_.end()) return;
    Ref<TableViewCell> cell = it->second;
    used_.erase(it);
    if (cell == highlighted_) unhighlight();
    if (auto d = tableDelegate_.lock()) d->cellWillRecycle(this, cell);
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
    cell->reset();
    free_.push_back(cell);
    if (free_.size() > kMaxFreeCells) free_.erase(free_.begin());
}

void TableView::updateCellAtIndex(size_t index) {
    auto it = used_.find(index);
    if (it == used_.end() || laying_) return;  // not shown: it is asked for when it scrolls in
    auto source = source_.lock();
    if (!source) return;
    Ref<Node> keep(this);
    Ref<TableViewCell> cell = it->second;
    if (source->refreshCell(this, cell, index)) return;
    laying_ = true;
    recycle(index);
    placeCell(*source.p, index);
    laying_ = false;
}

void TableView::refreshVisibleCells() {
    std::vector<size_t> shown;
    for (const auto& [i, cell] : used_) shown.push_back(i);
    for (size_t i : shown) updateCellAtIndex(i);
}

TableViewCell* TableView::cellAtIndex(size_t index) const {
    auto it = used_.find(index);
    return it == used_.end() ? nullptr : it->second.get();
}

Ref<TableViewCell> TableView::dequeueCell() {
    if (free_.empty()) return nullptr;
    Ref<TableViewCell> cell = free_.front();
    free_.erase(free_.begin());
    return cell;
}

Ref<TableViewCell> TableView::dequeueOrCreateCell() {
    Ref<TableViewCell> cell = dequeueCell();
    if (!cell) return TableViewCell::create();
    cell->removeAllChildren();
    return cell;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> out;
    for (const auto& [i, cell] : used_) out.push_back(cell.get());
    return out;
}

size_t TableView::indexAt(Vec2 world) const {
    if (!loaded_ || sizes_.empty()) return TableViewCell::kNoIndex;
    Vec2 p = getContainer()->convertToNodeSpace(world);
    float along = vertical() ? p.y : p.x;
    if (topDown()) along = getContainerSize().height - along;
    // With starts 0, 40, 100, a point at 50 finds the 100 and steps back to cell 1. Points before
    // 0 or from 100 on hit no cell.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), along);
    if (it == starts_.begin() || it == starts_.end()) return TableViewCell::kNoIndex;
    auto i = static_cast<size_t>(it - starts_.begin()) - 1;
    return cellRect(i).containsPoint(p) ? i : TableViewCell::kNoIndex;
}

void TableView::pressBegan(Vec2 world) {
    pressedIndex_ = indexAt(world);
    Ref<TableViewCell> cell = cellAtIndex(pressedIndex_);  // the delegate may reload the table
    if (!cell) return;
    highlighted_ = cell;
    Ref<Node> keep(this);
    if (auto d = tableDelegate_.lock()) d->cellHighlighted(this, cell);
}

void TableView::pressCancelled() {
    unhighlight();
    pressedIndex_ = TableViewCell::kNoIndex;
}

void TableView::tapped(Vec2 world) {
    // Saved because pressCancelled() clears it. The cell is looked up only after that, as the
    // unhighlight callback may have reloaded the table.
    size_t pressed = pressedIndex_;
    pressCancelled();
    size_t i = indexAt(world);
    if (i == TableViewCell::kNoIndex || i != pressed) return;
    Ref<TableViewCell> cell = cellAtIndex(i);
    Ref<Node> keep(this);
    if (auto d = tableDelegate_.lock(); cell && d) d->cellTouched(this, cell);
}

void TableView::unhighlight() {
    // Cleared before the callback, so a reload from inside it does not report the same cell twice.
    Ref<TableViewCell> cell = std::move(highlighted_);
    highlighted_.reset();
    Ref<Node> keep(this);
    if (auto d = tableDelegate_.lock(); cell && d) d->cellUnhighlighted(this, cell);
}

}  // namespace engine
