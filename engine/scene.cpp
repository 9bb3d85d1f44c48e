/*
 * Sizes scenes and layers to the director's visible area when they are initialised, and gives a
 * colour layer its own size, colour and opacity on top of that.
 */
#include "engine/scene.h"

#include "engine/director.h"

namespace engine {

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::shared().getVisibleSize());
    return true;
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::shared().getVisibleSize());
    return true;
}

bool LayerColor::init(Color4B c) {
    Size s = Director::shared().getVisibleSize();
    return init(c, s.width, s.height);
}

bool LayerColor::init(Color4B c, float w, float h) {
    if (!Layer::init()) return false;
    // Must follow Layer::init, which has just set the visible size.
    setContentSize({w, h});
    setColor({c.r, c.g, c.b});
    setOpacity(c.a);
    return true;
}

}  // namespace engine
