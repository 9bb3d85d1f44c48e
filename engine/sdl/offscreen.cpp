/*
 * Runs a SceneRenderer on a software renderer whose target is a plain surface, so that the result
 * can be saved or read by pixel. If a construction step fails, scene_ stays null and drawing does
 * nothing.
 */
#include "engine/sdl/offscreen.h"

#include <SDL_image.h>

#include "engine/log.h"

namespace engine::sdl {

OffscreenRenderer::OffscreenRenderer(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface_) {
        log("draw: no off-screen surface: %s", SDL_GetError());
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        log("draw: no software renderer: %s", SDL_GetError());
        return;
    }
    scene_ = std::make_unique<SceneRenderer>(renderer_);
}

OffscreenRenderer::~OffscreenRenderer() {
    // The scene's textures belong to the renderer, and the renderer draws into the surface, so
    // they go in this order.
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::draw() {
    if (!scene_) return;
    scene_->drawFrame();
    // SDL batches its commands; without the flush the surface could still lack the last ones.
    SDL_RenderFlush(renderer_);
}

bool OffscreenRenderer::renderToPng(const std::string& file) {
    if (!scene_) return false;
    draw();
    return savePng(file);
}

bool OffscreenRenderer::savePng(const std::string& file) const {
    if (!surface_) return false;
    if (IMG_SavePNG(surface_, file.c_str()) != 0) {
        log("draw: cannot write %s: %s", file.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

Color4B OffscreenRenderer::pixel(int x, int y) const {
    // Outside the picture alpha is 0, while a real pixel of this alpha-less format reads 255.
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
    uint32_t v;
    SDL_memcpy(&v, row + static_cast<ptrdiff_t>(x) * 4, 4);
    Color4B c;
    SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace engine::sdl
