#pragma once
// The node tree: every visible thing is a Node; a parent owns its children.
//
// Ordering: children draw in ascending local z-order, ties in the order they were added; a node's
// children with negative z draw before it, the rest after. The global z-order, when non-zero, lifts
// a node (and its subtree) out of tree order: it is drawn, and hit, after every node of a lower
// global z-order (message bubbles use it to stay on top).
//
// Lifecycle: a node is "running" while it is in the tree of a running scene. Its timers and
// actions only advance while it runs and is not paused; cleanup (removal with cleanup, or the
// scene's end) stops them for good.

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/object.h"

namespace engine {

class Action;
class Scene;
struct Touch;

// Identifies a timer of a node for unscheduling: a member function or a string key.
struct TimerKey {
    std::array<unsigned char, 16> bytes{};
    std::string name;
    bool operator==(const TimerKey& o) const { return bytes == o.bytes && name == o.name; }
    template <class T>
    static TimerKey of(void (T::*fn)(float)) {
        static_assert(sizeof(fn) <= 16);
        TimerKey k;
        std::memcpy(k.bytes.data(), &fn, sizeof(fn));
        return k;
    }
    static TimerKey named(std::string n) { TimerKey k; k.name = std::move(n); return k; }
};

constexpr unsigned kRepeatForever = 0xFFFFFFFEu;
// Frame times are multiples of ~16.7 ms; comparisons of times allow for the float-to-double
// noise of durations given in float (0.3f is 0.30000001).
constexpr double kTimeEpsilon = 1e-6;

class Node : public Object {
public:
    static Ref<Node> create() { return engine::create<Node>(); }
    Node();
    virtual bool init() { return true; }
    ~Node() override;

    // --- Tree ---------------------------------------------------------------------------------
    void addChild(Ref<Node> child);
    void addChild(Ref<Node> child, int localZ);
    void addChild(Ref<Node> child, int localZ, int tag);
    // Removes a child; with cleanup its timers and actions (and its subtree's) stop for good.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren(bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<Ref<Node>>& getChildren() const { return children_; }
    // Children in drawing order (by local z, then order of arrival).
    std::vector<Node*> sortedChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void reorderChild(Node* child, int localZ);
    Scene* getScene() const;

    int getLocalZOrder() const { return localZ_; }
    void setLocalZOrder(int z);
    float getGlobalZOrder() const { return globalZ_; }
    void setGlobalZOrder(float z) { globalZ_ = z; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    Object* getUserObject() const { return userObject_.get(); }
    void setUserObject(Ref<Object> o) { userObject_ = std::move(o); }
    int getUserData() const { return userData_; }
    void setUserData(int v) { userData_ = v; }

    // --- Geometry (engine space, parent coordinates) -------------------------------------------
    const Vec2& getPosition() const {
        catchUpMotion();
        return position_;
    }
    virtual void setPosition(const Vec2& p) {
        catchUpMotion();
        position_ = p;
    }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    float getPositionX() const { return getPosition().x; }
    float getPositionY() const { return getPosition().y; }
    void setPositionX(float x) { setPosition(Vec2(x, getPositionY())); }
    void setPositionY(float y) { setPosition(Vec2(getPositionX(), y)); }
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setAnchorPoint(const Vec2& a) { anchor_ = a; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    // Layers and scenes are placed by their lower-left corner whatever their anchor.
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorPointForPosition(bool v) { ignoreAnchor_ = v; }
    const Size& getContentSize() const { return size_; }
    virtual void setContentSize(const Size& s) { size_ = s; }
    float getScale() const { return scaleX_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    // Degrees, clockwise.
    float getRotation() const { return rotation_; }
    void setRotation(float deg) { rotation_ = deg; }

    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    // Axis-aligned box in the parent's coordinates.
    Rect getBoundingBox() const;
    // Axis-aligned box in world (engine) coordinates.
    Rect getWorldBoundingBox() const;
    // Whether a world point falls inside this node's own rectangle.
    bool containsWorldPoint(Vec2 world) const;

    // --- Appearance ------------------------------------------------------------------------------
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool v) { visible_ = v; }
    // Visible together with every ancestor.
    bool isVisibleInTree() const;
    uint8_t getOpacity() const { return opacity_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    const Color3B& getColor() const { return color_; }
    virtual void setColor(const Color3B& c) { color_ = c; }
    // Opacity and colour multiply down to the children when cascading (menus and their items).
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool v) { cascadeOpacity_ = v; }
    uint8_t displayedOpacity() const;
    // A window draws this node and the sprites under it once into one picture, and then that
    // picture with this node's place, scale and rotation: a turning group costs one picture a
    // frame. It is drawn again when anything under it changes (pictures, places, colours). Only
    // for groups of sprites; a group holding anything else is drawn node by node.
    bool isCachedAsPicture() const { return cachedAsPicture_; }
    void setCachedAsPicture(bool on) { cachedAsPicture_ = on; }

    // --- Lifecycle hooks -------------------------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops this node's timers and actions and its children's, for good.
    virtual void cleanup();
    bool isRunning() const { return running_; }
    // Pauses timers and actions of this node (not its children).
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void pauseRecursive();
    void resumeRecursive();

    // --- Timers ----------------------------------------------------------------------------------
    // A timer fires on the first frame at which its interval has passed since the previous firing
    // (fire times are kept as exact multiples, so 9 ticks of 0.25 s end at 2.25 s). It fires at
    // most once a frame: an interval shorter than a frame fires every frame and passes the time
    // since its previous firing. `repeat` extra firings after the first (kRepeatForever: forever);
    // `delay` replaces the interval before the first firing. Scheduling a key again replaces it.
    template <class T>
    void schedule(void (T::*fn)(float), float interval = 0, unsigned repeat = kRepeatForever,
                  float delay = 0) {
        T* self = static_cast<T*>(this);
        scheduleTimer(TimerKey::of(fn), [self, fn](float dt) { (self->*fn)(dt); }, interval, repeat,
                      delay);
    }
    template <class T>
    void scheduleOnce(void (T::*fn)(float), float delay) {
        schedule(fn, 0, 0, delay);
    }
    template <class T>
    void unschedule(void (T::*fn)(float)) { unscheduleTimer(TimerKey::of(fn)); }
    template <class T>
    bool isScheduled(void (T::*fn)(float)) const { return isTimerScheduled(TimerKey::of(fn)); }
    void schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                  const std::string& key) {
        scheduleTimer(TimerKey::named(key), std::move(fn), interval, repeat, delay);
    }
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
        scheduleTimer(TimerKey::named(key), std::move(fn), 0, 0, delay);
    }
    void unschedule(const std::string& key) { unscheduleTimer(TimerKey::named(key)); }
    bool isScheduled(const std::string& key) const { return isTimerScheduled(TimerKey::named(key)); }
    // update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float) {}
    void unscheduleAllCallbacks();

