#include "engine/actions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace engine {
namespace {
constexpr double kEpsilon = kTimeEpsilon;
// Durations arrive as floats, and 0.2f is a little over 0.2 s: allow for the float's rounding so
// that it still ends on the 12th frame.
bool reached(double elapsed, double duration) { return elapsed + kEpsilon + duration * 1e-7 >= duration; }
// Gives b itself at the end, since a + (b - a) can miss it by a rounding error.
float lerp(float a, float b, float t) { return t >= 1 ? b : a + (b - a) * t; }
}  // namespace

// --- Base kinds --------------------------------------------------------------------------------

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

// With a duration of 0.5 s, 0.48 s elapsed and dt 0.05, elapsed becomes 0.53: update(1) sets the
// end state and about 0.03 s goes back to the caller. A zero duration ends on its first step.
double IntervalAction::step(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    if (reached(elapsed_, duration_)) {
        update(1.0f);
        done_ = true;
        // The tolerance in reached() can end the action slightly early; a negative difference
        // would then read as "still running".
        return std::max(0.0, elapsed_ - duration_);
    }
    // The duration is above zero here, as a zero one has already been reached.
    update(static_cast<float>(elapsed_ / duration_));
    return -1;
}

double InstantAction::step(double dt) {
    if (!done_) {
        // Set before execute(), so a step made from inside the call does not run it again.
        done_ = true;
        execute();
    }
    return dt;
}

// --- Interval actions --------------------------------------------------------------------------

Ref<MoveTo> MoveTo::create(float d, Vec2 to) { return engine::create<MoveTo>(d, to); }
void MoveTo::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    // Read at the start, so a move in a sequence sets out from where the action before it left the
    // node.
    from_ = t->getPosition();
}
void MoveTo::update(float t) {
    target_->setPosition(Vec2(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t)));
}

Ref<MoveBy> MoveBy::create(float d, Vec2 by) { return engine::create<MoveBy>(d, by); }
void MoveBy::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    from_ = t->getPosition();
}
// Each position is worked out from from_, not from the last frame, so errors do not build up, and
// other changes to the position during the move are overwritten.
void MoveBy::update(float t) {
    Vec2 to = from_ + by_;
    target_->setPosition(Vec2(lerp(from_.x, to.x, t), lerp(from_.y, to.y, t)));
}

Ref<ScaleTo> ScaleTo::create(float d, float sx, float sy) { return engine::create<ScaleTo>(d, sx, sy); }
void ScaleTo::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    fromX_ = t->getScaleX();
    fromY_ = t->getScaleY();
}
void ScaleTo::update(float t) { target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t)); }

Ref<ScaleBy> ScaleBy::create(float d, float sx, float sy) { return engine::create<ScaleBy>(d, sx, sy); }
void ScaleBy::startWithTarget(Node* t) {
    // The base start must come first: it reads the current scale that the end scale is made from.
    // At scale 2 a factor of 1.5 ends at 3, and starting it again from there ends at 4.5.
    ScaleTo::startWithTarget(t);
    toX_ = fromX_ * byX_;
    toY_ = fromY_ * byY_;
}

Ref<RotateBy> RotateBy::create(float d, float deg) { return engine::create<RotateBy>(d, deg); }
void RotateBy::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    from_ = t->getRotation();
}
void RotateBy::update(float t) { target_->setRotation(lerp(from_, from_ + by_, t)); }

Ref<RotateTo> RotateTo::create(float d, float deg) { return engine::create<RotateTo>(d, deg); }
void RotateTo::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    from_ = t->getRotation();
}
// Interpolates the plain numbers: from 350 to 10 it turns back through 180.
void RotateTo::update(float t) { target_->setRotation(lerp(from_, to_, t)); }

Ref<FadeTo> FadeTo::create(float d, uint8_t o) { return engine::create<FadeTo>(d, o); }
void FadeTo::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    from_ = t->getOpacity();
}
void FadeTo::update(float t) {
    // Rounds rather than cuts off: fading from 255 to 0, halfway is 127.5 and gives 128.
    target_->setOpacity(static_cast<uint8_t>(std::lround(lerp(from_, to_, t))));
}

Ref<DelayTime> DelayTime::create(float d) { return engine::create<DelayTime>(d); }

// --- Instant actions ---------------------------------------------------------------------------

