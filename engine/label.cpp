#include "engine/label.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/files.h"
#include "engine/utf8.h"

namespace engine {

// --- Line breaking -----------------------------------------------------------------------------

float lineWidth(const std::u32string& line, const AdvanceFn& advance) {
    // Starting prev at 0 means the first character gets no kerning, so a piece cut from a longer
    // line is measured as a line of its own.
    float w = 0;
    char32_t prev = 0;
    for (char32_t c : line) {
        w += advance(prev, c);
        prev = c;
    }
    return w;
}

namespace {
constexpr float kFit = 1e-3f;  // rounding slack when comparing a line with the width

void wrapParagraph(const std::u32string& para, float maxWidth, const AdvanceFn& advance,
                   std::vector<std::u32string>& out) {
    // A paragraph that fits is kept as it is, spaces included. This is also how an empty paragraph
    // becomes a blank line.
    if (maxWidth <= 0 || lineWidth(para, advance) <= maxWidth + kFit) {
        out.push_back(para);
        return;
    }
    std::u32string line;
    // Tells an empty line from no line yet. For " ab" the first word is empty, and the flag makes
    // the next candidate " ab", keeping the leading space.
    bool lineStarted = false;
    size_t start = 0;
    // The bound is inclusive because after a trailing space start equals the size, and the empty
    // word there still has to be handled. After the last word start is size + 1, which ends the
    // loop.
    while (start <= para.size()) {
        size_t end = para.find(U' ', start);
        if (end == std::u32string::npos) end = para.size();
        std::u32string word = para.substr(start, end - start);
        // Words are added greedily. With a width of 10 and characters 1 wide, "hello big world"
        // first grows to "hello big" (9); adding "world" would make 15, so that line is pushed and
        // "world" starts the next.
        std::u32string candidate = lineStarted ? line + U' ' + word : word;
        if (lineWidth(candidate, advance) <= maxWidth + kFit) {
            line = std::move(candidate);
            lineStarted = true;
        } else {
            if (lineStarted) out.push_back(line);
            line.clear();
            lineStarted = false;
            // A word wider than the line is cut between characters, at least one per line.
            while (lineWidth(word, advance) > maxWidth + kFit && word.size() > 1) {
                // Starting at one character guarantees progress even when a single character is
                // wider than the line; without it the loop would not end.
                size_t n = 1;
                while (n < word.size() && lineWidth(word.substr(0, n + 1), advance) <= maxWidth + kFit) ++n;
                out.push_back(word.substr(0, n));
                word.erase(0, n);
            }
            // The rest of a cut word stays open, so following words can join it: "abcdefgh" at
            // width 3 pushes "abc" and "def" and leaves "gh" as the current line.
            line = std::move(word);
            lineStarted = true;
        }
        start = end + 1;
    }
    if (lineStarted) out.push_back(line);
}
}  // namespace

std::vector<std::u32string> wrapLines(const std::u32string& text, float maxWidth, const AdvanceFn& advance) {
    std::vector<std::u32string> out;
    // Empty text has no lines and so no height, unlike an empty paragraph within a text.
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        wrapParagraph(text.substr(start, end - start), maxWidth, advance, out);
        // Tested after wrapping, so a final newline adds a blank line: "a\n" gives "a" and an
        // empty line.
        if (end == text.size()) break;
        start = end + 1;
    }
    return out;
}

namespace {
// The extent of the wrapped lines.
Size extentOf(const std::vector<std::u32string>& lines, float lineHeight, const AdvanceFn& advance) {
    float w = 0;
    for (const auto& l : lines) w = std::max(w, lineWidth(l, advance));
    return {w, lineHeight * static_cast<float>(lines.size())};
}
}  // namespace

// --- Text metrics ------------------------------------------------------------------------------

namespace {
// The extent of text none of whose lines wraps, for an advance that is the same for every
// character: each line's width added up a character at a time, as lineWidth does, without
// decoding the text into lines. Empty when a line is wider than maxWidth and would wrap.
std::optional<Size> unwrappedExtent(std::string_view text, float advance, float lineHeight, float maxWidth) {
    float widest = 0, width = 0;
    size_t lines = text.empty() ? 0 : 1;
    const auto lineEnds = [&] {
        if (!(maxWidth <= 0 || width <= maxWidth + kFit)) return false;  // as wrapParagraph decides
        widest = std::max(widest, width);
        return true;
    };
    for (size_t i = 0; i < text.size();) {
        if (utf8::next(text, i) != U'\n') {
            width += advance;
            continue;
        }
        if (!lineEnds()) return std::nullopt;
        width = 0;
        ++lines;
    }
    if (lines > 0 && !lineEnds()) return std::nullopt;
    return Size{widest, lineHeight * static_cast<float>(lines)};
}
}  // namespace

