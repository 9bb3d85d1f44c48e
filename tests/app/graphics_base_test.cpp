#include "app/graphics_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/network_error_layer.h"
#include "engine/files.h"
#include "engine/texture.h"
#include "support/screen_fixture.h"
#include "support/temp_dir.h"
#include "support/png_header.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

using testing_support::writePngHeader;

// A bare popup with the size it is given. The naming test expects its full type name, so renaming
// it or moving it out of the unnamed namespace changes that text.
struct Popup : GraphicsBase {
    float w = 0, h = 0;
    bool init(float width, float height) {
        w = width;
        h = height;
        return initBase(width, height);
    }
};

class GraphicsBaseTest : public testing_support::ScreenTest {
protected:
    fs::path root;

    void SetUp() override {
        ScreenTest::SetUp();
        root = testing_support::uniqueTempDir("nuvora-graphics-");
        // Checked before the first write, since an empty root would turn the paths below into ones
        // relative to the working folder.
        ASSERT_FALSE(root.empty());
        // The picture is 100 x 50, so its size tells it from btn.png and close.png, which are not
        // written here and measure 100 x 100.
        writePngHeader(root / "gfx" / "box.png", 100, 50);
        FileUtils::shared().setAssetRoot(root.string());
        FileUtils::shared().setSearchPaths({"gfx"});
    }
    void TearDown() override {
        ScreenTest::TearDown();
        fs::remove_all(root);
    }
    // A button whose handler ignores taps while a popup is open, as the screens' handlers do.
    Ref<MenuItemImage> guardedButton(GraphicsBase* layer, float x, float y, int& taps) {
        // The handler holds a plain pointer to the layer and a reference to the counter, so both
        // must outlive the last tap on the button.
        return layer->addButton(x, y, "btn.png", "", "", [layer, &taps](Object*) {
            if (layer->bDialogOpen) return;
            ++taps;
        });
    }
    // Uses the world box instead of the node's position, so the point is right for a button inside
    // a popup that has been moved.
    static Vec2 centreOf(Node* n) {
        const Rect box = n->getWorldBoundingBox();
        return {box.midX(), box.midY()};
    }
};

TEST_F(GraphicsBaseTest, FullScreenMetricsComeFromTheVisibleArea) {
    EXPECT_EQ(screen->nWidth, 1280);
    EXPECT_EQ(screen->nHeight, 800);
    EXPECT_EQ(screen->layoutWidth, 1280);
    EXPECT_EQ(screen->layoutHeight, 800);
    EXPECT_EQ(screen->layoutScaleX, 1);
    EXPECT_EQ(screen->layoutScaleY, 1);
    EXPECT_EQ(screen->visibleOrigin, Vec2(0, 0));
    EXPECT_TRUE(screen->isKeyboardEnabled());
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_EQ(screen->ownerLayer.get(), nullptr);

    auto plain = GraphicsBase::create();
    EXPECT_EQ(plain->nWidth, 0) << "a plain layer has no metrics until initBase";
    EXPECT_FALSE(plain->isKeyboardEnabled());
}

TEST_F(GraphicsBaseTest, ScreensAndPopupsAreNamedAfterTheirClass) {
    EXPECT_EQ(NetworkErrorLayer::create()->getName(), "NetworkErrorLayer");
    EXPECT_EQ(engine::create<Popup>(10.0f, 10.0f)->getName(), "(anonymous namespace)::Popup");
    auto plain = GraphicsBase::create();
    plain->initBase();
    EXPECT_EQ(plain->getName(), "") << "container layers stay unnamed";
    auto named = NetworkErrorLayer::create();
    named->setName("ShownAs");
    // Runs the initialisation a second time, which must not put the class name over the name set
    // above.
    named->getScreenLayer();  // initialised again as a popup
    EXPECT_EQ(named->getName(), "ShownAs") << "a name given is kept";
}

