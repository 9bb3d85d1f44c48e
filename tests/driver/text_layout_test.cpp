// Every screen of screenCases(), as a player reads it: no text drawn past its box or off the
// screen, none over another text, none under a picture drawn after it, and no message bubble
// leaving the screen while it rises. Run with the headless stand-in's measures and with the
// window's fonts, which decide where a text ends.
//
// NUVORA_LAYOUT_SHOTS=DIR writes a picture of each screen there, as the window draws it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/screen_cases.h"
#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "engine/utf8.h"

#ifdef NUVORA_HAVE_WINDOW
#include "engine/sdl/offscreen.h"
#include "engine/sdl/setup.h"
#endif

namespace {

using namespace layout_testing;

enum class Measure { StandIn, WindowFonts };

constexpr float kSliver = 1.5f;  // overlaps thinner than this, either way, are rounding
constexpr float kBubbleZ = 15000;
// A line is a little higher than its glyphs: this much of the size above and below them is empty.
constexpr float kLeading = 0.12f;

// Things the layout lays over a text on purpose, by the text's start and the picture, and why.
struct Allowed {
    const char* textStart;
    const char* picture;
};
constexpr Allowed kMeantToCover[] = {
    // The claim buttons that the call button brings up lie over the ticket's header while shown.
    {"Nuvora Ticket No.", "line1.png"}, {"Nuvora Ticket No.", "line2.png"}, {"Nuvora Ticket No.", "line3.png"},
    {"Nuvora Ticket No.", "fullhouse.png"}, {"Nuvora Ticket No.", "early5.png"},
    {"Nuvora Ticket No.", "corner.png"}, {"Nuvora Ticket No.", "early7.png"},
    {"Nuvora Ticket No.", "centercolumn.png"}, {"Nuvora Ticket No.", "early10.png"},
    {"Nuvora Ticket No.", "safetytriangle.png"},
};

// A text as drawn: where its glyphs can be, in layout space, cut to the views that clip it.
struct Text {
    std::string what;
    std::string text;            // the text, or the picture's file
    Rect ink;
    Rect whole;                  // before the cut: where it is in its view's content
    const Node* group = nullptr;
    const Node* view = nullptr;  // the view that scrolls it, if any
    size_t order = 0;            // in drawing order
};

std::string describe(const Node* n, const std::string& text, const Rect& r) {
    std::ostringstream out;
    out << '"' << text << "\" of " << ownerName(n) << " at (" << r.minX() << ", " << r.minY() << ", "
        << r.size.width << " x " << r.size.height << ")";
    return out.str();
}

float inkX(engine::TextHAlign h, float box, float text) {
    return h == engine::TextHAlign::Left ? 0 : h == engine::TextHAlign::Center ? (box - text) / 2 : box - text;
}

// The widest line of a bitmap label, in its own units.
float bitmapTextWidth(const engine::BitmapLabel& b) {
    if (engine::BitmapFont* font = b.font()) {
        float w = 0;
        for (const auto& line : b.lines())
            w = std::max(w, engine::lineWidth(engine::utf8::decode(line),
                                              [font](char32_t p, char32_t c) { return font->advance(p, c); }));
        return w * b.glyphScale();
    }
    return engine::textMetrics()
        .measure(b.getString(), b.fontFile(), engine::BitmapLabel::kFallbackFontSize * b.glyphScale(), b.getWidth())
        .width;
}

// The glyphs' box of a text node in its own space; false for other nodes. Adds to `faults` a text
// that its own box cannot hold.
bool localInk(const Node* n, Rect& ink, std::vector<std::string>& faults) {
    if (auto* l = dynamic_cast<const engine::Label*>(n)) {
        const engine::Size cs = l->getContentSize(), ts = l->textSize(), dims = l->getDimensions();
        if (dims.width > 0 && (ts.width > dims.width + 0.5f || (dims.height > 0 && ts.height > dims.height + 0.5f)))
            faults.push_back(describe(n, l->getString(), {0, 0, ts.width, ts.height}) + " is bigger than its box " +
                             std::to_string(dims.width) + " x " + std::to_string(dims.height));
        const float y = l->getVerticalAlignment() == engine::TextVAlign::Top      ? cs.height - ts.height
                        : l->getVerticalAlignment() == engine::TextVAlign::Center ? (cs.height - ts.height) / 2
                                                                                   : 0;
        const float inset = std::min(kLeading * l->fittedFontSize(), ts.height / 2);
        ink = {inkX(l->getHorizontalAlignment(), cs.width, ts.width), y + inset, ts.width, ts.height - 2 * inset};
        return !l->getString().empty();
    }
    if (auto* b = dynamic_cast<const engine::BitmapLabel*>(n)) {
        const engine::Size cs = b->getContentSize();
        const float w = bitmapTextWidth(*b);
        if (b->getWidth() > 0 && w > b->getWidth() + 0.5f)
            faults.push_back(describe(n, b->getString(), {0, 0, w, cs.height}) + " is wider than its width " +
                             std::to_string(b->getWidth()));
        const float size = (b->font() ? b->font()->lineHeight() : engine::BitmapLabel::kFallbackFontSize) * b->glyphScale();
        const float inset = std::min(kLeading * size, cs.height / 2);
        ink = {inkX(b->getAlignment(), cs.width, w), inset, w, cs.height - 2 * inset};
        return !b->getString().empty();
    }
    if (auto* e = dynamic_cast<const engine::EditBox*>(n)) {  // a text box: its whole field
        ink = {0, 0, e->getContentSize().width, e->getContentSize().height};
        return true;
    }
    return false;
}

struct Scan {
    std::vector<Text> texts;
    std::vector<Text> pictures;  // shown pictures, `what` their file
    std::vector<const Node*> bubbles;
    std::vector<std::string> faults;
};

Scan scanScreen() {
    Scan scan;
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (!scene) return scan;
    const auto nodes = engine::Director::nodesInDrawOrder(scene, true);
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node* n = nodes[i];
        if (!engine::testing::isShown(n)) continue;
        Rect local;
        if (localInk(n, local, scan.faults)) {
            if (n->getGlobalZOrder() >= kBubbleZ) {
                scan.bubbles.push_back(n);
                continue;
            }
            const Rect world = n->nodeToWorldTransform().applyToRect(local);
            const Rect ink = Harness::engineToLayout(clippedByViews(n, world));
            if (ink.size.width > 0 && ink.size.height > 0)
                scan.texts.push_back({describe(n, n->displayText(), ink), n->displayText(), ink, Harness::engineToLayout(world),
                                      groupOf(n), innermostView(n), i});
        } else if (auto* s = dynamic_cast<engine::Sprite*>(n); s && s->displayedOpacity() > 0) {
            const Rect world = n->getWorldBoundingBox();
            const Rect box = Harness::engineToLayout(clippedByViews(n, world));
            if (box.size.width > 0 && box.size.height > 0)
                scan.pictures.push_back({describe(n, s->pictureName(), box), s->pictureName(), box, Harness::engineToLayout(world),
                                         groupOf(n), innermostView(n), i});
        }
    }
    return scan;
}

