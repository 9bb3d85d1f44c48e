/*
 * Plays the game over a pipe: script lines go in through send(), and answers come back as lines of
 * its standard output. sync(), dump() and store() each add an echo of a fresh mark and read up to
 * it with lineBefore(), which ties an answer to its question. A dump becomes a tree of ShownNode
 * that tests search for buttons, names and texts.
 */
#include "game_session.h"

#include <rapidjson/document.h>

#include <filesystem>

#include "engine/store.h"
#include "support/temp_dir.h"

namespace driver_test {

namespace fs = std::filesystem;

namespace {

std::string stringMember(const rapidjson::Value& v, const char* name) {
    auto it = v.FindMember(name);
    return it != v.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

float numberMember(const rapidjson::Value& v, const char* name) {
    auto it = v.FindMember(name);
    return it != v.MemberEnd() && it->value.IsNumber() ? it->value.GetFloat() : 0;
}

bool boolMember(const rapidjson::Value& v, const char* name, bool def) {
    auto it = v.FindMember(name);
    return it != v.MemberEnd() && it->value.IsBool() ? it->value.GetBool() : def;
}

// A node without "visible" counts as hidden and one without "enabled" as enabled; other missing or
// mistyped members become empty or 0.
ShownNode readNode(const rapidjson::Value& v) {
    ShownNode n;
    n.kind = stringMember(v, "kind");
    n.name = stringMember(v, "name");
    n.picture = stringMember(v, "picture");
    n.text = stringMember(v, "text");
    n.x = numberMember(v, "x");
    n.y = numberMember(v, "y");
    n.w = numberMember(v, "w");
    n.h = numberMember(v, "h");
    n.visible = boolMember(v, "visible", false);
    n.enabled = boolMember(v, "enabled", true);
    if (auto it = v.FindMember("children"); it != v.MemberEnd() && it->value.IsArray())
        for (const auto& c : it->value.GetArray()) n.children.push_back(readNode(c));
    return n;
}

// The walk goes on below a hidden node, so a visible child of a hidden parent is still found.
// Parents come before their children.
void collect(const ShownNode& n, const std::function<bool(const ShownNode&)>& match,
             std::vector<const ShownNode*>& out) {
    if (n.visible && match(n)) out.push_back(&n);
    for (const auto& c : n.children) collect(c, match, out);
}

}  // namespace

std::vector<const ShownNode*> ShownNode::findAll(
    const std::function<bool(const ShownNode&)>& match) const {
    // The pointers lead into this tree, so the Dump that holds it must outlive them.
    std::vector<const ShownNode*> out;
    collect(*this, match, out);
    return out;
}

const ShownNode* ShownNode::named(const std::string& layerName) const {
    if (name == layerName) return this;
    for (const auto& c : children)
        if (const ShownNode* found = c.named(layerName)) return found;
    return nullptr;
}

const ShownNode* ShownNode::button(const std::string& pictureShown) const {
    auto found = findAll([&](const ShownNode& n) {
        return n.kind == "button" && n.enabled && n.picture == pictureShown;
    });
    return found.empty() ? nullptr : found.front();
}

bool ShownNode::shows(const std::string& textShown) const {
    return !findAll([&](const ShownNode& n) { return n.text == textShown; }).empty();
}

std::string Dump::screen() const {
    for (const auto& c : scene.children)
        if (!c.name.empty()) return c.name;
    return "";
}

bool GameSession::start(const std::string& dataDir, int seed, long long epoch) {
    return child_.start({NUVORA_GAME_PROGRAM, "--headless", "--data", dataDir, "--seed",
                         std::to_string(seed), "--time", std::to_string(epoch), "--assets",
                         NUVORA_ART_DIR, "--script", "-"},
                        fs::path(dataDir).parent_path().string());
}

void GameSession::send(std::initializer_list<std::string> lines) {
    // A failed write goes unreported here; the next sync() or dump() shows it when its mark never
    // comes.
    for (const auto& l : lines) child_.writeLine(l);
}

void GameSession::tapAt(const ShownNode& node) {
    send("tap " + std::to_string(static_cast<int>(node.midX())) + " " +
         std::to_string(static_cast<int>(node.midY())));
}

// Returns the last line before the mark and drops earlier ones: for "a", "b", "MARK3" it gives
// "b". An empty string means the mark came first, nullopt that the output ended or readLine() ran
// out of time.
std::optional<std::string> GameSession::lineBefore(const std::string& mark) {
    std::optional<std::string> last;
    for (;;) {
        auto line = child_.readLine();
        if (!line) return std::nullopt;
        if (*line == mark) return last ? last : std::string();
        last = line;
    }
}

bool GameSession::sync() {
    const std::string mark = "MARK" + std::to_string(++marks_);
    send("echo " + mark);
    return lineBefore(mark).has_value();
}

Dump GameSession::dump() {
    const std::string mark = "MARK" + std::to_string(++marks_);
    send({"dump -", "echo " + mark});
    Dump d;
    auto line = lineBefore(mark);
    if (!line) return d;
    rapidjson::Document doc;
    doc.Parse(line->c_str());
    if (!doc.IsObject() || !doc.HasMember("scene") || !doc["scene"].IsObject()) return d;
    d.scene = readNode(doc["scene"]);
    d.ok = true;
    return d;
}

std::map<std::string, std::string> GameSession::store() {
    const std::string mark = "MARK" + std::to_string(++marks_);
    send({"store -", "echo " + mark});
    std::map<std::string, std::string> out;
    auto line = lineBefore(mark);
    if (!line) return out;
    rapidjson::Document doc;
    doc.Parse(line->c_str());
    if (!doc.IsObject()) return out;
    for (const auto& m : doc.GetObject()) {
        if (!m.value.IsObject() || !m.value.HasMember("value")) continue;
        const auto& v = m.value["value"];
        // IsInt is asked before IsNumber because an int is both: 3 must give "3", not "3.000000".
        // A whole number beyond int takes the last branch, so 3000000000 becomes
        // "3000000000.000000".
        if (v.IsString()) out[m.name.GetString()] = v.GetString();
        else if (v.IsBool()) out[m.name.GetString()] = v.GetBool() ? "true" : "false";
        else if (v.IsInt()) out[m.name.GetString()] = std::to_string(v.GetInt());
        else if (v.IsNumber()) out[m.name.GetString()] = std::to_string(v.GetDouble());
    }
    return out;
}

int GameSession::storedInt(const std::string& key) {
    auto values = store();
    auto it = values.find(key);
    // -1 stands for a missing key and also for a store that could not be read. The text must start
    // with a number, or std::stoi throws; "1.500000" gives 1.
    return it == values.end() ? -1 : std::stoi(it->second);
}

int GameSession::finish() { return child_.wait(); }

// The lines are only queued; a sync() or dump() afterwards waits until they have run.
void GameSession::toMenu() {
    send({"wait 2", "tap-image adclose1.png", "wait 5", "tap-image themecity.png", "wait 3"});
}

std::string freshDataDir(const std::string& prefix) {
    const fs::path dir = testing_support::uniqueTempDir(prefix);
    if (dir.empty()) return "";
    // The data folder sits one level below the temporary one, which start() uses as the working
    // directory, so cleaning up means removing the parent.
    return (dir / "data").string();
}

void presetStore(const std::string& dataDir, const std::map<std::string, int>& ints) {
    fs::create_directories(dataDir);
    auto& store = engine::KeyValueStore::shared();
    // The game is another process, so the store is closed again here before the game opens the
    // same file.
    store.open((fs::path(dataDir) / "store.sqlite3").string());
    for (const auto& [key, value] : ints) store.setInt(key, value);
    store.close();
    store.reset();
}

}  // namespace driver_test
