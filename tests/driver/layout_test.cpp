// Every screen of screenCases(), in the running game on the programmer art: no two things a
// player can tap, and that the layout keeps apart, cover each other. A tap aimed at one would
// reach the other (a daub sending a claim). The check takes every shown, enabled button and table
// cell and compares the boxes of each screen and each popup among themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "driver/screen_cases.h"
#include "engine/edit_box.h"
#include "engine/menu.h"
#include "engine/table_view.h"

namespace {

using namespace layout_testing;
using engine::Rect;

// Pairs the layout itself lays one over the other, by the pictures they show, and why.
struct Allowed {
    const char* a;
    const char* b;
};
constexpr Allowed kMeantToOverlap[] = {
    {"crossadmain1.png", "adclose1.png"},   // the close button sits on the main tile; both close
    {"unlockrays.png", "unlockbase.png"},   // the overlay's turning rays behind its base; both close
};

// Something a player can tap, with its box in layout space (cut to its table and the screen).
struct Target {
    std::string what;
    std::string picture;
    Rect box;
    const Node* group = nullptr;  // the screen or the popup it belongs to
    const Node* table = nullptr;  // a cell's table
    const Node* node = nullptr;
};

std::vector<Target> touchTargets() {
    std::vector<Target> out;
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (!scene) return out;
    const Rect screen{0, 0, 1280, 800};
    for (Node* n : engine::Director::nodesInDrawOrder(scene, true)) {
        auto* item = dynamic_cast<engine::MenuItem*>(n);
        auto* cell = dynamic_cast<engine::TableViewCell*>(n);
        auto* textBox = dynamic_cast<engine::EditBox*>(n);
        if ((!item && !cell && !textBox) || !engine::testing::isShown(n) ||
            !engine::testing::isEnabledInTree(n))
            continue;
        Rect box = clippedByViews(n, n->getWorldBoundingBox());
        const Node* table = innermostView(n);
        if (cell && !(table && static_cast<const engine::ScrollView*>(table)->isTouchEnabled())) continue;
        box = intersection(Harness::engineToLayout(box), screen);
        if (box.size.width <= 0 || box.size.height <= 0) continue;
        std::ostringstream what;
        what << (item    ? "button " + n->pictureName()
                 : cell ? "cell " + std::to_string(cell->getIndex())
                        : "text box")
             << " of " << ownerName(n) << " at (" << box.minX() << ", " << box.minY() << ", "
             << box.size.width << " x " << box.size.height << ")";
        out.push_back({what.str(), item ? n->pictureName() : "", box, groupOf(n), cell ? table : nullptr, n});
    }
    return out;
}

bool inside(const Node* n, const Node* container) {
    for (const Node* p = n ? n->getParent() : nullptr; p; p = p->getParent())
        if (p == container) return true;
    return false;
}

bool meantToOverlap(const Target& a, const Target& b) {
    // A button on a cell (a page of icons) takes the taps on it before its table does: touches
    // go to the topmost target first, so the two never act on one tap.
    if ((a.table && inside(b.node, a.node)) || (b.table && inside(a.node, b.node))) return true;
    for (const Allowed& p : kMeantToOverlap)
        if ((a.picture == p.a && b.picture == p.b) || (a.picture == p.b && b.picture == p.a)) return true;
    // Two tables' frames are placed by the layout itself: the game's called numbers reach into
    // the prizes' table; neither draws there.
    return a.table && b.table && a.table != b.table;
}

// Every pair of one screen or popup whose boxes share more than a sliver.
std::vector<std::string> overlaps() {
    std::vector<std::string> out;
    const auto targets = touchTargets();
    for (size_t i = 0; i < targets.size(); ++i)
        for (size_t j = i + 1; j < targets.size(); ++j) {
            const Target& a = targets[i];
            const Target& b = targets[j];
            if (a.group != b.group || meantToOverlap(a, b)) continue;
            const Rect common = intersection(a.box, b.box);
            if (common.size.width > 0.5f && common.size.height > 0.5f)
                out.push_back(a.what + " and " + b.what);
        }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

class Screens : public Layout, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Screens, KeepWhatAPlayerTapsApart) {
    const ScreenCase& c = GetParam();
    checkPage = [] { EXPECT_EQ(overlaps(), std::vector<std::string>{}) << joined(overlaps()); };
    c.build();
    if (HasFatalFailure()) return;
    EXPECT_EQ(runningName(), c.screenClass);
    EXPECT_GE(touchTargets().size(), c.targets);
    EXPECT_EQ(overlaps(), std::vector<std::string>{}) << joined(overlaps());
}

INSTANTIATE_TEST_SUITE_P(Built, Screens, ::testing::ValuesIn(screenCases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
