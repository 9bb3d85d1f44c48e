#pragma once
// Menus of buttons. A tap goes to the topmost visible item under the point: an enabled one
// shows its selected face while pressed and is un-highlighted before its handler runs, so a
// handler may set a lasting face of its own; a disabled (greyed) one takes the touch and does
// nothing, so that no button it covers, in its menu or below, gets a tap its player aimed at it.

#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/scene.h"
#include "engine/sprite.h"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Object* sender)>;
    bool init(Callback cb) { callback_ = std::move(cb); setAnchorPoint({0.5f, 0.5f}); return true; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    // A member of a target that may go before the button: once it has, a tap does nothing.
    template <class T, class C>
    void setTarget(T* target, void (C::*fn)(Object*)) {
        callback_ = weakCall(target, fn);
    }
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isEnabledForInput() const override { return enabled_; }
    const char* kindName() const override { return "button"; }

private:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

// A button with normal, selected and disabled faces (any nodes; sprites for image buttons).
class MenuItemSprite : public MenuItem {
public:
    static Ref<MenuItemSprite> create(Ref<Node> normal, Ref<Node> selected, Ref<Node> disabled,
                                      Callback cb) {
        return engine::create<MenuItemSprite>(std::move(normal), std::move(selected),
                                              std::move(disabled), std::move(cb));
    }
    bool init(Ref<Node> normal, Ref<Node> selected, Ref<Node> disabled, Callback cb);
    void setNormalImage(Ref<Node> n);
    void setSelectedImage(Ref<Node> n);
    void setDisabledImage(Ref<Node> n);
    Node* getNormalImage() const { return normal_.get(); }
    Node* getSelectedImage() const { return selected_.get(); }
    Node* getDisabledImage() const { return disabled_.get(); }
    void selected() override;
    void unselected() override;
    void setEnabled(bool e) override;
    // The face shown now.
    Node* shownFace() const;
    std::string pictureName() const override;
    std::string displayText() const override;

private:
    void replaceFace(Ref<Node>& slot, Ref<Node> n);
    void updateFaces();
    Ref<Node> normal_, selected_, disabled_;
};

class MenuItemImage : public MenuItemSprite {
public:
    // Empty names leave a face out.
    static Ref<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Callback cb) {
        return engine::create<MenuItemImage>(normal, selected, disabled, std::move(cb));
    }
    bool init(const std::string& normal, const std::string& selected, const std::string& disabled,
              Callback cb);
    void setNormalImageFile(const std::string& f) { setNormalImage(face(f)); }
    void setSelectedImageFile(const std::string& f) { setSelectedImage(face(f)); }
    void setDisabledImageFile(const std::string& f) { setDisabledImage(face(f)); }

private:
    static Ref<Node> face(const std::string& f) { return f.empty() ? nullptr : Sprite::create(f); }
};

class Menu : public Layer {
public:
    static Ref<Menu> create() { return engine::create<Menu>(); }
    bool init() override;
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    TouchMode touchMode() const override { return TouchMode::OneByOne; }
    bool onTouchBegan(const Touch& t) override;
    void onTouchMoved(const Touch& t) override;
    void onTouchEnded(const Touch& t) override;
    void onTouchCancelled(const Touch& t) override;
    void onExit() override;
    const char* kindName() const override { return "menu"; }

private:
    // The topmost visible item under the point, enabled or not.
    MenuItem* itemAt(Vec2 world) const;
    MenuItem* enabledItemAt(Vec2 world) const;
    bool enabled_ = true;
    bool tracking_ = false;  // a touch began on one of the items
    Ref<MenuItem> active_;
};

}  // namespace engine
