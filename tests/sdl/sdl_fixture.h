/*
 * Gives each test its own folder and makes it the engine's asset root, so pictures the test writes
 * are found there. SetUp builds on the reset in EngineTest and then installs SDL text metrics.
 * TearDown takes the metrics out before the engine is reset again, and deletes the folder last.
 * Tests write their pictures with writePicture and compare pixels with near.
 */
#pragma once
// A fresh engine and a folder of pictures made for the test, drawn off-screen at 1280 x 800.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/files.h"
#include "engine/label.h"
#include "engine/sdl/offscreen.h"
#include "engine/sdl/setup.h"
#include "support/engine_fixture.h"

namespace sdl_testing {

namespace fs = std::filesystem;

struct Rgb {
    uint8_t r, g, b;
};

class SdlTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs side by side apart, and the suite and test names do so within
        // a run. A process id can come round again, so the folder is emptied first.
        dir_ = fs::path(::testing::TempDir()) / ("nuvora_sdl_" + std::to_string(::getpid())) /
               (std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::FileUtils::shared().setAssetRoot(dir_.string());
        ASSERT_TRUE(engine::sdl::installTextMetrics());
    }
    void TearDown() override {
        engine::setTextMetrics(nullptr);
        EngineTest::TearDown();
        // Given an error code, remove_all does not throw, so a file that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A picture of one colour, or of `left` and `right` halves.
    void writePicture(const std::string& name, int w, int h, Rgb left, Rgb right) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(s, nullptr);
        // The right half takes the odd column: w = 5 gives 2 pixels left and 3 right.
        SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h};
        SDL_FillRect(s, &l, SDL_MapRGB(s->format, left.r, left.g, left.b));
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, right.r, right.g, right.b));
        fs::create_directories((dir_ / name).parent_path());
        ASSERT_EQ(IMG_SavePNG(s, (dir_ / name).c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
    void writePicture(const std::string& name, int w, int h, Rgb c) { writePicture(name, w, h, c, c); }

    // Pixels (y down) closer than `tolerance` in every channel.
    static ::testing::AssertionResult near(engine::Color4B got, Rgb want, int tolerance = 2) {
        // A gap equal to the tolerance still passes: at 2, 100 against 102 is near and 103 is not.
        if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
            std::abs(got.b - want.b) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                             << "), wanted (" << int(want.r) << ", " << int(want.g) << ", "
                                             << int(want.b) << ")";
    }

    fs::path dir_;
};

}  // namespace sdl_testing