Size HeadlessTextMetrics::measure(const std::string& text, const std::string&, float size,
                                  float maxWidth) const {
    const float perCharacter = kAdvancePerSize * size;
    const float lineHeight = kLineHeightPerSize * size;
    // Most texts fit their width: no lines to make for them (fitting a label measures it often).
    if (const auto extent = unwrappedExtent(text, perCharacter, lineHeight, maxWidth)) return *extent;
    AdvanceFn advance = [perCharacter](char32_t, char32_t) { return perCharacter; };
    return extentOf(wrapLines(utf8::decode(text), maxWidth, advance), lineHeight, advance);
}

namespace {
std::unique_ptr<TextMetrics>& metricsSlot() {
    // Created on first use, so labels can measure before setTextMetrics is called. The slot must
    // not become null, as textMetrics dereferences it unchecked.
    static std::unique_ptr<TextMetrics> m = std::make_unique<HeadlessTextMetrics>();
    return m;
}
}  // namespace

void setTextMetrics(std::unique_ptr<TextMetrics> metrics) {
    // The previous object is destroyed here, so a reference from textMetrics must not be kept
    // across this call.
    metricsSlot() = metrics ? std::move(metrics) : std::make_unique<HeadlessTextMetrics>();
}

const TextMetrics& textMetrics() { return *metricsSlot(); }

// --- Fitting a box -----------------------------------------------------------------------------

namespace {
constexpr float kSmallestFit = 1;   // points: below this nothing is readable anyway
constexpr int kFitSteps = 10;       // halvings of the search between a fitting and a failing size

// The widest word of the text, at `size`.
float widestWord(const TextMetrics& metrics, const std::string& text, const std::string& font, float size) {
    float widest = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start)
            widest = std::max(widest, metrics.measure(text.substr(start, end - start), font, size, 0).width);
        start = end + 1;
    }
    return widest;
}

bool fits(const TextMetrics& metrics, const std::string& text, const std::string& font, float size, Size box) {
    if (widestWord(metrics, text, font, size) > box.width + kFit) return false;
    return box.height <= 0 || metrics.measure(text, font, size, box.width).height <= box.height + kFit;
}

// The largest size in (kSmallestFit, size] that `fitsAt` takes, starting from a guess.
float largestFitting(float size, float guess, const std::function<bool(float)>& fitsAt) {
    float good = kSmallestFit, bad = size;
    if (guess > good && guess < size) (fitsAt(guess) ? good : bad) = guess;
    for (int i = 0; i < kFitSteps && bad - good > 0.05f; ++i) {
        const float mid = (good + bad) / 2;
        (fitsAt(mid) ? good : bad) = mid;
    }
    return good;
}
}  // namespace

float fitFontSize(const TextMetrics& metrics, const std::string& text, const std::string& font, float size,
                  Size box) {
    if (box.width <= 0 || text.empty() || !(size > kSmallestFit) || fits(metrics, text, font, size, box))
        return size;
    // Widths grow with the size: the widest word gives a first guess, a bisection the rest.
    const float word = widestWord(metrics, text, font, size);
    return largestFitting(size, word > box.width ? size * box.width / word : size,
                          [&](float s) { return fits(metrics, text, font, s, box); });
}

float fitLineSize(const TextMetrics& metrics, const std::string& text, const std::string& font, float size,
                  float width) {
    if (width <= 0 || text.empty() || !(size > kSmallestFit)) return size;
    const float natural = metrics.measure(text, font, size, 0).width;
    if (natural <= width + kFit) return size;
    return largestFitting(size, size * width / natural,
                          [&](float s) { return metrics.measure(text, font, s, 0).width <= width + kFit; });
}

// --- Label -------------------------------------------------------------------------------------

