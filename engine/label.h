#pragma once
// Text nodes: system-font labels and bitmap-font labels, plus the line-breaking helpers the text
// widgets share.
//
// Nothing is drawn here. A label's content size comes from a text-metrics seam: headless runs use
// a deterministic stand-in (every character 0.55 x the font size wide, lines 1.2 x the size high),
// and the window build plugs in real font metrics with setTextMetrics(). Labels measure when their
// text, font or box changes; labels made before a new metrics object keep their size until then.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/node.h"

namespace engine {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // The extent of `text` set in `font` at `size` points. Lines break at '\n' and, when maxWidth is
    // above 0, between words (or inside a word too long for a line) so that each fits maxWidth.
    virtual Size measure(const std::string& text, const std::string& font, float size,
                         float maxWidth) const = 0;
};

// The deterministic stand-in of headless runs.
class HeadlessTextMetrics : public TextMetrics {
public:
    static constexpr float kAdvancePerSize = 0.55f;
    static constexpr float kLineHeightPerSize = 1.2f;
    Size measure(const std::string& text, const std::string& font, float size,
                 float maxWidth) const override;
};

// Null puts the headless stand-in back.
void setTextMetrics(std::unique_ptr<TextMetrics> metrics);
const TextMetrics& textMetrics();

// Breaks text into lines: always at '\n'; with maxWidth > 0 also at spaces (the space at a break
// is dropped) and, for a word wider than maxWidth, between its characters. `advance(prev, c)` is
// the pen advance of c after prev (prev 0 at a line's start), kerning included.
using AdvanceFn = std::function<float(char32_t prev, char32_t c)>;
std::vector<std::u32string> wrapLines(const std::u32string& text, float maxWidth, const AdvanceFn& advance);
float lineWidth(const std::u32string& line, const AdvanceFn& advance);

// The largest size, at most `size`, at which `text` set in `font` fits `box`: every word on a line
// of its own (so no word is cut) and, when the box has a height, every wrapped line inside it.
// A box without a width holds any size.
float fitFontSize(const TextMetrics& metrics, const std::string& text, const std::string& font, float size,
                  Size box);
// The largest size, at most `size`, at which every line of `text` (broken at '\n' only) is at most
// `width` wide; a width of 0 holds any size.
float fitLineSize(const TextMetrics& metrics, const std::string& text, const std::string& font, float size,
                  float width);

// A system-font label. Anchored at its centre. With dimensions its content size is that box
// (a zero height takes the wrapped text's height), and the text wraps to the box's width; a text
// that does not fit the box is set smaller, never cut inside a word (fittedFontSize).
class Label : public Node {
public:
    static Ref<Label> create(const std::string& text, const std::string& fontName, float fontSize,
                             Size dimensions = {}, TextHAlign h = TextHAlign::Left,
                             TextVAlign v = TextVAlign::Top) {
        return engine::create<Label>(text, fontName, fontSize, dimensions, h, v);
    }
    bool init(const std::string& text, const std::string& fontName, float fontSize, Size dimensions,
              TextHAlign h, TextVAlign v);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return font_; }
    void setFontSize(float size);
    float getFontSize() const { return size_; }
    // The size the text is set in: the font size, or less where the box cannot hold it.
    float fittedFontSize() const { return fitSize_; }
    // Without dimensions: the width the text's lines must keep within, set smaller where they
    // would not (0, the default: any width). The content is then the text's own extent.
    void setFitWidth(float width);
    float getFitWidth() const { return fitWidth_; }
    void setDimensions(Size d);
    Size getDimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextHAlign h) { hAlign_ = h; }
    TextHAlign getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlign v) { vAlign_ = v; }
    TextVAlign getVerticalAlignment() const { return vAlign_; }
    // The text's own extent, inside the box when there is one.
    Size textSize() const { return textSize_; }

    const char* kindName() const override { return "label"; }
    std::string displayText() const override { return text_; }

private:
    void relayout();

    std::string text_, font_;
    float size_ = 12;
    float fitSize_ = 12;
    float fitWidth_ = 0;
    Size dimensions_, textSize_;
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
};

// A parsed bitmap font (the text ".fnt" format: "common lineHeight=...", "char id=... xadvance=...",
// "kerning first=... second=... amount=...", "page id=... file=...").
class BitmapFont : public Object {
public:
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0, page = 0;
    };
    // The font of a file found through FileUtils, parsed once and kept by full path; null when the
    // file is missing or is not a font.
    static Ref<BitmapFont> load(const std::string& fntFile);
    // Null when the text has no positive line height.
    static Ref<BitmapFont> parse(std::string_view text);
    static void purgeCache();

    bool init() { return true; }
    float lineHeight() const { return lineHeight_; }
    float base() const { return base_; }
    float size() const { return size_; }
    const std::string& face() const { return face_; }
    const std::vector<std::string>& pages() const { return pages_; }
    const Glyph* glyph(char32_t c) const;
    int kerning(char32_t first, char32_t second) const;
    // Advance of c after prev, kerning included; characters the font lacks advance by nothing.
    float advance(char32_t prev, char32_t c) const;

private:
    float lineHeight_ = 0, base_ = 0, size_ = 0;
    std::string face_;
    std::vector<std::string> pages_;
    std::map<char32_t, Glyph> glyphs_;
    std::map<std::pair<char32_t, char32_t>, int> kerning_;
};

// A bitmap-font label. Anchored at its centre. Its size is measured with the font's advances and
// line height; with a width above 0 the lines wrap to it and the content is that wide, and a word
// wider than that sets the whole text smaller (glyphScale) rather than being cut. When the
// font file cannot be read it falls back to the text metrics at a nominal size of
// kFallbackFontSize, so that layout still works. The game scales a bitmap label of size s by
// s * 1.9 / 64, so a font drawn s points high has glyphs of about 64 / 1.9 = 34 points.
class BitmapLabel : public Node {
public:
    static constexpr float kFallbackFontSize = 34;
    static Ref<BitmapLabel> create(const std::string& text, const std::string& fntFile, float width = 0,
                                   TextHAlign h = TextHAlign::Left) {
        return engine::create<BitmapLabel>(text, fntFile, width, h);
    }
    bool init(const std::string& text, const std::string& fntFile, float width, TextHAlign h);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setWidth(float width);
    float getWidth() const { return width_; }
    // Lines break at '\n' only and the glyphs shrink until each line is at most this wide (0, the
    // default: the width, if any, wraps the lines instead). The content keeps the width, if any.
    void setFitWidth(float width);
    float getFitWidth() const { return fitWidth_; }
    // The width lines wrap to: none while a fit width is set.
    float wrapWidth() const { return fitWidth_ > 0 ? 0 : width_; }
    void setAlignment(TextHAlign h) { hAlign_ = h; }
    TextHAlign getAlignment() const { return hAlign_; }
    const std::string& fontFile() const { return fntFile_; }
    // Null when the fallback metrics are in use.
    BitmapFont* font() const { return font_.get(); }
    // The lines as broken with the font (empty with the fallback metrics).
    const std::vector<std::string>& lines() const { return lines_; }
    // 1, or less where the width cannot hold a word at the font's own size.
    float glyphScale() const { return glyphScale_; }

    const char* kindName() const override { return "bmlabel"; }
    std::string displayText() const override { return text_; }

private:
    void relayout();

    std::string text_, fntFile_;
    float width_ = 0;
    float fitWidth_ = 0;
    float glyphScale_ = 1;
    TextHAlign hAlign_ = TextHAlign::Left;
    Ref<BitmapFont> font_;
    std::vector<std::string> lines_;
};

}  // namespace engine
