/*
 * Runs the engine's frame loop, keeps the stack of scenes and hands touches and keys to their
 * nodes. Apart from runWithScene, scene changes are only queued; stepFrame applies them at the
 * start of a frame, then runs queued main-thread work, timers and actions, and finally counts the
 * transition. During a transition the new scene is already on top of the stack, while the outgoing
 * one is held in transition_ until finishTransition. Input goes to the top scene, and touches keep
 * going to the nodes that took their beginning.
 */
#include "engine/director.h"

#include <algorithm>
#include <cmath>

#include "engine/actions.h"
#include "engine/clock.h"
#include "engine/event_log.h"
#include "engine/main_queue.h"
#include "engine/scheduler.h"
#include "engine/store.h"

namespace engine {

// --- Application -----------------------------------------------------------------------------

namespace {
Application* gApplication = nullptr;
}

Application::Application() { gApplication = this; }
Application::~Application() {
    // An older application destroyed after a newer one was made must not clear the newer one's
    // pointer.
    if (gApplication == this) gApplication = nullptr;
}
Application* Application::instance() { return gApplication; }

// --- Director --------------------------------------------------------------------------------

// Never destroyed, like the scheduler: its scenes' nodes would otherwise be freed at exit
// after the services they unregister from.
Director& Director::shared() {
    static Director* d = new Director;
    return *d;
}

void Director::createView(const std::string& title, Size frame) {
    hasView_ = true;
    title_ = title;
    frame_ = frame;
}

void Director::setDesignResolutionExactFit(Size design) { design_ = design; }

void Director::setFrameEndHook(const std::string& name, std::function<void()> fn) {
    // A hook set again under the same name keeps its place in the order. An empty function stays
    // in the list and is passed over by stepFrame.
    for (auto& [n, f] : frameEndHooks_)
        if (n == name) {
            f = std::move(fn);
            return;
        }
    frameEndHooks_.emplace_back(name, std::move(fn));
}

void Director::stepFrame() {
    // Counted first, so that events logged in this frame and the action runner see the same
    // number.
    ++frames_;
    EventLog::shared().setFrame(frames_);
    // Wall time goes on while the loop is stopped (the app is in the background).
    Clock::shared().advance(interval_);
    if (!ended_ && animating_) {
        if (endRequested_) {
            tearDownScenes();
            ended_ = true;
        } else {
            // Scene changes come first, so a scene entered here gets its timers and actions in
            // this same frame. A change asked for by those timers or actions waits for the next
            // frame.
            applySceneOps();
            MainQueue::shared().runPending();
            Scheduler::shared().step(interval_);
            ActionRunner::shared().step(interval_, frames_);
            // The frame that starts a transition already counts as its first. At 1/60 s per frame,
            // 0.5 s ends when the count reaches 30; the epsilon absorbs rounding in the product,
            // which could otherwise cost one more frame.
            if (transition_.active && ++transition_.frames * interval_ + kTimeEpsilon >= transition_.duration)
                finishTransition();
        }
    }
    // Everything a frame wrote is on disk before the next one starts.
    KeyValueStore::shared().commit();
    // The hooks run, like the commit above, even when animation is stopped or the director has
    // ended.
    for (auto& [name, fn] : frameEndHooks_)
        if (fn) fn();
}

void Director::advance(double seconds) {
    // Rounds to whole frames: at 1/60 s, 0.5 s is 30 frames, 0.01 s is one and 0.005 s is none.
    auto n = static_cast<int64_t>(std::llround(seconds / interval_));
    for (int64_t i = 0; i < n && !ended_; ++i) stepFrame();
}

// --- Scenes ------------------------------------------------------------------------------------

void Director::runWithScene(Ref<Scene> scene) {
    // Only for the first scene: it enters at once, without the queue, and the call is ignored if a
    // scene is already there.
    if (!scene || !stack_.empty()) return;
    stack_.push_back(scene);
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Ref<Scene> scene, Transition t) {
    if (scene) ops_.push_back({SceneOp::Replace, std::move(scene), t});
}

void Director::pushScene(Ref<Scene> scene) {
    if (scene) ops_.push_back({SceneOp::Push, std::move(scene), {}});
}

void Director::popScenes(int count) {
    if (count > 0) ops_.push_back({SceneOp::Pop, nullptr, {}, count});
}

void Director::replaceSceneAndUnder(Ref<Scene> scene, Transition t) {
    if (scene) ops_.push_back({SceneOp::ReplaceTwo, std::move(scene), t});
}

Scene* Director::getRunningScene() const { return stack_.empty() ? nullptr : stack_.back().get(); }

Scene* Director::sceneAt(size_t i) const { return i < stack_.size() ? stack_[i].get() : nullptr; }

float Director::transitionProgress() const {
    // With no transition the current scene counts as fully shown. This also keeps a zero duration
    // out of the division below.
    if (!transition_.active || transition_.duration <= 0) return 1;
    return static_cast<float>(std::min(1.0, transition_.frames * interval_ / transition_.duration));
}

void Director::applySceneOps() {
    // A transition in progress finishes first; later changes wait for it.
    while (!ops_.empty() && !transition_.active) {
        // Taken out of the queue before it is applied, because the scene callbacks may queue more
        // changes and so reallocate ops_.
        SceneOp op = std::move(ops_.front());
        ops_.erase(ops_.begin());
        applyOp(op);
    }
}

void Director::exitScene(Scene* s) {
    // Keeps the scene alive to the end of this function, whatever references its own exit
    // callbacks drop.
    Ref<Scene> keep(s);
    if (s->isRunning()) {
        s->onExitTransitionDidStart();
        s->onExit();
    }
    s->cleanup();
}

void Director::applyOp(SceneOp& op) {
    // Touches taken by nodes of the old scene must not carry on after the change; the rest of such
    // a gesture reaches nobody.
    claimed_.clear();
    allAtOnce_.clear();
    switch (op.kind) {
        case SceneOp::Pop: {
            // The bottom scene is never popped: a count of 5 on a stack of 3 removes 2.
            for (int i = 0; i < op.count && stack_.size() > 1; ++i) {
                Ref<Scene> top = stack_.back();
                stack_.pop_back();
                exitScene(top);
            }
            // Undoes the pause that Push put on this scene when it was covered.
            if (Scene* s = getRunningScene()) s->resumeRecursive();
            return;
        }
        case SceneOp::Push: {
            // The covered scene is paused but not exited, so it gets no onExit and no onEnter when
            // it comes back.
            if (Scene* below = getRunningScene()) below->pauseRecursive();
            stack_.push_back(op.scene);
            op.scene->onEnter();
            op.scene->onEnterTransitionDidFinish();
            return;
        }
        case SceneOp::Replace:
        case SceneOp::ReplaceTwo: {
            // With A, B, C on the stack and N coming in, C exits here and B becomes the outgoing
            // scene below, leaving A, N. With a single scene this acts as a plain Replace.
            if (op.kind == SceneOp::ReplaceTwo && stack_.size() >= 2) {
                Ref<Scene> top = stack_.back();
                stack_.pop_back();
                exitScene(top);
            }
            Ref<Scene> outgoing = stack_.empty() ? nullptr : stack_.back();
            if (outgoing) stack_.pop_back();
            stack_.push_back(op.scene);
            // A scene that lay under another was paused by Push; it has to run again to take part
            // in the transition.
            if (outgoing && outgoing->isPaused()) outgoing->resumeRecursive();
            // Without a transition the old scene exits before the new one enters; with one, the
            // new scene enters while the old still runs.
            if (op.transition.kind == TransitionKind::None || op.transition.duration <= 0 || !outgoing) {
                if (outgoing) exitScene(outgoing);
                op.scene->onEnter();
                op.scene->onEnterTransitionDidFinish();
                return;
            }
            // Both scenes run during the transition; the new one's timers start now.
            transition_.active = true;
            transition_.kind = op.transition.kind;
            transition_.duration = op.transition.duration;
            transition_.frames = 0;
            transition_.outgoing = outgoing;
            outgoing->onExitTransitionDidStart();
            op.scene->onEnter();
            return;
        }
    }
}

void Director::finishTransition() {
    // The transition is cleared before any scene callback runs, so those callbacks see it as over.
    // Queued changes have waited meanwhile, so the top of the stack is still the scene that came
    // in.
    Ref<Scene> out = std::move(transition_.outgoing);
    transition_.active = false;
    transition_.kind = TransitionKind::None;
    if (out) exitScene(out);
    if (Scene* s = getRunningScene()) s->onEnterTransitionDidFinish();
}

// --- Input -------------------------------------------------------------------------------------

std::vector<Node*> Director::nodesInDrawOrder(Node* root, bool visibleOnly) {
    std::vector<Node*> out;
    if (!root) return out;
    // In-order walk: negative-z children, the node, then the rest.
    struct Walker {
        std::vector<Node*>& out;
        bool visibleOnly;
        void walk(Node* n) {
            // A hidden node takes its whole subtree with it, even children that are visible
            // themselves.
            if (visibleOnly && !n->isVisible()) return;
            auto kids = n->sortedChildren();
            size_t i = 0;
            // Children with z -1, 0 and 2 come out as -1, the node itself, 0, 2.
            for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) walk(kids[i]);
            out.push_back(n);
            for (; i < kids.size(); ++i) walk(kids[i]);
        }
    } walker{out, visibleOnly};
    walker.walk(root);
    // Global z lifts a node out of tree order; a stable sort keeps tree order among equals.
    std::stable_sort(out.begin(), out.end(),
                     [](Node* a, Node* b) { return a->getGlobalZOrder() < b->getGlobalZOrder(); });
    return out;
}

