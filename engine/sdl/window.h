#pragma once
// The game in a window: the design space drawn with exact fit (x and y stretch independently to
// the window's size), the mouse as a single touch, keys and typed text, and a frame loop at the
// director's frame rate.
//
// Input: the left button is touch 0 (window coordinates → design space → engine, y up); Escape
// is the back key; Return and Backspace go to the focused edit box when there is one (return,
// delete), else to the scene as the enter and backspace keys; typed text goes to the focused
// edit box. Minimising the window sends the application to the background, restoring brings it
// back.

#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "engine/geometry.h"
#include "engine/sdl/renderer.h"

namespace engine::sdl {

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a window can be opened here (a display is there).
    static bool displayAvailable();

    // Opens the window at `size` (window pixels); false, with the reason logged, without a display.
    bool open(const std::string& title, Size size = {1280, 800});
    bool isOpen() const { return window_ != nullptr; }
    void close();

    // Handles the pending events; false once the window was asked to close.
    bool pumpEvents();
    void handleEvent(const SDL_Event& e);
    // Draws what the director shows and presents it.
    void drawFrame();
    // Frames until keepGoing says no (checked before each frame), the window closes or the
    // director ends: events, Director::stepFrame(), drawing, then a wait for the next frame time.
    int runLoop(std::function<bool()> keepGoing = {});
    // Draws the frame and writes it as a PNG file.
    bool saveScreenshot(const std::string& file);

    // A window point (pixels, y down) in engine space (design points, y up) under exact fit.
    static Vec2 windowToEngine(Vec2 point, Size window, Size design);
    // The engine's key code for an SDL key, or -1 for keys the engine has no code for.
    static int engineKey(SDL_Keycode key);

    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }

private:
    Vec2 toEngine(int x, int y) const;
    void touch(int phase, Vec2 at);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    bool videoInit_ = false;
    bool quit_ = false;
    bool pressed_ = false;
    Vec2 start_, previous_;
};

}  // namespace engine::sdl
