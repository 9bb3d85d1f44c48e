#include "engine/sdl/card.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/fonts.h"

namespace engine::sdl {
namespace {
// The cards stand for pictures, not texts of the game: one fixed face names them.
constexpr const char* kCardFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";


// Unsigned bytes and wrapping 32-bit arithmetic give a name the same hash, and so the same hue, in
// every run.
uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

SDL_Color fromHsv(float h, float s, float v) {
    // For hue 210, saturation 0.35 and value 0.9, c is 0.315, x 0.1575 and m 0.585, so red comes
    // out as 149 and green as 189.
    float c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    if (h < 60) { r = c; g = x; }
    else if (h < 120) { r = x; g = c; }
    else if (h < 180) { g = c; b = x; }
    else if (h < 240) { g = x; b = c; }
    else if (h < 300) { r = x; b = c; }
    else { r = c; b = x; }
    auto u = [m](float f) { return static_cast<uint8_t>(std::lround((f + m) * 255)); };
    return {u(r), u(g), u(b), 255};
}

void fill(SDL_Surface* s, int x, int y, int w, int h, SDL_Color c) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, c.r, c.g, c.b));
}

}  // namespace

CardColors cardColors(const std::string& name, CardStyle style) {
    if (style == CardStyle::Missing) return {{64, 64, 64, 255}, {255, 64, 200, 255}, {255, 255, 255, 255}};
    // The name in a darker shade of the fill, so that text drawn over the picture stands out.
    float hue = static_cast<float>(hashName(name) % 360);
    return {fromHsv(hue, 0.35f, 0.9f), {40, 40, 48, 255}, fromHsv(hue, 0.5f, 0.55f)};
}

std::string cardLabel(const std::string& file, CardStyle style) {
    std::string base = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
    if (style == CardStyle::Art) {
        size_t dot = base.find_last_of('.');
        // A leading dot is no extension: "art/hero.big.png" becomes "hero.big", while ".png" stays
        // whole.
        if (dot != std::string::npos && dot > 0) base.resize(dot);
    }
    return base;
}

SDL_Surface* makeCard(int w, int h, const std::string& file, CardStyle style, FontSet& fonts) {
    if (w < 1 || h < 1) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    if (!s) return nullptr;
    CardColors c = cardColors(file, style);
    fill(s, 0, 0, w, h, c.fill);
    int t = std::clamp(std::min(w, h) / 40, 1, 4);
    fill(s, 0, 0, w, t, c.frame);
    fill(s, 0, h - t, w, t, c.frame);
    fill(s, 0, 0, t, h, c.frame);
    fill(s, w - t, 0, t, h, c.frame);

    std::string label = cardLabel(file, style);
    if (label.empty()) return s;
    // Largest size at which the name fits in one line, within a third of the height.
    TTF_Font* probe = fonts.font(kCardFontPath, 32);
    if (!probe) return s;
    int pw = 0, ph = 0;
    if (TTF_SizeUTF8(probe, label.c_str(), &pw, &ph) != 0 || pw <= 0) return s;
    float room = static_cast<float>(w - 4 * t - 4);
    int pixels = static_cast<int>(std::min(32.0f * room / static_cast<float>(pw), static_cast<float>(h) * 0.35f));
    pixels = std::min(pixels, 48);
    if (pixels < 7) return s;
    TTF_Font* font = fonts.font(kCardFontPath, pixels);
    if (!font) return s;
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.c_str(), c.text);
    if (!text) return s;
    SDL_Rect dst{(w - text->w) / 2, (h - text->h) / 2, text->w, text->h};
    SDL_BlitSurface(text, nullptr, s, &dst);
    SDL_FreeSurface(text);
    return s;
}

}  // namespace engine::sdl