// The scene's nodes, topmost first, each held: a handler may take any of them out of the tree
// before the dispatch reaches it.
std::vector<Ref<Node>> Director::heldTopmostFirst(Node* root, bool visibleOnly) {
    auto order = nodesInDrawOrder(root, visibleOnly);
    return {order.rbegin(), order.rend()};
}

// Phase 0 is began, 1 moved, 2 ended and anything else cancelled. A beginning is offered to
// OneByOne nodes from the top down until one takes it; touches nobody takes go as one batch to all
// AllAtOnce nodes.
void Director::dispatchTouches(int phase, const std::vector<Touch>& touches) {
    if (isInputBlocked() || ended_) return;
    Ref<Scene> scene = getRunningScene();
    if (!scene) return;
    if (phase == 0) {
        auto hooks = touchBeganHooks_;  // a hook may remove itself
        for (auto& [name, fn] : hooks) fn(touches);
        auto order = heldTopmostFirst(scene, true);
        std::vector<Touch> unclaimed;
        for (const Touch& t : touches) {
            bool taken = false;
            for (auto it = order.begin(); it != order.end() && !taken; ++it) {
                const Ref<Node>& n = *it;
                // A node taken out by an earlier handler no longer runs.
                if (!n->isRunning() || n->touchMode() != Node::TouchMode::OneByOne) continue;
                if (n->onTouchBegan(t)) {
                    // Moves and the end of this touch id go straight to this node, wherever the
                    // finger is by then.
                    claimed_[t.id] = n;
                    taken = true;
                }
            }
            if (!taken) unclaimed.push_back(t);
        }
        if (!unclaimed.empty()) {
            // The handlers may have changed the tree: collect the targets again.
            allAtOnce_.clear();
            for (auto& n : heldTopmostFirst(scene, true))
                if (n->touchMode() == Node::TouchMode::AllAtOnce && n->isRunning())
                    allAtOnce_.push_back(std::move(n));
            // A copy is walked, since a handler that dispatches touches itself would change
            // allAtOnce_ during the loop.
            auto targets = allAtOnce_;
            for (auto& n : targets)
                if (n->isRunning()) n->onTouchesBegan(unclaimed);
        }
        return;
    }
    std::vector<Touch> rest;
    for (const Touch& t : touches) {
        auto it = claimed_.find(t.id);
        if (it == claimed_.end()) {
            rest.push_back(t);
            continue;
        }
        // Copied before the erase, which drops the map's reference. The claim goes even if the
        // node has stopped running, so the id is free for the next touch.
        Ref<Node> n = it->second;
        if (phase != 1) claimed_.erase(it);
        if (!n->isRunning()) continue;
        if (phase == 1) n->onTouchMoved(t);
        else if (phase == 2) n->onTouchEnded(t);
        else n->onTouchCancelled(t);
    }
    if (rest.empty()) return;
    auto targets = allAtOnce_;
    if (phase != 1) allAtOnce_.clear();
    for (auto& n : targets) {
        if (!n->isRunning()) continue;
        if (phase == 1) n->onTouchesMoved(rest);
        else if (phase == 2) n->onTouchesEnded(rest);
        else n->onTouchesCancelled(rest);
    }
}

