// Pictures kept by file across screens, read again when the file changed, and read ahead of use
// between frames.

#include "engine/director.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/picture_cache.h"
#include "sdl_fixture.h"

namespace {

using engine::Ref;
using sdl_testing::Rgb;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0};

class PictureCacheTest : public sdl_testing::SdlTest {
protected:
    // A screen showing one picture in the middle, drawn; what the middle shows.
    engine::Color4B showAlone(const std::string& file) {
        auto scene = engine::Scene::create();
        auto s = engine::Sprite::create(file);
        s->setPosition(640, 400);
        scene->addChild(s);
        auto& d = engine::Director::shared();
        if (!d.getRunningScene()) d.runWithScene(scene);
        else d.replaceScene(scene);
        d.stepFrame();
        out_.draw();
        return out_.pixel(640, 400);
    }
    // The screen goes and, as a screen's teardown does, the textures only it used.
    void leaveScreen() {
        engine::Director::shared().replaceScene(engine::Scene::create());
        engine::Director::shared().stepFrame();
        engine::TextureCache::shared().removeUnusedTextures();
    }

    engine::sdl::OffscreenRenderer out_{1280, 800};
};

TEST_F(PictureCacheTest, AFileIsReadOnceForEveryScreenThatShowsItUntilItChanges) {
    writePicture("bg.png", 200, 200, kRed);
    EXPECT_TRUE(near(showAlone("bg.png"), kRed));
    leaveScreen();
    EXPECT_EQ(engine::TextureCache::shared().find("bg.png"), nullptr) << "the old screen's texture is gone";
    EXPECT_TRUE(near(showAlone("bg.png"), kRed));
    EXPECT_EQ(out_.scene()->cachedPictures(), 1u);

    // Another file under the same name (a new size: its time may not change within the clock's step).
    leaveScreen();
    writePicture("bg.png", 220, 220, kGreen);
    EXPECT_TRUE(near(showAlone("bg.png"), kGreen));
    EXPECT_EQ(out_.scene()->cachedPictures(), 1u);
}

TEST_F(PictureCacheTest, TwoTexturesOfOneFileShareItsPixels) {
    writePicture("tile.png", 100, 100, kRed);
    auto fonts = engine::sdl::FontSet::shared();
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(out_.surface());
    ASSERT_NE(r, nullptr);
    {
        engine::sdl::PictureCache cache(r, *fonts);
        Ref<engine::Texture> first = engine::TextureCache::shared().addImage("tile.png");
        const engine::sdl::DrawTexture* a = cache.forTexture(first.get(), 1);
        engine::TextureCache::shared().removeAllTextures();
        Ref<engine::Texture> second = engine::TextureCache::shared().addImage("tile.png");
        ASSERT_NE(first.get(), second.get());
        EXPECT_EQ(cache.forTexture(second.get(), 2), a);
        EXPECT_EQ(cache.bytes(), 100u * 100 * 4);
        // A missing picture is a card of its name at its size, kept the same way.
        Ref<engine::Texture> missing = engine::TextureCache::shared().addImage("none.png");
        const engine::sdl::DrawTexture* card = cache.forTexture(missing.get(), 3);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->w, 100);
        engine::TextureCache::shared().removeAllTextures();
        EXPECT_EQ(cache.forTexture(engine::TextureCache::shared().addImage("none.png").get(), 4), card);
    }
    SDL_DestroyRenderer(r);
    EXPECT_TRUE(engine::TextureCache::shared().isReadingAhead()) << "the other renderer still reads ahead";
}

TEST_F(PictureCacheTest, PicturesAskedForAheadAreReadBetweenFramesOnce) {
    writePicture("next/a.png", 64, 64, kRed);
    writePicture("next/b.png", 64, 64, kGreen);
    auto& textures = engine::TextureCache::shared();
    ASSERT_TRUE(textures.isReadingAhead()) << "a renderer reads ahead";
    textures.readAhead({"next/a.png", "next/missing.png", "next/b.png", "next/a.png"});
    engine::Director::shared().runWithScene(engine::Scene::create());
    out_.draw();
    EXPECT_EQ(out_.scene()->cachedPictures(), 2u) << "read while nothing shows them; the missing one skipped";
    std::string path;
    EXPECT_FALSE(textures.nextToReadAhead(path));
    textures.readAhead({"next/a.png"});
    EXPECT_FALSE(textures.nextToReadAhead(path)) << "a name is asked for once";
    EXPECT_TRUE(near(showAlone("next/b.png"), kGreen));
    EXPECT_EQ(out_.scene()->cachedPictures(), 2u);
}

TEST(PictureReadAhead, WithoutARendererAskingDoesNothing) {
    auto& textures = engine::TextureCache::shared();
    ASSERT_FALSE(textures.isReadingAhead());
    textures.readAhead({"a.png"});
    std::string path;
    EXPECT_FALSE(textures.nextToReadAhead(path));
}

}  // namespace
