#pragma once
// Sprites: a picture drawn centred on its anchor, sized by its texture (or stretched), and
// frame animations over a list of pictures.

#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class Sprite : public Node {
public:
    // A sprite of a picture name; a missing picture gets the placeholder texture.
    static Ref<Sprite> create(const std::string& file) { return engine::create<Sprite>(file); }
    static Ref<Sprite> create() { return engine::create<Sprite>(std::string()); }
    bool init(const std::string& file);

    void setTexture(const std::string& file);
    void setTexture(Ref<Texture> tex);
    Texture* getTexture() const { return texture_.get(); }
    const std::string& fileName() const { return file_; }
    // Scales so the picture covers exactly this size.
    void stretchTo(Size s);

    bool isFlippedX() const { return flipX_; }
    void setFlippedX(bool f) { flipX_ = f; }
    bool isFlippedY() const { return flipY_; }
    void setFlippedY(bool f) { flipY_ = f; }

    const char* kindName() const override { return "sprite"; }
    std::string pictureName() const override { return file_; }

private:
    Ref<Texture> texture_;
    std::string file_;
    bool flipX_ = false, flipY_ = false;
};

// A sprite whose picture stretches by nine slices (corners keep their size).
class Scale9Sprite : public Sprite {
public:
    static Ref<Scale9Sprite> create(const std::string& file, Rect capInsets = {}) {
        return engine::create<Scale9Sprite>(file, capInsets);
    }
    bool init(const std::string& file, Rect capInsets);
    void setPreferredSize(Size s) { setContentSize(s); }
    Size getPreferredSize() const { return getContentSize(); }
    const Rect& capInsets() const { return caps_; }
    const char* kindName() const override { return "scale9sprite"; }

private:
    Rect caps_;
};

// Shows the pictures one after another on a sprite, `delay` seconds each.
class Animate : public IntervalAction {
public:
    static Ref<Animate> create(std::vector<std::string> frames, float delayPerFrame, bool restore = false) {
        return engine::create<Animate>(std::move(frames), delayPerFrame, restore);
    }
    bool init(std::vector<std::string> frames, float delay, bool restore);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Ref<Action> clone() const override { return create(frames_, delay_, restore_); }

private:
    std::vector<std::string> frames_;
    float delay_ = 0;
    bool restore_ = false;
    std::string original_;
    int shown_ = -1;
};

}  // namespace engine
