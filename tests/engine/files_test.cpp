#include <gtest/gtest.h>

#include <filesystem>

#include "engine/files.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "support/engine_fixture.h"
#include "support/png_header.h"
#include "support/temp_dir.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

using testing_support::writePngHeader;

class Files : public testing_support::EngineTest {
protected:
    fs::path root;
    void SetUp() override {
        EngineTest::SetUp();
        root = testing_support::uniqueTempDir("nuvora-files-");
        // With an empty root the paths below would be relative and the files would land in the
        // working directory.
        ASSERT_FALSE(root.empty());
        writePngHeader(root / "gfx" / "cell.png", 100, 100);
        writePngHeader(root / "ads1" / "cell.png", 7, 7);
        writePngHeader(root / "gfx" / "dialog.png", 787, 500);
        writePngHeader(root / "files" / "profile_pic.png", 64, 64);
        FileUtils::shared().setAssetRoot(root.string());
    }
    void TearDown() override {
        fs::remove_all(root);
        EngineTest::TearDown();
    }
};

TEST_F(Files, SearchPathsAreReplacedExactlyAndTheFirstMatchWins) {
    auto& f = FileUtils::shared();
    f.setSearchPaths({(root / "files").string(), "ads1", "gfx", "fonts"});
    EXPECT_EQ(f.fullPathForFilename("cell.png"), (root / "ads1" / "cell.png").string());
    // The new list replaces the old one: ads1 is no longer named, so cell.png now comes from gfx.
    f.setSearchPaths({"", "gfx", "fonts"});  // an empty entry is the asset root itself
    EXPECT_EQ(f.fullPathForFilename("cell.png"), (root / "gfx" / "cell.png").string());
    EXPECT_EQ(f.fullPathForFilename("gfx/dialog.png"), (root / "gfx" / "dialog.png").string());
    EXPECT_TRUE(f.isFileExist("dialog.png"));
    EXPECT_FALSE(f.isFileExist("missing.png"));
    EXPECT_TRUE(f.getDataFromFile("missing.png").empty());
    // 24 bytes cover a PNG up to its dimensions: 8 of signature, 8 for the length and type of the
    // first chunk, 4 each for width and height.
    EXPECT_EQ(f.getDataFromFile("dialog.png").size(), 24u);
}

// The game's first search path is the Java side's folder, then "ads1", "gfx", "fonts"; what it
// names from the asset root is found there after them.
TEST_F(Files, TheAssetRootIsSearchedAfterAListThatDoesNotNameIt) {
    auto& f = FileUtils::shared();
    writePngHeader(root / "top.png", 10, 10);
    writePngHeader(root / "files" / "top.png", 20, 20);
    f.setSearchPaths({(root / "files").string(), "ads1", "gfx", "fonts"});
    EXPECT_EQ(f.fullPathForFilename("top.png"), (root / "files" / "top.png").string());
    // The list is not set again after the removal, so a path remembered from the first lookup must
    // not be returned for a file that is gone.
    fs::remove(root / "files" / "top.png");
    EXPECT_EQ(f.fullPathForFilename("top.png"), (root / "top.png").string()) << "the root comes last";
    EXPECT_EQ(f.fullPathForFilename("cell.png"), (root / "ads1" / "cell.png").string());
    EXPECT_FALSE(f.isFileExist("missing.png"));
    f.setSearchPaths({"gfx", ""});
    EXPECT_EQ(f.fullPathForFilename("dialog.png"), (root / "gfx" / "dialog.png").string());
    EXPECT_EQ(f.fullPathForFilename("top.png"), (root / "top.png").string());
}

// Fonts ship with the app: their lookups are remembered, found or not, until the search paths or
// the root change; other files are always looked up again (a profile picture appears mid-run).
TEST_F(Files, AssetLookupsAreRememberedUntilTheSearchPathsChange) {
    auto& f = FileUtils::shared();
    f.setSearchPaths({"gfx", "ads1"});
    const std::string cell = (root / "gfx" / "cell.png").string();
    EXPECT_EQ(f.fullPathForAsset("cell.png"), cell);
    EXPECT_EQ(f.fullPathForAsset("later.png"), "");
    fs::remove(root / "gfx" / "cell.png");
    writePngHeader(root / "gfx" / "later.png", 5, 5);
    EXPECT_EQ(f.fullPathForAsset("cell.png"), cell) << "remembered";
    EXPECT_EQ(f.fullPathForAsset("later.png"), "") << "remembered missing";
    EXPECT_EQ(f.fullPathForFilename("cell.png"), (root / "ads1" / "cell.png").string()) << "asked again";
    EXPECT_TRUE(f.isFileExist("later.png"));

    f.setSearchPaths({"gfx", "ads1"});
    EXPECT_EQ(f.fullPathForAsset("cell.png"), (root / "ads1" / "cell.png").string());
    EXPECT_EQ(f.fullPathForAsset("later.png"), (root / "gfx" / "later.png").string());
    writePngHeader(root / "other" / "gfx" / "cell.png", 5, 5);
    f.setAssetRoot((root / "other").string());
    EXPECT_EQ(f.fullPathForAsset("cell.png"), (root / "other" / "gfx" / "cell.png").string());
    f.reset();
    EXPECT_EQ(f.fullPathForAsset("cell.png"), "") << "forgotten with the reset";
}

TEST_F(Files, SpritesTakeTheImageSizeOrThePlaceholderSize) {
    FileUtils::shared().setSearchPaths({"gfx"});
    EXPECT_EQ(Sprite::create("dialog.png")->getContentSize(), Size(787, 500));
    auto missing = Sprite::create("nowhere.png");
    EXPECT_EQ(missing->getContentSize(), kPlaceholderSize);
    EXPECT_TRUE(missing->getTexture()->isPlaceholder());
    EXPECT_EQ(missing->pictureName(), "nowhere.png");
}

TEST_F(Files, UnusedTexturesArePurgedAndAChangedFileIsReloaded) {
    FileUtils::shared().setSearchPaths({(root / "files").string(), "gfx"});
    auto& cache = TextureCache::shared();
    auto kept = Sprite::create("cell.png");
    Sprite::create("dialog.png");  // gone at once
    // The cache still holds the dialog texture although its sprite is gone; it goes only when
    // unused textures are purged.
    EXPECT_EQ(cache.size(), 2u);
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_NE(cache.find("cell.png"), nullptr);

    auto pic = Sprite::create("profile_pic.png");
    EXPECT_EQ(pic->getContentSize(), Size(64, 64));
    writePngHeader(root / "files" / "profile_pic.png", 128, 96);
    cache.reloadTexture("profile_pic.png");
    // pic is not touched after the reload; its texture must show the new size by itself, and one
    // reload brings the version to 1.
    EXPECT_EQ(pic->getTexture()->size(), Size(128, 96));
    EXPECT_EQ(pic->getTexture()->version(), 1u);
}

}  // namespace
