#include "engine/testing/scene_query.h"

#include "engine/director.h"

namespace engine::testing {
namespace {

// Whether [lo, hi] overlaps the screen's [0, limit]; a node of no extent counts where it sits.
bool overlaps(float lo, float hi, float limit) {
    // With a limit of 1280, 1280 to 1300 is outside, but an empty extent at 1280 is inside.
    return hi > lo ? (lo < limit && hi > 0) : (lo >= 0 && lo <= limit);
}

std::string shownValue(const Node* n, Match what) {
    switch (what) {
        case Match::Picture: return n->pictureName();
        case Match::Text: return n->displayText();
        case Match::Name: return n->getName();
    }
    return {};
}

}  // namespace

bool isShown(const Node* node) {
    if (!node || !node->isVisibleInTree()) return false;
    Size screen = Director::shared().getVisibleSize();
    Rect box = node->getWorldBoundingBox();
    return overlaps(box.minX(), box.maxX(), screen.width) &&
           overlaps(box.minY(), box.maxY(), screen.height);
}

bool isEnabledInTree(const Node* node) {
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isEnabledForInput()) return false;
    // A null node skips the loop and must not count as enabled.
    return node != nullptr;
}

std::vector<Node*> findShown(Match what, const std::string& value, bool enabledOnly) {
    std::vector<Node*> found;
    Scene* scene = Director::shared().getRunningScene();
    if (!scene) return found;
    for (Node* n : Director::nodesInDrawOrder(scene, true)) {
        if (shownValue(n, what) != value || !isShown(n)) continue;
        const Node* parent = n->getParent();
        // Only the direct parent is compared; a match further up does not hide this one.
        if (parent && shownValue(parent, what) == value) continue;
        if (enabledOnly && !isEnabledInTree(n)) continue;
        found.push_back(n);
    }
    return found;
}

Vec2 hitPoint(const Node* node) {
    Rect box = node->getWorldBoundingBox();
    return {box.midX(), box.midY()};
}

}  // namespace engine::testing
