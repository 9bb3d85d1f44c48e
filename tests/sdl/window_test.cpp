// The window on SDL's dummy video driver: exact-fit coordinates, the mouse as touch, keys, typed
// text into the focused edit box, the frame loop and screenshots.

#include <cstring>

#include "engine/director.h"
#include "engine/edit_box.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "engine/sdl/window.h"
#include "sdl_fixture.h"

namespace {

using engine::Size;
using engine::Vec2;
using engine::sdl::Window;

struct MapCase {
    Vec2 window;
    Size windowSize;
    Vec2 engine;
};

// Each axis is scaled by design size over window size, then y is taken from the design height. For
// {960, 200} in 1920 x 800, x is 960 * 1280 / 1920 = 640 and y is 800 - 200 * 800 / 800 = 600. A
// window with no size must give {0, 0}, not a division by zero or a flipped 800.
TEST(WindowMapping, ExactFitStretchesEachAxisOnItsOwnAndFlipsY) {
    const Size design{1280, 800};
    const MapCase cases[] = {
        {{0, 0}, {1280, 800}, {0, 800}},
        {{1280, 800}, {1280, 800}, {1280, 0}},
        {{320, 200}, {640, 400}, {640, 400}},
        {{960, 200}, {1920, 800}, {640, 600}},  // wider window: x shrinks, y does not
        {{100, 600}, {1280, 1600}, {100, 500}},
        {{10, 10}, {0, 0}, {0, 0}},              // no size yet
    };
    for (const auto& c : cases) {
        Vec2 got = Window::windowToEngine(c.window, c.windowSize, design);
        EXPECT_FLOAT_EQ(got.x, c.engine.x) << c.window.x << "," << c.window.y;
        EXPECT_FLOAT_EQ(got.y, c.engine.y) << c.window.x << "," << c.window.y;
    }
}

// Several SDL keys can share one engine code, and a key the engine has no code for gives -1.
TEST(WindowMapping, KeysTheEngineKnows) {
    EXPECT_EQ(Window::engineKey(SDLK_ESCAPE), engine::keys::kBack);
    EXPECT_EQ(Window::engineKey(SDLK_AC_BACK), engine::keys::kBack);
    EXPECT_EQ(Window::engineKey(SDLK_RETURN), engine::keys::kEnter);
    EXPECT_EQ(Window::engineKey(SDLK_KP_ENTER), engine::keys::kEnter);
    EXPECT_EQ(Window::engineKey(SDLK_BACKSPACE), engine::keys::kBackspace);
    EXPECT_EQ(Window::engineKey(SDLK_a), -1);
}

// Keeps the key codes the scene receives, in order, so a test can tell a key that reached the
// scene from one the edit box took.
class KeyLayer : public engine::Layer {
public:
    std::vector<int> pressed, released;
    void onKeyPressed(int c) override { pressed.push_back(c); }
    void onKeyReleased(int c) override { released.push_back(c); }
};

class Typing : public engine::Object, public engine::EditBoxDelegate {
public:
    int returns = 0;
    void editingReturn(engine::EditBox*) override { ++returns; }
};

// Opens a 640 x 400 window over the 1280 x 800 design, so window distances double on their way to
// the engine. The helpers hand events straight to handleEvent, past SDL's queue.
class WindowTest : public sdl_testing::SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        // A skip ends SetUp here, but gtest still runs TearDown, so close() must also accept a
        // window that was never opened.
        if (!Window::displayAvailable()) GTEST_SKIP() << "no video driver";
        scene_ = startScene();
        ASSERT_TRUE(window_.open("test", {640, 400}));
    }
    void TearDown() override {
        window_.close();
        SdlTest::TearDown();
    }
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so only the member that matches the type may be filled.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.windowID = SDL_GetWindowID(window_.sdlWindow());
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.windowID = SDL_GetWindowID(window_.sdlWindow());
        }
        window_.handleEvent(e);
    }
    void key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        window_.handleEvent(e);
    }
    void text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts zeroed and one byte is held back, so the text stays terminated; longer
        // text is cut, perhaps inside a UTF-8 character.
        std::strncpy(e.text.text, t, sizeof e.text.text - 1);
        window_.handleEvent(e);
    }

    engine::Ref<engine::Scene> scene_;
    Window window_;
};

