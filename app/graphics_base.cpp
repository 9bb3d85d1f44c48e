#include "app/graphics_base.h"

#include <algorithm>
#include <cmath>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/texture.h"

using engine::Ref;
using engine::Size;
using engine::Vec2;

namespace {
constexpr int kBubbleZ = 15000;
constexpr float kBubbleMargin = 10;  // points kept free between a bubble and the screen's edge
constexpr float kZoomSeconds = 0.3f;
constexpr float kZoomFrom = 0.1f;

// Width of the design space: the visible size under the exact-fit policy.
double designWidth() { return engine::Director::shared().getVisibleSize().width; }
}  // namespace

// A null layer gives a null scene, so a screen that could not be created does not turn into an
// empty one.
Ref<engine::Scene> GraphicsBase::wrapInScene(Ref<GraphicsBase> layer) {
    if (!layer) return nullptr;
    auto scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

GraphicsBase::~GraphicsBase() {
    releaseOwner();
    // Popups going with this layer have no owner to release any more.
    for (const auto& popup : openPopups_)
        if (GraphicsBase* p = popup.get()) p->ownerLayer.reset();
    openPopups_.clear();
    // The children go first, so that the textures only they used are unused by the purge.
    removeAllChildren(true);
    engine::TextureCache::shared().removeUnusedTextures();
}

std::string GraphicsBase::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, so the pointer must be released with std::free
    // and not delete. If it fails, the mangled name is returned instead.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

void GraphicsBase::resetBase() {
    // Called from a subclass's initialisation, when the object already has its final type.
    if (getName().empty() && typeid(*this) != typeid(GraphicsBase)) setName(className());
    setKeyboardEnabled(true);
    nNextZ = 0;
    ownerLayer.reset();
    bDialogOpen = false;
    const auto& director = engine::Director::shared();
    visibleSize = director.getVisibleSize();
    visibleOrigin = director.getVisibleOrigin();
}

// The form for a full screen. The integer sizes drop any fraction and the scales make up for it: a
// width of 1280 gives scale 1, while 1280.5 gives 1280 / 1280.5, just under 1.
bool GraphicsBase::initBase() {
    if (!Layer::init()) return false;
    resetBase();
    layoutWidth = visibleSize.width;
    layoutHeight = visibleSize.height;
    nWidth = static_cast<int>(layoutWidth);
    nHeight = static_cast<int>(layoutHeight);
    layoutScaleX = static_cast<float>(nWidth) / layoutWidth;
    layoutScaleY = static_cast<float>(nHeight) / layoutHeight;
    return true;
}

// The form for a layer with its own size, such as a popup. Coordinates use the whole-number size
// at scale 1, so 400.7 lays out as 400, while the content size keeps the fraction.
bool GraphicsBase::initBase(float w, float h) {
    if (!Layer::init()) return false;
    resetBase();
    nWidth = static_cast<int>(w);
    nHeight = static_cast<int>(h);
    layoutWidth = static_cast<float>(nWidth);
    layoutHeight = static_cast<float>(nHeight);
    layoutScaleX = layoutScaleY = 1;
    setContentSize(Size(w, h));
    setAnchorPoint(Vec2(0, 0));
    return true;
}

// At a design width of 1280 the unit is 1280 / 480 * 24 = 64, so a factor of 0.5 gives 32. The
// fraction is cut off only at the end.
int GraphicsBase::fontUnit(double factor) {
    return static_cast<int>(designWidth() / 480 * 24 * factor);
}

// Turns y over, as callers count down from the top: with height 800, origin 0 and scale 1, y = 100
// becomes 700.
Vec2 GraphicsBase::layoutPoint(float x, float y) const {
    return {visibleOrigin.x + x * layoutScaleX, visibleOrigin.y + layoutHeight - y * layoutScaleY};
}

// Callers give the top left corner, but nodes are placed by their centre. A 200 by 80 picture at
// (100, 50) in a height of 800 lands at (200, 710).
Vec2 GraphicsBase::layoutCentre(float x, float y, Size size) const {
    return {visibleOrigin.x + (size.width / 2 + x) * layoutScaleX,
            visibleOrigin.y + layoutHeight - (size.height / 2 + y) * layoutScaleY};
}

// Later nodes are drawn over earlier ones. A given layer numbers them by its child count, this
// layer by its own counter.
void GraphicsBase::addNode(Ref<engine::Node> node, engine::Node* layer) {
    if (layer)
        layer->addChild(std::move(node), static_cast<int>(layer->getChildrenCount()) + 1);
    else
        addChild(std::move(node), nNextZ++);
}

Ref<engine::Sprite> GraphicsBase::addGraphics(float x, float y, const std::string& file,
                                              engine::Node* layer) {
    auto sprite = engine::Sprite::create(file);
    sprite->setScale(layoutScaleX, layoutScaleY);
    sprite->setPosition(layoutCentre(x, y, sprite->getContentSize()));
    addNode(sprite, layer);
    return sprite;
}

Ref<engine::MenuItemImage> GraphicsBase::addButton(float x, float y, const std::string& normal,
                                                   const std::string& selected,
                                                   const std::string& disabled, Callback callback,
                                                   engine::Node* layer) {
    // Missing pictures fall back step by step: selected to normal, then disabled to whatever
    // selected became.
    const std::string& sel = selected.empty() ? normal : selected;
    const std::string& dis = disabled.empty() ? sel : disabled;
    return placeButton(x, y, engine::MenuItemImage::create(normal, sel, dis, std::move(callback)),
                       layer);
}

// Each button gets a menu of its own at (0, 0), so the item's position can be given directly in
// the layer's coordinates. The item is returned, not the menu that holds it.
Ref<engine::MenuItemImage> GraphicsBase::placeButton(float x, float y,
                                                     Ref<engine::MenuItemImage> item,
                                                     engine::Node* layer) {
    item->setPosition(layoutCentre(x, y, item->getContentSize()));
    auto menu = engine::Menu::create();
    menu->setPosition(0, 0);
    menu->addChild(item);
    addNode(menu, layer);
    return item;
}

Ref<engine::BitmapLabel> GraphicsBase::addBMLabel(float x, float y, const std::string& text,
                                                  float size, engine::Node* layer) {
    auto label = engine::BitmapLabel::create(text, BMfontName, 0, engine::TextHAlign::Left);
    label->setPosition(layoutPoint(x, y));
    addNode(label, layer);
    // The scale is relative to the design width: at 1280, size 32 gives 32 * 1.9 / 64 = 0.95.
    label->setScale(static_cast<float>(size * 1.9 / (designWidth() / 480 * 24)));
    return label;
}

Ref<engine::Label> GraphicsBase::addLabel(float x, float y, const std::string& text, float size,
                                          engine::Node* layer) {
    return addLabel(x, y, text, fontName, size, layer);
}

Ref<engine::Label> GraphicsBase::addLabel(float x, float y, const std::string& text,
                                          const std::string& font, float size,
                                          engine::Node* layer) {
    // Only kOwnFont is taken as asked; other names are replaced by fontName.
    const std::string& face = font == kOwnFont ? font : std::string(fontName);
    auto label = engine::Label::create(text, face, size * 1.1f, Size(), engine::TextHAlign::Center,
                                       engine::TextVAlign::Top);
    label->setPosition(layoutPoint(x, y));
    addNode(label, layer);
    return label;
}

void GraphicsBase::setImage(engine::Sprite* sprite, const std::string& file) {
    if (sprite) sprite->setTexture(engine::TextureCache::shared().addImage(file).get());
}

void GraphicsBase::setButtonImage(engine::MenuItemSprite* item, const std::string& normal,
                                  const std::string& selected, const std::string& disabled) {
    if (!item) return;
    // An empty name leaves that state's picture unchanged; unlike addButton(), nothing falls back
    // here.
    if (!normal.empty()) item->setNormalImage(engine::Sprite::create(normal));
    if (!selected.empty()) item->setSelectedImage(engine::Sprite::create(selected));
    if (!disabled.empty()) item->setDisabledImage(engine::Sprite::create(disabled));
}

void GraphicsBase::keepBubbleOnScreen(engine::BitmapLabel& bubble, float rise) const {
    const Size screen = engine::Director::shared().getVisibleSize();
    const engine::Affine toWorld = nodeToWorldTransform();
    const float layerScale = std::sqrt(std::fabs(toWorld.a * toWorld.d - toWorld.b * toWorld.c));
    const float scale = bubble.getScale() * layerScale;
    if (!(scale > 0)) return;
    // Wider than the screen, or than the popup it is shown on: its lines wrap, between words, to
    // that width less a margin.
    float room = static_cast<float>(screen.width) - 2 * kBubbleMargin;
    if (ownerLayer.get()) room = std::min(room, (static_cast<float>(nWidth) - 2 * kBubbleMargin) * layerScale);
    if (bubble.getContentSize().width * scale > room) bubble.setWidth(room / scale);
    // Then it is moved in from an edge it would cross, at its start or at the top of its rise.
    const Size half{bubble.getContentSize().width * scale / 2, bubble.getContentSize().height * scale / 2};
    Vec2 at = toWorld.apply(bubble.getPosition());
    at.x = std::clamp(at.x, kBubbleMargin + half.width, static_cast<float>(screen.width) - kBubbleMargin - half.width);
    at.y = std::clamp(at.y, half.height, static_cast<float>(screen.height) - half.height - rise);
    bubble.setPosition(toWorld.inverse().apply(at));
}

Ref<engine::BitmapLabel> GraphicsBase::showMessageBubble(float x, float y, const std::string& text,
                                                         float size, float rise) {
    if (auto* old = messageBubble.get()) old->removeFromParentAndCleanup(true);
    // A bubble is gone within seconds: the event log keeps what a player was told.
    engine::EventLog::shared().record("bubble", {{"text", text}, {"screen", getName()}});
    auto bubble = addBMLabel(x, y, text, size);
    keepBubbleOnScreen(*bubble, rise + 50);
    messageBubble.reset(bubble.get());
    bubble->setLocalZOrder(kBubbleZ);
    bubble->setGlobalZOrder(kBubbleZ);
    engine::BitmapLabel* raw = bubble.get();
    bubble->runAction(engine::Sequence::create(
        engine::MoveBy::create(kBubbleSeconds, Vec2(0, rise + 50)),
        engine::CallFunc::create(engine::weakCall(this, [raw](GraphicsBase& owner) {
            if (owner.messageBubble.get() == raw) owner.messageBubble.reset();
        })),
        engine::RemoveSelf::create()));
    return bubble;
}

// Centres the popup with whole-number halves: in a width of 1280, a popup 401 wide starts at 640 -
// 200 = 440.
void GraphicsBase::openPopup(Ref<GraphicsBase> popup) {
    if (!popup) return;
    popup->setPosition(static_cast<float>(nWidth / 2 - popup->nWidth / 2),
                       static_cast<float>(nHeight / 2 - popup->nHeight / 2));
    addPopup(popup);
}

void GraphicsBase::addPopup(Ref<GraphicsBase> popup) {
    if (!popup) return;
    // A popup taken over from another layer is reported closed there first, otherwise that layer
    // would go on counting it as open.
    if (popup->ownerLayer.get() != this) popup->releaseOwner();
    bDialogOpen = true;
    popup->ownerLayer.reset(this);
    bool tracked = false;
    for (const auto& open : openPopups_) tracked = tracked || open.get() == popup.get();
    if (!tracked) openPopups_.emplace_back(popup.get());
    // After three nodes from addNode() (z 0 to 2) a popup gets 4 and the next node 3, so that node
    // stays below the popup.
    addChild(popup, static_cast<int>(getChildrenCount()) + 1);
}

void GraphicsBase::releaseOwner() {
    if (GraphicsBase* owner = ownerLayer.get()) owner->popupClosed(this);
}

void GraphicsBase::popupClosed(GraphicsBase* popup) {
    const auto before = openPopups_.size();
    // Entries whose popup no longer exists go as well, so they cannot keep the list from becoming
    // empty.
    std::erase_if(openPopups_, [popup](const engine::Weak<GraphicsBase>& open) {
        return open.get() == popup || !open.get();
    });
    // One popup may report several times, for instance from closePopup() and then onExit(). The
    // later calls remove nothing, and the size test then leaves the flag alone.
    if (openPopups_.size() < before && openPopups_.empty()) bDialogOpen = false;
}

void GraphicsBase::closePopup() {
    Ref<GraphicsBase> keep(this);  // removal may release the last reference
    releaseOwner();
    removeFromParentAndCleanup(true);
}

void GraphicsBase::onExit() {
    releaseOwner();
    Layer::onExit();
}

void GraphicsBase::cleanup() {
    releaseOwner();
    Layer::cleanup();
}

void GraphicsBase::openPopupZoomed(Ref<GraphicsBase> popup, float toScale) {
    if (!popup) return;
    openPopup(popup);
    // Set in the same call that adds the popup, so it is not drawn at full size before it grows to
    // `toScale`.
    popup->setScale(kZoomFrom);
    popup->runAction(engine::ScaleTo::create(kZoomSeconds, toScale));
}

void GraphicsBase::removeDialogZoomed(GraphicsBase* popup) {
    if (!popup) return;
    // The owner is told before the shrinking starts, so bDialogOpen can already be false during
    // the 0.3 seconds in which the popup is still visible.
    popup->releaseOwner();
    popup->runAction(engine::Sequence::create(engine::ScaleTo::create(kZoomSeconds, kZoomFrom),
                                              engine::RemoveSelf::create()));
}
