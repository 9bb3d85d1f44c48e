/*
 * A bar turns a clamped percentage into a filled rectangle, actions move that percentage over
 * time, and a slider shows its value through a bar and a thumb. Slider values pass through
 * setValue(), which clamps and lays out the parts, so init() must have created them first. Touches
 * go through moveTo(), which alone calls the callback; values set from code are silent.
 */
#include "engine/progress.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// NaN is caught first because std::clamp would let it through.
float clampPercent(float p) { return std::isnan(p) ? 0 : std::clamp(p, 0.0f, 100.0f); }
}  // namespace

// --- Progress bar ------------------------------------------------------------------------------

void ProgressBar::setPercentage(float percent) { percent_ = clampPercent(percent); }

// The origin is the edge that stays put: at 25 percent of a 200 wide bar, Left gives x 0 and Right
// x 150, both 50 wide.
Rect ProgressBar::filledRect() const {
    Size s = getContentSize();
    float f = percent_ / 100;
    switch (origin_) {
        case Origin::Left: return {0, 0, s.width * f, s.height};
        case Origin::Right: return {s.width * (1 - f), 0, s.width * f, s.height};
        case Origin::Bottom: return {0, 0, s.width, s.height * f};
        case Origin::Top: return {0, s.height * (1 - f), s.width, s.height * f};
    }
    return {};
}

// --- Actions -----------------------------------------------------------------------------------

void ProgressFromTo::update(float t) {
    auto* bar = dynamic_cast<ProgressBar*>(target_);
    if (!bar) return;
    // The end value is used as is, free of rounding; from 20 to 80, t 0.5 gives 50.
    bar->setPercentage(t >= 1 ? to_ : from_ + (to_ - from_) * t);
}

// The start value is read when the action starts, so it continues from whatever the bar shows
// then.
void ProgressTo::startWithTarget(Node* target) {
    ProgressFromTo::startWithTarget(target);
    auto* bar = dynamic_cast<ProgressBar*>(target);
    from_ = bar ? bar->getPercentage() : 0;
}

// --- Slider ------------------------------------------------------------------------------------

bool Slider::init(const std::string& track, const std::string& progress, const std::string& thumb) {
    setAnchorPoint({0.5f, 0.5f});
    track_ = Sprite::create(track);
    progress_ = ProgressBar::create(progress);
    thumb_ = Sprite::create(thumb);
    if (!track_ || !progress_ || !thumb_) return false;
    track_->setAnchorPoint({0, 0});
    progress_->setAnchorPoint({0, 0});
    addChild(track_, 0);
    addChild(progress_, 1);
    addChild(thumb_, 2);
    setContentSize(track_->getContentSize());
    layoutParts();
    return true;
}

void Slider::layoutParts() {
    Size s = getContentSize();
    Size p = progress_->getContentSize();
    // Centres the bar on the track: 180 wide on 200 starts at x 10.
    progress_->setPosition((s.width - p.width) / 2, (s.height - p.height) / 2);
    progress_->setPercentage(fraction() * 100);
    thumb_->setPosition(s.width * fraction(), s.height / 2);
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    value_ = std::clamp(v, min_, max_);
    layoutParts();
}

void Slider::setMinimumValue(float v) {
    min_ = v;
    // Keeps min_ <= max_, which std::clamp requires: raising the minimum of 0..10 to 15 makes both
    // 15, and the value follows.
    max_ = std::max(max_, min_);
    setValue(value_);
}

void Slider::setMaximumValue(float v) {
    max_ = v;
    min_ = std::min(min_, max_);
    setValue(value_);
}

bool Slider::onTouchBegan(const Touch& t) {
    if (!enabled_ || tracking_ || !isVisibleInTree() || isClippedAt(t.location)) return false;
    Vec2 local = convertToNodeSpace(t.location);
    Size s = getContentSize();
    // The thumb may stand out of the track; both can be grabbed.
    if (!Rect(0, 0, s.width, s.height).containsPoint(local) &&
        !thumb_->getBoundingBox().containsPoint(local))
        return false;
    tracking_ = true;
    touchId_ = t.id;
    moveTo(t.location);
    return true;
}

void Slider::onTouchMoved(const Touch& t) {
    if (tracking_ && t.id == touchId_) moveTo(t.location);
}

void Slider::onTouchEnded(const Touch& t) {
    if (!tracking_ || t.id != touchId_) return;
    moveTo(t.location);
    tracking_ = false;
}

void Slider::onExit() {
    // A drag cut off here would otherwise leave tracking_ set, and onTouchBegan() would refuse
    // every later touch.
    tracking_ = false;
    Node::onExit();
}

void Slider::moveTo(Vec2 world) {
    float w = getContentSize().width;
    float f = w > 0 ? std::clamp(convertToNodeSpace(world).x / w, 0.0f, 1.0f) : 0;
    float before = value_;
    setValue(min_ + f * (max_ - min_));
    // Compared after clamping, so dragging on past an end does not call the handler again.
    if (value_ != before && callback_) {
        Ref<Node> keep(this);  // the handler may remove the slider
        // A copy, so the handler can replace callback_ while it runs.
        Callback cb = callback_;
        cb(this, value_);
    }
}

}  // namespace engine