bool overlap(const Rect& a, const Rect& b) {
    const Rect c = intersection(a, b);
    return c.size.width > kSliver && c.size.height > kSliver;
}

// Two things of one scrolled view meet wherever they are in its content, shown or not yet.
bool overlap(const Text& a, const Text& b) {
    return a.view && a.view == b.view ? overlap(a.whole, b.whole) : overlap(a.ink, b.ink);
}

bool onScreen(const Rect& r) {
    return r.minX() >= -0.5f && r.minY() >= -0.5f && r.maxX() <= 1280.5f && r.maxY() <= 800.5f;
}

// A popup's own box, as it lays its content out (its size at initBase).
bool popupHolds(const GraphicsBase& popup, const Rect& ink) {
    const engine::Size size = popup.getContentSize();
    if (size.width <= 0 || size.height <= 0) return true;
    const Rect box = Harness::engineToLayout(popup.nodeToWorldTransform().applyToRect({0, 0, size.width, size.height}));
    return ink.minX() >= box.minX() - 0.5f && ink.maxX() <= box.maxX() + 0.5f && ink.minY() >= box.minY() - 0.5f &&
           ink.maxY() <= box.maxY() + 0.5f;
}

bool meantToCover(const Text& text, const Text& picture) {
    for (const Allowed& a : kMeantToCover)
        if (text.text.rfind(a.textStart, 0) == 0 && picture.text == a.picture) return true;
    return false;
}

