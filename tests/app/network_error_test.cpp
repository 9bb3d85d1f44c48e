/*
 * Drives the "no connection" popup as a player would: it is opened over a screen, checked for
 * layout and sound, then closed by a tap. While it is open the opener's bDialogOpen flag is set,
 * which makes the opener's button ignore taps. Closing clears that flag and the global
 * bNetworkPopup flag, removes the popup, and calls Reconnect on an opener that is a
 * ReconnectTarget. Two small screens, one with that interface and one without, show the
 * difference.
 */
#include "app/network_error_layer.h"

#include <gtest/gtest.h>

#include "app/game_data.h"
#include "app/game_sound.h"
#include "engine/audio.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

// A screen with one button whose handler ignores taps while a popup is open.
struct MenuScreen : GraphicsBase {
    int taps = 0;
    Ref<MenuItemImage> button;
    bool init() override {
        if (!initBase()) return false;
        // The handler itself checks the flag, so the tap count tells whether the popup has
        // released its opener.
        button = addButton(20, 20, "play.png", "", "", [this](Object*) {
            if (!bDialogOpen) ++taps;
        });
        return true;
    }
};

// The same screen with the ReconnectTarget interface added, so the two closing tests differ only
// in that.
struct LiveScreen : MenuScreen, ReconnectTarget {
    int reconnects = 0;
    void Reconnect() override { ++reconnects; }
};

class NetworkErrorTest : public testing_support::EngineTest {
protected:
    Ref<Scene> scene;
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
    }
    void TearDown() override {
        // The scene, and the screens it holds, are released before the engine fixture is taken
        // down.
        scene.reset();
        EngineTest::TearDown();
    }
    template <class T>
    Ref<T> show() {
        auto s = engine::create<T>();
        scene->addChild(s);
        return s;
    }
    static std::vector<std::string> played() {
        std::vector<std::string> out;
        for (const auto& c : AudioEngine::shared().calls())
            if (c.kind == "sound" && c.op == "play") out.push_back(c.file);
        return out;
    }
    static Vec2 centre(Node* n) {
        const Rect b = n->getWorldBoundingBox();
        return {b.midX(), b.midY()};
    }
    // Where the close button sticks out above the popup's top edge (y 650 on a full screen).
    static Vec2 closePointAboveTheTop() { return {247 + 741 + 50, 150 + 500 + 10}; }
};

TEST_F(NetworkErrorTest, ContentInTheTablesOrderAndPlaces) {
    auto popup = NetworkErrorLayer::create();
    ASSERT_NE(popup, nullptr);
    // Must be read before getScreenLayer(), which builds the content and shrinks the popup to 787
    // by 500.
    EXPECT_EQ(popup->nWidth, 1280) << "full-screen until its content is built";
    EXPECT_EQ(popup->getScreenLayer(), popup.get());
    EXPECT_EQ(popup->nWidth, 787);
    EXPECT_EQ(popup->nHeight, 500);

    const auto kids = popup->sortedChildren();
    ASSERT_EQ(kids.size(), 5u);
    EXPECT_EQ(kids[0]->pictureName(), "quitbg.png");
    EXPECT_EQ(kids[0]->getPosition(), Vec2(50, 450));
    // The close button sits one level down, as the first child of the popup's second child.
    auto* item = dynamic_cast<MenuItemImage*>(kids[1]->getChildren().at(0).get());
    ASSERT_NE(item, nullptr);
    for (Node* face : {item->getNormalImage(), item->getSelectedImage(), item->getDisabledImage()})
        EXPECT_EQ(face->pictureName(), "closebutton.png");
    EXPECT_EQ(item->getPosition(), Vec2(791, 473));

    const struct {
        const char* text;
        Vec2 at;
    } lines[] = {{"Unable to connect Game Server!", {393, 360}},
                 {"Check your Internet Connection", {393, 240}},
                 {"Before you proceed", {393, 130}}};
    for (size_t i = 0; i < 3; ++i) {
        auto* label = dynamic_cast<Label*>(kids[2 + i]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), lines[i].text);
        EXPECT_EQ(label->getPosition(), lines[i].at);
        EXPECT_EQ(label->getFontName(), "Arial Bold");
        // 44 * 1.1 gives 48.4, which is not exact in binary, hence the float comparison.
        EXPECT_FLOAT_EQ(label->getFontSize(), 44 * 1.1f);
    }
}

