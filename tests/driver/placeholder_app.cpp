#include "placeholder_app.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/menu.h"
#include "engine/notification.h"
#include "engine/scene.h"
#include "engine/sprite.h"

namespace desktop {
namespace {

using engine::Ref;
using engine::Vec2;

// Text without a font: sized by a rough measure of its characters.
class PlaceholderLabel : public engine::Node {
public:
    static Ref<PlaceholderLabel> create(std::string text, float fontSize) {
        return engine::create<PlaceholderLabel>(std::move(text), fontSize);
    }
    bool init(std::string text, float fontSize) {
        fontSize_ = fontSize;
        setAnchorPoint({0.5f, 0.5f});
        setText(std::move(text));
        return true;
    }
    void setText(std::string text) {
        text_ = std::move(text);
        setContentSize({0.6f * fontSize_ * static_cast<float>(text_.size()), 1.2f * fontSize_});
    }
    const char* kindName() const override { return "label"; }
    std::string displayText() const override { return text_; }

private:
    std::string text_;
    float fontSize_ = 0;
};

Ref<PlaceholderLabel> label(engine::Node* parent, const std::string& text, float fontSize, Vec2 at) {
    auto l = PlaceholderLabel::create(text, fontSize);
    l->setPosition(at);
    parent->addChild(l.get());
    return l;
}

Ref<engine::MenuItemSprite> textButton(engine::Menu* menu, const std::string& text, Vec2 at,
                                       engine::MenuItem::Callback cb) {
    auto face = PlaceholderLabel::create(text, 36);
    auto b = engine::MenuItemSprite::create(face.get(), nullptr, nullptr, std::move(cb));
    b->setPosition(at);
    menu->addChild(b.get());
    return b;
}

Ref<engine::MenuItemImage> imageButton(engine::Menu* menu, const std::string& picture, Vec2 at,
                                       engine::MenuItem::Callback cb) {
    auto b = engine::MenuItemImage::create(picture, "", "", std::move(cb));
    b->setPosition(at);
    menu->addChild(b.get());
    return b;
}

std::string layoutPoint(Vec2 p) {
    float h = engine::Director::shared().getVisibleSize().height;
    return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(h - p.y));
}

// The strip at the bottom where a token can be dragged about.
class DragArea : public engine::Layer {
public:
    static Ref<DragArea> create(PlaceholderLabel* status) { return engine::create<DragArea>(status); }
    bool init(PlaceholderLabel* status) {
        if (!Layer::init()) return false;
        status_ = status;
        setContentSize({1280, 150});
        setTouchEnabled(true);
        token_ = engine::Sprite::create("token.png");
        token_->setPosition(100, 75);
        addChild(token_.get());
        return true;
    }
    void onTouchesBegan(const std::vector<engine::Touch>& t) override {
        dragging_ = containsWorldPoint(t.front().location);
    }
    void onTouchesMoved(const std::vector<engine::Touch>& t) override {
        if (dragging_) token_->setPosition(convertToNodeSpace(t.front().location));
    }
    void onTouchesEnded(const std::vector<engine::Touch>& t) override {
        if (!dragging_) return;
        dragging_ = false;
        status_->setText("Dropped at " + layoutPoint(t.front().location));
    }

private:
    PlaceholderLabel* status_ = nullptr;
    Ref<engine::Sprite> token_;
    bool dragging_ = false;
};

// Hears the keys: back runs `onBack`, any other key shows its code.
class KeyListener : public engine::Layer {
public:
    static Ref<KeyListener> create(PlaceholderLabel* status, std::function<void()> onBack) {
        return engine::create<KeyListener>(status, std::move(onBack));
    }
    bool init(PlaceholderLabel* status, std::function<void()> onBack) {
        if (!Layer::init()) return false;
        status_ = status;
        onBack_ = std::move(onBack);
        setKeyboardEnabled(true);
        return true;
    }
    void onKeyReleased(int code) override {
        if (code == engine::keys::kBack) onBack_();
        else if (status_) status_->setText("Key " + std::to_string(code));
    }

private:
    PlaceholderLabel* status_ = nullptr;
    std::function<void()> onBack_;
};

Ref<engine::Scene> settingsScene() {
    auto scene = engine::Scene::create();
    label(scene.get(), "Settings", 48, {640, 700});
    auto menu = engine::Menu::create();
    scene->addChild(menu.get());
    textButton(menu.get(), "Back", {640, 400}, [](engine::Object*) { engine::Director::shared().popScene(); });
    scene->addChild(KeyListener::create(nullptr, [] { engine::Director::shared().popScene(); }));
    return scene;
}

Ref<engine::Scene> homeScene() {
    auto scene = engine::Scene::create();
    label(scene.get(), "Nuvora", 48, {640, 740});
    PlaceholderLabel* status = label(scene.get(), "Ready", 30, {640, 660}).get();
    PlaceholderLabel* taps = label(scene.get(), "Taps: 0", 30, {640, 610}).get();
    label(scene.get(), "Secret", 30, {640, 200})->setVisible(false);
    label(scene.get(), "Offscreen", 30, {1500, 400});

    auto menu = engine::Menu::create();
    scene->addChild(menu.get());
    imageButton(menu.get(), "button_play.png", {640, 520}, [taps](engine::Object*) {
        // The menu calls a copy of the handler, so the count lives on the label.
        int count = taps->getUserData() + 1;
        taps->setUserData(count);
        taps->setText("Taps: " + std::to_string(count));
        engine::NotificationCenter::shared().postNotification("placeholder.tap", std::to_string(count));
    });
    for (int i = 1; i <= 2; ++i)
        imageButton(menu.get(), "star.png", {440.0f + 400.0f * static_cast<float>(i - 1), 520},
                    [status, i](engine::Object*) { status->setText("Star " + std::to_string(i)); });
    textButton(menu.get(), "Settings", {640, 380},
               [](engine::Object*) { engine::Director::shared().pushScene(settingsScene().get()); });
    textButton(menu.get(), "Locked", {640, 300}, [status](engine::Object*) { status->setText("Unlocked"); })
        ->setEnabled(false);

    scene->addChild(DragArea::create(status));
    scene->addChild(KeyListener::create(status, [] { engine::Director::shared().end(); }));
    return scene;
}

}  // namespace

bool PlaceholderApp::applicationDidFinishLaunching() {
    engine::Director& d = engine::Director::shared();
    if (!d.hasView()) d.createView("Nuvora", {1280, 800});
    d.setDesignResolutionExactFit({1280, 800});
    d.setAnimationInterval(1.0 / 60);
    d.runWithScene(homeScene().get());
    // A debug line and a warning, for the tests of where the log goes.
    engine::log("placeholder: launched");
    engine::logTagged(engine::LogPriority::Warn, "Placeholder", "no game in this program");
    return true;
}

}  // namespace desktop
