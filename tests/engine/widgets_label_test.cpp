#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/files.h"
#include "engine/label.h"
#include "engine/utf8.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {
using namespace engine;
namespace fs = std::filesystem;

// Compares with a tolerance of a few float steps, because sizes such as 1.2 x 34 have no exact
// float value.
void expectSize(Size got, Size want, const std::string& what = {}) {
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

TEST(WidgetsLabel, HeadlessMetricsMeasureAndWrapOnSpaces) {
    // At size 10 every character is 5.5 wide and every line 12 high.
    struct Case {
        const char* text;
        // Zero means no limit, so lines break just at newlines.
        float width;
        // The width is that of the widest line: "two three" has 9 characters, 9 x 5.5 = 49.5. The
        // blank at a wrap is not counted, so "aaa bbb" is 7 x 5.5 = 38.5.
        Size size;
    } cases[] = {
        {"aaa bbb ccc", 0, {60.5f, 12}},
        {"aaa bbb ccc", 40, {38.5f, 24}},      // "aaa bbb" | "ccc"
        {"aaa bbb ccc", 38.5f, {38.5f, 24}},   // exactly fits
        {"abcdefghij", 22, {22, 36}},          // a word longer than the line is cut: 4 | 4 | 2
        {"one\ntwo three", 0, {49.5f, 24}},
        {"a\n\nb", 0, {5.5f, 36}},             // an empty line still takes its height
        {"h\xC3\xA9llo", 0, {27.5f, 12}},      // characters, not bytes
        {"", 100, {0, 0}},
    };
    for (const auto& c : cases)
        expectSize(textMetrics().measure(c.text, "Arial Bold", 10, c.width), c.size, c.text);
}

// Fitting a label measures many sizes: each answer is the broken lines' own, to the last bit,
// whether or not a line has to wrap.
TEST(WidgetsLabel, HeadlessMetricsAnswerExactlyWhatTheBrokenLinesMeasure) {
    const std::vector<std::string> texts = {
        "", "x", "Early Five  12", "aaa bbb ccc", "ab\n", "\n", "\n\n", "a\nbbbbbbbbbbbb\nc",
        "h\xC3\xA9llo", "bad \xFF\xC3 bytes", "\xE2\x82\xAC\n\xF0\x9F\x98\x80 wide line here",
    };
    const float widths[] = {0, -5, 3, 40, 38.5f, 1000, std::numeric_limits<float>::quiet_NaN()};
    for (const std::string& text : texts)
        for (float size : {10.0f, 13.7f, 0.3f})
            for (float width : widths) {
                const float perCharacter = HeadlessTextMetrics::kAdvancePerSize * size;
                const AdvanceFn advance = [perCharacter](char32_t, char32_t) { return perCharacter; };
                const auto lines = wrapLines(utf8::decode(text), width, advance);
                float widest = 0;
                for (const auto& l : lines) widest = std::max(widest, lineWidth(l, advance));
                const float height = HeadlessTextMetrics::kLineHeightPerSize * size * static_cast<float>(lines.size());
                const Size got = textMetrics().measure(text, "Arial Bold", size, width);
                const std::string what = "\"" + text + "\" at " + std::to_string(size) + " in " + std::to_string(width);
                EXPECT_EQ(got.width, widest) << what;
                EXPECT_EQ(got.height, height) << what;
            }
}

TEST(WidgetsLabel, ContentSizeIsTheTextOrTheBox) {
    auto label = Label::create("aaa bbb ccc", "Arial Bold", 10);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    expectSize(label->getContentSize(), {60.5f, 12});
    EXPECT_EQ(label->displayText(), "aaa bbb ccc");
    EXPECT_EQ(std::string(label->kindName()), "label");

    label->setDimensions({40, 0});  // wraps; the box is as wide as asked and as high as the text
    expectSize(label->getContentSize(), {40, 24});
    expectSize(label->textSize(), {38.5f, 24});
    // Both sides are given now, so the box no longer follows the text, while textSize() still
    // reports the single unwrapped line.
    label->setDimensions({500, 120});
    expectSize(label->getContentSize(), {500, 120});
    expectSize(label->textSize(), {60.5f, 12});

    // Empty dimensions drop the box and the size follows the text again: 2 x 11 wide and 24 high
    // at size 20.
    label->setDimensions({});
    label->setString("ab");
    label->setFontSize(20);
    expectSize(label->getContentSize(), {22, 24});
    label->setColor(Color3B::red());
    EXPECT_EQ(label->getColor(), Color3B::red());

    auto boxed = Label::create("x", "Arial Bold", 44, {300, 70}, TextHAlign::Right, TextVAlign::Top);
    expectSize(boxed->getContentSize(), {300, 70});
    EXPECT_EQ(boxed->getHorizontalAlignment(), TextHAlign::Right);
    EXPECT_EQ(boxed->getFontName(), "Arial Bold");
}

TEST(WidgetsLabel, PluggedMetricsDecideTheSize) {
    struct Fixed : TextMetrics {
        mutable std::vector<std::string> calls;
        Size measure(const std::string& text, const std::string& font, float size, float maxWidth) const override {
            calls.push_back(text + "|" + font + "|" + std::to_string(static_cast<int>(size)) + "|" +
                            std::to_string(static_cast<int>(maxWidth)));
            return {7, 9};
        }
    };
    auto owned = std::make_unique<Fixed>();
    Fixed* fixed = owned.get();
    setTextMetrics(std::move(owned));
    auto label = Label::create("hi", "advert", 32, {100, 0});
    expectSize(label->getContentSize(), {100, 9});
    // The fit to the box looks at the words first; the text is then set at the box's width.
    ASSERT_FALSE(fixed->calls.empty());
    EXPECT_EQ(fixed->calls.back(), "hi|advert|32|100");
    setTextMetrics(nullptr);
    label->setString("hi!");
    expectSize(label->getContentSize(), {100, 38.4f});
}

TEST(WidgetsLabel, ATextTooBigForItsBoxIsSetSmallerAndNoWordIsCut) {
    // Headless metrics: a character is 0.55 x the size wide, a line 1.2 x the size high.
    struct Case {
        const char* text;
        Size box;
        float fitted;  // from a size of 10
        int lines;
    } cases[] = {
        {"aaa bbb ccc", {40, 0}, 10, 2},         // every word fits: it only wraps
        {"aaa bbb ccc", {40, 30}, 10, 2},        // two lines fit the height
        {"abcdefghij", {22, 0}, 4, 1},           // the word alone is as wide as the box at 4
        {"aaa bbb ccc", {40, 12}, 6.61f, 1},     // one line of 11 characters beats two lines at 5
        {"Safety Triangle", {50, 0}, 10, 2},     // "Triangle" fits at 10
        {"one\ntwo three", {40, 20}, 8.08f, 2}, // a forced break and "two three" on one line
        {"aaa bbb ccc", {0, 5}, 10, 1},          // a box without a width holds any size
        {"", {10, 10}, 10, 0},
    };
    for (const auto& c : cases) {
        auto label = Label::create(c.text, "Arial Bold", 10, c.box);
        EXPECT_NEAR(label->fittedFontSize(), c.fitted, 0.06f) << c.text << " in " << c.box.width;
        EXPECT_LE(label->fittedFontSize(), c.fitted + 1e-3f) << c.text;
        EXPECT_FLOAT_EQ(label->getFontSize(), 10) << c.text;  // what was asked stays
        const Size text = label->textSize();
        if (c.box.width > 0) {
            EXPECT_LE(text.width, c.box.width + 1e-3f) << c.text;
            if (c.box.height > 0) {
                EXPECT_LE(text.height, c.box.height + 1e-3f) << c.text;
            }
        }
        EXPECT_NEAR(text.height, 1.2f * label->fittedFontSize() * static_cast<float>(c.lines), 1e-3f) << c.text;
    }
    // Without a box a fit width keeps the lines whole and sets them smaller.
    for (auto [text, width, fitted] : {std::tuple{"abcdefghij", 22.0f, 4.0f}, std::tuple{"ab cd", 100.0f, 10.0f},
                                       std::tuple{"ab cd\nabcdefgh", 22.0f, 5.0f}}) {
        auto unboxed = Label::create(text, "Arial Bold", 10);
        unboxed->setFitWidth(width);
        EXPECT_NEAR(unboxed->fittedFontSize(), fitted, 0.06f) << text;
        EXPECT_LE(unboxed->getContentSize().width, width + 1e-3f) << text;
        EXPECT_NEAR(unboxed->getContentSize().height, 1.2f * unboxed->fittedFontSize() *
                                                         (std::string(text).find('\n') == std::string::npos ? 1 : 2),
                    1e-3f)
            << text;
    }
    // A new text that fits gets the whole size back.
    auto label = Label::create("abcdefghij", "Arial Bold", 10, {22, 0});
    label->setString("abcd");
    EXPECT_FLOAT_EQ(label->fittedFontSize(), 10);
}

class BitmapLabelTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = testing_support::uniqueTempDir("nuvora_widgets_fnt_");
        // A fatal failure leaves SetUp here and the test body is not run; with an empty path the
        // fonts directory would be made under the current one.
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "fonts");
        FileUtils::shared().setSearchPaths({dir.string()});
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir);
    }
    // Binary mode keeps the font's line ends as written on every platform. The temporary stream
    // closes at the end of the statement, so the file is complete before it is loaded.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    fs::path dir;
};