TEST_F(GraphicsBaseTest, SpritesByTopLeftCornerLabelsByCentre) {
    auto sprite = screen->addGraphics(0, 0, "box.png");
    // Layout y runs downwards from the top and engine y upwards from the bottom. For the 100 x 50
    // picture at (0, 0) the centre is x = 0 + 50 and y = 800 - 0 - 25 = 775.
    EXPECT_EQ(sprite->getPosition(), Vec2(50, 775));
    EXPECT_EQ(sprite->getWorldBoundingBox(), Rect(0, 750, 100, 50));

    auto label = screen->addLabel(640, 400, "Hello", 44);
    EXPECT_EQ(label->getPosition(), Vec2(640, 400));
    EXPECT_EQ(label->getFontName(), "Arial Bold");
    // Labels are drawn a tenth larger than asked for: 44 becomes 48.4.
    EXPECT_FLOAT_EQ(label->getFontSize(), 44 * 1.1f);
    EXPECT_EQ(label->getDimensions(), Size());
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlign::Center);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlign::Top);

    EXPECT_EQ(screen->addLabel(0, 0, "a", "fonts/advertregular.ttf", 20)->getFontName(),
              "fonts/advertregular.ttf");
    // A font path that is not accepted falls back to the default font instead of failing.
    EXPECT_EQ(screen->addLabel(0, 0, "a", "fonts/other.ttf", 20)->getFontName(), "Arial Bold");

    // Outside the layer is allowed: a button at (1250, -10) sticks out at the top right.
    auto item = screen->addButton(1250, -10, "btn.png", "", "", [](Object*) {});
    // The top edge lies at 800 + 10 = 810, and the 100-point picture reaches down to 710.
    EXPECT_EQ(item->getWorldBoundingBox(), Rect(1250, 710, 100, 100));
}

TEST_F(GraphicsBaseTest, ZOrderFollowsNextZOrTheTargetsChildren) {
    auto first = screen->addGraphics(0, 0, "a.png");
    auto second = screen->addLabel(0, 0, "b", 10);
    EXPECT_EQ(first->getLocalZOrder(), 0);
    EXPECT_EQ(second->getLocalZOrder(), 1);
    EXPECT_EQ(screen->nNextZ, 2);

    auto target = Node::create();
    for (int i = 0; i < 5; ++i) target->addChild(Node::create());
    auto item = screen->addButton(0, 0, "btn.png", "", "", [](Object*) {}, target);
    // A button is wrapped in a menu of its own, so the target is its grandparent, and the menu
    // carries the z-order.
    EXPECT_EQ(item->getParent()->getParent(), target.get()) << "the button's menu goes to the target";
    // With a target, the z-order is the target's child count plus one: five children give 6. The
    // menu then is the sixth child, so the label below gets 7.
    EXPECT_EQ(item->getParent()->getLocalZOrder(), 6);
    EXPECT_EQ(screen->nNextZ, 2) << "a target layer leaves nNextZ alone";
    EXPECT_EQ(screen->addBMLabel(0, 0, "c", 44, target)->getLocalZOrder(), 7);
}

TEST_F(GraphicsBaseTest, BitmapLabelScaleFollowsTheDesignWidth) {
    struct Case {
        float designWidth;
        float size;
        float scale;
        int unitOf07;
    };
    // The scale fits 1.9 x size / (design width / 20). At width 1280 the unit is 64, so size 44
    // gives 1.9 x 44 / 64 = 1.30625; at 960 it is 48, so size 48 gives 1.9. fontUnit() takes a
    // share of the same unit and cuts the fraction: 0.7 x 64 = 44.8 becomes 44, and 0.7 x 48 =
    // 33.6 becomes 33.
    for (const Case c : {Case{1280, 64, 1.9f, 44}, Case{1280, 44, 1.30625f, 44},
                         Case{960, 48, 1.9f, 33}}) {
        director().setDesignResolutionExactFit({c.designWidth, 640});
        auto label = screen->addBMLabel(100, 100, "Level 2", c.size);
        EXPECT_FLOAT_EQ(label->getScaleX(), c.scale) << c.designWidth << " " << c.size;
        EXPECT_FLOAT_EQ(label->getScaleY(), c.scale);
        EXPECT_EQ(label->fontFile(), "fonts/font.fnt");
        EXPECT_EQ(label->getAlignment(), TextHAlign::Left);
        EXPECT_EQ(label->getWidth(), 0);
        EXPECT_EQ(GraphicsBase::fontUnit(0.7), c.unitOf07);
    }
    // Back at width 1280 the unit is 64 again, and 0.4 x 64 = 25.6 is cut to 25.
    director().setDesignResolutionExactFit({1280, 800});
    EXPECT_EQ(GraphicsBase::fontUnit(0.4), 25);
}

