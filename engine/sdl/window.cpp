/*
 * Opens a desktop window, feeds its input to the engine and draws the scene into it. runLoop
 * drives each frame: queued SDL events go through handleEvent to the director, the focused edit
 * box or the application, then the director steps, then SceneRenderer draws and the result is
 * presented. open must succeed before drawing or screenshots do anything, and close undoes it,
 * also after a partial open. The state of a drag (pressed_, start_, previous_) is kept between
 * events.
 */
#include "engine/sdl/window.h"

#include <string>

#include <chrono>
#include <thread>

#include <SDL_image.h>

#include "engine/director.h"
#include "engine/edit_box.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine::sdl {

Window::Window() = default;

Window::~Window() { close(); }

// Video is started only if it was not running and then stopped again, so the call leaves SDL as it
// found it. The driver name is read in between, since there is none without video.
bool Window::displayAvailable() {
    // Without a display SDL falls back to drivers that show nothing; those count only when asked
    // for by name (tests set SDL_VIDEODRIVER).
    bool wasInit = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasInit && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    bool real = name != "offscreen" && name != "dummy" && name != "evdev";
    if (!wasInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

bool Window::open(const std::string& title, Size size) {
    if (window_) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("window: no display: %s", SDL_GetError());
        return false;
    }
    videoInit_ = true;
    // Scale quality is taken when a texture is created, so the hint is set before the renderer
    // makes any.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(size.width), static_cast<int>(size.height), SDL_WINDOW_RESIZABLE);
    if (!window_) {
        log("window: cannot open: %s", SDL_GetError());
        close();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        log("window: no renderer: %s", SDL_GetError());
        close();
        return false;
    }
    scene_ = std::make_unique<SceneRenderer>(renderer_);
    SDL_StartTextInput();
    quit_ = false;
    return true;
}

// Goes in reverse order of creation, since the scene holds the renderer and the renderer belongs
// to the window. The cleared pointers and flag make a second call, such as the destructor's, do
// nothing.
void Window::close() {
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoInit_ = false;
}

// Stretches each axis on its own and turns y upwards: in a 400 x 300 window with an 800 x 600
// design, (100, 75) becomes (200, 450). A window without area gives the origin rather than a
// division by zero.
Vec2 Window::windowToEngine(Vec2 p, Size window, Size design) {
    if (window.width <= 0 || window.height <= 0) return {};
    float x = p.x * design.width / window.width;
    float yDown = p.y * design.height / window.height;
    return {x, design.height - yDown};
}

int Window::engineKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return keys::kBack;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return keys::kEnter;
        case SDLK_BACKSPACE: return keys::kBackspace;
        default: return -1;
    }
}

Vec2 Window::toEngine(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return windowToEngine({static_cast<float>(x), static_cast<float>(y)},
                          {static_cast<float>(w), static_cast<float>(h)}, Director::shared().getWinSize());
}

// Phase 0 is began, 1 moved, 2 ended. previous_ is updated after the touch is built: pressed at x
// 10, moved to 15, then 18, the last touch carries 18 with previous 15 and start 10.
void Window::touch(int phase, Vec2 at) {
    Director& d = Director::shared();
    if (phase == 0) start_ = previous_ = at;
    Touch t{0, at, previous_, start_};
    previous_ = at;
    std::vector<Touch> touches{t};
    if (phase == 0) d.touchesBegan(touches);
    else if (phase == 1) d.touchesMoved(touches);
    else d.touchesEnded(touches);
}

void Window::handleEvent(const SDL_Event& e) {
    Director& d = Director::shared();
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !pressed_) {  // a touch screen arrives as the mouse too
                pressed_ = true;
                touch(0, toEngine(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Movement counts only during a press; there is no hover.
            if (pressed_) touch(1, toEngine(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && pressed_) {
                pressed_ = false;
                touch(2, toEngine(e.button.x, e.button.y));
            }
            break;
        case SDL_TEXTINPUT:
            if (EditBox* box = EditBox::focused()) box->insertText(e.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int code = engineKey(e.key.keysym.sym);
            if (code < 0) break;
            bool down = e.type == SDL_KEYDOWN;
            // The focused edit box takes return and delete itself (held delete repeats).
            if (EditBox* box = EditBox::focused(); box && code != keys::kBack) {
                if (down && code == keys::kEnter && !e.key.repeat) box->pressReturn();
                else if (down && code == keys::kBackspace) box->deleteBackward();
                // Releases end here too, so the director sees neither half of a key while a box
                // has the focus.
                break;
            }
            if (e.key.repeat) break;
            if (down) d.keyPressed(code);
            else d.keyReleased(code);
            break;
        }
        case SDL_WINDOWEVENT:
            if (Application* app = Application::instance()) {
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) app->applicationDidEnterBackground();
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED) app->applicationWillEnterForeground();
            }
            break;
        default:
            break;
    }
}

bool Window::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    return !quit_;
}

void Window::drawFrame() {
    if (!scene_) return;
    scene_->drawFrame();
    SDL_RenderPresent(renderer_);
}

// An empty keepGoing sets no outside condition: the loop then ends on quit, the director's end or
// a missing window.
int Window::runLoop(std::function<bool()> keepGoing) {
    using clock = std::chrono::steady_clock;
    Director& d = Director::shared();
    auto next = clock::now();
    while (window_ && (!keepGoing || keepGoing())) {
        if (!pumpEvents()) break;
        d.stepFrame();
        if (d.hasEnded()) break;
        drawFrame();
        auto interval = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(d.getAnimationInterval()));
        // Deadlines add up from the last one, not from now, so small delays are made good: at 1/60
        // s, a lag under about 83 ms is caught up by frames that do not sleep.
        next += interval;
        auto now = clock::now();
        // Far behind (a debugger stop, a slow frame): start counting again rather than race.
        if (next + 5 * interval < now) next = now;
        else std::this_thread::sleep_until(next);
    }
    return 0;
}

bool Window::saveScreenshot(const std::string& file) {
    if (!scene_) return false;
    scene_->drawFrame();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    // Read before presenting, as the back buffer's contents are not kept after it. Each step runs
    // only if the one before succeeded.
    bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, s->pixels, s->pitch) == 0 &&
              IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) log("window: cannot write %s: %s", file.c_str(), SDL_GetError());
    if (s) SDL_FreeSurface(s);
    SDL_RenderPresent(renderer_);
    return ok;
}

}  // namespace engine::sdl
