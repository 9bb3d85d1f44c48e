#pragma once
// Scenes (the roots of the node tree) and layers (full-screen or sized containers that can take
// touches and keys). Both are placed by their lower-left corner.

#include <vector>

#include "engine/node.h"

namespace engine {

struct Touch {
    int id = 0;
    Vec2 location;  // engine space
    Vec2 previous;
    Vec2 start;
};

namespace keys {
constexpr int kBack = 6;
constexpr int kEnter = 35;
constexpr int kBackspace = 7;
}  // namespace keys

class Scene : public Node {
public:
    static Ref<Scene> create() { return engine::create<Scene>(); }
    bool init() override;
    const char* kindName() const override { return "scene"; }
};

class Layer : public Node {
public:
    static Ref<Layer> create() { return engine::create<Layer>(); }
    bool init() override;
    const char* kindName() const override { return "layer"; }

    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // OneByOne: the layer claims a touch by returning true from onTouchBegan and then gets its
    // moves and end; AllAtOnce: it gets every touch that no one-by-one target claimed.
    void setTouchMode(TouchMode m) { mode_ = m; }
    TouchMode touchMode() const override { return touchEnabled_ ? mode_ : TouchMode::None; }
    void setKeyboardEnabled(bool on) { keyboardEnabled_ = on; }
    bool isKeyboardEnabled() const { return keyboardEnabled_; }
    bool isKeyboardTarget() const override { return keyboardEnabled_; }

private:
    bool touchEnabled_ = false;
    bool keyboardEnabled_ = false;
    TouchMode mode_ = TouchMode::AllAtOnce;
};

// A layer filled with one colour.
class LayerColor : public Layer {
public:
    static Ref<LayerColor> create(Color4B c) { return engine::create<LayerColor>(c); }
    static Ref<LayerColor> create(Color4B c, float w, float h) { return engine::create<LayerColor>(c, w, h); }
    bool init(Color4B c);
    bool init(Color4B c, float w, float h);
    const char* kindName() const override { return "colorlayer"; }
};

}  // namespace engine