// What a player could not read on the screen as it is now.
std::vector<std::string> unreadable() {
    Scan scan = scanScreen();
    std::vector<std::string> out = scan.faults;
    for (size_t i = 0; i < scan.texts.size(); ++i) {
        const Text& t = scan.texts[i];
        if (!onScreen(t.ink)) out.push_back(t.what + " runs off the screen");
        if (auto* popup = dynamic_cast<const GraphicsBase*>(t.group); popup && !popupHolds(*popup, t.ink))
            out.push_back(t.what + " runs out of its popup");
        for (size_t j = i + 1; j < scan.texts.size(); ++j)
            if (scan.texts[j].group == t.group && overlap(t, scan.texts[j]))
                out.push_back(t.what + " and " + scan.texts[j].what + " are drawn over each other");
        for (const Text& p : scan.pictures)
            if (p.group == t.group && p.order > t.order && overlap(t, p) && !meantToCover(t, p))
                out.push_back(t.what + " is under the picture " + p.what);
    }
    return out;
}

// The bubbles shown now, followed through their rise: each stays on the screen.
std::vector<std::string> bubblesLeavingTheScreen() {
    std::vector<std::string> out;
    for (int step = 0; step < 14; ++step) {  // the 3 s rise and a little more
        for (const Node* b : scanScreen().bubbles) {
            const Rect box = Harness::engineToLayout(b->getWorldBoundingBox());
            if (!onScreen(box)) out.push_back(describe(b, b->displayText(), box) + ": a bubble off the screen");
        }
        if (!out.empty()) break;
        engine::Director::shared().advance(0.25);
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

void shoot(const std::string& name) {
#ifdef NUVORA_HAVE_WINDOW
    const char* dir = std::getenv("NUVORA_LAYOUT_SHOTS");
    if (!dir || !*dir) return;
    static engine::sdl::OffscreenRenderer shots(1280, 800);
    fs::create_directories(dir);
    if (shots.ok()) shots.renderToPng((fs::path(dir) / (name + ".png")).string());
#else
    (void)name;
#endif
}

using Param = std::tuple<ScreenCase, Measure>;

class Texts : public Layout, public ::testing::WithParamInterface<Param> {
protected:
    void beforeLaunch() override {
        if (std::get<Measure>(GetParam()) != Measure::WindowFonts) return;
#ifdef NUVORA_HAVE_WINDOW
        if (!engine::sdl::installTextMetrics()) GTEST_SKIP() << "no font can be read here";
#else
        GTEST_SKIP() << "this build has no window and so no fonts of its own";
#endif
    }
};

TEST_P(Texts, CanAllBeRead) {
    const ScreenCase& c = std::get<ScreenCase>(GetParam());
    checkPage = [] {
        const auto faults = unreadable();
        EXPECT_EQ(faults, std::vector<std::string>{}) << joined(faults);
    };
    c.build();
    if (HasFatalFailure()) return;
    EXPECT_EQ(runningName(), c.screenClass);
    shoot(std::string(c.name) + (std::get<Measure>(GetParam()) == Measure::WindowFonts ? "" : "-standin"));
    const auto faults = unreadable();
    EXPECT_EQ(faults, std::vector<std::string>{}) << joined(faults);
    const auto bubbles = bubblesLeavingTheScreen();
    EXPECT_EQ(bubbles, std::vector<std::string>{}) << joined(bubbles);
}

INSTANTIATE_TEST_SUITE_P(Built, Texts,
                         ::testing::Combine(::testing::ValuesIn(screenCases()),
                                            ::testing::Values(Measure::StandIn, Measure::WindowFonts)),
                         [](const auto& test) {
                             return std::string(std::get<ScreenCase>(test.param).name) +
                                    (std::get<Measure>(test.param) == Measure::WindowFonts ? "WithWindowFonts"
                                                                                           : "WithStandIn");
                         });

}  // namespace
