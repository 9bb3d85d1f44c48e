/*
 * Turns touches into button presses and keeps each button's visible face in step with its state. A
 * touch that begins on an item is claimed by the menu, which then moves the highlight as the
 * finger slides and activates the highlighted item on release. Changes of selection, enabling or
 * face images all end in updateFaces, which shows the face shownFace picks and hides the others.
 * The pressed item is held by a counted reference in active_, empty while no enabled item is under
 * the finger.
 */
#include "engine/menu.h"

namespace engine {

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    Ref<Node> keep(this);  // the handler may remove the button
    // The handler may set a new callback, which would destroy the function while it runs; the copy
    // keeps it alive.
    Callback cb = callback_;
    cb(this);
}

bool MenuItemSprite::init(Ref<Node> normal, Ref<Node> selected, Ref<Node> disabled, Callback cb) {
    if (!MenuItem::init(std::move(cb))) return false;
    setCascadeOpacityEnabled(true);
    setNormalImage(std::move(normal));
    setSelectedImage(std::move(selected));
    setDisabledImage(std::move(disabled));
    return true;
}

// Setting the same node again changes nothing. A null node just empties the slot, and the old face
// leaves the children either way.
void MenuItemSprite::replaceFace(Ref<Node>& slot, Ref<Node> n) {
    if (slot == n) return;
    if (slot) removeChild(slot.get(), true);
    slot = n;
    if (n) {
        addChild(n, 0);
        n->setAnchorPoint({0, 0});
        n->setPosition(0, 0);
    }
}

void MenuItemSprite::setNormalImage(Ref<Node> n) {
    // Passed as a copy because n is still needed for its size. The normal face alone sets the
    // button's size, and with it the touch area.
    replaceFace(normal_, n);
    if (n) setContentSize(n->getContentSize());
    updateFaces();
}
void MenuItemSprite::setSelectedImage(Ref<Node> n) { replaceFace(selected_, std::move(n)); updateFaces(); }
void MenuItemSprite::setDisabledImage(Ref<Node> n) { replaceFace(disabled_, std::move(n)); updateFaces(); }

void MenuItemSprite::selected() { MenuItem::selected(); updateFaces(); }
void MenuItemSprite::unselected() { MenuItem::unselected(); updateFaces(); }
void MenuItemSprite::setEnabled(bool e) { MenuItem::setEnabled(e); updateFaces(); }

// A missing face falls back to the normal one: a disabled button without a disabled face shows
// normal, even while selected. The result is null when that is missing too.
Node* MenuItemSprite::shownFace() const {
    if (!isEnabled() && disabled_) return disabled_.get();
    if (isEnabled() && isSelected() && selected_) return selected_.get();
    return normal_.get();
}

void MenuItemSprite::updateFaces() {
    Node* shown = shownFace();
    for (Node* f : {normal_.get(), selected_.get(), disabled_.get()})
        if (f) f->setVisible(f == shown);
}

std::string MenuItemSprite::pictureName() const {
    Node* f = shownFace();
    return f ? f->pictureName() : std::string();
}

std::string MenuItemSprite::displayText() const {
    Node* f = shownFace();
    return f ? f->displayText() : std::string();
}

bool MenuItemImage::init(const std::string& normal, const std::string& selected,
                         const std::string& disabled, Callback cb) {
    return MenuItemSprite::init(face(normal), face(selected), face(disabled), std::move(cb));
}

bool Menu::init() {
    if (!Layer::init()) return false;
    setCascadeOpacityEnabled(true);
    return true;
}

MenuItem* Menu::itemAt(Vec2 world) const {
    auto kids = sortedChildren();
    // Walks backwards so that the item sorted last, the topmost, is found first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->containsWorldPoint(world) && !item->isClippedAt(world))
            return item;
    }
    return nullptr;
}

MenuItem* Menu::enabledItemAt(Vec2 world) const {
    MenuItem* item = itemAt(world);
    return item && item->isEnabled() ? item : nullptr;
}

bool Menu::onTouchBegan(const Touch& t) {
    // One touch at a time: a second finger is refused until the first ends or is cancelled.
    if (!enabled_ || !isVisibleInTree() || tracking_) return false;
    MenuItem* item = itemAt(t.location);
    if (!item) return false;
    // Set for a disabled item too, with active_ left empty. Sliding from there onto an enabled
    // item still highlights it.
    tracking_ = true;
    if (item->isEnabled()) {
        active_ = item;
        active_->selected();
    }
    return true;
}

void Menu::onTouchMoved(const Touch& t) {
    MenuItem* now = enabledItemAt(t.location);
    if (now == active_.get()) return;
    if (active_) active_->unselected();
    active_ = now;
    if (active_) active_->selected();
}

void Menu::onTouchEnded(const Touch& t) {
    tracking_ = false;
    // The menu's state is cleared before the handler runs, and the local reference keeps the item
    // alive if the handler takes the menu down.
    Ref<MenuItem> item = std::move(active_);
    active_.reset();
    if (!item) return;
    item->unselected();
    // Checked again at the release point, which may differ from the last move.
    if (item->containsWorldPoint(t.location) && !item->isClippedAt(t.location) && item->isEnabled())
        item->activate();
}

void Menu::onTouchCancelled(const Touch&) {
    tracking_ = false;
    if (active_) active_->unselected();
    active_.reset();
}

void Menu::onExit() {
    tracking_ = false;
    active_.reset();
    Layer::onExit();
}

}  // namespace engine