// A small font in the text format, with Windows line ends and a quoted face with a blank.
const char* const kFont =
    "info face=\"Arial Bold\" size=32 bold=1 italic=0 charset=\"\" unicode=1\r\n"
    "common lineHeight=30 base=24 scaleW=256 scaleH=256 pages=1 packed=0\r\n"
    "page id=0 file=\"font.png\"\r\n"
    "chars count=4\r\n"
    "char id=65   x=0  y=0 width=9  height=20 xoffset=0 yoffset=4 xadvance=10 page=0 chnl=15\r\n"
    "char id=66   x=10 y=0 width=11 height=20 xoffset=0 yoffset=4 xadvance=12 page=0 chnl=15\r\n"
    "char id=32   x=0  y=0 width=0  height=0  xoffset=0 yoffset=0 xadvance=5  page=0 chnl=15\r\n"
    "char id=233  x=30 y=0 width=10 height=26 xoffset=0 yoffset=0 xadvance=11 page=0 chnl=15\r\n"
    "kernings count=1\r\n"
    "kerning first=65 second=66 amount=-2\r\n";

TEST_F(BitmapLabelTest, SizeComesFromTheFontFile) {
    write("fonts/font.fnt", kFont);
    auto font = BitmapFont::load("fonts/font.fnt");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->face(), "Arial Bold");
    EXPECT_FLOAT_EQ(font->lineHeight(), 30);
    EXPECT_EQ(font->pages(), std::vector<std::string>{"font.png"});
    EXPECT_EQ(font->kerning('A', 'B'), -2);
    ASSERT_NE(font->glyph(233), nullptr);
    EXPECT_EQ(font->glyph(233)->height, 26);

    struct Case {
        const char* text;
        float width;
        // Advances add up, not glyph widths. "AB AB" is 20 + 5 + 20 = 45 and just fits a width of
        // 45; a third "AB" would need 70 and wraps. In the case with "?", A and é give 10 + 11 =
        // 21.
        Size size;
        std::vector<std::string> lines;
    } cases[] = {
        {"AB", 0, {20, 30}, {"AB"}},                       // 10 + 12 - 2 of kerning
        {"BA", 0, {22, 30}, {"BA"}},                       // no kerning that way round
        {"AB\nA", 0, {20, 60}, {"AB", "A"}},
        {"AB AB AB", 45, {45, 60}, {"AB AB", "AB"}},       // the box is as wide as asked
        {"A?\xC3\xA9", 0, {21, 30}, {"A?\xC3\xA9"}},       // a character the font lacks takes no room
        {"", 0, {0, 0}, {}},
    };
    for (const auto& c : cases) {
        auto label = BitmapLabel::create(c.text, "fonts/font.fnt", c.width);
        ASSERT_EQ(label->font(), font.get()) << c.text;  // parsed once, shared
        expectSize(label->getContentSize(), c.size, c.text);
        EXPECT_EQ(label->lines(), c.lines) << c.text;
    }

    auto label = BitmapLabel::create("AB", "fonts/font.fnt", 0, TextHAlign::Center);
    label->setString("AB AB AB");
    label->setWidth(45);
    expectSize(label->getContentSize(), {45, 60});
    EXPECT_EQ(label->getAlignment(), TextHAlign::Center);
    EXPECT_EQ(label->displayText(), "AB AB AB");
    EXPECT_EQ(std::string(label->kindName()), "bmlabel");
}