    void scheduleTimer(TimerKey key, std::function<void(float)> fn, float interval, unsigned repeat,
                       float delay);
    void unscheduleTimer(const TimerKey& key);
    bool isTimerScheduled(const TimerKey& key) const;

    // --- Actions ---------------------------------------------------------------------------------
    // The node keeps the action until it ends or is stopped.
    Action* runAction(Ref<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- Input (overridden by touch and key targets) ---------------------------------------------
    enum class TouchMode { None, OneByOne, AllAtOnce };
    virtual TouchMode touchMode() const { return TouchMode::None; }
    virtual bool onTouchBegan(const Touch&) { return false; }
    virtual void onTouchMoved(const Touch&) {}
    virtual void onTouchEnded(const Touch&) {}
    virtual void onTouchCancelled(const Touch& t) { onTouchEnded(t); }
    virtual void onTouchesBegan(const std::vector<Touch>&) {}
    virtual void onTouchesMoved(const std::vector<Touch>&) {}
    virtual void onTouchesEnded(const std::vector<Touch>&) {}
    virtual void onTouchesCancelled(const std::vector<Touch>& t) { onTouchesEnded(t); }
    // Clipping (scroll views): whether this node hides its descendants at a world point, and
    // whether an ancestor hides this node there. Hit tests skip clipped points.
    virtual bool clipsOutWorldPoint(Vec2) const { return false; }
    bool isClippedAt(Vec2 world) const;
    virtual bool isKeyboardTarget() const { return false; }
    virtual void onKeyPressed(int) {}
    virtual void onKeyReleased(int) {}

    // --- Description (for the driver's dump and for tests) ---------------------------------------
    virtual const char* kindName() const { return "node"; }
    // The picture a node shows (sprites, buttons) or "".
    virtual std::string pictureName() const { return {}; }
    // The text a node shows (labels, edit boxes) or "".
    virtual std::string displayText() const { return {}; }
    // Whether it takes input (buttons can be disabled).
    virtual bool isEnabledForInput() const { return true; }

    // Monotonic order of arrival among siblings (set by addChild).
    uint64_t orderOfArrival() const { return arrival_; }

private:
    // A motion that steps late (Action::stepsLate) takes the frames it missed before its node's
    // place is read or changed, and before the node starts or stops running or pausing.
    void catchUpMotion() const {
        if (lateMotion_) catchUpMotionNow();
    }
    void catchUpMotionNow() const;
    // Whether the action runner has to step this node every frame.
    bool hasFrameActions() const { return actions_.size() > (lateMotion_ ? 1u : 0u); }
    void insertChild(Ref<Node> child, int localZ, int tag, bool setTag);
    void detachChild(size_t index, bool cleanup);

    std::vector<Ref<Node>> children_;
    Node* parent_ = nullptr;
    int localZ_ = 0;
    float globalZ_ = 0;
    int tag_ = -1;
    std::string name_;
    uint64_t arrival_ = 0;
    Ref<Object> userObject_;
    int userData_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = false;
    bool cachedAsPicture_ = false;

    bool running_ = false;
    bool paused_ = false;
    bool transitionFinished_ = false;

    friend class Scheduler;
    friend class ActionRunner;
    std::vector<Ref<Action>> actions_;
    // The node's only action when that steps late, and the runner's step it has stepped through.
    mutable Action* lateMotion_ = nullptr;
    mutable uint64_t lateMotionStep_ = 0;
};

}  // namespace engine