TEST_F(GraphicsBaseTest, ButtonPicturesDefaultOnlyInTheCallbackForm) {
    struct Case {
        const char* normal;
        const char* selected;
        const char* disabled;
        const char* wantSelected;
        const char* wantDisabled;
    };
    // A missing selected picture takes the normal one, and a missing disabled picture takes
    // whatever the selected one ended up as: "s.png" in the second row, "n.png" in the first.
    for (const Case c : {Case{"n.png", "", "", "n.png", "n.png"},
                         Case{"n.png", "s.png", "", "s.png", "s.png"},
                         Case{"n.png", "", "d.png", "n.png", "d.png"},
                         Case{"n.png", "s.png", "d.png", "s.png", "d.png"}}) {
        auto item = screen->addButton(0, 0, c.normal, c.selected, c.disabled, [](Object*) {});
        EXPECT_EQ(item->getNormalImage()->pictureName(), c.normal);
        EXPECT_EQ(item->getSelectedImage()->pictureName(), c.wantSelected);
        EXPECT_EQ(item->getDisabledImage()->pictureName(), c.wantDisabled);
    }
    struct Handler : Object {
        int taps = 0;
        void tapped(Object*) { ++taps; }
    };
    Ref<Handler> handler{new Handler};
    // The form with a target object and a member function leaves missing pictures null, so code
    // that uses such an item must expect null. The tap below shows that the button works without
    // them.
    auto item = screen->addButton(0, 0, "n.png", "", "", handler.get(), &Handler::tapped);
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    director().tap(centreOf(item));
    EXPECT_EQ(handler->taps, 1);

    // Sets all three pictures, including the two this button did not have before.
    GraphicsBase::setButtonImage(item, "n2.png", "s2.png", "d2.png");
    EXPECT_EQ(item->getNormalImage()->pictureName(), "n2.png");
    EXPECT_EQ(item->getSelectedImage()->pictureName(), "s2.png");
    EXPECT_EQ(item->getDisabledImage()->pictureName(), "d2.png");
    auto sprite = screen->addGraphics(0, 0, "a.png");
    GraphicsBase::setImage(sprite, "box.png");
    // The sprite takes the size of its new picture.
    EXPECT_EQ(sprite->getContentSize(), Size(100, 50));
}

TEST_F(GraphicsBaseTest, AMemberHandlerWhoseTargetHasGoneDoesNothing) {
    // A popup's button placed in the screen under it outlives the popup.
    static int taps = 0;
    // A local class cannot use the automatic variables of its function, so the counter is static.
    // It also stays readable after the popup has gone.
    struct Counter : Popup {
        void tapped(Object*) { ++taps; }
    };
    auto popup = engine::create<Counter>(400.0f, 300.0f);
    // The last argument puts the button into the screen, so it is not destroyed with the popup
    // that handles it.
    auto item = popup->addButton(0, 0, "n.png", "", "", popup.get(), &Counter::tapped, screen.get());
    director().tap(centreOf(item));
    EXPECT_EQ(taps, 1);
    // Drops the popup's last reference. The button must neither keep its target alive nor call it
    // afterwards, otherwise the next tap would count or touch freed memory.
    popup.reset();
    director().tap(centreOf(item));
    EXPECT_EQ(taps, 1);
}

TEST_F(GraphicsBaseTest, PopupIsCentredOnItsOwnerAndUsesItsOwnLayout) {
    // Two children on the screen make the popup's expected z-order 2 + 1 = 3.
    screen->addGraphics(0, 0, "a.png");
    screen->addGraphics(0, 0, "a.png");
    auto popup = engine::create<Popup>(787.0f, 500.0f);
    EXPECT_EQ(popup->nWidth, 787);
    EXPECT_EQ(popup->layoutHeight, 500);
    EXPECT_EQ(popup->getContentSize(), Size(787, 500));
    EXPECT_EQ(popup->getAnchorPoint(), Vec2(0, 0));
    int taps = 0;
    auto close = popup->addButton(741, -23, "close.png", "", "", [&](Object*) { ++taps; });

    screen->openPopup(popup);
    // Centred on 1280 x 800: (1280 - 787) / 2 = 246.5 is rounded to 247, and (800 - 500) / 2 =
    // 150.
    EXPECT_EQ(popup->getPosition(), Vec2(247, 150));
    EXPECT_EQ(popup->getLocalZOrder(), 3) << "owner's children + 1";
    EXPECT_TRUE(screen->bDialogOpen);
    EXPECT_EQ(popup->ownerLayer.get(), screen.get());

    // The 100 x 100 placeholder of the close button sticks out 23 points above the popup.
    EXPECT_EQ(close->getWorldBoundingBox(), Rect(247 + 741, 150 + 500 + 23 - 100, 100, 100));
    // The popup's top edge is at 650, so y = 665 lies outside its own area but inside the button,
    // which spans 573 to 673.
    director().tap({247 + 790, 150 + 500 + 15});
    EXPECT_EQ(taps, 1) << "the part above the popup's top edge takes the tap";
    // Positions inside a popup count from its own top edge: 500 - 140 = 360.
    EXPECT_EQ(popup->addLabel(393, 140, "x", 44)->getPosition(), Vec2(393, 360));
}

