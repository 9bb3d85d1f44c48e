#include "engine/sdl/text.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/font_faces.h"
#include "engine/utf8.h"

namespace engine::sdl {

namespace {
TTF_Font* fontOrBold(FontSet& fonts, const std::string& path, int pixels) {
    TTF_Font* f = fonts.font(path, pixels);
    return f ? f : fonts.font(FontFaces::boldPath(), pixels);
}
}  // namespace

bool layoutText(FontSet& fonts, const std::string& path, const std::string& text, float size,
                float maxWidth, TextLayout& out) {
    out = {};
    // Written as a negation so that NaN fails too.
    if (!(size > 0)) return false;
    // Fonts open at whole pixel sizes and k scales the results back: 13.6 opens at 14 with k about
    // 0.971, and 0.3 opens at 1 with k 0.3. A size above kMaxFontPixels opens at that limit and k
    // exceeds 1.
    int whole = std::max(1, static_cast<int>(std::lround(std::min(size, static_cast<float>(kMaxFontPixels)))));
    TTF_Font* font = fontOrBold(fonts, path, whole);
    if (!font) return false;
    float k = size / static_cast<float>(whole);
    AdvanceFn advance = [font, k](char32_t prev, char32_t c) {
        int adv = 0;
        // A glyph whose metrics cannot be read counts as zero wide.
        if (TTF_GlyphMetrics32(font, c, nullptr, nullptr, nullptr, nullptr, &adv) != 0) adv = 0;
        int kern = prev ? TTF_GetFontKerningSizeGlyphs32(font, prev, c) : 0;
        return static_cast<float>(adv + kern) * k;
    };
    out.lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * k;
    out.lines = wrapLines(utf8::decode(text), maxWidth, advance);
    float w = 0;
    for (const auto& l : out.lines) {
        out.widths.push_back(lineWidth(l, advance));
        w = std::max(w, out.widths.back());
    }
    out.extent = {w, out.lineHeight * static_cast<float>(out.lines.size())};
    return true;
}

Size TtfTextMetrics::measure(const std::string& text, const std::string& font, float size,
                             float maxWidth) const {
    TextLayout layout;
    if (!layoutText(*fonts_, FontFaces::pathFor(font), text, size, maxWidth, layout))
        return fallback_.measure(text, font, size, maxWidth);
    return layout.extent;
}

}  // namespace engine::sdl
