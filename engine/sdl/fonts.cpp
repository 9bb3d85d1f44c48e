#include "engine/sdl/fonts.h"

#include <algorithm>
#include <cstdio>

namespace engine::sdl {

std::shared_ptr<FontSet> FontSet::shared() {
    static std::weak_ptr<FontSet> current;
    auto set = current.lock();
    if (!set) {
        set = std::make_shared<FontSet>();
        current = set;
    }
    return set;
}

FontSet::FontSet() {
    ready_ = TTF_Init() == 0;  // counted: each set quits its own
    if (!ready_) std::fprintf(stderr, "fonts: %s\n", TTF_GetError());
}

FontSet::~FontSet() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ready_) TTF_Quit();
}

TTF_Font* FontSet::font(const std::string& path, int pixels) {
    if (!ready_) return nullptr;
    pixels = std::clamp(pixels, 1, kMaxFontPixels);
    auto key = std::make_pair(path, pixels);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixels);
    // A missing file is remembered as null so that it is not tried every frame.
    if (!f) std::fprintf(stderr, "fonts: %s: %s\n", path.c_str(), TTF_GetError());
    fonts_[key] = f;
    return f;
}

}  // namespace engine::sdl