TEST_F(GraphicsBaseTest, OwnersButtonsIgnoreTapsWhileAPopupIsOpen) {
    int ownerTaps = 0;
    auto ownerButton = guardedButton(screen, 20, 20, ownerTaps);
    const Vec2 ownerPoint = centreOf(ownerButton);

    auto popup = engine::create<Popup>(400.0f, 300.0f);
    int popupTaps = 0;
    auto inner = guardedButton(popup, 10, 10, popupTaps);
    auto closeButton = popup->addButton(300, 200, "close.png", "", "",
                                        [&](Object*) { popup->closePopup(); });
    screen->openPopup(popup);
    // Taken after the opening, because openPopup() moves the popup and its buttons with it.
    const Vec2 innerPoint = centreOf(inner);
    const Vec2 closePoint = centreOf(closeButton);

    // The popup covers x from 440 to 840, so this point is clear of it, and the owner's handler
    // has to refuse the tap by its flag.
    director().tap(ownerPoint);
    EXPECT_EQ(ownerTaps, 0);
    director().tap(innerPoint);
    EXPECT_EQ(popupTaps, 1) << "the popup's own buttons work";
    director().tap(closePoint);
    EXPECT_EQ(popup->getParent(), nullptr);
    director().tap(ownerPoint);
    EXPECT_EQ(ownerTaps, 1) << "after the close the owner's buttons work again";
}

// Two popups over one screen, the second over the first's place: the screen waits until both have
// gone, whichever goes first and however it goes.
TEST_F(GraphicsBaseTest, TheOwnerWaitsUntilItsLastPopupHasGone) {
    using Close = std::function<void(Popup&)>;
    struct Case {
        const char* how;
        Close close;
    };
    // The ways a popup can leave. The two plain removals bypass closePopup(), so the owner must be
    // released by the removal itself. The zoomed close is called on an unrelated layer and has to
    // find the owner through the popup.
    const Case cases[] = {
        {"its close", [](Popup& p) { p.closePopup(); }},
        {"removed with cleanup", [](Popup& p) { p.removeFromParentAndCleanup(true); }},
        {"removed without cleanup", [](Popup& p) { p.removeFromParentAndCleanup(false); }},
        {"the zoomed close", [](Popup& p) { GraphicsBase::create()->removeDialogZoomed(&p); }},
    };
    for (const Case& c : cases) {
        for (bool topFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.how) + (topFirst ? ", top first" : ", bottom first"));
            int ownerTaps = 0;
            auto ownerButton = guardedButton(screen, 20, 20, ownerTaps);
            auto bottom = engine::create<Popup>(787.0f, 500.0f);
            auto top = engine::create<Popup>(600.0f, 400.0f);
            screen->openPopup(bottom);
            screen->openPopup(top);
            // The owner counts its popups. A single flag cleared by the first close would let taps
            // through while the other popup still shows.
            EXPECT_EQ(screen->openPopupCount(), 2u);

            c.close(topFirst ? *top : *bottom);
            EXPECT_TRUE(screen->bDialogOpen) << "one popup still shows";
            director().tap(centreOf(ownerButton));
            EXPECT_EQ(ownerTaps, 0);

            c.close(topFirst ? *bottom : *top);
            EXPECT_FALSE(screen->bDialogOpen);
            EXPECT_EQ(screen->openPopupCount(), 0u);
            director().tap(centreOf(ownerButton));
            EXPECT_EQ(ownerTaps, 1);
            run(0.4);  // the zoomed close's shrink
            // The same screen serves all combinations, so the old button goes before the next
            // round puts another at the same place.
            screen->removeAllChildren(true);
        }
    }
}