bool Label::init(const std::string& text, const std::string& fontName, float fontSize, Size dimensions,
                 TextHAlign h, TextVAlign v) {
    setAnchorPoint({0.5f, 0.5f});
    text_ = text;
    font_ = fontName;
    size_ = fontSize;
    dimensions_ = dimensions;
    hAlign_ = h;
    vAlign_ = v;
    // The fields are set directly rather than through the setters, so the text is measured once,
    // with all of them in place.
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    // The same text is not measured again, so this call does not pick up new metrics unless the
    // text differs. The font and dimension setters measure each time.
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontName(const std::string& name) {
    font_ = name;
    relayout();
}

void Label::setFontSize(float size) {
    size_ = size;
    relayout();
}

void Label::setFitWidth(float width) {
    fitWidth_ = width;
    relayout();
}

void Label::setDimensions(Size d) {
    dimensions_ = d;
    relayout();
}

void Label::relayout() {
    fitSize_ = dimensions_.width > 0 ? fitFontSize(textMetrics(), text_, font_, size_, dimensions_)
                                      : fitLineSize(textMetrics(), text_, font_, size_, fitWidth_);
    textSize_ = textMetrics().measure(text_, font_, fitSize_, dimensions_.width);
    setContentSize({dimensions_.width > 0 ? dimensions_.width : textSize_.width,
                    dimensions_.height > 0 ? dimensions_.height : textSize_.height});
}

// --- Bitmap fonts ------------------------------------------------------------------------------

namespace {
std::map<std::string, Ref<BitmapFont>>& fontCache() {
    static std::map<std::string, Ref<BitmapFont>> cache;
    return cache;
}

// One "key=value" field of a .fnt line; values may be quoted.
struct FntLine {
    // The tag and fields are views into the line being parsed, so they are valid only while that
    // text lives. The parser copies what it keeps.
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> fields;
};

// The first token is the tag and the rest are fields: page id=0 file="a b.png" gives the tag page,
// id as 0 and file as a b.png, without the quotes.
FntLine splitFntLine(std::string_view line) {
    FntLine out;
    size_t i = 0;
    auto skipSpace = [&] { while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i; };
    skipSpace();
    size_t t = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out.tag = line.substr(t, i - t);
    while (i < line.size()) {
        skipSpace();
        size_t k = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string_view key = line.substr(k, i - k);
        // A word with no "=" is skipped. The index then stands on a blank or at the end, so the
        // loop still moves on.
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        std::string_view value;
        if (i < line.size() && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            // A missing closing quote takes the rest of the line as the value; the min below then
            // keeps the index from passing the end.
            if (close == std::string_view::npos) close = line.size();
            value = line.substr(i + 1, close - i - 1);
            i = std::min(line.size(), close + 1);
        } else {
            size_t v = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            value = line.substr(v, i - v);
        }
        if (!key.empty()) out.fields.emplace_back(key, value);
    }
    return out;
}

bool toInt(std::string_view s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole field must be a number, so "12px" fails. By then out already holds 12, so a caller
    // must not use it after a false result.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

Ref<BitmapFont> BitmapFont::parse(std::string_view text) {
    auto font = engine::create<BitmapFont>();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        FntLine line = splitFntLine(raw);
        auto intOf = [&](std::string_view key, int fallback) {
            int v = fallback;
            // When a key is repeated the last one counts, whereas textOf returns the first. A bad
            // number puts the fallback back, undoing what toInt may have written.
            for (auto& [k, val] : line.fields)
                if (k == key && !toInt(val, v)) v = fallback;
            return v;
        };
        auto textOf = [&](std::string_view key) {
            for (auto& [k, val] : line.fields)
                if (k == key) return std::string(val);
            return std::string();
        };
        if (line.tag == "info") {
            font->face_ = textOf("face");
            // The size may be written as a negative number: -32 is stored as 32.
            font->size_ = static_cast<float>(std::abs(intOf("size", 0)));
        } else if (line.tag == "common") {
            font->lineHeight_ = static_cast<float>(intOf("lineHeight", 0));
            font->base_ = static_cast<float>(intOf("base", 0));
        } else if (line.tag == "page") {
            int id = intOf("id", -1);
            // Page ids index a short list; anything absurd is ignored rather than allocated.
            if (id >= 0 && id < 256) {
                // Pages may come in any order. If id 2 comes first the list grows to three
                // entries, and the names not yet seen stay empty.
                if (font->pages_.size() <= static_cast<size_t>(id)) font->pages_.resize(static_cast<size_t>(id) + 1);
                font->pages_[static_cast<size_t>(id)] = textOf("file");
            }
        } else if (line.tag == "char") {
            int id = intOf("id", -1);
            // Drops a line with a missing or unreadable id, which reads as -1, and ids beyond the
            // last Unicode code point.
            if (id < 0 || id > 0x10FFFF) continue;
            Glyph g{intOf("x", 0),       intOf("y", 0),       intOf("width", 0), intOf("height", 0),
                    intOf("xoffset", 0), intOf("yoffset", 0), intOf("xadvance", 0), intOf("page", 0)};
            font->glyphs_[static_cast<char32_t>(id)] = g;
        } else if (line.tag == "kerning") {
            int a = intOf("first", -1), b = intOf("second", -1);
            if (a < 0 || b < 0 || a > 0x10FFFF || b > 0x10FFFF) continue;
            // The pair is ordered, so "AV" and "VA" have separate amounts; a later line for the
            // same pair replaces the earlier one.
            font->kerning_[{static_cast<char32_t>(a), static_cast<char32_t>(b)}] = intOf("amount", 0);
        }
    }
    // Unknown tags are ignored above, so this is the check that turns away text that is not a
    // font. Layout also multiplies the line count by this height.
    if (font->lineHeight_ <= 0) return nullptr;
    return font;
}

Ref<BitmapFont> BitmapFont::load(const std::string& fntFile) {
    std::string path = FileUtils::shared().fullPathForAsset(fntFile);
    if (path.empty()) return nullptr;
    auto& cache = fontCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    Ref<BitmapFont> font = parse(FileUtils::shared().getStringFromFile(path));
    if (font) cache[path] = font;
    return font;
}

void BitmapFont::purgeCache() { fontCache().clear(); }

const BitmapFont::Glyph* BitmapFont::glyph(char32_t c) const {
    auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

int BitmapFont::kerning(char32_t first, char32_t second) const {
    auto it = kerning_.find({first, second});
    return it == kerning_.end() ? 0 : it->second;
}

float BitmapFont::advance(char32_t prev, char32_t c) const {
    const Glyph* g = glyph(c);
    if (!g) return 0;
    // Kerning is added to the glyph's own advance, and may be negative: 20 with a kerning of -3
    // gives 17.
    return static_cast<float>(g->xadvance + (prev ? kerning(prev, c) : 0));
}

// --- Bitmap label ------------------------------------------------------------------------------

bool BitmapLabel::init(const std::string& text, const std::string& fntFile, float width, TextHAlign h) {
    setAnchorPoint({0.5f, 0.5f});
    text_ = text;
    fntFile_ = fntFile;
    width_ = width;
    hAlign_ = h;
    // The font is looked up only here. If it comes back null, relayout uses the fallback metrics
    // for the life of this init, as the setters do not try again.
    font_ = BitmapFont::load(fntFile);
    relayout();
    return true;
}

void BitmapLabel::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void BitmapLabel::setWidth(float width) {
    width_ = width;
    relayout();
}

void BitmapLabel::setFitWidth(float width) {
    fitWidth_ = width;
    relayout();
}

namespace {
// A bitmap font's own measures at a size, as text metrics: its line height is size 1.
class BitmapFontMetrics : public TextMetrics {
public:
    explicit BitmapFontMetrics(const BitmapFont& font) : font_(font) {}
    Size measure(const std::string& text, const std::string&, float size, float maxWidth) const override {
        const float k = size / font_.lineHeight();
        AdvanceFn advance = [this, k](char32_t prev, char32_t c) { return font_.advance(prev, c) * k; };
        return extentOf(wrapLines(utf8::decode(text), maxWidth, advance), size, advance);
    }

private:
    const BitmapFont& font_;
};
}  // namespace

void BitmapLabel::relayout() {
    lines_.clear();
    Size extent;
    if (font_) {
        BitmapFont* f = font_.get();
        const float lh = f->lineHeight();
        const BitmapFontMetrics metrics(*f);
        glyphScale_ = (fitWidth_ > 0 ? fitLineSize(metrics, text_, fntFile_, lh, fitWidth_)
                                     : fitFontSize(metrics, text_, fntFile_, lh, {width_, 0})) /
                      lh;
        // Lines break in the font's own units, on the width as the smaller glyphs see it.
        AdvanceFn advance = [f](char32_t prev, char32_t c) { return f->advance(prev, c); };
        auto lines = wrapLines(utf8::decode(text_), wrapWidth() / glyphScale_, advance);
        extent = extentOf(lines, lh, advance);
        extent = {extent.width * glyphScale_, extent.height * glyphScale_};
        for (const auto& l : lines) lines_.push_back(utf8::encode(l));
    } else {
        const float size = fitWidth_ > 0 ? fitLineSize(textMetrics(), text_, fntFile_, kFallbackFontSize, fitWidth_)
                                         : fitFontSize(textMetrics(), text_, fntFile_, kFallbackFontSize, {width_, 0});
        glyphScale_ = size / kFallbackFontSize;
        extent = textMetrics().measure(text_, fntFile_, size, wrapWidth());
    }
    setContentSize({width_ > 0 ? width_ : extent.width, extent.height});
}

}  // namespace engine
