#pragma once
// Timed actions on nodes. Every interval action ends exactly on its target value; a sequence
// hands the time left over by one step to the next, so chained actions do not drift. An action
// started during frame N takes its first step in frame N+1.

#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"

namespace engine {

class Action : public Object {
public:
    virtual void startWithTarget(Node* target) { target_ = target; done_ = false; }
    // Advances by dt seconds. Returns the time left over once the action has finished in this
    // step (>= 0), or a negative value while it is still running.
    virtual double step(double dt) = 0;
    virtual void stop() {}
    virtual Ref<Action> clone() const = 0;
    // The action that undoes this one, where that makes sense; null otherwise.
    virtual Ref<Action> reverse() const { return nullptr; }
    virtual double duration() const { return 0; }
    // Whether the action changes nothing but its target's place and never ends by itself. Alone
    // on its node it then steps only when the place is read or changed, all the frames it
    // missed at once: a headless run that reads no place pays nothing a frame.
    virtual bool stepsLate() const { return false; }
    // `frames` steps of dt seconds, as that many calls of step.
    virtual void stepFrames(double dt, uint64_t frames) {
        for (uint64_t i = 0; i < frames; ++i) step(dt);
    }
    bool isDone() const { return done_; }
    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    uint64_t startFrame = 0;  // set by Node::runAction

protected:
    Node* target_ = nullptr;
    bool done_ = false;
    int tag_ = -1;
};

// Runs over a duration; update(t) gets 0..1.
class IntervalAction : public Action {
public:
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    double duration() const override { return duration_; }
    virtual void update(float t) = 0;

protected:
    double duration_ = 0;
    double elapsed_ = 0;
};

// Happens at once on its first step.
class InstantAction : public Action {
public:
    double step(double dt) override;
    virtual void execute() = 0;
};

// create takes no start position, so there is nothing to run back to before the action starts and
// reverse stays the inherited null. The same goes for ScaleTo, RotateTo and FadeTo.
class MoveTo : public IntervalAction {
public:
    static Ref<MoveTo> create(float d, Vec2 to);
    bool init(float d, Vec2 to) { duration_ = d; to_ = to; return true; }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), to_); }

protected:
    Vec2 from_, to_;
};

class MoveBy : public IntervalAction {
public:
    static Ref<MoveBy> create(float d, Vec2 by);
    bool init(float d, Vec2 by) { duration_ = d; by_ = by; return true; }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), by_); }
    // Negating the offset undoes the move: (30, -10) over 2 s becomes (-30, 10) over 2 s. It needs
    // only by_, so it works on an action that has not run yet.
    Ref<Action> reverse() const override { return create(static_cast<float>(duration_), by_ * -1); }

private:
    Vec2 from_, by_;
};

class ScaleTo : public IntervalAction {
public:
    static Ref<ScaleTo> create(float d, float s) { return create(d, s, s); }
    static Ref<ScaleTo> create(float d, float sx, float sy);
    bool init(float d, float sx, float sy) { duration_ = d; toX_ = sx; toY_ = sy; return true; }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), toX_, toY_); }

protected:
    float fromX_ = 1, fromY_ = 1, toX_ = 1, toY_ = 1;
};

// Keeps factors, not end scales: init fills only byX_ and byY_, and update is the one inherited
// from ScaleTo. The end scale depends on the node, so it cannot be known before startWithTarget.
class ScaleBy : public ScaleTo {
public:
    static Ref<ScaleBy> create(float d, float s) { return create(d, s, s); }
    static Ref<ScaleBy> create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), byX_, byY_); }
    // A factor is undone by its reciprocal, not by its negative: 2 gives 0.5 and 4 gives 0.25.
    // Both factors must be non-zero.
    Ref<Action> reverse() const override {
        return create(static_cast<float>(duration_), 1 / byX_, 1 / byY_);
    }
    bool init(float d, float sx, float sy) { duration_ = d; byX_ = sx; byY_ = sy; return true; }

private:
    float byX_ = 1, byY_ = 1;
};

class RotateBy : public IntervalAction {
public:
    static Ref<RotateBy> create(float d, float degrees);
    bool init(float d, float deg) { duration_ = d; by_ = deg; return true; }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), by_); }
    Ref<Action> reverse() const override { return create(static_cast<float>(duration_), -by_); }