TEST_F(GraphicsBaseTest, APopupOverAPopupHoldsOnlyItsOwnersFlag) {
    auto first = engine::create<Popup>(787.0f, 500.0f);
    auto second = engine::create<Popup>(400.0f, 300.0f);
    screen->openPopup(first);
    // A popup can itself own a popup. Closing the inner one frees only its direct owner, and the
    // screen stays blocked by the first.
    first->openPopup(second);
    second->closePopup();
    EXPECT_FALSE(first->bDialogOpen);
    EXPECT_TRUE(screen->bDialogOpen);
    // Closing the same popup twice, or one that was never opened, changes nothing.
    second->closePopup();
    auto stranger = engine::create<Popup>(100.0f, 100.0f);
    // The owner is set by hand without openPopup(), so the screen does not count this layer, and
    // releasing it must not end the wait for the first popup.
    stranger->ownerLayer.reset(screen.get());
    stranger->releaseOwner();
    EXPECT_TRUE(screen->bDialogOpen);

    // The first goes with its own popup open on it: the screen is free, and nothing is left
    // that points at it.
    first->openPopup(second);
    // The weak pointer watches the inner popup without keeping it alive. Once the test drops its
    // own reference, only the first popup should hold it, so it must be destroyed along with the
    // first.
    Weak<Popup> gone(second.get());
    second.reset();
    first->closePopup();
    EXPECT_FALSE(screen->bDialogOpen);
    first.reset();
    EXPECT_EQ(gone.get(), nullptr);
}

TEST_F(GraphicsBaseTest, PopupsGoWithTheirOwnersScene) {
    auto popup = engine::create<Popup>(787.0f, 500.0f);
    screen->openPopup(popup);
    Weak<testing_support::PlainScreen> owner(screen.get());
    // The test's own reference has to go, or the screen would outlive its scene and the owner
    // check below would fail.
    screen.reset();
    director().replaceScene(Scene::create());
    // Gives the director a frame to carry out the replacement before the old scene's last
    // reference is dropped.
    frames(1);
    scene.reset();
    EXPECT_EQ(owner.get(), nullptr) << "the screen went with its scene";
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(popup->ownerLayer.get(), nullptr);
    popup->closePopup();  // a popup kept beyond its owner closes without it
    popup.reset();
}

TEST_F(GraphicsBaseTest, ZoomedOpenGrowsAndZoomedCloseClearsTheFlagFirst) {
    auto popup = engine::create<Popup>(787.0f, 500.0f);
    screen->openPopupZoomed(popup);
    EXPECT_FLOAT_EQ(popup->getScale(), 0.1f);
    // Growing takes 0.3 seconds; the extra frame lets the action finish.
    run(0.3);
    frames(1);
    EXPECT_FLOAT_EQ(popup->getScale(), 1);

    screen->removeDialogZoomed(popup);
    EXPECT_FALSE(screen->bDialogOpen) << "cleared at once";
    // After 0.2 of the 0.3 seconds the popup is still attached although the owner already accepts
    // taps. Code must not take a cleared flag to mean that the popup has left the tree.
    run(0.2);
    EXPECT_EQ(popup->getParent(), screen.get()) << "still shrinking";
    EXPECT_LT(popup->getScale(), 1);
    run(0.1);
    frames(1);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_FLOAT_EQ(popup->getScale(), 0.1f);

    // Any layer may close a popup; one without an owner just goes.
    auto loose = engine::create<Popup>(100.0f, 100.0f);
    scene->addChild(loose);
    GraphicsBase::create()->removeDialogZoomed(loose);
    run(0.4);
    EXPECT_EQ(loose->getParent(), nullptr);
}

