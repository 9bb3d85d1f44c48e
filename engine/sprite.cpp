/*
 * Keeps a sprite's picture, name and size in step, and plays a list of pictures on a sprite as a
 * timed action. Naming a picture fetches its texture from the shared cache and takes name and size
 * from that texture. The animation swaps pictures through the same path when its frame index
 * changes.
 */
#include "engine/sprite.h"

namespace engine {

bool Sprite::init(const std::string& file) {
    setAnchorPoint({0.5f, 0.5f});
    if (!file.empty()) setTexture(file);
    return true;
}

void Sprite::setTexture(const std::string& file) {
    file_ = file;
    setTexture(TextureCache::shared().addImage(file));
}

void Sprite::setTexture(Ref<Texture> tex) {
    texture_ = std::move(tex);
    if (texture_) {
        file_ = texture_->name();
        setContentSize(texture_->size());
    }
}

void Sprite::stretchTo(Size s) {
    Size c = getContentSize();
    if (c.width > 0 && c.height > 0) setScale(s.width / c.width, s.height / c.height);
}

bool Scale9Sprite::init(const std::string& file, Rect capInsets) {
    caps_ = capInsets;
    return Sprite::init(file);
}

bool Animate::init(std::vector<std::string> frames, float delay, bool restore) {
    if (frames.empty()) return false;
    frames_ = std::move(frames);
    delay_ = delay;
    restore_ = restore;
    duration_ = static_cast<double>(delay) * static_cast<double>(frames_.size());
    return true;
}

void Animate::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    shown_ = -1;
    if (auto* s = dynamic_cast<Sprite*>(t)) original_ = s->fileName();
}

void Animate::update(float t) {
    auto* s = dynamic_cast<Sprite*>(target_);
    if (!s) return;
    // Frame i shows from i*delay; the last frame stays at the end.
    int n = static_cast<int>(frames_.size());
    // With 4 frames, t = 0.5 gives 2.0001, so frame 2. The small addition keeps a product that
    // rounds just under a whole number from showing the previous frame for one more step.
    int i = std::min(n - 1, static_cast<int>(t * static_cast<float>(n) + 1e-4f));
    if (t >= 1) i = n - 1;
    if (i != shown_) {
        shown_ = i;
        s->setTexture(frames_[static_cast<size_t>(i)]);
    }
    if (t >= 1 && restore_) s->setTexture(original_);
}

void Animate::stop() {
    if (restore_ && target_ && !original_.empty())
        if (auto* s = dynamic_cast<Sprite*>(target_)) s->setTexture(original_);
}

}  // namespace engine