void Director::setTouchBeganHook(const std::string& name,
                                 std::function<void(const std::vector<Touch>&)> fn) {
    // Unlike a frame-end hook, one set again moves to the end of the order, and an empty function
    // removes it.
    std::erase_if(touchBeganHooks_, [&](const auto& h) { return h.first == name; });
    if (fn) touchBeganHooks_.emplace_back(name, std::move(fn));
}

void Director::touchesBegan(const std::vector<Touch>& t) { dispatchTouches(0, t); }
void Director::touchesMoved(const std::vector<Touch>& t) { dispatchTouches(1, t); }
void Director::touchesEnded(const std::vector<Touch>& t) { dispatchTouches(2, t); }
void Director::touchesCancelled(const std::vector<Touch>& t) { dispatchTouches(3, t); }

void Director::tap(Vec2 p) {
    // Both phases run within this call under touch id 0, with no frame between them, so a scene
    // change made by the handler shows only after the next stepFrame.
    Touch t{0, p, p, p};
    touchesBegan({t});
    touchesEnded({t});
}

void Director::dispatchKey(bool pressed, int code) {
    if (isInputBlocked() || ended_) return;
    Ref<Scene> scene = getRunningScene();
    if (!scene) return;
    // Every key target of the running scene hears the key, topmost first.
    auto targets = heldTopmostFirst(scene, false);
    // The list was gathered without the visibility test, so hidden nodes hear keys too, and no
    // node can keep a key from the others.
    std::erase_if(targets, [](const Ref<Node>& n) { return !n->isKeyboardTarget(); });
    for (auto& n : targets) {
        if (!n->isRunning()) continue;
        if (pressed) n->onKeyPressed(code);
        else n->onKeyReleased(code);
    }
}

