#include "engine/scheduler.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/actions.h"
#include "engine/main_queue.h"

namespace engine {
namespace {
constexpr double kEpsilon = kTimeEpsilon;
// Intervals arrive as floats (0.4f is a little over 0.4 s): allow for the float's rounding so a
// timer fires on the frame its interval names.
bool due(double now, double fireTime) { return now + kEpsilon + fireTime * 1e-7 >= fireTime; }
}

// Never destroyed: nodes freed by other statics at exit (the director's scenes) still
// unregister from it.
Scheduler& Scheduler::shared() {
    static Scheduler* s = new Scheduler;
    return *s;
}

void Scheduler::add(Node* target, TimerKey key, std::function<void(float)> fn, float interval,
                    unsigned repeat, float delay) {
    expectEngineThread("a timer scheduled");
    remove(target, key);
    Timer t{target, std::move(key), std::move(fn), std::max(0.0, static_cast<double>(interval)),
            0, repeat};
    t.firstFire = delay > 0 ? static_cast<double>(delay) : t.interval;
    timers_.push_back(std::move(t));
    owners_.push_back(target);
}

void Scheduler::remove(Node* target, const TimerKey& key) {
    for (size_t i = 0; i < owners_.size(); ++i)
        if (owners_[i] == target && timers_[i].key == key) kill(i);
    compact();
}

void Scheduler::removeAll(Node* target) {
    for (size_t i = 0; i < owners_.size(); ++i)
        if (owners_[i] == target) kill(i);
    compact();
}

bool Scheduler::has(const Node* target, const TimerKey& key) const {
    for (size_t i = 0; i < owners_.size(); ++i)
        if (owners_[i] == target && timers_[i].key == key) return true;
    return false;
}

size_t Scheduler::timerCount() const {
    return owners_.size() - static_cast<size_t>(std::count(owners_.begin(), owners_.end(), nullptr));
}

// The least frame count whose time is due for the next firing: the frame-by-frame test of due(),
// answered once per firing so that a waiting timer costs a frame one integer compare.
int64_t Scheduler::firstDueFrame(const Timer& t, double dt) const {
    const double fire = nextFireTime(t);
    if (dt <= 0) return due(0, fire) ? 0 : INT64_MAX;
    auto frame = static_cast<int64_t>(std::max(0.0, std::ceil(fire / dt)));
    while (frame > 0 && due(static_cast<double>(frame - 1) * dt, fire)) --frame;
    while (!due(static_cast<double>(frame) * dt, fire)) ++frame;
    return frame;
}

void Scheduler::kill(size_t i) {
    owners_[i] = nullptr;
    anyDead_ = true;
}

void Scheduler::compact() {
    if (depth_ > 0 || !anyDead_) return;  // entries are only erased outside a step
    size_t kept = 0;
    for (size_t i = 0; i < timers_.size(); ++i) {
        if (!owners_[i]) continue;
        if (kept != i) {
            timers_[kept] = std::move(timers_[i]);
            owners_[kept] = owners_[i];
        }
        ++kept;
    }
    timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(kept), timers_.end());
    owners_.resize(kept);
    anyDead_ = false;
}

void Scheduler::step(double dt) {
    ++depth_;
    // Timers added while stepping wait for the next frame.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!owners_[i]) continue;
        Timer& t = timers_[i];
        Node* target = t.target;
        if (!target->isRunning() || target->isPaused()) continue;
        ++t.frames;
        if (t.dueDt != dt) {
            t.dueFrame = firstDueFrame(t, dt);
            t.dueDt = dt;
        }
        if (t.frames < t.dueFrame) continue;
        double now = static_cast<double>(t.frames) * dt;
        float elapsed = static_cast<float>(now - t.lastFire);
        t.lastFire = now;
        if (t.interval <= 0) {
            t.nextIndex = 0;
            t.firstFire = now + dt;  // every frame
        } else {
            // Fires at most once a frame: skip the firings a short interval has missed.
            do ++t.nextIndex;
            while (due(now, nextFireTime(t)));
        }
        t.dueDt = -1;  // worked out again for the next firing
        bool last = t.remaining == 0;
        if (!last && t.remaining != kRepeatForever) --t.remaining;
        if (last) kill(i);
        // The handler may unschedule, reschedule or destroy anything; hold the target and the
        // function, and touch the entry no more.
        Ref<Node> keep(target);
        std::function<void(float)> fn = t.fn;
        fn(elapsed);
    }
    --depth_;
    if (anyDead_) compact();  // most frames end no timer: no call for them
}

void Scheduler::reset() {
    for (size_t i = 0; i < owners_.size(); ++i) kill(i);
    compact();
}

// Never destroyed, for the same reason as the scheduler.
ActionRunner& ActionRunner::shared() {
    static ActionRunner* r = new ActionRunner;
    return *r;
}

void ActionRunner::registerNode(Node* n) {
    if (std::find(nodes_.begin(), nodes_.end(), n) == nodes_.end()) nodes_.push_back(n);
}

void ActionRunner::unregisterNode(Node* n) {
    std::erase(nodes_, n);
    std::erase(lateStarts_, n);
}

void ActionRunner::lateMotionStarted(Node* n, uint64_t frame) {
    if (lastFrame_ < frame && std::find(lateStarts_.begin(), lateStarts_.end(), n) == lateStarts_.end())
        lateStarts_.push_back(n);
}

void ActionRunner::step(double dt, uint64_t frame) {
    ++steps_;
    lastFrame_ = frame;
    dt_ = dt;
    for (Node* n : lateStarts_)
        if (n->lateMotion_ && frame <= n->lateMotion_->startFrame) ++n->lateMotionStep_;
    lateStarts_.clear();
    // Holding every node for the frame defers any destruction to the end of the step. The
    // scratch vectors keep their capacity from frame to frame.
    std::vector<Ref<Node>>& nodes = scratchNodes_;
    nodes.assign(nodes_.begin(), nodes_.end());
    bool emptied = false;
    for (auto& node : nodes) {
        if (node->isRunning() && !node->isPaused() && node->hasFrameActions()) {
            if (node->actions_.size() == 1) {
                // The usual case: one action, which nothing else in this step can stop first.
                Ref<Action> a = node->actions_.front();
                if (!a->isDone() && a->startFrame < frame) a->step(dt);
                if (a->isDone()) std::erase(node->actions_, a);
            } else {
                stepEach(*node, dt, frame);
            }
        }
        emptied = emptied || !node->hasFrameActions();
    }
    if (emptied) std::erase_if(nodes_, [](Node* n) { return !n->hasFrameActions(); });
    nodes.clear();
}

void ActionRunner::stepEach(Node& node, double dt, uint64_t frame) {
    std::vector<Ref<Action>>& actions = scratchActions_;
    actions.assign(node.actions_.begin(), node.actions_.end());
    for (auto& a : actions) {
        if (a->isDone() || a->startFrame >= frame) continue;
        // Stopped by an earlier action's callback in this frame?
        if (std::find(node.actions_.begin(), node.actions_.end(), a) == node.actions_.end()) continue;
        a->step(dt);
        if (a->isDone()) std::erase(node.actions_, a);
    }
    actions.clear();
}

void ActionRunner::reset() {
    nodes_.clear();
    lateStarts_.clear();
    lastFrame_ = 0;
}

}  // namespace engine
