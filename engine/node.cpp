#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/main_queue.h"
#include "engine/scene.h"
#include "engine/scheduler.h"

namespace engine {
namespace {
uint64_t gArrival = 0;

// A hook may add or remove children while their parent walks them, so a walk goes over the list
// as it was when it began. The walks under way (one inside another, down the tree) keep those
// lists on one stack rather than in a vector each. Engine thread only; never destroyed, as nodes
// freed at exit may still walk.
std::vector<Ref<Node>>& walkStack() {
    static auto* stack = new std::vector<Ref<Node>>;
    return *stack;
}

template <class Fn>
void walkChildrenAsTheyWere(const std::vector<Ref<Node>>& children, Fn&& fn) {
    if (children.empty()) return;
    auto& stack = walkStack();
    const size_t start = stack.size();
    stack.insert(stack.end(), children.begin(), children.end());
    const size_t end = stack.size();
    struct Release {
        std::vector<Ref<Node>>& stack;
        size_t start, end;
        // In the list's order, as a vector's own would; each handle leaves the stack before it
        // lets go, since a node freed here may walk (and grow the stack) itself.
        ~Release() {
            for (size_t i = start; i < end; ++i) Ref<Node> last = std::move(stack[i]);
            stack.resize(start);
        }
    } release{stack, start, end};
    for (size_t i = start; i < end; ++i) fn(stack[i].get());
}
}  // namespace

Node::Node() = default;

Node::~Node() {
    // Destruction is deterministic: nothing may call into a node after it has gone.
    Scheduler::shared().removeAll(this);
    ActionRunner::shared().unregisterNode(this);
    lateMotion_ = nullptr;
    for (auto& a : actions_) a->stop();
    for (auto& c : children_) c->parent_ = nullptr;
}

// --- Tree ------------------------------------------------------------------------------------------

void Node::addChild(Ref<Node> child) {
    // Keeps the child's own z order. It is read here because the next line moves the Ref away.
    const int z = child ? child->localZ_ : 0;
    insertChild(std::move(child), z, 0, false);
}
void Node::addChild(Ref<Node> child, int localZ) { insertChild(std::move(child), localZ, 0, false); }
void Node::addChild(Ref<Node> child, int localZ, int tag) {
    insertChild(std::move(child), localZ, tag, true);
}

void Node::insertChild(Ref<Node> held, int localZ, int tag, bool setTag) {
    Node* child = held.get();
    // A null child, one that already has a parent, or the node itself is ignored without an error.
    if (!child || child->parent_ || child == this) return;
    children_.push_back(std::move(held));
    child->parent_ = this;
    child->localZ_ = localZ;
    if (setTag) child->tag_ = tag;
    child->arrival_ = ++gArrival;
    // A child joining a running parent catches up with its state. Pausing comes after onEnter() so
    // that children added by that hook are paused too.
    if (running_) {
        child->onEnter();
        if (paused_) child->pauseRecursive();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::detachChild(size_t index, bool cleanup) {
    Ref<Node> child = children_[index];  // keeps it alive through its exit hooks
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The hooks may have removed siblings (or the child itself): the index is stale.
    if (child->parent_ != this) return;
    child->parent_ = nullptr;
    // Erased by value, since a hook may have shifted the position.
    std::erase(children_, child);
}

void Node::removeChild(Node* child, bool cleanup) {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) {
            detachChild(i, cleanup);
            return;
        }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

// The size is read afresh each round because hooks may change the list; children added by an exit
// hook are removed as well.
void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // The first match in order of adding wins, whatever the z order.
    for (const auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// Sorts a copy by z, then by arrival: (z 0, arrival 5), (z -1, arrival 6), (z 0, arrival 3) come
// out as arrivals 6, 3, 5. The pointers do not keep the children alive.
std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    std::stable_sort(out.begin(), out.end(), [](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    return out;
}

void Node::reorderChild(Node* child, int localZ) {
    if (child && child->parent_ == this) {
        child->localZ_ = localZ;
        // A fresh stamp moves the child behind all siblings of equal z in the sorted order, even
        // when its z has not changed.
        child->arrival_ = ++gArrival;
    }
}

void Node::setLocalZOrder(int z) {
    if (parent_)
        parent_->reorderChild(this, z);
    else
        localZ_ = z;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Null when the topmost ancestor is not a Scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- Geometry --------------------------------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
    Vec2 ap = getAnchorPointInPoints();
    Vec2 pos = getPosition();
    // Placed by the lower-left corner, but still scaled and turned about the anchor.
    if (ignoreAnchor_) pos = pos + ap;
    double rad = -static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    if (rotation_ == 0) { c = 1; s = 0; }
    // translate(pos) * rotate * scale * translate(-ap)
    Affine t;
    t.a = c * scaleX_;
    t.b = s * scaleX_;
    t.c = -s * scaleY_;
    t.d = c * scaleY_;
    t.tx = pos.x - (t.a * ap.x + t.c * ap.y);
    t.ty = pos.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each parent's matrix goes on the left, so a point passes through the node's own transform
    // first.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

Rect Node::getWorldBoundingBox() const {
    return nodeToWorldTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

bool Node::containsWorldPoint(Vec2 world) const {
    // Testing in local space follows the turned shape itself, not its larger upright bounding box.
    Vec2 local = convertToNodeSpace(world);
    return Rect(0, 0, size_.width, size_.height).containsPoint(local);
}

bool Node::isClippedAt(Vec2 world) const {
    // Only ancestors are asked; the node's own clipping does not count.
    for (const Node* p = parent_; p; p = p->parent_)
        if (p->clipsOutWorldPoint(world)) return true;
    return false;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

uint8_t Node::displayedOpacity() const {
    unsigned o = opacity_;
    // Stops at the first ancestor that does not cascade. Opacity 128 under a parent of 128 gives
    // 128*128/255 = 64, rounded down.
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_) o = o * p->opacity_ / 255;
    return static_cast<uint8_t>(o);
}

// --- Lifecycle -------------------------------------------------------------------------------------

void Node::onEnter() {
    catchUpMotion();
    running_ = true;
    walkChildrenAsTheyWere(children_, [this](Node* c) {
        if (c->parent_ == this && !c->running_) c->onEnter();
    });
    if (hasFrameActions()) ActionRunner::shared().registerNode(this);
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    walkChildrenAsTheyWere(children_, [this](Node* c) {
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
    });
}

void Node::onExitTransitionDidStart() {
    transitionFinished_ = false;
    walkChildrenAsTheyWere(children_, [this](Node* c) {
        if (c->parent_ == this) c->onExitTransitionDidStart();
    });
}

void Node::onExit() {
    catchUpMotion();
    running_ = false;
    transitionFinished_ = false;
    walkChildrenAsTheyWere(children_, [this](Node* c) {
        if (c->parent_ == this && c->running_) c->onExit();
    });
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    walkChildrenAsTheyWere(children_, [](Node* c) { c->cleanup(); });
}

void Node::pause() {
    catchUpMotion();
    paused_ = true;
}
void Node::resume() {
    catchUpMotion();
    paused_ = false;
}

void Node::pauseRecursive() {
    pause();
    for (auto& c : children_) c->pauseRecursive();
}

void Node::resumeRecursive() {
    resume();
    for (auto& c : children_) c->resumeRecursive();
}

// --- Timers ----------------------------------------------------------------------------------------

void Node::scheduleTimer(TimerKey key, std::function<void(float)> fn, float interval, unsigned repeat,
                         float delay) {
    Scheduler::shared().add(this, std::move(key), std::move(fn), interval, repeat, delay);
}

void Node::unscheduleTimer(const TimerKey& key) { Scheduler::shared().remove(this, key); }

bool Node::isTimerScheduled(const TimerKey& key) const { return Scheduler::shared().has(this, key); }

void Node::scheduleUpdate() {
    // The same key is used in unscheduleUpdate(); the leading control character keeps it apart
    // from ordinary names. The lambda holds a bare this, which the destructor makes sound by
    // removing the node's timers.
    scheduleTimer(TimerKey::named("\x01update"), [this](float dt) { update(dt); }, 0,
                  kRepeatForever, 0);
}

void Node::unscheduleUpdate() { unscheduleTimer(TimerKey::named("\x01update")); }

void Node::unscheduleAllCallbacks() { Scheduler::shared().removeAll(this); }

// --- Actions ---------------------------------------------------------------------------------------

Action* Node::runAction(Ref<Action> held) {
    expectEngineThread("an action run");
    Action* action = held.get();
    if (!action) return nullptr;
    action->startFrame = Director::shared().frameCount();
    action->startWithTarget(this);
    ActionRunner& runner = ActionRunner::shared();
    if (actions_.empty() && action->stepsLate()) {
        actions_.push_back(std::move(held));
        lateMotion_ = action;
        lateMotionStep_ = runner.stepCount();
        runner.lateMotionStarted(this, action->startFrame);
        return action;
    }
    // Beside another action, a late motion steps every frame again.
    catchUpMotion();
    lateMotion_ = nullptr;
    actions_.push_back(std::move(held));
    runner.registerNode(this);
    return action;
}

void Node::catchUpMotionNow() const {
    const ActionRunner& runner = ActionRunner::shared();
    const uint64_t upTo = runner.stepCount();
    if (upTo <= lateMotionStep_) return;
    const uint64_t missed = upTo - lateMotionStep_;
    lateMotionStep_ = upTo;
    // Running and pausing catch up before they change, so the missed steps all ran or none did.
    if (!running_ || paused_) return;
    Action* motion = lateMotion_;
    lateMotion_ = nullptr;  // its own moves of the node must not catch up again
    motion->stepFrames(runner.stepSeconds(), missed);
    lateMotion_ = motion;
}

void Node::stopAllActions() {
    catchUpMotion();
    lateMotion_ = nullptr;
    auto old = std::move(actions_);
    actions_.clear();
    for (auto& a : old) a->stop();
}

void Node::stopAction(Action* action) {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i].get() == action) {
            if (lateMotion_ == action) {
                catchUpMotion();
                lateMotion_ = nullptr;
            }
            Ref<Action> keep = actions_[i];
            actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(i));
            keep->stop();
            return;
        }
}

void Node::stopActionByTag(int tag) {
    if (Action* a = getActionByTag(tag)) stopAction(a);
}

Action* Node::getActionByTag(int tag) const {
    for (const auto& a : actions_)
        if (a->getTag() == tag) return a.get();
    return nullptr;
}

size_t Node::getNumberOfRunningActions() const { return actions_.size(); }

}  // namespace engine