private:
    float from_ = 0, by_ = 0;
};

class RotateTo : public IntervalAction {
public:
    static Ref<RotateTo> create(float d, float degrees);
    bool init(float d, float deg) { duration_ = d; to_ = deg; return true; }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), to_); }

private:
    float from_ = 0, to_ = 0;
};

class FadeTo : public IntervalAction {
public:
    static Ref<FadeTo> create(float d, uint8_t opacity);
    bool init(float d, uint8_t o) { duration_ = d; to_ = o; return true; }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Ref<Action> clone() const override { return create(static_cast<float>(duration_), to_); }

private:
    uint8_t from_ = 255, to_ = 255;
};
// FadeIn and FadeOut are functions, not types. Both return a FadeTo that is given only its end
// opacity, and calling reverse() on either yields null.
inline Ref<FadeTo> FadeIn(float d) { return FadeTo::create(d, 255); }
inline Ref<FadeTo> FadeOut(float d) { return FadeTo::create(d, 0); }

class DelayTime : public IntervalAction {
public:
    static Ref<DelayTime> create(float d);
    bool init(float d) { duration_ = d; return true; }
    // The wait comes from the duration alone and the node is left as it is. A pause lasts as long
    // in either direction, so reverse is a plain copy.
    void update(float) override {}
    Ref<Action> clone() const override { return create(static_cast<float>(duration_)); }
    Ref<Action> reverse() const override { return clone(); }
};

class CallFunc : public InstantAction {
public:
    static Ref<CallFunc> create(std::function<void()> fn);
    bool init(std::function<void()> fn) { fn_ = std::move(fn); return true; }
    // Calling an empty std::function throws std::bad_function_call; the check turns a CallFunc
    // without a function into a step that does nothing.
    void execute() override { if (fn_) fn_(); }
    Ref<Action> clone() const override { return create(fn_); }

private:
    std::function<void()> fn_;
};

// Removes the target from its parent (with cleanup).
class RemoveSelf : public InstantAction {
public:
    static Ref<RemoveSelf> create();
    bool init() { return true; }
    void execute() override;
    Ref<Action> clone() const override { return create(); }
};

class Place : public InstantAction {
public:
    static Ref<Place> create(Vec2 p);
    bool init(Vec2 p) { pos_ = p; return true; }
    void execute() override;
    Ref<Action> clone() const override { return create(pos_); }

private:
    Vec2 pos_;
};

class Show : public InstantAction {
public:
    static Ref<Show> create();
    bool init() { return true; }
    // Needs a started action: target_ is null until startWithTarget and is used here without a
    // check.
    void execute() override { target_->setVisible(true); }
    Ref<Action> clone() const override { return create(); }
};

class Hide : public InstantAction {
public:
    static Ref<Hide> create();
    bool init() { return true; }
    void execute() override { target_->setVisible(false); }
    Ref<Action> clone() const override { return create(); }
};

class Sequence : public Action {
public:
    static Ref<Sequence> create(std::vector<Ref<Action>> actions);
    template <class... A>
    static Ref<Sequence> create(A&&... a) {
        // Each argument becomes a Ref<Action>, so actions of different types can be mixed. The
        // temporary vector fits the non-template create equally well, and C++ then prefers the
        // non-template, so this call does not recurse.
        return create(std::vector<Ref<Action>>{Ref<Action>(std::forward<A>(a))...});
    }
    bool init(std::vector<Ref<Action>> actions) { actions_ = std::move(actions); return true; }
    void startWithTarget(Node* t) override;
    double step(double dt) override;
    void stop() override;
    double duration() const override;
    Ref<Action> clone() const override;
    Ref<Action> reverse() const override;

private:
    std::vector<Ref<Action>> actions_;
    size_t index_ = 0;
    bool currentStarted_ = false;
};

// Gives no reverse of its own, unlike Sequence, so callers get null. Repeat, RepeatForever and
// EaseAction do the same.
class Spawn : public Action {
public:
    static Ref<Spawn> create(std::vector<Ref<Action>> actions);
    template <class... A>
    static Ref<Spawn> create(A&&... a) {
        return create(std::vector<Ref<Action>>{Ref<Action>(std::forward<A>(a))...});
    }
    bool init(std::vector<Ref<Action>> actions) { actions_ = std::move(actions); return true; }
    void startWithTarget(Node* t) override;
    double step(double dt) override;
    void stop() override;
    double duration() const override;
    Ref<Action> clone() const override;

private:
    std::vector<Ref<Action>> actions_;
    double elapsed_ = 0;
};