TEST_F(WindowTest, ClicksAreTouchesInDesignSpace) {
    int taps = 0;
    auto item = engine::MenuItemImage::create("button.png", "", "", [&](engine::Object*) { ++taps; });
    item->setPosition(640, 400);  // the placeholder's 100 x 100 around the centre
    auto menu = engine::Menu::create();
    menu->addChild(item);
    scene_->addChild(menu);
    frames(1);

    // Doubled and flipped, the press lands on (640, 400) and the release on (660, 380). Both are
    // inside the item's 590 to 690 by 350 to 450, so a small drag still counts as a tap. The later
    // click at (10, 10) maps to (20, 780), well outside.
    mouse(SDL_MOUSEBUTTONDOWN, 320, 200);  // the window is half the design size
    mouse(SDL_MOUSEMOTION, 330, 210);
    mouse(SDL_MOUSEBUTTONUP, 330, 210);
    EXPECT_EQ(taps, 1);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    mouse(SDL_MOUSEBUTTONUP, 10, 10);
    EXPECT_EQ(taps, 1);
    mouse(SDL_MOUSEMOTION, 320, 200);  // moving without a button is no touch
    mouse(SDL_MOUSEBUTTONUP, 320, 200);
    EXPECT_EQ(taps, 1);
}

TEST_F(WindowTest, EscapeIsTheBackKeyAndTypingGoesToTheFocusedBox) {
    auto keysLayer = engine::create<KeyLayer>();
    keysLayer->setKeyboardEnabled(true);
    scene_->addChild(keysLayer);
    auto box = engine::EditBox::create({300, 60}, "field.png");
    box->setPosition(640, 400);
    engine::Ref<Typing> held{new Typing};  // boxes hold their delegate weakly
    Typing& typing = *held;
    box->setDelegate(held.get());
    scene_->addChild(box);
    frames(1);

    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    EXPECT_EQ(keysLayer->pressed, std::vector<int>{engine::keys::kBack});
    EXPECT_EQ(keysLayer->released, std::vector<int>{engine::keys::kBack});

    text("lost");  // no box is focused
    box->beginEditing();
    // Backspace takes off the b and leaves a; the next text adds c and one accented letter of two
    // UTF-8 bytes, which must arrive whole.
    text("ab");
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    text("c\xC3\xA9");
    EXPECT_EQ(box->getText(), "ac\xC3\xA9");
    key(SDL_KEYDOWN, SDLK_RETURN);
    key(SDL_KEYUP, SDLK_RETURN);
    EXPECT_EQ(typing.returns, 1);
    EXPECT_FALSE(box->isEditing());
    // The box took return and delete; the scene saw only the back key.
    EXPECT_EQ(keysLayer->pressed, std::vector<int>{engine::keys::kBack});
    key(SDL_KEYDOWN, SDLK_RETURN);  // with no box focused, return is the scene's
    EXPECT_EQ(keysLayer->pressed, (std::vector<int>{engine::keys::kBack, engine::keys::kEnter}));
}

TEST_F(WindowTest, TheLoopStepsFramesUntilToldToStopOrClosed) {
    uint64_t before = director().frameCount();
    int asked = 0;
    // The condition is asked before each frame: three answers of true give three frames, and the
    // fourth stops the loop with nothing stepped.
    EXPECT_EQ(window_.runLoop([&] { return ++asked <= 3; }), 0);
    EXPECT_EQ(director().frameCount(), before + 3);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued, not passed to handleEvent, because the loop itself has to find it. With no condition
    // given, the quit is what ends runLoop, before any frame is stepped.
    SDL_PushEvent(&quit);
    window_.runLoop();
    EXPECT_EQ(director().frameCount(), before + 3);
    EXPECT_FALSE(window_.pumpEvents());
}

TEST_F(WindowTest, ScreenshotHasTheWindowsSize) {
    scene_->addChild(engine::LayerColor::create({0, 200, 0, 255}));
    frames(1);
    std::string file = (dir_ / "window.png").string();
    // The picture takes the window's 640 x 400, not the design's 1280 x 800. Only the size is
    // checked, not the colour.
    ASSERT_TRUE(window_.saveScreenshot(file));
    int w = 0, h = 0;
    ASSERT_TRUE(engine::readImageSize(file, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
}

}  // namespace
