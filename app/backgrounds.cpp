// The themed backgrounds: one full-screen picture a theme, with moving decorations on a few.

#include <cstdio>
#include <string>
#include <vector>

#include "app/graphics_base.h"
#include "engine/actions.h"
#include "engine/random.h"

using engine::Ref;
using engine::Vec2;

namespace {

// The number in a Drive or Bat name is the type handed to animateGraphics or animateBatGraphics: 1
// crosses left to right, 2 right to left, and Drive4 runs left to right over a shorter path.
enum class Loop { None, Drive1, Drive2, Drive4, Bat1, Bat2, Banner };
// Tells getBackGroundLayer which member keeps the sprite, so that the boat and bat timers can
// reach it after the build.
enum class Slot { None, Boat1, Boat2, Bat1, Bat2 };

// A picture of a theme at top-left (xW * W + x, yH * H + y), W and H the screen's size.
struct Picture {
    const char* file;
    // Whole screen widths added to x: 1 with x = -480 places a picture 480 left of the right edge.
    // yH works the same way from the bottom.
    int xW = 0;
    float x = 0;
    int yH = 0;
    float y = 0;
    Loop loop = Loop::None;
    // Seconds of the crossing and of the return leg in the Drive and Bat loops; Banner has fixed
    // times and ignores both.
    float a = 0, b = 0;
    Slot slot = Slot::None;
    bool mirrored = false;
    float scale = 1;
    float rotation = 0;
    bool animatedOnly = false;
    unsigned randomY = 0;  // adds arc4random() % randomY to y, drawn once per build
};

struct Theme {
    std::vector<Picture> pictures;
    bool boats = false;  // toggles the boats every 4 s, animated or not
    bool bats = false;   // frame timers of the bats, when animated
};

// An entry's position is its theme number less one, and that number also names the picture folder:
// the third entry is theme 3 and loads from theme3/. Inserting or removing an entry in the middle
// shifts the later themes onto other folders. Pictures are added in list order, so the full-screen
// one comes first.
const std::vector<Theme>& themes() {
    static const std::vector<Theme> kThemes = {
        // 1: city
        {{{"citybg.png"},
          {.file = "carred.png", .x = -100, .y = 500, .loop = Loop::Drive1, .a = 7, .b = 4},
          {.file = "carred.png", .x = 680, .y = 576, .loop = Loop::Drive2, .a = 5.5f, .b = 6,
           .mirrored = true},
          {.file = "fogcloud.png", .xW = -1, .loop = Loop::Drive1, .a = 60, .b = 2}}},
        {{{"partybg.png"}}},
        // 3: beach
        {{{"bgbeach.png"},
          {.file = "boat1.png", .y = 200, .loop = Loop::Drive4, .a = 20, .b = 1, .slot = Slot::Boat1},
          {.file = "boat2.png", .y = 200, .loop = Loop::Drive4, .a = 20, .b = 1, .slot = Slot::Boat2},
          {.file = "beachumbrella.png", .xW = 1, .x = -480, .yH = 1, .y = -590}},
         true},
        {{{"soccerbg.png"}, {.file = "soccerball.png", .x = 230, .y = 700}}},
        {{{"forestbg.png"}}},
        // 6: halloween
        {{{"halloweenbg.png"},
          {.file = "halobat1.png", .x = 200, .y = 255, .loop = Loop::Bat1, .a = 8, .b = 1,
           .slot = Slot::Bat1, .scale = 0.4f, .animatedOnly = true},
          {.file = "halobat1.png", .xW = 1, .y = 155, .loop = Loop::Bat2, .a = 5, .b = 1,
           .slot = Slot::Bat2, .scale = 0.3f, .rotation = 180, .animatedOnly = true}},
         false,
         true},
        // 7: airport
        {{{"airportbg.png"},
          {.file = "airoplane.png", .x = -250, .yH = 1, .y = -370, .loop = Loop::Drive1, .a = 7,
           .b = 4},
          {.file = "fly-time.png", .xW = 1, .x = -300, .y = 500, .loop = Loop::Banner},
          {.file = "air-window.png"},
          {.file = "bag1.png", .yH = 1, .y = -391}}},
        {{{"xmasbg.png"}}},
        {{{"bgwater.png"}}},
        {{{"candy2.png"}}},
        {{{"cruiseship.png"}}},
        {{{"golfbg.png"}}},
        {{{"bakerybg.png"}}},
        {{{"gardenbg.png"}}},
        {{{"bghotel1.png"}}},
        {{{"circus-bg1.png"}}},
        // 17: aquarium
        {{{"bgacquirium.png"},
          {.file = "l179.png", .x = -100, .y = 240, .loop = Loop::Drive2, .a = 45, .b = 0.5f,
           .randomY = 100},
          {.file = "l175.png", .x = 680, .y = 306, .loop = Loop::Drive1, .a = 60.5f, .b = 0.5f,
           .mirrored = true, .randomY = 200}}},
        {{{"vacationbg.png"},
          {.file = "vacationcar.png", .x = 280, .y = 300, .loop = Loop::Drive1, .a = 7, .b = 4}}},
        {{{"birthdaybg.png"}}},
        {{{"basketball.png"}}},
        {{{"baseball.png"}}},
    };
    return kThemes;
}

constexpr float kBoatSeconds = 4;
constexpr float kBatFrameSeconds = 0.2f;

// The four legs of a loop through the given corners, repeated forever.
void loopThrough(engine::Sprite* sprite, Vec2 start, const Vec2 (&to)[4], const float (&secs)[4]) {
    sprite->setPosition(start);
    sprite->runAction(engine::MoveThrough::create(
        {{secs[0], to[0]}, {secs[1], to[1]}, {secs[2], to[2]}, {secs[3], to[3]}}));
}

}  // namespace