Ref<CallFunc> CallFunc::create(std::function<void()> fn) { return engine::create<CallFunc>(std::move(fn)); }
Ref<RemoveSelf> RemoveSelf::create() { return engine::create<RemoveSelf>(); }
void RemoveSelf::execute() { target_->removeFromParentAndCleanup(true); }
Ref<Place> Place::create(Vec2 p) { return engine::create<Place>(p); }
void Place::execute() { target_->setPosition(pos_); }
Ref<Show> Show::create() { return engine::create<Show>(); }
Ref<Hide> Hide::create() { return engine::create<Hide>(); }

// --- Composites --------------------------------------------------------------------------------

Ref<Sequence> Sequence::create(std::vector<Ref<Action>> actions) {
    // Null entries are dropped here because the loops below use each child unchecked. An empty
    // sequence ends on its first step and gives back all of dt.
    std::erase(actions, nullptr);
    return engine::create<Sequence>(std::move(actions));
}

// No child is started yet; step() starts each when its turn comes, so it sees the node as the
// earlier ones left it.
void Sequence::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    index_ = 0;
    currentStarted_ = false;
}

double Sequence::step(double dt) {
    if (done_) return dt;
    // The target may leave (RemoveSelf) or stop this sequence from inside a step; hold both.
    Ref<Action> self(this);
    while (index_ < actions_.size()) {
        Action* cur = actions_[index_].get();
        if (!currentStarted_) {
            cur->startWithTarget(target_);
            currentStarted_ = true;
        }
        // Two delays of 0.1 and 0.2 s stepped by 0.15: the first gives back 0.05, the second
        // starts at once, uses that and returns -1.
        double left = cur->step(dt);
        // Without this check, a callback that stops the sequence would still be followed by the
        // next child.
        if (done_) return dt;  // stopped from inside
        if (left < 0) return -1;
        ++index_;
        currentStarted_ = false;
        dt = left;
    }
    done_ = true;
    return dt;
}

void Sequence::stop() {
    // Only the child under way is told; the finished ones and those not yet begun are not.
    if (index_ < actions_.size() && currentStarted_) actions_[index_]->stop();
    done_ = true;
}

double Sequence::duration() const {
    double d = 0;
    for (const auto& a : actions_) d += a->duration();
    return d;
}

Ref<Action> Sequence::clone() const {
    std::vector<Ref<Action>> copies;
    for (const auto& a : actions_) copies.push_back(a->clone());
    return create(std::move(copies));
}

Ref<Action> Sequence::reverse() const {
    std::vector<Ref<Action>> rev;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        Ref<Action> r = (*it)->reverse();
        // One child that cannot be reversed makes the whole reverse null, rather than a sequence
        // with a gap.
        if (!r) return nullptr;
        rev.push_back(r);
    }
    return create(std::move(rev));
}

Ref<Spawn> Spawn::create(std::vector<Ref<Action>> actions) {
    std::erase(actions, nullptr);
    return engine::create<Spawn>(std::move(actions));
}

void Spawn::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    elapsed_ = 0;
    // All children start together and so read the same state of the node.
    for (auto& a : actions_) a->startWithTarget(t);
}

double Spawn::step(double dt) {
    if (done_) return dt;
    Ref<Action> self(this);
    elapsed_ += dt;
    bool all = true;
    for (auto& a : actions_) {
        // Every unfinished child gets the full dt, and what it gives back is ignored; the time
        // left over is worked out at the end.
        if (!a->isDone()) a->step(dt);
        if (done_) return dt;
        all = all && a->isDone();
    }
    if (!all) return -1;
    done_ = true;
    // With children of 0.2 and 0.5 s and 0.6 s elapsed, 0.1 s is left, counted from the longest
    // child.
    return std::max(0.0, elapsed_ - duration());
}

void Spawn::stop() {
    for (auto& a : actions_) a->stop();
    done_ = true;
}

double Spawn::duration() const {
    double d = 0;
    for (const auto& a : actions_) d = std::max(d, a->duration());
    return d;
}

Ref<Action> Spawn::clone() const {
    std::vector<Ref<Action>> copies;
    for (const auto& a : actions_) copies.push_back(a->clone());
    return create(std::move(copies));
}

Ref<Repeat> Repeat::create(Ref<Action> inner, unsigned times) {
    return engine::create<Repeat>(std::move(inner), times);
}

void Repeat::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    count_ = 0;
    inner_->startWithTarget(t);
}

