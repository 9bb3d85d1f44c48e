// Programmer art: which names the sources give, how table rules expand, and what gets written.

#include "engine/files.h"
#include "engine/sdl/art.h"
#include "engine/sdl/fonts.h"
#include "sdl_fixture.h"

namespace {

namespace art = engine::sdl::art;
using Names = std::vector<std::string>;

TEST(ArtNames, PictureLiteralsOfASource) {
    struct Case {
        const char* source;
        Names names;
    };
    // The extension counts in any case and must end the literal, so ".png.txt" is no picture. The
    // quote in the character literal '"' must not open a string, or "after.png" would be read
    // inside out. Escapes stay as written: the backslash remains in the name.
    const Case cases[] = {
        {R"(Sprite::create("bg.png"); x("a.jpg"); y("b.PNG");)", {"bg.png", "a.jpg", "b.PNG"}},
        {R"(f("ball%d.png", n); g("theme%d/l%d%d.png");)", {"ball%d.png", "theme%d/l%d%d.png"}},
        {R"(s("not a picture"); t("song.mp3"); u(".png.txt");)", {}},
        {"// \"commented.png\"\n/* \"block.png\" */ a(\"real.png\");", {"real.png"}},
        {R"(char q = '"'; a("after.png");)", {"after.png"}},
        {R"(a("esc\"aped.png"); b("x.png"))", {R"(esc\"aped.png)", "x.png"}},
    };
    for (const auto& c : cases) EXPECT_EQ(art::pictureLiterals(c.source), c.names) << c.source;
}

TEST(ArtNames, RulesExpandTheirPlaceholders) {
    struct Case {
        const char* rule;
        Names names;
    };
    // A rule is a name, a size and one value list per placeholder: a range, a comma list whose
    // items may be empty, or =n, which repeats the value of placeholder n. In the theme rule the
    // second %d follows the first, so two themes times two last digits give 4 names, not 8. The
    // last placeholder changes fastest.
    const Case cases[] = {
        {"plain.png 10x10", {"plain.png"}},
        {"ball%d.png 84x84 1-3", {"ball1.png", "ball2.png", "ball3.png"}},
        {"theme%d/l%d%d.png 100x100 1-2 =1 1-2", {"theme1/l11.png", "theme1/l12.png", "theme2/l21.png", "theme2/l22.png"}},
        {"%sbg%d.png 10x10 a/,b/ 1-2", {"a/bg1.png", "a/bg2.png", "b/bg1.png", "b/bg2.png"}},
        {"%sx.png 10x10 ,pre/", {"x.png", "pre/x.png"}},
        {"n%03d.png 10x10 7-8", {"n007.png", "n008.png"}},
    };
    for (const auto& c : cases) {
        std::vector<art::SizeRule> rules;
        std::string error;
        ASSERT_TRUE(art::parseRules(c.rule, rules, error)) << c.rule << ": " << error;
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(art::expand(rules[0]), c.names) << c.rule;
    }
}

TEST(ArtNames, MalformedRulesNameTheirLine) {
    const char* bad[] = {
        "a.png",                 // no size
        "a.png 10",              // no height
        "a.png 0x10",            // empty
        "a.png 10x99999",        // too big
        "b%d.png 10x10",         // a placeholder without values
        "b.png 10x10 1-2",       // values without a placeholder
        "b%d.png 10x10 5-1",     // backwards
        "b%d%d.png 10x10 =2 1-2",  // a reference forwards
        "b%d%d%d.png 10x10 1-2 =1 =2",  // a reference to a reference
        "b%d%d.png 10x10 1-1000 1-1000",  // far too many
    };
    for (const char* rule : bad) {
        std::vector<art::SizeRule> rules;
        std::string error;
        std::string text = std::string("# comment\n\nok.png 1x1\n") + rule + "\n";
        EXPECT_FALSE(art::parseRules(text, rules, error)) << rule;
        EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << rule << " -> " << error;
    }
}

TEST(ArtNames, OnlyRelativePictureNamesInsideTheFolder) {
    for (const char* ok : {"a.png", "gui/Track slider.png", "theme3/l312.png", "bg-1_x.jpg"})
        EXPECT_TRUE(art::isSafeName(ok)) << ok;
    // Names must stay below the folder, so absolute paths and "..", "." or empty path parts are
    // refused, as are backslashes and semicolons. ".png" and "dir/.png" fail because nothing
    // stands before the extension.
    for (const char* bad : {"", "/etc/x.png", "../x.png", "a/../../x.png", "a//b.png", ".png", "dir/.png", "a.txt",
                            "a\\b.png", "a;rm.png", "./a.png"})
        EXPECT_FALSE(art::isSafeName(bad)) << bad;
}