TEST_F(BitmapLabelTest, MissingOrBrokenFontsFallBackToNominalMetrics) {
    // No lineHeight: not a usable font.
    write("fonts/broken.fnt", "info face=x size=10\nchar id=65 xadvance=10\ncommon lineHeight=abc\n");
    EXPECT_FALSE(BitmapFont::load("fonts/broken.fnt"));
    // This test never writes font.fnt, so that name stands for a missing file; a font loaded under
    // the same name by another test must not turn up here.
    for (const char* file : {"fonts/font.fnt", "fonts/broken.fnt"}) {
        auto label = BitmapLabel::create("AB", file);
        EXPECT_EQ(label->font(), nullptr) << file;
        // Headless metrics at 34: 2 x 0.55 x 34 wide, 1.2 x 34 high.
        expectSize(label->getContentSize(), {37.4f, 40.8f}, file);
        // The width still sets the box without a font, and the height stays that of one nominal
        // line.
        label->setWidth(100);
        expectSize(label->getContentSize(), {100, 40.8f}, file);
    }
}

TEST_F(BitmapLabelTest, AWordWiderThanTheWidthSetsTheGlyphsSmaller) {
    write("fonts/font.fnt", kFont);
    // "ABAB" is 40 wide in the font's units: at a width of 20 the glyphs are drawn at half size.
    auto label = BitmapLabel::create("ABAB", "fonts/font.fnt", 20);
    ASSERT_TRUE(label->font());
    EXPECT_NEAR(label->glyphScale(), 0.5f, 0.01f);
    EXPECT_LE(label->glyphScale(), 0.5f);
    EXPECT_EQ(label->lines(), std::vector<std::string>{"ABAB"});
    EXPECT_NEAR(label->getContentSize().height, 15, 0.2f);
    label->setWidth(0);
    EXPECT_FLOAT_EQ(label->glyphScale(), 1);

    // A fit width keeps the line whole: "AB AB" is 45 wide, in a row 190 wide, fitting 25.
    label->setString("AB AB");
    label->setWidth(190);
    label->setFitWidth(25);
    EXPECT_EQ(label->lines(), std::vector<std::string>{"AB AB"});
    EXPECT_NEAR(label->glyphScale(), 25 / 45.0f, 0.01f);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 190);

    // The fallback metrics shrink the same way: "AB" is 37.4 wide at 34.
    auto fallback = BitmapLabel::create("AB", "fonts/none.fnt", 20);
    ASSERT_FALSE(fallback->font());
    EXPECT_NEAR(fallback->glyphScale(), 20 / 37.4f, 0.01f);
    EXPECT_NEAR(fallback->getContentSize().height, 40.8f * 20 / 37.4f, 0.3f);
}

}  // namespace