class Repeat : public Action {
public:
    static Ref<Repeat> create(Ref<Action> inner, unsigned times);
    // A null inner action is refused because duration() and clone() use inner_ unchecked.
    bool init(Ref<Action> inner, unsigned times) {
        inner_ = std::move(inner);
        times_ = times;
        return inner_ != nullptr;
    }
    void startWithTarget(Node* t) override;
    double step(double dt) override;
    // Passed on because the base stop does nothing and the inner action would never hear of it.
    void stop() override { if (inner_) inner_->stop(); }
    // An inner action of 0.5 s repeated 4 times gives 2 s. An inner RepeatForever reports 0, and
    // so does the product.
    double duration() const override { return inner_->duration() * times_; }
    Ref<Action> clone() const override { return create(inner_->clone(), times_); }

private:
    Ref<Action> inner_;
    unsigned times_ = 1;
    unsigned count_ = 0;
};

class RepeatForever : public Action {
public:
    static Ref<RepeatForever> create(Ref<Action> inner);
    bool init(Ref<Action> inner) { inner_ = std::move(inner); return inner_ != nullptr; }
    void startWithTarget(Node* t) override;
    double step(double dt) override;
    void stop() override { if (inner_) inner_->stop(); }
    Ref<Action> clone() const override { return create(inner_->clone()); }
    // Borrowed pointer: inner_ owns the object, so do not keep it longer than this action.
    Action* inner() const { return inner_.get(); }

private:
    Ref<Action> inner_;
};

// Scales by `by` over `seconds`, then back, for ever: the pulse of something asking for a tap.
Ref<RepeatForever> pulseForever(float seconds, float by);

// Moves to each point in turn, each leg over its own seconds, and round again for ever: the
// same places frame by frame as RepeatForever of a Sequence of MoveTo, in one step a frame
// (a background's decorations move all game long).
class MoveThrough : public Action {
public:
    struct Leg {
        float seconds;
        Vec2 to;
    };
    static Ref<MoveThrough> create(std::vector<Leg> legs);
    bool init(std::vector<Leg> legs);
    void startWithTarget(Node* t) override;
    double step(double dt) override;
    bool stepsLate() const override { return true; }
    void stepFrames(double dt, uint64_t frames) override;
    Ref<Action> clone() const override { return create(legs_); }

private:
    // What the steps to come depend on.
    struct Mark {
        size_t leg = 0;
        bool legStarted = false;
        Vec2 place;
        double elapsed = 0;
        Vec2 from;
        bool operator==(const Mark&) const = default;
    };
    Mark mark() const;
    // One frame. Without `place` a frame that ends inside a leg leaves the target where it is
    // (a later frame places it); the ends of legs are placed always, as the next leg starts there.
    // Whether a round ended in it.
    bool stepFrame(double dt, bool place);
    // One pass through the legs from where it is; the time left over once the last has ended.
    double stepRound(double dt, bool place);

    std::vector<Leg> legs_;
    double round_ = 0;  // the seconds of all legs
    size_t leg_ = 0;
    bool legStarted_ = false;
    double elapsed_ = 0;
    Vec2 from_;
};

// Rate curves applied to an interval action.
class EaseAction : public IntervalAction {
public:
    enum class Curve { In, Out, InOut, SineIn, SineOut, SineInOut, BackOut, BounceOut, ElasticOut };
    // Only an IntervalAction can be eased, since the curve reshapes the fraction given to update
    // and other actions have no such method. The result is an IntervalAction too, so it can itself
    // be eased again.
    static Ref<EaseAction> create(Ref<IntervalAction> inner, Curve curve, float rate = 2);
    bool init(Ref<IntervalAction> inner, Curve c, float rate);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override { inner_->stop(); }
    Ref<Action> clone() const override;

private:
    Ref<IntervalAction> inner_;
    Curve curve_ = Curve::Out;
    float rate_ = 2;
};

}  // namespace engine
