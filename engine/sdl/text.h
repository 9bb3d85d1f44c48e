#pragma once
// Text set in TrueType fonts: the font behind a name, line breaking with the font's own advances,
// and the text metrics the labels measure with, so that a label's size is what gets drawn.

#include <memory>
#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/sdl/fonts.h"

namespace engine::sdl {

struct TextLayout {
    std::vector<std::u32string> lines;
    std::vector<float> widths;  // of each line
    Size extent;
    float lineHeight = 0;
};

// Sets text in the font file at `size` (a fractional size scales the nearest whole one), breaking
// lines as the labels do. False when no font can be read.
bool layoutText(FontSet& fonts, const std::string& path, const std::string& text, float size,
                float maxWidth, TextLayout& out);

class TtfTextMetrics : public TextMetrics {
public:
    explicit TtfTextMetrics(std::shared_ptr<FontSet> fonts) : fonts_(std::move(fonts)) {}
    Size measure(const std::string& text, const std::string& font, float size,
                 float maxWidth) const override;

private:
    std::shared_ptr<FontSet> fonts_;
    HeadlessTextMetrics fallback_;
};

}  // namespace engine::sdl
