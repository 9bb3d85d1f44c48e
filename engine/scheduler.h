#pragma once
// Timers of nodes and the runner of their actions, stepped once per frame by the director.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/node.h"

namespace engine {

class Scheduler {
public:
    static Scheduler& shared();

    void add(Node* target, TimerKey key, std::function<void(float)> fn, float interval,
             unsigned repeat, float delay);
    void remove(Node* target, const TimerKey& key);
    void removeAll(Node* target);
    bool has(const Node* target, const TimerKey& key) const;
    size_t timerCount() const;

    // One frame of `dt` seconds: fires due timers in the order they were scheduled.
    void step(double dt);
    // Clears everything (between tests, at engine end).
    void reset();

private:
    struct Timer {
        Node* target;
        TimerKey key;
        std::function<void(float)> fn;
        double interval;
        double firstFire;
        unsigned remaining;  // firings left after the next; kRepeatForever for ever
        int64_t frames = 0;  // frames run while the target was active
        int64_t nextIndex = 0;
        double lastFire = 0;
        // The frame count at which the next firing is due, worked out for frames of dueDt.
        int64_t dueFrame = 0;
        double dueDt = -1;
    };
    double nextFireTime(const Timer& t) const {
        return t.firstFire + static_cast<double>(t.nextIndex) * t.interval;
    }
    int64_t firstDueFrame(const Timer& t, double dt) const;
    void kill(size_t i);
    void compact();

    std::vector<Timer> timers_;
    // Each timer's target, or null once it ended: the lookups by target read these alone, not
    // the whole timers, most of which a frame or a cold cache has not touched.
    std::vector<const Node*> owners_;
    int depth_ = 0;
    bool anyDead_ = false;  // some entry waits to be erased
};

// Steps the actions of running nodes.
class ActionRunner {
public:
    static ActionRunner& shared();
    void registerNode(Node* n);
    void unregisterNode(Node* n);
    void step(double dt, uint64_t frame);
    void reset();
    size_t activeNodeCount() const { return nodes_.size(); }

    // Steps so far and the seconds of the last, for motions that step late (Node::runAction).
    uint64_t stepCount() const { return steps_; }
    double stepSeconds() const { return dt_; }
    // A late motion of `n` has just started: if this frame's step is still to come, it skips it,
    // as an action started in a frame takes its first step in the next.
    void lateMotionStarted(Node* n, uint64_t frame);

private:
    // A node's actions when it has several: any of them may stop the others.
    void stepEach(Node& node, double dt, uint64_t frame);

    std::vector<Node*> nodes_;
    std::vector<Node*> lateStarts_;  // late motions started before this frame's step
    uint64_t steps_ = 0;
    uint64_t lastFrame_ = 0;
    double dt_ = 0;
    std::vector<Ref<Node>> scratchNodes_;
    std::vector<Ref<Action>> scratchActions_;
};

}  // namespace engine