TEST_F(GraphicsBaseTest, ANewBubbleReplacesTheShownOneAtOnce) {
    auto first = screen->showMessageBubble(640, 300, "Not enough coins", 44, 100);
    EXPECT_EQ(screen->messageBubble.get(), first.get());
    EXPECT_EQ(first->getLocalZOrder(), 15000);
    EXPECT_EQ(first->getGlobalZOrder(), 15000);
    // The same scale as a bitmap label of size 44 at this design width.
    EXPECT_FLOAT_EQ(first->getScale(), 1.30625f);
    run(1);
    auto second = screen->showMessageBubble(640, 300, "Not enough gems", 44, 100);
    EXPECT_EQ(first->getParent(), nullptr) << "removed at once";
    EXPECT_EQ(screen->messageBubble.get(), second.get());
    // A bubble lives for three seconds from its own start. This wait runs past the moment when the
    // first one would have ended, so the replaced bubble's timing must not remove the second or
    // clear messageBubble.
    run(2.9);
    EXPECT_EQ(second->getParent(), screen.get());
    run(0.1);
    frames(1);
    EXPECT_EQ(second->getParent(), nullptr);
    // Layout y 300 is 800 - 300 = 500 in engine coordinates, and the rise is the given 100 plus
    // 50.
    EXPECT_FLOAT_EQ(second->getPositionY(), 500 + 150) << "rose rise + 50 points";
    EXPECT_EQ(screen->messageBubble.get(), nullptr);
}

TEST_F(GraphicsBaseTest, ABubbleStaysOnTheScreenFromItsStartToTheTopOfItsRise) {
    auto onScreen = [](const Rect& r) {
        return r.minX() >= -0.01f && r.minY() >= -0.01f && r.maxX() <= 1280.01f && r.maxY() <= 800.01f;
    };
    auto popup = engine::create<Popup>(787.0f, 500.0f);
    screen->openPopup(popup);  // at (247, 150)
    struct Case {
        GraphicsBase* layer;
        float x, y, size;
        const char* text;
        bool moves;  // whether it had to move or wrap
    } cases[] = {
        {screen.get(), 640, 400, 64, "Tickets are not sufficient!", false},
        {screen.get(), 640, 400, 70, "Share Pass Code with friends to join the game now, and again", true},
        {screen.get(), 0, 400, 35, "Unlocks at Level 7", true},             // centred on the left edge
        {screen.get(), 640, 60, 64, "Unable to connect Game Server!", true},  // would rise past the top
        {screen.get(), 1275, 790, 64, "Insufficient Gems, Buy Gems to proceed", true},
        {popup.get(), 393, 250, 64, "Insufficient Gems, Buy Gems to proceed to the next step", true},
    };
    for (const auto& c : cases) {
        auto bubble = c.layer->showMessageBubble(c.x, c.y, c.text, c.size, 100);
        const Rect start = bubble->getWorldBoundingBox();
        EXPECT_TRUE(onScreen(start)) << c.text;
        if (c.layer == popup.get()) {
            EXPECT_LE(start.size.width, 787 - 20) << c.text << ": wider than its popup";
        }
        const Vec2 asked = c.layer->convertToWorldSpace(c.layer->layoutPoint(c.x, c.y));
        EXPECT_EQ(c.moves, start.midX() != asked.x || start.midY() != asked.y || bubble->getWidth() > 0) << c.text;
        run(2.95);
        EXPECT_TRUE(onScreen(bubble->getWorldBoundingBox())) << c.text << " at the top of its rise";
        EXPECT_NEAR(bubble->getWorldBoundingBox().midY() - start.midY(), 150 * 2.95 / 3, 1) << c.text;
        run(0.1);
    }
}

TEST_F(GraphicsBaseTest, DestroyingALayerPurgesTexturesNoNodeUses) {
    // Held outside the layer, so this picture still has a user after the layer is destroyed.
    auto kept = Sprite::create("kept.png");
    {
        // The layer dies at the end of this block. Its purge has to come after its children have
        // let go of their pictures, or gone.png would still count as used and stay in the cache.
        auto layer = engine::create<testing_support::PlainScreen>();
        layer->addGraphics(0, 0, "gone.png");
        layer->addButton(0, 0, "gonebtn.png", "", "", [](Object*) {});
        layer->addGraphics(0, 0, "kept.png");
        EXPECT_NE(TextureCache::shared().find("gone.png"), nullptr);
    }
    EXPECT_EQ(TextureCache::shared().find("gone.png"), nullptr);
    EXPECT_EQ(TextureCache::shared().find("gonebtn.png"), nullptr);
    EXPECT_NE(TextureCache::shared().find("kept.png"), nullptr) << "still used by a sprite";
}

}  // namespace
