#pragma once
// The director: the view and design space, the scene stack with transitions, the frame loop and
// input dispatch. One per process, used on the engine thread only.
//
// Frames step a fixed interval (1/60 s by default). One frame, in order: the clock; scene changes
// asked for since the last frame; functions handed over from other threads; timers; actions; the
// running transition; the store's commit; the frame-end hooks (drawing). Scene changes never happen in the middle of a handler: they
// are applied at the start of the next frame.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
    int multisamplingCount = 0;
};

enum class TransitionKind { None, SlideInRight, Fade, FadeTopRight };

struct Transition {
    TransitionKind kind = TransitionKind::None;
    float duration = 0;
    static Transition none() { return {}; }
    static Transition slideInRight(float d = 0.5f) { return {TransitionKind::SlideInRight, d}; }
    static Transition fade(float d = 0.5f) { return {TransitionKind::Fade, d}; }
    static Transition fadeTopRight(float d = 0.5f) { return {TransitionKind::FadeTopRight, d}; }
};

// The platform's side of the application: the four moments at which the engine calls it.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    static Application* instance();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

class Director {
public:
    static Director& shared();

    // --- View and design space ---------------------------------------------------------------
    bool hasView() const { return hasView_; }
    void createView(const std::string& title, Size frame);
    const std::string& viewTitle() const { return title_; }
    Size getFrameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }
    // Exact fit: the design space is stretched in x and y independently to fill the frame, so
    // the visible size is the design size and the origin is (0, 0).
    void setDesignResolutionExactFit(Size design);
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    Size getWinSize() const { return design_; }
    void setGLContextAttrs(const GLContextAttrs& a) { attrs_ = a; }
    const GLContextAttrs& getGLContextAttrs() const { return attrs_; }

    // --- Frame loop ----------------------------------------------------------------------------
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // One frame. While the loop is stopped only the clock moves on.
    void stepFrame();
    // Frames for `seconds` of time (rounded to whole frames).
    void advance(double seconds);
    uint64_t frameCount() const { return frames_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Hooks run at the end of each frame (the store's commit, drawing); by name, replaceable.
    void setFrameEndHook(const std::string& name, std::function<void()> fn);

    // --- Scenes --------------------------------------------------------------------------------
    void runWithScene(Ref<Scene> scene);
    void replaceScene(Ref<Scene> scene, Transition t = {});
    // The scene below stays alive with its timers and actions paused.
    void pushScene(Ref<Scene> scene);
    void popScene() { popScenes(1); }
    void popScenes(int count);
    // Replaces the running scene and the one under it by one new scene.
    void replaceSceneAndUnder(Ref<Scene> scene, Transition t = {});
    Scene* getRunningScene() const;
    size_t sceneStackDepth() const { return stack_.size(); }
    Scene* sceneAt(size_t indexFromBottom) const;
    bool isInTransition() const { return transition_.active; }
    // During a transition: 0 at its start, 1 at its end.
    float transitionProgress() const;
    Scene* transitionOutgoing() const { return transition_.outgoing.get(); }
    TransitionKind transitionKind() const { return transition_.kind; }
    bool hasPendingSceneChange() const { return !ops_.empty(); }

    // Ends the engine: the scenes are torn down at the next frame and the loop reports ended.
    void end() { endRequested_ = true; }
    bool hasEnded() const { return ended_; }

    // --- Input ---------------------------------------------------------------------------------
    // Blocked while a transition runs or the loop is stopped.
    bool isInputBlocked() const { return transition_.active || !animating_; }
    void touchesBegan(const std::vector<Touch>& touches);
    void touchesMoved(const std::vector<Touch>& touches);
    void touchesEnded(const std::vector<Touch>& touches);
    void touchesCancelled(const std::vector<Touch>& touches);
    void keyPressed(int code);
    void keyReleased(int code);
    // Observers that see every touch start before it is dispatched, even one that a target
    // claims (a focused edit box ends editing on a tap elsewhere); by name, replaceable, null
    // removes.
    void setTouchBeganHook(const std::string& name, std::function<void(const std::vector<Touch>&)> fn);
    // Convenience: a whole tap at an engine point.
    void tap(Vec2 point);

    // Nodes in drawing order (tree order, then lifted by global z) under a root.
    static std::vector<Node*> nodesInDrawOrder(Node* root, bool visibleOnly);

    // Back to a fresh state: no scenes, frame 0, default settings (for tests).
    void reset();

private:
    Director() = default;
    struct SceneOp {
        enum Kind { Replace, Push, Pop, ReplaceTwo } kind;
        Ref<Scene> scene;
        Transition transition;
        int count = 1;
    };
    void applySceneOps();
    void applyOp(SceneOp& op);
    void finishTransition();
    void exitScene(Scene* s);
    void tearDownScenes();
    static std::vector<Ref<Node>> heldTopmostFirst(Node* root, bool visibleOnly);
    void dispatchTouches(int phase, const std::vector<Touch>& touches);
    void dispatchKey(bool pressed, int code);

    bool hasView_ = false;
    std::string title_;
    Size frame_{1280, 800};
    Size design_{1280, 800};
    GLContextAttrs attrs_;
    double interval_ = 1.0 / 60.0;
    uint64_t frames_ = 0;
    bool animating_ = true;
    bool endRequested_ = false;
    bool ended_ = false;

    std::vector<Ref<Scene>> stack_;
    std::vector<SceneOp> ops_;
    struct {
        bool active = false;
        TransitionKind kind = TransitionKind::None;
        Ref<Scene> outgoing;
        double duration = 0;
        int64_t frames = 0;
    } transition_;

    std::map<int, Ref<Node>> claimed_;  // touch id -> one-by-one target that claimed it
    std::vector<Ref<Node>> allAtOnce_;  // targets that got the current touches' start
    std::vector<std::pair<std::string, std::function<void()>>> frameEndHooks_;
    std::vector<std::pair<std::string, std::function<void(const std::vector<Touch>&)>>> touchBeganHooks_;
};

}  // namespace engine
