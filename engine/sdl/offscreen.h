#pragma once
// Drawing without a display: software rendering into a surface, for screenshots and tests.

#include <memory>
#include <string>

#include <SDL.h>

#include "engine/geometry.h"
#include "engine/sdl/renderer.h"

namespace engine::sdl {

class OffscreenRenderer {
public:
    explicit OffscreenRenderer(int width = 1280, int height = 800);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool ok() const { return scene_ != nullptr; }
    // Draws what the director shows now.
    void draw();
    // Draws and writes the picture as a PNG file; false (with the reason logged) when it cannot.
    bool renderToPng(const std::string& file);
    // Writes what was drawn last.
    bool savePng(const std::string& file) const;
    // A pixel of the last drawing, x to the right and y down from the top left.
    Color4B pixel(int x, int y) const;
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    SDL_Surface* surface() const { return surface_; }
    SceneRenderer* scene() const { return scene_.get(); }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
};

}  // namespace engine::sdl
