#pragma once
// The base layer of every screen and popup.
//
// Layout coordinates: a layer's own design space with y pointing down from its top edge. Sprites
// and buttons are placed by their top-left corner, labels by their centre. A popup uses its own
// size, so its layout coordinates start at its own top-left corner.
//
// Popups: the opener raises its bDialogOpen (its handlers then ignore input) and becomes the
// popup's ownerLayer. The owner keeps count of the popups open over it: its flag stays raised
// while any of them shows, however they stack, and falls when the last one closes, is removed or
// goes with its scene.

#include <functional>
#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/menu.h"
#include "engine/notification.h"
#include "engine/scene.h"
#include "engine/sprite.h"

class GraphicsBase : public engine::Layer {
public:
    using Callback = engine::MenuItem::Callback;

    static constexpr const char* fontName = "Arial Bold";
    static constexpr const char* fontname = "Arial Bold";
    static constexpr const char* BMfontName = "fonts/font.fnt";
    // The one font that the label helpers take as given; any other name becomes fontName.
    static constexpr const char* kOwnFont = "fonts/advertregular.ttf";

    // A layer with only the engine layer's initialisation: metrics stay zero until initBase.
    static engine::Ref<GraphicsBase> create() { return engine::create<GraphicsBase>(); }
    // A new scene holding `layer`; null when the layer is null (its initialisation failed).
    static engine::Ref<engine::Scene> wrapInScene(engine::Ref<GraphicsBase> layer);

    ~GraphicsBase() override;

    // Full-screen layer: metrics from the visible area.
    bool initBase();
    // Popup of w x h: its own metrics, scale 1, placed by its lower-left corner.
    bool initBase(float w, float h);

    // One font unit is the design width / 480 x 24 (64 at 1280); sizes are whole numbers.
    static int fontUnit(double factor);

    // Layout point -> engine point of this layer.
    engine::Vec2 layoutPoint(float x, float y) const;
    // The engine point of the centre of a box of `size` whose top-left corner is at (x, y).
    engine::Vec2 layoutCentre(float x, float y, engine::Size size) const;

    // --- Add helpers. Without a target layer the node goes to this layer at z nNextZ++; with one,
    // to the target at z = its number of children + 1. -------------------------------------------
    engine::Ref<engine::Sprite> addGraphics(float x, float y, const std::string& file,
                                            engine::Node* layer = nullptr);
    // The selected picture defaults to the normal one, the disabled one to the selected one.
    engine::Ref<engine::MenuItemImage> addButton(float x, float y, const std::string& normal,
                                                 const std::string& selected,
                                                 const std::string& disabled, Callback callback,
                                                 engine::Node* layer = nullptr);
    // A member handler, called only while its target lives (the button may be in another
    // layer); the pictures are taken as given (an empty name leaves a face out).
    template <class T, class C>
    engine::Ref<engine::MenuItemImage> addButton(float x, float y, const std::string& normal,
                                                 const std::string& selected,
                                                 const std::string& disabled, T* target,
                                                 void (C::*selector)(engine::Object*),
                                                 engine::Node* layer = nullptr) {
        return placeButton(x, y,
                           engine::MenuItemImage::create(normal, selected, disabled,
                                                         engine::weakCall(target, selector)),
                           layer);
    }
    engine::Ref<engine::BitmapLabel> addBMLabel(float x, float y, const std::string& text,
                                                float size, engine::Node* layer = nullptr);
    engine::Ref<engine::Label> addLabel(float x, float y, const std::string& text, float size,
                                        engine::Node* layer = nullptr);
    engine::Ref<engine::Label> addLabel(float x, float y, const std::string& text,
                                        const std::string& font, float size,
                                        engine::Node* layer = nullptr);

    static void setImage(engine::Sprite* sprite, const std::string& file);
    // Empty names keep the face the item has.
    static void setButtonImage(engine::MenuItemSprite* item, const std::string& normal,
                               const std::string& selected, const std::string& disabled);

    // How long a message bubble shows.
    static constexpr float kBubbleSeconds = 3;
    // A bitmap-font text that rises by rise + 50 points over kBubbleSeconds and goes; it replaces
    // the one this layer shows. It stays on the screen all the way: wrapped when wider than the
    // screen (or than the popup it is shown on), moved in from an edge it would cross.
    engine::Ref<engine::BitmapLabel> showMessageBubble(float x, float y, const std::string& text,
                                                       float size, float rise);

