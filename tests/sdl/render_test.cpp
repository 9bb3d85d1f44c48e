// Drawing checked in the pixels: pictures where the node tree puts them, labels where they are
// measured to be, missing pictures as framed cards, clipping, progress, nine slices, bitmap fonts
// and transitions.

#include <functional>
#include <fstream>

#include "engine/director.h"
#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/progress.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/table_view.h"
#include "engine/sdl/card.h"
#include "sdl_fixture.h"

namespace {

using engine::Color4B;
using engine::Ref;
using sdl_testing::Rgb;

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kWhite{255, 255, 255};

// Builds a scene and draws it into an offscreen picture. Tests add nodes to scene_, call draw()
// and compare pixels; the probes are chosen from the sizes and positions the layout should give.
class RenderTest : public sdl_testing::SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        scene_ = startScene();
        // At 1280 x 800 one engine point is one pixel, so only the y axis needs converting between
        // the two.
        out_ = std::make_unique<engine::sdl::OffscreenRenderer>(1280, 800);
        ASSERT_TRUE(out_->ok());
    }
    void TearDown() override {
        // The renderer is released while SDL is still up; the base fixture shuts down after it.
        out_.reset();
        SdlTest::TearDown();
    }
    // A pixel at an engine point (y up).
    Color4B at(float x, float y) const {
        // Fractions are cut off, so at(950.5f, 600) reads column 950 of row 200. y has to be above
        // 0, as 800 - 0 would be a row below the last one, 799.
        return out_->pixel(static_cast<int>(x), static_cast<int>(800 - y));
    }
    void draw() {
        // Steps one frame before drawing, which moves running actions and transitions on. Tests
        // that need an exact moment call out_->draw() directly.
        frames(1);
        out_->draw();
    }
    // Screen pixels brighter than `level` in all channels, inside [x0, x1) x [y0, y1) (y down).
    struct Lit {
        // The limits start the wrong way round so that the first lit pixel sets all four. With a
        // count of 0 they mean nothing.
        int count = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    };
    Lit lit(int x0, int y0, int x1, int y1, int level = 160) const {
        Lit l;
        // The area is cut to the screen, so callers may widen a box past its edges.
        for (int y = std::max(0, y0); y < std::min(800, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(1280, x1); ++x) {
                Color4B c = out_->pixel(x, y);
                if (c.r > level && c.g > level && c.b > level) {
                    ++l.count;
                    l.minX = std::min(l.minX, x);
                    l.maxX = std::max(l.maxX, x);
                    l.minY = std::min(l.minY, y);
                    l.maxY = std::max(l.maxY, y);
                }
            }
        return l;
    }

    Ref<engine::Scene> scene_;
    std::unique_ptr<engine::sdl::OffscreenRenderer> out_;
};

