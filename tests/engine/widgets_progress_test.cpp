/*
 * Checks progress bars, the actions that animate them, and the slider built on a bar and a thumb.
 * Pictures are files with a PNG header of known size, which gives the widgets the dimensions that
 * the expected numbers rest on. Animations are driven by hand through the director, one frame of
 * 1/60 s at a time or by a span of seconds. Slider touches go through the director too, so hit
 * testing is covered, and a callback collects the values reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/progress.h"
#include "engine/texture.h"
#include "support/engine_fixture.h"
#include "support/png_header.h"
#include "support/temp_dir.h"

namespace {
using namespace engine;
namespace fs = std::filesystem;

using testing_support::writePngHeader;

class ProgressTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = testing_support::uniqueTempDir("nuvora_widgets_");
        ASSERT_FALSE(dir.empty());
        writePngHeader(dir / "bar.png", 200, 50);
        writePngHeader(dir / "track.png", 300, 20);
        writePngHeader(dir / "fill.png", 300, 20);
        writePngHeader(dir / "thumb.png", 40, 40);
        // Must come before a test creates its widgets, since they name their pictures without a
        // directory.
        FileUtils::shared().setSearchPaths({dir.string()});
        scene = startScene();
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir);
    }

    fs::path dir;
    Ref<Scene> scene;
};

TEST_F(ProgressTest, ProgressToFillsFromWhereItIsAndEndsExactlyOnTheTarget) {
    auto bar = ProgressBar::create("bar.png");
    scene->addChild(bar);
    bar->setPercentage(20);
    bar->runAction(ProgressTo::create(0.4f, 73.3f));
    std::vector<float> seen;
    // The bar has 53.3 to go in 24 frames, about 2.22 each: roughly 22.2 after the first frame and
    // 71.1 after the 23rd.
    for (int i = 0; i < 24; ++i) {  // 0.4 s
        Director::shared().stepFrame();
        seen.push_back(bar->getPercentage());
    }
    EXPECT_GT(seen.front(), 20);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
    EXPECT_LT(seen[22], 73.3f);
    // Compared exactly: the last step has to land on the target itself, with no rounding left over
    // from the interpolation.
    EXPECT_EQ(seen.back(), 73.3f);
    EXPECT_EQ(bar->getNumberOfRunningActions(), 0u);

    // From-to ignores the start, and its reverse runs back.
    auto down = ProgressFromTo::create(0.5f, 100, 0);
    // The bar stands at 73.3 here, yet the first frame shows 100 less one thirtieth, as 0.5 s is
    // 30 frames.
    bar->runAction(down);
    Director::shared().stepFrame();
    EXPECT_NEAR(bar->getPercentage(), 100 - 100.0f / 30, 1e-3);
    Director::shared().advance(0.5);
    EXPECT_EQ(bar->getPercentage(), 0);
    bar->runAction(down->reverse());
    Director::shared().advance(0.5);
    EXPECT_EQ(bar->getPercentage(), 100);

    // A clone of ProgressTo starts from the bar's value when it runs, not when it was made.
    auto to = ProgressTo::create(0.25f, 50);
    bar->setPercentage(90);
    bar->runAction(to->clone());
    Director::shared().stepFrame();
    EXPECT_LT(bar->getPercentage(), 90);
    // Far longer than the 0.25 s the action lasts; the extra time must not carry the bar past 50.
    Director::shared().advance(1);
    EXPECT_EQ(bar->getPercentage(), 50);
}

TEST_F(ProgressTest, PercentageIsClampedAndTheFilledPartFollowsTheOrigin) {
    auto bar = ProgressBar::create("bar.png");
    EXPECT_EQ(bar->getContentSize(), Size(200, 50));
    EXPECT_EQ(std::string(bar->kindName()), "progress");
    EXPECT_EQ(bar->pictureName(), "bar.png");
    for (float p : {150.0f, -5.0f, NAN}) {
        bar->setPercentage(p);
        // NaN is not greater than 100, so the expected value for it is 0, the same as for -5.
        EXPECT_EQ(bar->getPercentage(), p > 100 ? 100 : 0) << p;
    }
    bar->setPercentage(40);
    struct Case {
        ProgressBar::Origin origin;
        // In the bar's own coordinates, with y upwards. 40 % of 200 x 50 is 80 wide or 20 high, so
        // filling from the right starts at 200 - 80 = 120 and from the top at 50 - 20 = 30.
        Rect filled;
    } cases[] = {
        {ProgressBar::Origin::Left, {0, 0, 80, 50}},
        {ProgressBar::Origin::Right, {120, 0, 80, 50}},
        {ProgressBar::Origin::Bottom, {0, 0, 200, 20}},
        {ProgressBar::Origin::Top, {0, 30, 200, 20}},
    };
    for (const auto& c : cases) {
        bar->setOrigin(c.origin);
        Rect r = bar->filledRect();
        EXPECT_FLOAT_EQ(r.origin.x, c.filled.origin.x);
        EXPECT_FLOAT_EQ(r.origin.y, c.filled.origin.y);
        EXPECT_FLOAT_EQ(r.size.width, c.filled.size.width);
        EXPECT_FLOAT_EQ(r.size.height, c.filled.size.height);
    }
    bar->setType(ProgressBar::Type::Radial);
    bar->setPercentage(25);
    // A quarter of the full 360 degrees.
    EXPECT_FLOAT_EQ(bar->filledAngle(), 90);
}

TEST_F(ProgressTest, DraggingTheSliderMovesTheValueAndReportsEachChange) {
    auto slider = Slider::create("track.png", "fill.png", "thumb.png");
    slider->setPosition(640, 400);  // track 300 x 20 from x 490 to 790, y 390 to 410
    scene->addChild(slider);
    std::vector<float> values;
    slider->setCallback([&](Slider*, float v) { values.push_back(v); });
    EXPECT_EQ(slider->getContentSize(), Size(300, 20));

    slider->setValue(0.5f);
    EXPECT_TRUE(values.empty());  // set by code: no report
    // The thumb is placed relative to the slider: half of 300 along, and half of the track's
    // height of 20 up.
    EXPECT_EQ(slider->thumb()->getPosition(), Vec2(150, 10));
    EXPECT_FLOAT_EQ(slider->progressBar()->getPercentage(), 50);

    auto& d = Director::shared();
    Vec2 start{565, 400};
    d.touchesBegan({Touch{1, start, start, start}});
    d.touchesMoved({Touch{1, {715, 400}, start, start}});
    d.touchesMoved({Touch{1, {900, 430}, {715, 400}, start}});  // past the end, off the track
    d.touchesEnded({Touch{1, {900, 430}, {900, 430}, start}});
    // (565 - 490) / 300 = 0.25 and (715 - 490) / 300 = 0.75; x 900 is clamped to 1. Lifting the
    // finger at the same place changes nothing and adds no fourth report.
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    EXPECT_EQ(slider->getValue(), 1.0f);
    EXPECT_EQ(slider->thumb()->getPosition(), Vec2(300, 10));
    EXPECT_FLOAT_EQ(slider->progressBar()->getPercentage(), 100);

    // The thumb stands out of the track and can be grabbed there.
    values.clear();
    // The 40 x 40 thumb is centred on (790, 400) and reaches up to y 420, while the track ends at
    // 410. Pressing here keeps the value at 1, so just the move to the left end is reported.
    Vec2 onThumb{790, 418};
    d.touchesBegan({Touch{1, onThumb, onThumb, onThumb}});
    d.touchesMoved({Touch{1, {490, 418}, onThumb, onThumb}});
    d.touchesEnded({Touch{1, {490, 418}, {490, 418}, onThumb}});
    EXPECT_EQ(values, std::vector<float>{0.0f});

    // Off both, nothing; a range other than 0..1; a disabled slider takes no touch.
    values.clear();
    d.tap({640, 450});
    EXPECT_TRUE(values.empty());
    slider->setMaximumValue(10);
    d.tap({565, 400});
    // A quarter of the way along a range of 0 to 10.
    EXPECT_EQ(values, std::vector<float>{2.5f});
    slider->setMinimumValue(20);  // the maximum follows
    EXPECT_EQ(slider->getMaximumValue(), 20);
    EXPECT_EQ(slider->getValue(), 20);
    // The value stays at 20 until the maximum drops to 1 and pulls it down. None of these range
    // changes is reported, so the count below is still 1.
    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    slider->setEnabled(false);
    // On an enabled slider this tap would give (700 - 490) / 300 = 0.7.
    d.tap({700, 400});
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(slider->getValue(), 1);
}

}  // namespace