std::vector<std::string> GraphicsBase::themePictures(int theme) {
    std::vector<std::string> names;
    if (theme < 1 || theme > static_cast<int>(themes().size())) return names;
    const std::string folder = "theme" + std::to_string(theme) + "/";
    for (const Picture& p : themes()[static_cast<size_t>(theme - 1)].pictures) names.push_back(folder + p.file);
    return names;
}

Ref<GraphicsBase> GraphicsBase::getBackGroundLayer(int theme, bool animate) {
    auto layer = GraphicsBase::create();
    layer->initBase();
    layer->setContentSize(engine::Size(static_cast<float>(nWidth), static_cast<float>(nHeight)));
    layer->setPosition(0, 0);
    if (theme < 1 || theme > static_cast<int>(themes().size())) return layer;

    const Theme& t = themes()[static_cast<size_t>(theme - 1)];
    const std::string folder = "theme" + std::to_string(theme) + "/";
    for (const Picture& p : t.pictures) {
        if (p.animatedOnly && !animate) continue;
        float y = static_cast<float>(p.yH * nHeight) + p.y;
        if (p.randomY) y += static_cast<float>(engine::arc4random() % p.randomY);
        auto sprite = addGraphics(static_cast<float>(p.xW * nWidth) + p.x, y, folder + p.file,
                                  layer);
        if (p.mirrored) sprite->setFlippedX(true);
        if (p.rotation != 0) sprite->setRotation(p.rotation);
        if (p.scale != 1) sprite->setScale(p.scale);
        switch (p.slot) {
            case Slot::Boat1: boatSprite1.reset(sprite.get()); break;
            case Slot::Boat2: boatSprite2.reset(sprite.get()); break;
            case Slot::Bat1: batSprite1.reset(sprite.get()); break;
            case Slot::Bat2: batSprite2.reset(sprite.get()); break;
            case Slot::None: break;
        }
        if (!animate) continue;
        switch (p.loop) {
            case Loop::Drive1: animateGraphics(sprite, p.a, p.b, kLeftToRight); break;
            case Loop::Drive2: animateGraphics(sprite, p.a, p.b, kRightToLeft); break;
            case Loop::Drive4: animateGraphics(sprite, p.a, p.b, kBoatCrossing); break;
            case Loop::Bat1: animateBatGraphics(sprite, p.a, p.b, kLeftToRight); break;
            case Loop::Bat2: animateBatGraphics(sprite, p.a, p.b, kRightToLeft); break;
            case Loop::Banner: flyBanner(sprite); break;
            case Loop::None: break;
        }
    }
    if (t.boats) schedule(&GraphicsBase::hideShowBoats, kBoatSeconds);
    if (t.bats && animate) {
        nBatFrame1 = nBatFrame2 = 0;
        schedule(&GraphicsBase::batAmin, kBatFrameSeconds);
        schedule(&GraphicsBase::batAmin1, kBatFrameSeconds);
    }
    return layer;
}