TEST_F(NetworkErrorTest, OpeningCentresItOverTheOpenerAndPlaysItsSoundWhenSoundIsOn) {
    auto menu = show<MenuScreen>();
    auto popup = NetworkErrorLayer::open(menu);
    EXPECT_TRUE(menu->bDialogOpen);
    EXPECT_EQ(popup->ownerLayer.get(), menu.get());
    EXPECT_EQ(popup->getParent(), menu.get());
    // Centred across the 1280 width: (1280 - 787) / 2 is 246.5, expected here as 247.
    EXPECT_EQ(popup->getPosition(), Vec2(247, 150));
    EXPECT_EQ(popup->getLocalZOrder(), 2) << "the opener had one child";
    EXPECT_EQ(popup->getScale(), 1) << "no zoom";
    EXPECT_EQ(played(), std::vector<std::string>{"sfx/noconnection.mp3"});

    gameSound::bEffect = false;
    NetworkErrorLayer::open(show<MenuScreen>().get());
    EXPECT_EQ(played().size(), 2u) << "only the sound switch counts, not the effects switch";
    gameSound::bSound = false;
    NetworkErrorLayer::open(show<MenuScreen>().get());
    EXPECT_EQ(played().size(), 2u) << "sound off: silent";
}

TEST_F(NetworkErrorTest, ClosingOverTheMenuFreesItsButtonsWithoutReconnecting) {
    auto menu = show<MenuScreen>();
    gameData::getData()->bNetworkPopup = true;
    // Held weakly, since a strong reference would keep the popup alive and hide whether closing
    // released it.
    Weak<NetworkErrorLayer> popup(NetworkErrorLayer::open(menu).get());
    // The tap lands on the button, but the handler sees bDialogOpen and does not count it.
    director().tap(centre(menu->button));
    EXPECT_EQ(menu->taps, 0);

    // This point is outside the popup's own rectangle, so the close button has to take taps beyond
    // its parent's bounds.
    director().tap(closePointAboveTheTop());
    EXPECT_EQ(popup.get(), nullptr) << "removed and released";
    EXPECT_FALSE(gameData::getData()->bNetworkPopup);
    EXPECT_FALSE(menu->bDialogOpen);
    director().tap(centre(menu->button));
    EXPECT_EQ(menu->taps, 1);
}

TEST_F(NetworkErrorTest, ClosingOverTheLiveGameAsksItToReconnect) {
    auto live = show<LiveScreen>();
    gameData::getData()->bNetworkPopup = true;
    NetworkErrorLayer::open(live);
    director().tap(closePointAboveTheTop());
    EXPECT_FALSE(gameData::getData()->bNetworkPopup) << "cleared at once";
    EXPECT_FALSE(live->bDialogOpen);
    EXPECT_EQ(live->reconnects, 1);
    // Only the screen's button is left, so the popup has been removed.
    EXPECT_EQ(live->getChildrenCount(), 1u);

    // A popup with no owner only clears the flag and goes.
    auto loose = NetworkErrorLayer::create();
    // Called by hand to build the content, because this popup does not go through open() and so
    // has no owner.
    loose->getScreenLayer();
    scene->addChild(loose);
    gameData::getData()->bNetworkPopup = true;
    loose->menuCloseCallback(nullptr);
    EXPECT_FALSE(gameData::getData()->bNetworkPopup);
    EXPECT_EQ(loose->getParent(), nullptr);
    // Still 1 from the first popup: without an owner nobody is asked to reconnect.
    EXPECT_EQ(live->reconnects, 1);
}

}  // namespace
