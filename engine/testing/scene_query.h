#pragma once
// What the running scene shows, as a player would see it: the nodes visible in the tree and at
// least partly on the screen, found by the picture or the text they show.

#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"

namespace engine::testing {

// Visible with every ancestor and at least partly inside the screen.
bool isShown(const Node* node);
// Takes input together with every ancestor.
bool isEnabledInTree(const Node* node);

enum class Match { Picture, Text, Name };

// The shown nodes of the running scene showing `value`, in drawing order. A node whose parent
// shows the same thing (a button's face) counts as part of its parent, not on its own.
std::vector<Node*> findShown(Match what, const std::string& value, bool enabledOnly);

// Where a tap on the node lands: the centre of its world bounding box, in engine space.
Vec2 hitPoint(const Node* node);

}  // namespace engine::testing