void GraphicsBase::animateGraphics(engine::Sprite* sprite, float a, float b, int type) {
    if (!sprite) return;
    const float y0 = sprite->getPositionY();
    const float h = layoutHeight;
    if (type == kLeftToRight || type == kRightToLeft) {
        const int d = type == kLeftToRight ? 1 : -1;
        const auto out = static_cast<float>(2.2 * nWidth * d);
        loopThrough(sprite, {-out, y0}, {{out, y0}, {out, -h}, {-out, -h}, {-out, y0}}, {a, 1, b, 2});
    } else if (type == kBoatCrossing) {
        const auto left = static_cast<float>(-0.3 * nWidth);
        const auto right = static_cast<float>(2 * nWidth);
        loopThrough(sprite, {left, y0}, {{right, y0}, {right, -h}, {left, -h}, {left, y0}}, {a, 1, b, 2});
    }
}

void GraphicsBase::animateBatGraphics(engine::Sprite* sprite, float a, float b, int type) {
    if (!sprite || (type != kLeftToRight && type != kRightToLeft)) return;
    const float y0 = sprite->getPositionY();
    const float h = layoutHeight;
    const int d = type == kLeftToRight ? 1 : -1;
    const auto start = static_cast<float>(-2.2 * nWidth * d);
    const auto out = static_cast<float>(1.2 * nWidth * d);
    loopThrough(sprite, {start, y0}, {{out, y0}, {out, -h}, {-out, -h}, {-out, y0}}, {a, 1, b, 2});
}

void GraphicsBase::flyBanner(engine::Sprite* banner) {
    const auto w = static_cast<float>(nWidth);
    const auto hgt = static_cast<float>(nHeight);
    // The first flight leaves from the table place, later ones from (w + 100, -100). The callback
    // jumps the banner to that point, so the last MoveTo has no distance left and acts as a 6 s
    // pause. Without the jump the banner would fly back across the screen.
    banner->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::MoveTo::create(1.8f, Vec2(-600, hgt + 300)),
        engine::CallFunc::create(engine::weakCall(
            this, [banner](GraphicsBase& screen) { screen.changePlaePosition(banner); })),
        engine::MoveTo::create(6, Vec2(w + 100, -100)))));
}

void GraphicsBase::changePlaePosition(engine::Node* sprite) {
    if (sprite) sprite->setPosition(static_cast<float>(nWidth) + 100, -100);
}

void GraphicsBase::hideShowBoats(float) {
    engine::Sprite* boat1 = boatSprite1.get();
    engine::Sprite* boat2 = boatSprite2.get();
    if (!boat1 || !boat2) return;
    // The build hides neither boat, so the first swap hides boat 1 and leaves boat 2; after that
    // they alternate. Both have the same path and times, so a swap changes the picture in place.
    const bool firstShown = boat1->isVisible();
    boat2->setVisible(firstShown);
    boat1->setVisible(!firstShown);
}

void GraphicsBase::nextBatFrame(int& counter, engine::Sprite* bat) {
    if (!bat) return;
    // The counter runs 0 to 3 and the picture number is one more: from 0 the ticks show halobat2,
    // 3, 4, then 1 again.
    counter = counter == 3 ? 0 : counter + 1;
    char name[32];
    std::snprintf(name, sizeof name, "%shalobat%d.png", "theme6/", counter + 1);
    bat->setTexture(std::string(name));
}

// Each bat needs its own counter: a shared one would advance twice per round, and each bat would
// show just two of the four pictures.
void GraphicsBase::batAmin(float) { nextBatFrame(nBatFrame1, batSprite1.get()); }
void GraphicsBase::batAmin1(float) { nextBatFrame(nBatFrame2, batSprite2.get()); }
