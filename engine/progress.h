#pragma once
// Progress indicators: a picture shown in part (a bar filling from one side, or a radial sweep),
// the actions that fill it over time, and a slider built from three pictures.

#include <functional>
#include <string>

#include "engine/actions.h"
#include "engine/scene.h"
#include "engine/sprite.h"

namespace engine {

// A sprite of which only the filled part shows. Headless: the drawing back end reads
// filledRect() (bars) or filledAngle() (radial) to draw that part of the picture.
class ProgressBar : public Sprite {
public:
    enum class Type { Bar, Radial };
    // The side a bar fills from.
    enum class Origin { Left, Right, Bottom, Top };

    static Ref<ProgressBar> create(const std::string& picture) {
        return engine::create<ProgressBar>(picture);
    }
    bool init(const std::string& picture) { return Sprite::init(picture); }

    // Clamped to 0..100.
    void setPercentage(float percent);
    float getPercentage() const { return percent_; }
    void setType(Type t) { type_ = t; }
    Type getType() const { return type_; }
    void setOrigin(Origin o) { origin_ = o; }
    Origin getOrigin() const { return origin_; }
    // Bar: the shown part of the picture, in the bar's own coordinates.
    Rect filledRect() const;
    // Radial: the degrees swept clockwise from twelve o'clock around the centre.
    float filledAngle() const { return percent_ * 3.6f; }

    const char* kindName() const override { return "progress"; }

private:
    float percent_ = 0;
    Type type_ = Type::Bar;
    Origin origin_ = Origin::Left;
};

// Fills a progress bar from one percentage to another; ends exactly on the second.
class ProgressFromTo : public IntervalAction {
public:
    static Ref<ProgressFromTo> create(float duration, float fromPercent, float toPercent) {
        return engine::create<ProgressFromTo>(duration, fromPercent, toPercent);
    }
    bool init(float duration, float from, float to) {
        duration_ = duration;
        from_ = from;
        to_ = to;
        return true;
    }
    void update(float t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), from_, to_); }
    Ref<Action> reverse() const override { return create(static_cast<float>(duration_), to_, from_); }

protected:
    float from_ = 0, to_ = 0;
};

// Fills a progress bar from its percentage at the start to a target.
class ProgressTo : public ProgressFromTo {
public:
    static Ref<ProgressTo> create(float duration, float toPercent) {
        return engine::create<ProgressTo>(duration, toPercent);
    }
    bool init(float duration, float to) { return ProgressFromTo::init(duration, 0, to); }
    void startWithTarget(Node* target) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), to_); }
    Ref<Action> reverse() const override { return nullptr; }
};

// A horizontal slider: a track, a progress picture filled up to the value and a thumb at the
// value. Anchored at its centre; its content size is the track's. Touching the track or the thumb
// moves the value to the touch, dragging follows it; each change by touch calls the callback
// (setValue does not).
class Slider : public Node {
public:
    using Callback = std::function<void(Slider* sender, float value)>;

    static Ref<Slider> create(const std::string& track, const std::string& progress,
                              const std::string& thumb) {
        return engine::create<Slider>(track, progress, thumb);
    }
    bool init(const std::string& track, const std::string& progress, const std::string& thumb);

    // Clamped to the range.
    void setValue(float v);
    float getValue() const { return value_; }
    // A minimum above the maximum moves the maximum up, and the reverse.
    void setMinimumValue(float v);
    void setMaximumValue(float v);
    float getMinimumValue() const { return min_; }
    float getMaximumValue() const { return max_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isEnabledForInput() const override { return enabled_; }
    bool isTracking() const { return tracking_; }

    Sprite* track() const { return track_.get(); }
    ProgressBar* progressBar() const { return progress_.get(); }
    Sprite* thumb() const { return thumb_.get(); }

    TouchMode touchMode() const override { return TouchMode::OneByOne; }
    bool onTouchBegan(const Touch& t) override;
    void onTouchMoved(const Touch& t) override;
    void onTouchEnded(const Touch& t) override;
    void onTouchCancelled(const Touch&) override { tracking_ = false; }
    void onExit() override;

    const char* kindName() const override { return "slider"; }
    std::string pictureName() const override { return track_ ? track_->pictureName() : std::string(); }

private:
    void layoutParts();
    void moveTo(Vec2 world);
    float fraction() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

    Ref<Sprite> track_, thumb_;
    Ref<ProgressBar> progress_;
    float value_ = 0, min_ = 0, max_ = 1;
    bool enabled_ = true;
    bool tracking_ = false;
    int touchId_ = 0;
    Callback callback_;
};

}  // namespace engine