    // --- Popups ---------------------------------------------------------------------------------
    // Opens `popup` over this layer: raises the flag, becomes its owner, centres it and adds it.
    void openPopup(engine::Ref<GraphicsBase> popup);
    // The same without centring, for a popup that places itself.
    void addPopup(engine::Ref<GraphicsBase> popup);
    // The same as openPopup, then the popup grows from 0.1 to `toScale` over 0.3 s.
    void openPopupZoomed(engine::Ref<GraphicsBase> popup, float toScale = 1);
    // Releases the popup's owner at once, then shrinks the popup and removes it.
    void removeDialogZoomed(GraphicsBase* popup);
    // This popup no longer holds its owner's flag, which falls unless another popup of that owner
    // is open. Closing, removing (onExit, cleanup) and destroying a popup each do it; again, it
    // does nothing.
    void releaseOwner();
    // Closes this popup: releases its owner and removes it from its parent with cleanup.
    void closePopup();
    // How many popups are open over this layer.
    size_t openPopupCount() const { return openPopups_.size(); }

    void onExit() override;
    void cleanup() override;

    // --- Themed backgrounds (backgrounds.cpp) --------------------------------------------------
    // A new full-screen layer with the theme's pictures; its boat and bat timers run on this
    // layer. A theme outside 1 to 21 gives an empty layer.
    engine::Ref<GraphicsBase> getBackGroundLayer(int theme, bool animate);
    // The pictures of a theme's background (those that only move included); none for an unknown theme.
    static std::vector<std::string> themePictures(int theme);
    // The ways a decoration crosses the screen (the type of the two loops below); the bats take
    // only the first two.
    enum Crossing { kLeftToRight = 1, kRightToLeft = 2, kBoatCrossing = 4 };
    // Drive across, again and again: in view, below the screen, back out of view, up to the start.
    void animateGraphics(engine::Sprite* sprite, float a, float b, int type);
    void animateBatGraphics(engine::Sprite* sprite, float a, float b, int type);
    void hideShowBoats(float dt);
    void batAmin(float dt);
    void batAmin1(float dt);
    void changePlaePosition(engine::Node* sprite);

    // The class of this layer ("BingoMenu"), read from its type. Each screen and popup carries it
    // as its node name once initialised, which the driver's dumps and the tests go by; a new
    // class needs nothing for it. Plain container layers (exactly GraphicsBase) stay unnamed.
    std::string className() const;

    // Kept for the screens' common interface; nothing overrides or calls them.
    virtual std::string getBackupData() { return {}; }
    virtual bool restoreData(const std::string&) { return true; }
    virtual void notificationScore(int, engine::String*) {}

    int nWidth = 0;
    int nHeight = 0;
    float layoutScaleX = 0;
    float layoutScaleY = 0;
    engine::Size visibleSize;
    engine::Vec2 visibleOrigin;
    float layoutWidth = 0;
    float layoutHeight = 0;
    int nNextZ = 0;
    bool bDialogOpen = false;
    // Not owned: the layer that opened this popup.
    engine::Weak<GraphicsBase> ownerLayer;
    engine::Weak<engine::BitmapLabel> messageBubble;

    // Decorations of the background this layer asked for (they live in that layer).
    engine::Weak<engine::Sprite> boatSprite1;
    engine::Weak<engine::Sprite> boatSprite2;
    int nBatFrame1 = 0;
    engine::Weak<engine::Sprite> batSprite1;
    int nBatFrame2 = 0;
    engine::Weak<engine::Sprite> batSprite2;

protected:
    engine::Ref<engine::MenuItemImage> placeButton(float x, float y,
                                                   engine::Ref<engine::MenuItemImage> item,
                                                   engine::Node* layer);
    void addNode(engine::Ref<engine::Node> node, engine::Node* layer);

private:
    void resetBase();
    // A new bubble, about to rise `rise` points, wrapped and moved so that it stays on the screen.
    void keepBubbleOnScreen(engine::BitmapLabel& bubble, float rise) const;
    // A popup of this layer is gone: the flag falls with the last one.
    void popupClosed(GraphicsBase* popup);
    std::vector<engine::Weak<GraphicsBase>> openPopups_;
    void nextBatFrame(int& counter, engine::Sprite* bat);
    void flyBanner(engine::Sprite* banner);
};
