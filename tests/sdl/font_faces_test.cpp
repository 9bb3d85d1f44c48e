// The faces behind the game's font names: texts laid out for Arial get Arial's widths.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/sdl/font_faces.h"
#include "engine/sdl/text.h"
#include "sdl_fixture.h"

namespace {

using engine::sdl::FontFaces;

class FontFacesTest : public sdl_testing::SdlTest {};

TEST_F(FontFacesTest, ArialNamesGetAFaceWithArialsWidths) {
    if (!std::filesystem::exists(FontFaces::kLiberationBold))
        GTEST_SKIP() << "fonts-liberation2 is not installed (scripts/setup installs it)";
    engine::sdl::TtfTextMetrics metrics(engine::sdl::FontSet::shared());
    // Arial's advance widths, in thousandths of the size: L 611, i 278, n 611, e 556, digits 556,
    // blank 278 in the bold face; L 556, i 222, n 556, e 556 in the regular one.
    struct Case {
        const char* font;
        const char* path;
        float width;  // "Line1 Line2" at 100 points
    } cases[] = {
        {"Arial Bold", FontFaces::kLiberationBold, 550.2f},
        {"Arial", FontFaces::kLiberationRegular, 517.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FontFaces::pathFor(c.font), c.path);
        EXPECT_NEAR(metrics.measure("Line1 Line2", c.font, 100, 0).width, c.width, c.width * 0.01f) << c.font;
    }
}

TEST_F(FontFacesTest, AFontFileTheAssetsLackGetsTheBoldFace) {
    EXPECT_EQ(FontFaces::pathFor("fonts/advertregular.ttf"), FontFaces::boldPath());
    EXPECT_EQ(FontFaces::pathFor("fonts/font.fnt"), FontFaces::boldPath());
    EXPECT_TRUE(std::filesystem::exists(FontFaces::boldPath())) << FontFaces::boldPath();
    // One the assets hold is that very file.
    std::filesystem::create_directories(dir_ / "fonts");
    std::filesystem::copy_file(FontFaces::boldPath(), dir_ / "fonts/own.ttf");
    EXPECT_EQ(std::filesystem::path(FontFaces::pathFor("fonts/own.ttf")), dir_ / "fonts/own.ttf");
}

}  // namespace