TEST(ArtNames, PlanSizesFromTheTableElseTheDefault) {
    std::vector<art::SizeRule> rules;
    std::string error;
    ASSERT_TRUE(art::parseRules("quitbg.png 787x500\nball%d.png 84x84 1-2\n", rules, error));
    // The pattern "ball%d.png" has a rule and becomes two pictures; "x%d.png" has none, so there
    // is nothing to expand it with and it drops out, like the absolute path. The repeated
    // "other.png" appears once.
    auto pics = art::plan(rules, {"quitbg.png", "ball%d.png", "other.png", "other.png", "x%d.png", "/abs.png"});
    std::vector<art::Picture> want = {
        {"ball1.png", 84, 84},
        {"ball2.png", 84, 84},
        {"other.png", art::kDefaultWidth, art::kDefaultHeight},
        {"quitbg.png", 787, 500},
    };
    EXPECT_EQ(pics, want);
    // "other.png" stands before "b.png" in the input, so the expected order is the sorted one.
    // "ball2.png" is covered by the expanded ball rule, not by a rule of that very name.
    EXPECT_EQ(art::unsized(rules, {"quitbg.png", "ball2.png", "x%d.png", "other.png", "b.png", "other.png", "/abs.png"}),
              (Names{"b.png", "other.png"}))
        << "named by no rule: once each, in order; patterns and unsafe names are not pictures";
}

class ArtFiles : public sdl_testing::SdlTest {};

// Three passes over the same folder: the first writes both pictures, the second finds them at
// their sizes and writes none, the third has work for both again.
TEST_F(ArtFiles, WritesWhatIsMissingOrResizedOnly) {
    auto fonts = engine::sdl::FontSet::shared();
    std::vector<art::Picture> pics = {{"a.png", 40, 30}, {"sub/b.jpg", 20, 10}};
    std::string out = (dir_ / "art").string();
    int written = 0;
    std::string error;
    ASSERT_TRUE(art::writePictures(out, pics, *fonts, written, error)) << error;
    EXPECT_EQ(written, 2);
    int w = 0, h = 0;
    ASSERT_TRUE(engine::readImageSize(out + "/a.png", w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    ASSERT_TRUE(engine::readImageSize(out + "/sub/b.jpg", w, h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);

    ASSERT_TRUE(art::writePictures(out, pics, *fonts, written, error));
    EXPECT_EQ(written, 0);
    // The file on disk is still 40 wide, so asking for 50 makes it outdated; the other picture is
    // removed to make it missing. Both reasons lead to a write, hence 2.
    pics[0].width = 50;
    std::filesystem::remove(out + "/sub/b.jpg");
    ASSERT_TRUE(art::writePictures(out, pics, *fonts, written, error));
    EXPECT_EQ(written, 2);
    ASSERT_TRUE(engine::readImageSize(out + "/a.png", w, h));
    EXPECT_EQ(w, 50);
}

// The build's own art: what the layout sizes are, and laid out as an asset folder.
TEST(ArtFolder, TheBuildsArtHasTheTablesSizes) {
    std::string dir = engine::sdl::programmerArtFolder();
    ASSERT_FALSE(dir.empty());
    struct Case {
        const char* name;
        int w, h;
    };
    // The sizes repeat what the table says, including a numbered name and names in subfolders, so
    // a changed rule needs its number changed here as well.
    for (const auto& c : {Case{"quitbg.png", 787, 500}, Case{"tile2.png", 100, 100}, Case{"ticketbase.png", 287, 364},
                          Case{"ball11.png", 135, 135}, Case{"ball3.png", 84, 84}, Case{"theme3/l312.png", 100, 100},
                          Case{"leaderboard/bg.png", 1280, 800}}) {
        int w = 0, h = 0;
        ASSERT_TRUE(engine::readImageSize(dir + "/" + c.name, w, h)) << c.name;
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
    // An empty setting falls back to the programmer art; a given folder is returned as it is,
    // without being replaced when it does not exist.
    EXPECT_EQ(engine::sdl::assetRootFor(""), dir);
    EXPECT_EQ(engine::sdl::assetRootFor("/my/assets"), "/my/assets");
}

}  // namespace
