#pragma once
// The running scene as JSON, for scripts and the programs that drive a game:
//   {"frame": N, "scene": NODE or null}
//   NODE: {"kind", ["name"], ["picture"], ["text"], "x", "y", "w", "h", "visible", "enabled",
//          "z", "globalZ", "tag", "color": [r, g, b], "opacity", "scale": [sx, sy],
//          "children": [NODE...]}
// The rectangle is the world bounding box in layout space (top-left corner, y down); "visible"
// is shown on screen (see scene_query.h); children come in drawing order.

#include <string>

namespace engine {
class Node;
}

namespace engine::testing {

// Pretty-printed on several lines, or compact on one.
std::string dumpRunningScene(bool pretty);
std::string dumpNode(const Node* node, bool pretty);

// Reads a JSON text and writes it again pretty or compact; false when it is not JSON.
bool reformatJson(const std::string& json, bool pretty, std::string& out);

}  // namespace engine::testing