// A body of 0.2 s run 3 times and stepped by 0.5 ends two rounds, leaves the third at 0.1 s and
// returns -1. With times_ at 0 the loop is skipped and dt comes back whole.
double Repeat::step(double dt) {
    if (done_) return dt;
    Ref<Action> self(this);
    while (count_ < times_) {
        double left = inner_->step(dt);
        if (done_) return dt;
        if (left < 0) return -1;
        ++count_;
        // The body is not started again after the last round, so the node keeps that round's end
        // state.
        if (count_ < times_) inner_->startWithTarget(target_);
        dt = left;
        // A zero-length body repeats at once; a timed one carries the time left over.
        if (inner_->duration() > 0 && dt <= kEpsilon && count_ < times_) return -1;
    }
    done_ = true;
    return dt;
}

Ref<RepeatForever> RepeatForever::create(Ref<Action> inner) {
    return engine::create<RepeatForever>(std::move(inner));
}

// One round scales by the factor and then runs the reverse of that action; it goes on until
// stopped.
Ref<RepeatForever> pulseForever(float seconds, float by) {
    auto there = ScaleBy::create(seconds, by);
    return RepeatForever::create(Sequence::create(there, there->reverse()));
}

void RepeatForever::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    inner_->startWithTarget(t);
}

// Gives back time only once stopped, so an action placed after this one in a sequence is not
// reached by itself.
double RepeatForever::step(double dt) {
    Ref<Action> self(this);
    // A zero-length body runs once a frame rather than looping for ever within one.
    for (int guard = 0; guard < 1000; ++guard) {
        double left = inner_->step(dt);
        if (done_) return dt;
        if (left < 0) return -1;
        // Started again before the return below, so the body is ready for the next frame.
        inner_->startWithTarget(target_);
        if (inner_->duration() <= 0 || left <= kEpsilon) return -1;
        dt = left;
    }
    // Reached after 1000 rounds in one step; the time still left is dropped, which bounds the work
    // for a very short body and a long dt.
    return -1;
}

Ref<MoveThrough> MoveThrough::create(std::vector<Leg> legs) { return engine::create<MoveThrough>(std::move(legs)); }

bool MoveThrough::init(std::vector<Leg> legs) {
    legs_ = std::move(legs);
    round_ = 0;
    for (const Leg& l : legs_) round_ += static_cast<double>(l.seconds);
    return !legs_.empty();
}

void MoveThrough::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    leg_ = 0;
    legStarted_ = false;
}

double MoveThrough::stepRound(double dt, bool place) {
    // What a sequence of MoveTo does: each leg starts from where the last one ended and takes
    // the time the last one left over.
    for (; leg_ < legs_.size(); ++leg_, legStarted_ = false) {
        const Leg& leg = legs_[leg_];
        const auto seconds = static_cast<double>(leg.seconds);
        if (!legStarted_) {
            from_ = target_->getPosition();
            elapsed_ = 0;
            legStarted_ = true;
        }
        elapsed_ += dt;
        if (!reached(elapsed_, seconds)) {
            if (!place) return -1;
            const auto t = static_cast<float>(elapsed_ / seconds);
            target_->setPosition(Vec2(lerp(from_.x, leg.to.x, t), lerp(from_.y, leg.to.y, t)));
            return -1;
        }
        target_->setPosition(leg.to);
        dt = std::max(0.0, elapsed_ - seconds);
    }
    return dt;
}

double MoveThrough::step(double dt) {
    stepFrame(dt, true);
    return -1;
}

void MoveThrough::stepFrames(double dt, uint64_t frames) {
    // A loop is periodic once the state at the end of a frame in which a round ended comes back
    // bit for bit: the whole periods from there change nothing and are skipped. The state is
    // compared at power-of-two distances, which finds a period after a start of any length.
    Mark mark;
    uint64_t markFrame = 0, sinceMark = 0, markDistance = 1;
    bool marked = false;
    for (uint64_t i = 1; i <= frames; ++i) {
        const bool place = i == frames;
        if (!stepFrame(dt, place) || place) continue;
        const Mark now = this->mark();
        if (marked && now == mark) {
            const uint64_t period = i - markFrame;
            i += (frames - i - 1) / period * period;  // the last frame still places the target
            marked = false;
            markDistance = UINT64_MAX;  // the rest is shorter than a period
            continue;
        }
        if (!marked || ++sinceMark >= markDistance) {
            if (marked) markDistance *= 2;
            mark = now;
            markFrame = i;
            sinceMark = 0;
            marked = markDistance != UINT64_MAX;
        }
    }
}