void Director::keyPressed(int code) { dispatchKey(true, code); }
void Director::keyReleased(int code) { dispatchKey(false, code); }

void Director::tearDownScenes() {
    ops_.clear();
    // The outgoing scene is no longer on the stack, so the loop below would miss it; finishing the
    // transition makes it exit as well.
    if (transition_.active) finishTransition();
    while (!stack_.empty()) {
        Ref<Scene> s = stack_.back();
        stack_.pop_back();
        exitScene(s);
    }
    claimed_.clear();
    allAtOnce_.clear();
}

void Director::reset() {
    // Scenes go first, while the scheduler and the action runner still hold what their nodes
    // registered.
    tearDownScenes();
    Scheduler::shared().reset();
    ActionRunner::shared().reset();
    frameEndHooks_.clear();
    touchBeganHooks_.clear();
    hasView_ = false;
    title_.clear();
    frame_ = {1280, 800};
    design_ = {1280, 800};
    interval_ = 1.0 / 60.0;
    frames_ = 0;
    animating_ = true;
    endRequested_ = false;
    ended_ = false;
    EventLog::shared().setFrame(0);
    // The thread that calls reset becomes the engine thread for the main queue.
    MainQueue::shared().setEngineThread(std::this_thread::get_id());
}

}  // namespace engine