// The screen check: a known picture and a known label are where the layout puts them, and a
// missing picture shows as a framed card of the placeholder size.
TEST_F(RenderTest, PictureLabelAndMissingPictureAreWhereTheLayoutPutsThem) {
    writePicture("red.png", 200, 100, kRed);
    auto bg = engine::LayerColor::create({0, 0, 0, 255});
    scene_->addChild(bg);
    auto sprite = engine::Sprite::create("red.png");
    sprite->setPosition(300, 600);  // covers x 200..400, y 550..650
    scene_->addChild(sprite);
    auto label = engine::Label::create("NUVORA 90", "Arial Bold", 48);
    label->setPosition(640, 200);
    scene_->addChild(label);
    auto missing = engine::Sprite::create("nothere.png");
    missing->setPosition(1000, 600);  // the placeholder's 100 x 100: x 950..1050, y 550..650
    scene_->addChild(missing);
    draw();

    EXPECT_TRUE(near(at(300, 600), kRed));
    EXPECT_TRUE(near(at(202, 552), kRed));
    EXPECT_TRUE(near(at(397, 647), kRed));
    EXPECT_TRUE(near(at(196, 600), kBlack));
    EXPECT_TRUE(near(at(404, 600), kBlack));
    EXPECT_TRUE(near(at(300, 654), kBlack));

    // The text lies inside the label's measured box and spans most of its width.
    engine::Rect box = label->getWorldBoundingBox();
    int x0 = static_cast<int>(box.minX()), x1 = static_cast<int>(box.maxX());
    int y0 = 800 - static_cast<int>(box.maxY()), y1 = 800 - static_cast<int>(box.minY());
    // The box was cut to whole pixels and the area excludes its end, so one is added to take in
    // the last column and row.
    Lit inside = lit(x0, y0, x1 + 1, y1 + 1);
    EXPECT_GT(inside.count, 500);
    // Looking 40 pixels further out on every side must find no more lit pixels; an equal count
    // proves that nothing of the text spills over.
    EXPECT_EQ(lit(x0 - 40, y0 - 40, x1 + 40, y1 + 40).count, inside.count) << "text drawn outside its box";
    // Guards against text drawn much smaller than measured: the ink must span over nine tenths of
    // the box.
    EXPECT_GT(inside.maxX - inside.minX, 0.9 * (x1 - x0));
    EXPECT_LE(inside.maxX - inside.minX, x1 - x0 + 2);

    // The card's colours are asked for by the same name and style the renderer should use, so the
    // test does not depend on particular values.
    auto card = engine::sdl::cardColors("nothere.png", engine::sdl::CardStyle::Missing);
    // Columns 950 and 1049 are the outermost of the card, where the frame is. The point five
    // pixels in from the lower left corner is already fill.
    EXPECT_TRUE(near(at(950.5f, 600), {card.frame.r, card.frame.g, card.frame.b}));
    EXPECT_TRUE(near(at(1049.5f, 600), {card.frame.r, card.frame.g, card.frame.b}));
    EXPECT_TRUE(near(at(955, 555), {card.fill.r, card.fill.g, card.fill.b}));
    EXPECT_TRUE(near(at(945, 600), kBlack));
    // lit() counts rows downwards, so rows 150 to 250 are the card's engine heights 550 to 650.
    EXPECT_GT(lit(950, 150, 1050, 250).count, 20) << "the card shows the file name";
}

// Transforms, flips, opacity and colour of a 100 x 50 picture, blue left half, green right half,
// placed at (640, 400).
struct TransformCase {
    const char* name;
    std::function<void(engine::Sprite*, engine::Node* parent)> setup;
    std::vector<std::pair<engine::Vec2, Rgb>> probes;  // engine points
};

// gtest finds this by its name and prints the case's name instead of the raw bytes of the struct.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from the plain gtest class, so the parameter is added through
// WithParamInterface; TestWithParam would bring in that base a second time.
class TransformTest : public RenderTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, Draws) {
    writePicture("halves.png", 100, 50, kBlue, kGreen);
    // For the tint case: tinting multiplies, so only on white does the tint colour itself come
    // out. The blue and green halves would lose channels.
    writePicture("white.png", 100, 50, kWhite);
    auto parent = engine::Node::create();
    scene_->addChild(parent);
    auto s = engine::Sprite::create("halves.png");
    s->setPosition(640, 400);
    parent->addChild(s);
    // Runs after the defaults are set, so a case may replace the texture, the anchor or the
    // parent's transform.
    GetParam().setup(s.get(), parent.get());
    draw();
    for (auto& [p, want] : GetParam().probes) EXPECT_TRUE(near(at(p.x, p.y), want, 3)) << "at " << p.x << ", " << p.y;
}