MoveThrough::Mark MoveThrough::mark() const {
    Mark m;
    m.leg = leg_;
    m.legStarted = legStarted_;
    m.place = target_->getPosition();
    // A leg not yet started reads its start and time afresh.
    if (legStarted_) {
        m.elapsed = elapsed_;
        m.from = from_;
    }
    return m;
}

bool MoveThrough::stepFrame(double dt, bool place) {
    // As RepeatForever: a round that ends within the frame starts again with the time left.
    bool roundEnded = false;
    for (int guard = 0; guard < 1000; ++guard) {
        const double left = stepRound(dt, place);
        if (left < 0) return roundEnded;
        roundEnded = true;
        leg_ = 0;
        legStarted_ = false;
        if (round_ <= 0 || left <= kEpsilon) return roundEnded;
        dt = left;
    }
    return roundEnded;
}

// --- Easing ------------------------------------------------------------------------------------

Ref<EaseAction> EaseAction::create(Ref<IntervalAction> inner, Curve c, float rate) {
    return engine::create<EaseAction>(std::move(inner), c, rate);
}

bool EaseAction::init(Ref<IntervalAction> inner, Curve c, float rate) {
    if (!inner) return false;
    inner_ = std::move(inner);
    curve_ = c;
    rate_ = rate;
    // The wrapper keeps the time itself, so it must last as long as the action inside.
    duration_ = inner_->duration();
    return true;
}

void EaseAction::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    // The inner action needs its start values, though its own step() is not used.
    inner_->startWithTarget(t);
}

// Bends the fraction of time and passes it on to the inner action. With rate 2, halfway in time is
// 0.25 for In and about 0.71 for Out. The end is set to exactly 1, so rounding in the curves
// cannot leave the inner action short of its end state.
void EaseAction::update(float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    float e = t;
    if (t >= 1) {
        e = 1;
    } else {
        switch (curve_) {
            case Curve::In: e = std::pow(t, rate_); break;
            case Curve::Out: e = std::pow(t, 1 / rate_); break;
            // Two mirrored halves that meet at 0.5: with rate 2, t = 0.25 gives 0.125 and t = 0.75
            // gives 0.875.
            case Curve::InOut: {
                float u = t * 2;
                e = u < 1 ? 0.5f * std::pow(u, rate_) : 1 - 0.5f * std::pow(2 - u, rate_);
                break;
            }
            case Curve::SineIn: e = 1 - std::cos(t * pi / 2); break;
            case Curve::SineOut: e = std::sin(t * pi / 2); break;
            case Curve::SineInOut: e = -0.5f * (std::cos(pi * t) - 1); break;
            case Curve::BackOut: {
                constexpr float k = 1.70158f;
                // u runs from -1 to 0; at -1 the bracket is -1, so the curve starts at 0.
                float u = t - 1;
                e = u * u * ((k + 1) * u + k) + 1;
                break;
            }
            // Four arcs of one parabola, each shifted so that neighbours meet at 1. At t = 0.5 the
            // second applies: u is about -0.045 and e about 0.766.
            case Curve::BounceOut: {
                float u = t;
                if (u < 1 / 2.75f) e = 7.5625f * u * u;
                else if (u < 2 / 2.75f) { u -= 1.5f / 2.75f; e = 7.5625f * u * u + 0.75f; }
                else if (u < 2.5f / 2.75f) { u -= 2.25f / 2.75f; e = 7.5625f * u * u + 0.9375f; }
                else { u -= 2.625f / 2.75f; e = 7.5625f * u * u + 0.984375f; }
                break;
            }
            case Curve::ElasticOut: {
                float period = 0.3f;
                // A sine around 1 that dies away. At t = 0 the sine is -1 and the sum 0 but for
                // rounding, so 0 is given outright.
                e = t == 0 ? 0 : std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * pi * 2 / period) + 1;
                break;
            }
        }
    }
    inner_->update(e);
}

Ref<Action> EaseAction::clone() const {
    // The inner action is cloned so that the two eases do not share start values. The cast relies
    // on an interval action's clone being one as well.
    Ref<Action> c = inner_->clone();
    return create(Ref<IntervalAction>(static_cast<IntervalAction*>(c.get())), curve_, rate_);
}

}  // namespace engine
