/*
 * Turns a node tree into JSON text by streaming it through rapidjson's writers. Both dump
 * functions hand a body to write(), which picks the pretty or the compact writer, runs the body
 * and returns the buffer; the bodies are generic because the two writers are different types.
 * writeNode() emits one node and calls itself for the children, so the order of the calls is the
 * order of the keys. reformatJson() parses a text and replays it into the same writers.
 */
#include "engine/testing/scene_dump.h"

#include <cmath>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/director.h"
#include "engine/testing/harness.h"
#include "engine/testing/scene_query.h"

namespace engine::testing {
namespace {

// Two decimals are plenty for layout points; whole numbers print as integers.
template <class W>
void number(W& w, float v) {
    // Rounded in double: 33.337 becomes 33.34, and 12.004 becomes 12, which then prints as an
    // integer.
    double r = std::round(static_cast<double>(v) * 100) / 100;
    // The bound keeps the cast inside int64_t; converting a double out of its range is undefined.
    if (r == std::trunc(r) && std::fabs(r) < 1e15)
        w.Int64(static_cast<int64_t>(r));
    else
        w.Double(r);
}

template <class W>
void string(W& w, const std::string& s) {
    // The explicit length keeps a text with a zero byte inside from being cut there.
    w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

template <class W>
void writeNode(W& w, const Node* n) {
    w.StartObject();
    w.Key("kind");
    w.String(n->kindName());
    // Name, picture and text are left out when empty, so a reader must expect the keys to be
    // missing.
    if (!n->getName().empty()) {
        w.Key("name");
        string(w, n->getName());
    }
    if (std::string p = n->pictureName(); !p.empty()) {
        w.Key("picture");
        string(w, p);
    }
    if (std::string t = n->displayText(); !t.empty()) {
        w.Key("text");
        string(w, t);
    }
    Rect r = Harness::engineToLayout(n->getWorldBoundingBox());
    w.Key("x"); number(w, r.minX());
    w.Key("y"); number(w, r.minY());
    w.Key("w"); number(w, r.size.width);
    w.Key("h"); number(w, r.size.height);
    w.Key("visible"); w.Bool(isShown(n));
    w.Key("enabled"); w.Bool(n->isEnabledForInput());
    w.Key("z"); w.Int(n->getLocalZOrder());
    w.Key("globalZ"); number(w, n->getGlobalZOrder());
    w.Key("tag"); w.Int(n->getTag());
    const Color3B& c = n->getColor();
    w.Key("color");
    w.StartArray();
    w.Uint(c.r); w.Uint(c.g); w.Uint(c.b);
    w.EndArray();
    w.Key("opacity"); w.Uint(n->getOpacity());
    w.Key("scale");
    w.StartArray();
    number(w, n->getScaleX());
    number(w, n->getScaleY());
    w.EndArray();
    w.Key("children");
    w.StartArray();
    // A node without children still gets its empty array. The recursion goes as deep as the tree.
    for (const Node* child : n->sortedChildren()) writeNode(w, child);
    w.EndArray();
    w.EndObject();
}

template <class F>
std::string write(bool pretty, F&& body) {
    rapidjson::StringBuffer buf;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 2);
        // Keeps short arrays such as the colour on one line in the pretty form.
        w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
        body(w);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        body(w);
    }
    return buf.GetString();
}

}  // namespace

std::string dumpNode(const Node* node, bool pretty) {
    return write(pretty, [&](auto& w) { writeNode(w, node); });
}

std::string dumpRunningScene(bool pretty) {
    return write(pretty, [](auto& w) {
        Director& d = Director::shared();
        w.StartObject();
        w.Key("frame");
        w.Uint64(d.frameCount());
        w.Key("scene");
        if (Scene* s = d.getRunningScene())
            writeNode(w, s);
        else
            w.Null();
        w.EndObject();
    });
}

bool reformatJson(const std::string& json, bool pretty, std::string& out) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    // Leaves `out` untouched on failure.
    if (doc.HasParseError()) return false;
    out = write(pretty, [&](auto& w) { doc.Accept(w); });
    return true;
}

}  // namespace engine::testing