// Unchanged, the picture covers x 590..690 and y 375..425, and the probes sit just inside or
// outside the edges a case should give. With the parent moved by (-640, -400) and scaled by 2, the
// centre is -640 + 2 * 640 = 640 and -400 + 2 * 400 = 400: it stays put while the picture grows to
// x 540..740 and y 350..450. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Sprites, TransformTest,
    ::testing::Values(
        TransformCase{"plain", [](engine::Sprite*, engine::Node*) {},
                      {{{600, 400}, kBlue}, {{680, 400}, kGreen}, {{640, 428}, kBlack}, {{585, 400}, kBlack}}},
        TransformCase{"flipX", [](engine::Sprite* s, engine::Node*) { s->setFlippedX(true); },
                      {{{600, 400}, kGreen}, {{680, 400}, kBlue}}},
        TransformCase{"negativeScaleFlipsToo", [](engine::Sprite* s, engine::Node*) { s->setScaleX(-1); },
                      {{{600, 400}, kGreen}, {{680, 400}, kBlue}}},
        TransformCase{"flipXTwiceIsPlain", [](engine::Sprite* s, engine::Node*) { s->setFlippedX(true); s->setScaleX(-1); },
                      {{{600, 400}, kBlue}, {{680, 400}, kGreen}}},
        TransformCase{"anchorLowerLeft", [](engine::Sprite* s, engine::Node*) { s->setAnchorPoint({0, 0}); },
                      {{{645, 405}, kBlue}, {{735, 445}, kGreen}, {{635, 405}, kBlack}}},
        TransformCase{"scaleAcross", [](engine::Sprite* s, engine::Node*) { s->setScale(2, 1); },
                      {{{550, 400}, kBlue}, {{730, 400}, kGreen}, {{645, 428}, kBlack}}},
        // Clockwise: the left half turns to the top.
        TransformCase{"rotated90", [](engine::Sprite* s, engine::Node*) { s->setRotation(90); },
                      {{{640, 440}, kBlue}, {{640, 360}, kGreen}, {{600, 400}, kBlack}}},
        TransformCase{"rotated45", [](engine::Sprite* s, engine::Node*) { s->setRotation(45); },
                      {{{615, 425}, kBlue}, {{665, 375}, kGreen}, {{600, 360}, kBlack}}},
        TransformCase{"halfOpacity", [](engine::Sprite* s, engine::Node*) { s->setOpacity(128); },
                      {{{600, 400}, {0, 0, 128}}, {{680, 400}, {0, 128, 0}}}},
        TransformCase{"opacityCascades",
                      [](engine::Sprite*, engine::Node* p) { p->setCascadeOpacityEnabled(true); p->setOpacity(128); },
                      {{{600, 400}, {0, 0, 128}}}},
        TransformCase{"colourTints",
                      [](engine::Sprite* s, engine::Node*) { s->setTexture("white.png"); s->setColor({255, 128, 0}); },
                      {{{600, 400}, {255, 128, 0}}}},
        TransformCase{"parentMoveAndScale",
                      [](engine::Sprite*, engine::Node* p) { p->setPosition(-640, -400); p->setScale(2); },
                      {{{560, 400}, kBlue}, {{720, 400}, kGreen}, {{640, 455}, kBlack}, {{535, 400}, kBlack}}},
        TransformCase{"hiddenParent", [](engine::Sprite*, engine::Node* p) { p->setVisible(false); },
                      {{{600, 400}, kBlack}, {{680, 400}, kBlack}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RenderTest, ScrollAndTableViewsClipTheirContent) {
    writePicture("red.png", 100, 100, kRed);
    auto view = engine::ScrollView::create({200, 100});
    view->setPosition(100, 100);  // x 100..300, y 100..200
    scene_->addChild(view);
    auto big = engine::Sprite::create("red.png");
    // At 600 x 600 around (200, 150) the picture covers every point probed below, so a black one
    // outside the view can only come from clipping.
    big->setScale(6);
    big->setPosition(100, 50);
    view->getContainer()->addChild(big);
    draw();
    EXPECT_TRUE(near(at(105, 105), kRed));
    EXPECT_TRUE(near(at(295, 195), kRed));
    EXPECT_TRUE(near(at(95, 150), kBlack));
    EXPECT_TRUE(near(at(305, 150), kBlack));
    EXPECT_TRUE(near(at(200, 205), kBlack));
    EXPECT_TRUE(near(at(200, 95), kBlack));

    // The counter-check: with clipping off, points that were black turn red.
    view->setClippingToBounds(false);
    draw();
    EXPECT_TRUE(near(at(95, 150), kRed));
    EXPECT_TRUE(near(at(200, 205), kRed));
}

// Gives the table twenty equal rows, far more than the view can show, so that one row is cut at
// its edge.
class Cells : public engine::Object, public engine::TableViewDataSource {
public:
    size_t cellCount(engine::TableView*) override { return 20; }
    engine::Size cellSize(engine::TableView*, size_t) override { return {300, 60}; }
    engine::Ref<engine::TableViewCell> cellAt(engine::TableView* t, size_t) override {
        auto cell = t->dequeueCell();
        // A reused cell still has its sprite from before; adding another on each use would pile
        // them up.
        if (!cell) {
            cell = engine::TableViewCell::create();
            auto s = engine::Sprite::create("red.png");
            s->setAnchorPoint({0, 0});
            s->setScale(3, 0.55f);  // 300 x 55 with a gap of 5
            cell->addChild(s);
        }
        return cell;
    }
};

TEST_F(RenderTest, TableCellsOutsideTheViewAreCutAtItsEdge) {
    writePicture("red.png", 100, 100, kRed);
    engine::Ref<Cells> cells{new Cells};  // tables hold their source weakly
    auto table = engine::TableView::create(cells.get(), {300, 170});
    table->setPosition(500, 300);  // y 300..470: cells at 300, 360, 420 (the last one cut at 470)
    scene_->addChild(table);
    table->reloadData();
    draw();
    // Each picture fills 55 of the 60 points of its cell, so 355..360 is a gap. The third one
    // reaches from 420 to 475, which puts 473 inside the picture but beyond the view's edge at
    // 470.
    EXPECT_TRUE(near(at(600, 320), kRed));
    EXPECT_TRUE(near(at(600, 357), kBlack));  // the gap between cells
    EXPECT_TRUE(near(at(600, 467), kRed));
    EXPECT_TRUE(near(at(600, 473), kBlack));  // cut
    EXPECT_TRUE(near(at(600, 295), kBlack));
}

TEST_F(RenderTest, ProgressBarsShowTheirFilledPart) {
    writePicture("bar.png", 200, 40, kGreen);
    auto bar = engine::ProgressBar::create("bar.png");
    bar->setPosition(300, 400);  // x 200..400
    // A quarter of 200 points fills x 200..250, and the probes at 245 and 255 lie either side of
    // that end.
    bar->setPercentage(25);
    scene_->addChild(bar);
    auto radial = engine::ProgressBar::create("bar.png");
    radial->setType(engine::ProgressBar::Type::Radial);
    radial->setScale(1, 5);  // 200 x 200 around (800, 400)
    radial->setPosition(800, 400);
    radial->setPercentage(25);  // twelve to three o'clock
    scene_->addChild(radial);
    draw();
    EXPECT_TRUE(near(at(210, 400), kGreen));
    EXPECT_TRUE(near(at(245, 400), kGreen));
    EXPECT_TRUE(near(at(255, 400), kBlack));
    EXPECT_TRUE(near(at(390, 400), kBlack));

    EXPECT_TRUE(near(at(850, 450), kGreen));  // upper right
    // This corner is about 134 points from the centre, more than half the bar's side. It is filled
    // because the picture is cut by angle, not drawn as a round pie.
    EXPECT_TRUE(near(at(895, 495), kGreen));  // its corner
    EXPECT_TRUE(near(at(750, 450), kBlack));  // upper left
    EXPECT_TRUE(near(at(850, 350), kBlack));  // lower right
}

TEST_F(RenderTest, NineSliceKeepsItsCornersWhenStretched) {
    // 30 x 30: a red ring 10 wide around a blue middle.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_RGB888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 0, 0));
    SDL_Rect mid{10, 10, 10, 10};
    SDL_FillRect(s, &mid, SDL_MapRGB(s->format, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, (dir_ / "ring.png").c_str()), 0);
    SDL_FreeSurface(s);
    // The rectangle names the part that may stretch: the blue middle, leaving borders of 10 on
    // each side.
    auto box = engine::Scale9Sprite::create("ring.png", {10, 10, 10, 10});
    box->setPreferredSize({300, 90});
    box->setAnchorPoint({0, 0});
    box->setPosition(100, 100);  // x 100..400, y 100..190
    scene_->addChild(box);
    draw();
    // Plain stretching would widen the left border tenfold to 100 and raise the bottom one
    // threefold to 30, so the points (115, 145) and (250, 115) would be red. Blue there shows that
    // the borders kept their 10.
    EXPECT_TRUE(near(at(105, 105), kRed));
    EXPECT_TRUE(near(at(395, 185), kRed));
    EXPECT_TRUE(near(at(250, 105), kRed));   // bottom edge stays 10 high
    EXPECT_TRUE(near(at(250, 115), kBlue));
    EXPECT_TRUE(near(at(115, 145), kBlue));  // left edge stays 10 wide
    EXPECT_TRUE(near(at(250, 145), kBlue));
}

TEST_F(RenderTest, BitmapLabelsDrawTheFontsGlyphsOrFallBackToTrueType) {
    // One glyph, 'A': a 20 x 30 white block advancing 25.
    std::filesystem::create_directories(dir_ / "fonts");
    // The whole sheet is white, so the gap between the letters can be black only if just the
    // glyph's 20 x 30 area is copied.
    writePicture("fonts/font.png", 64, 64, kWhite);
    std::ofstream(dir_ / "fonts/font.fnt") << "info face=\"t\" size=32\n"
                                              "common lineHeight=40 base=30 scaleW=64 scaleH=64 pages=1\n"
                                              "page id=0 file=\"font.png\"\n"
                                              "chars count=1\n"
                                              "char id=65 x=0 y=0 width=20 height=30 xoffset=0 yoffset=5 xadvance=25 page=0\n";
    auto label = engine::BitmapLabel::create("AA", "fonts/font.fnt");
    ASSERT_NE(label->font(), nullptr);
    // The label is 2 * 25 wide and one line of 40 high, up to y 140. The glyph starts 5 below that
    // top and is 30 high, which gives y 105..135.
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 100);  // 50 x 40: glyphs at x 100..120 and 125..145, y 105..135
    scene_->addChild(label);
    // Without a font file font() is null and the text must still appear, drawn with a TrueType
    // font.
    auto fallback = engine::BitmapLabel::create("88", "fonts/none.fnt");
    ASSERT_EQ(fallback->font(), nullptr);
    fallback->setPosition(640, 400);
    fallback->setColor({255, 255, 255});
    scene_->addChild(fallback);
    draw();
    EXPECT_TRUE(near(at(110, 120), kWhite));
    EXPECT_TRUE(near(at(140, 120), kWhite));
    EXPECT_TRUE(near(at(122, 120), kBlack));  // between the glyphs
    EXPECT_TRUE(near(at(110, 137), kBlack));  // above: the glyph is 5 below the line's top
    EXPECT_TRUE(near(at(110, 103), kBlack));

    engine::Rect b = fallback->getWorldBoundingBox();
    Lit text = lit(static_cast<int>(b.minX()), 800 - static_cast<int>(b.maxY()), static_cast<int>(b.maxX()) + 1,
                   801 - static_cast<int>(b.minY()));
    EXPECT_GT(text.count, 300);
    // Taking away the lower left area that holds the first label, all lit pixels of the screen
    // must be those in the fallback's box, so neither label leaves anything elsewhere.
    EXPECT_EQ(lit(0, 0, 1280, 800).count - lit(0, 600, 400, 800).count, text.count);
}

// A label measured with other metrics than the real font's (the headless stand-in) still draws
// inside its box: the drawing sets the text smaller where the real font would not fit.
TEST_F(RenderTest, ABoxedTextDrawsInsideItsBoxWhateverItWasMeasuredWith) {
    scene_->addChild(engine::LayerColor::create({0, 0, 0, 255}));
    struct Case {
        engine::Size box;
        const char* text;
    } cases[] = {
        {{150, 0}, "WWWWWWWWWW"},             // one word far wider than the box
        {{300, 60}, "Mmmm wwww Mmmm wwww Mmmm wwww"},  // lines that would run below it
    };
    std::vector<Ref<engine::Label>> labels;
    float y = 600;
    for (const auto& c : cases) {
        auto label = engine::Label::create(c.text, "Arial Bold", 40, c.box);
        label->setPosition(640, y);
        scene_->addChild(label);
        labels.push_back(label);
        y -= 300;
    }
    engine::setTextMetrics(std::make_unique<engine::HeadlessTextMetrics>());
    for (auto& l : labels) l->setFontSize(40);  // measured again, with the stand-in
    engine::sdl::installTextMetrics();
    draw();
    for (const auto& l : labels) {
        engine::Rect b = l->getWorldBoundingBox();
        const int x0 = static_cast<int>(b.minX()), x1 = static_cast<int>(b.maxX()) + 1;
        const int y0 = 800 - static_cast<int>(b.maxY()), y1 = 801 - static_cast<int>(b.minY());
        Lit inside = lit(x0, y0, x1, y1);
        EXPECT_GT(inside.count, 100) << l->getString();
        EXPECT_EQ(lit(x0 - 200, y0 - 100, x1 + 200, y1 + 100).count, inside.count)
            << l->getString() << ": text drawn outside its box";
    }
}

// A big turning picture (the level-up overlay's rays): drawn as two big triangles, the software
// renderer read far past the picture's end and crashed.
TEST_F(RenderTest, ARotatedPictureFarPastTheEdgesDrawsItsVisiblePart) {
    writePicture("rays.png", 1024, 1024, kRed);
    scene_->addChild(engine::LayerColor::create({0, 0, 0, 255}));
    auto rays = engine::Sprite::create("rays.png");
    rays->setPosition(640, 400);
    scene_->addChild(rays);
    for (float angle : {9.0f, -9.0f, 45.0f, 170.0f}) {
        rays->setRotation(angle);
        rays->setScale(angle == 45 ? 3.0f : 1.0f);
        draw();
        EXPECT_TRUE(near(at(640, 400), kRed)) << angle;
        EXPECT_TRUE(near(at(640, 795), kRed)) << angle;
    }
}

// Without a box a text measured by the headless stand-in (wider than the real face here) still
// draws centred on where it is placed, not against the left of its measured box.
TEST_F(RenderTest, ATextMeasuredWithOtherMetricsDrawsWhereItIsPlaced) {
    scene_->addChild(engine::LayerColor::create({0, 0, 0, 255}));
    engine::setTextMetrics(std::make_unique<engine::HeadlessTextMetrics>());
    auto bitmap = engine::BitmapLabel::create("Next game will start at", "fonts/none.fnt");
    bitmap->setPosition(640, 600);
    auto label = engine::Label::create("Players: 56", "Arial Bold", 40);
    label->setPosition(640, 200);
    scene_->addChild(bitmap);
    scene_->addChild(label);
    engine::sdl::installTextMetrics();
    draw();
    for (auto [y0, y1] : {std::pair{150, 250}, std::pair{550, 650}}) {
        // Screen rows of the text: engine y 600 is row 200, y 200 row 600.
        Lit text = lit(0, 800 - y1, 1280, 800 - y0);
        ASSERT_GT(text.count, 100) << y0;
        EXPECT_NEAR((text.minX + text.maxX) / 2.0, 640, 4) << y0;
    }
}

TEST_F(RenderTest, EditBoxesShowTheirTextOrPlaceholderAndClipIt) {
    writePicture("field.png", 30, 30, {40, 40, 40});
    auto box = engine::EditBox::create({300, 60}, "field.png");
    box->setPosition(640, 400);  // x 490..790, y 370..430
    box->setFont("Arial Bold", 32);
    box->setPlaceholder("Name");
    scene_->addChild(box);
    draw();
    Lit placeholder = lit(480, 360, 800, 440, 100);
    EXPECT_GT(placeholder.count, 50);

    box->setText(std::string(60, 'W'));  // far wider than the box
    box->beginEditing();
    draw();
    Lit text = lit(0, 0, 1280, 800);
    EXPECT_GT(text.count, 500);
    EXPECT_GE(text.minX, 490);
    EXPECT_LE(text.maxX, 790);
    EXPECT_GE(text.minY, 370);
    EXPECT_LE(text.maxY, 430);
    EXPECT_GT(text.maxY - text.minY, 18) << "while typing, the text keeps its size and shows its end";

    // Not being edited, the whole text shows, set smaller: it starts at the box's left.
    box->endEditing();
    box->setText(std::string(12, 'W'));
    draw();
    Lit whole = lit(0, 0, 1280, 800);
    EXPECT_GE(whole.minX, 490);
    EXPECT_LE(whole.minX, 500);
    EXPECT_LE(whole.maxX, 790);
    EXPECT_LT(whole.maxY - whole.minY, text.maxY - text.minY);
}

class TransitionTest : public RenderTest {
protected:
    // A red scene replaced by a blue one, stopped half-way through the transition.
    void halfWay(engine::Transition t) {
        auto red = engine::LayerColor::create({255, 0, 0, 255});
        scene_->addChild(red);
        // Lets the red scene run for a frame before it is replaced.
        frames(1);
        auto next = engine::Scene::create();
        next->addChild(engine::LayerColor::create({0, 0, 255, 255}));
        director().replaceScene(next, t);
        director().stepFrame();  // starts it
        // Stops at the first step that reaches the middle. The limit of 100 ends the loop even if
        // the progress never gets there, and the assertions then report it.
        for (int i = 0; i < 100 && director().isInTransition() && director().transitionProgress() < 0.5f; ++i)
            director().stepFrame();
        ASSERT_TRUE(director().isInTransition());
        // The steps must land on the middle itself: at a sixtieth of a second each, a transition
        // of half a second gets there after 15.
        ASSERT_NEAR(director().transitionProgress(), 0.5f, 1e-4);
        // Draws without stepping; the fixture's draw() would first move the transition one frame
        // past the middle.
        out_->draw();
    }
};

TEST_F(TransitionTest, SlideFromTheRightShowsBothScenesSideBySide) {
    halfWay(engine::Transition::slideInRight(0.5f));
    EXPECT_TRUE(near(at(320, 400), kRed));
    // Half-way in, the new scene's left edge is at 640, so the scenes must meet between 636 and
    // 644 with no gap or overlap showing.
    EXPECT_TRUE(near(at(636, 400), kRed));
    EXPECT_TRUE(near(at(644, 400), kBlue));
    EXPECT_TRUE(near(at(960, 400), kBlue));
}

TEST_F(TransitionTest, FadeGoesThroughBlack) {
    halfWay(engine::Transition::fade(1.0f));
    EXPECT_TRUE(near(at(640, 400), kBlack));
    // Fifteen sixtieths take the one-second fade from 0.5 to 0.75. The second half brings up the
    // new scene, which is then half lit: blue 255 becomes about 128.
    for (int i = 0; i < 15; ++i) director().stepFrame();  // three quarters
    out_->draw();
    EXPECT_TRUE(near(at(640, 400), {0, 0, 128}, 4));
}

TEST_F(TransitionTest, FadeTowardsTopRightClearsThatCornerFirst) {
    halfWay(engine::Transition::fadeTopRight(0.5f));
    // Near the middle of the screen both scenes may be mixed, so only the two far corners are
    // probed: the upper right is already new, the lower left still old.
    EXPECT_TRUE(near(at(1270, 790), kBlue));
    EXPECT_TRUE(near(at(10, 10), kRed));
}

// A group cached as one picture shows what its sprites show, however it is turned, and follows
// a change of what is under it; a group holding other nodes than sprites draws them as they are.
TEST_F(RenderTest, AGroupDrawnAsOnePictureShowsItsSpritesTurned) {
    writePicture("halves.png", 200, 100, kBlue, kGreen);
    writePicture("white.png", 40, 40, kWhite);
    auto group = engine::Node::create();
    group->setPosition(640, 400);
    scene_->addChild(group);
    auto base = engine::Sprite::create("halves.png");
    group->addChild(base);
    auto spot = engine::Sprite::create("white.png");
    spot->setPosition(-50, 0);
    spot->setColor({255, 0, 0});
    group->addChild(spot);
    // Points well inside each part, in the group's space: the spot, blue, green.
    const std::vector<std::pair<engine::Vec2, Rgb>> parts = {
        {{-50, 0}, kRed}, {{-80, 30}, kBlue}, {{60, -30}, kGreen}, {{20, 10}, kGreen}};
    const auto shows = [&](float degrees, float scale, const char* what) {
        group->setRotation(degrees);
        group->setScale(scale);
        draw();
        for (const auto& [p, want] : parts) {
            const engine::Vec2 w = group->convertToWorldSpace(p);
            EXPECT_TRUE(near(at(w.x, w.y), want, 3)) << what << " at " << degrees << " degrees, " << p.x << ", " << p.y;
        }
        EXPECT_TRUE(near(at(640, 400 + 150 * scale), kBlack)) << what << ": nothing beyond the group";
    };
    group->setCachedAsPicture(true);
    for (float degrees : {0.0f, 30.0f, 90.0f, 200.0f}) shows(degrees, 1.5f, "cached");
    EXPECT_EQ(out_->scene()->cachedGroups(), 1u);
    spot->setPosition(50, 0);  // over the green half now
    group->setRotation(0);
    draw();
    EXPECT_TRUE(near(at(690, 400), kRed, 3)) << "drawn again after the spot moved";
    EXPECT_TRUE(near(at(640 - 75, 400), kBlue, 3));

    auto cover = engine::LayerColor::create({0, 0, 0, 255});
    cover->setContentSize({10, 10});
    cover->setPosition(-5, -5);
    group->addChild(cover, 5);
    draw();
    EXPECT_TRUE(near(at(640, 400), kBlack)) << "a colour layer in the group draws as itself";
    EXPECT_EQ(out_->scene()->cachedGroups(), 0u);
    EXPECT_TRUE(near(at(690, 400), kRed, 3));
}

TEST_F(RenderTest, ScreenshotIsAPngOfTheOutputSize) {
    // Three different channel values, so that a swapped order in the written file would be
    // noticed.
    scene_->addChild(engine::LayerColor::create({10, 20, 30, 255}));
    frames(1);
    std::string file = (dir_ / "shot.png").string();
    ASSERT_TRUE(out_->renderToPng(file));
    int w = 0, h = 0;
    ASSERT_TRUE(engine::readImageSize(file, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    SDL_Surface* back = IMG_Load(file.c_str());
    ASSERT_NE(back, nullptr);
    uint8_t r, g, b;
    SDL_GetRGB(*static_cast<uint32_t*>(back->pixels), back->format, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    SDL_FreeSurface(back);
    // The folders in this path were never made, so writing fails, and the result must be false.
    EXPECT_FALSE(out_->renderToPng((dir_ / "no/such/folder/shot.png").string()));
}

TEST_F(RenderTest, AReloadedPictureIsReadAgain) {
    writePicture("face.png", 100, 100, kRed);
    auto s = engine::Sprite::create("face.png");
    s->setPosition(640, 400);
    scene_->addChild(s);
    draw();
    EXPECT_TRUE(near(at(640, 400), kRed));
    // Only the file changes here. The node keeps its texture, and the next draw must still show
    // the old colour.
    writePicture("face.png", 100, 100, kGreen);
    draw();
    EXPECT_TRUE(near(at(640, 400), kRed)) << "the same version draws from the cache";
    // Reloading through the cache is what makes the renderer read the file again; the sprite
    // itself is not touched.
    engine::TextureCache::shared().reloadTexture("face.png");
    draw();
    EXPECT_TRUE(near(at(640, 400), kGreen));
}

}  // namespace
