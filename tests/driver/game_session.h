#pragma once
// The real program played line by line: its script on a pipe (`--script -`), the scene read back
// from its dumps to decide the next move, as a player looks at the screen.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace driver_test {

// One node of a dump, in layout space (1280 x 800, y down).
struct ShownNode {
    std::string kind, name, picture, text;
    float x = 0, y = 0, w = 0, h = 0;
    bool visible = false, enabled = true;
    std::vector<ShownNode> children;

    float midX() const { return x + w / 2; }
    float midY() const { return y + h / 2; }
    bool holds(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    // Every visible node of this subtree (this one included) that `match` takes, in drawing order.
    std::vector<const ShownNode*> findAll(const std::function<bool(const ShownNode&)>& match) const;
    // The first node of this subtree with that name (a screen or popup class), or null.
    const ShownNode* named(const std::string& layerName) const;
    // The first visible, enabled button of this subtree showing `picture`, or null.
    const ShownNode* button(const std::string& picture) const;
    bool shows(const std::string& textShown) const;
};

struct Dump {
    bool ok = false;
    ShownNode scene;
    // The running screen's class ("BingoMenu", "RewardScene", ...).
    std::string screen() const;
};

class GameSession {
public:
    // The game headless on the build's programmer art, its store in `dataDir`.
    bool start(const std::string& dataDir, int seed, long long epoch = 1'800'000'000);
    // Lines of script, run in order.
    void send(std::initializer_list<std::string> lines);
    void send(const std::string& line) { send({line}); }
    void tapAt(const ShownNode& node);
    // Waits until every line sent so far has run; false when the program has stopped.
    bool sync();
    Dump dump();
    // The store's values as text ("int" 3 -> "3"), by key.
    std::map<std::string, std::string> store();
    int storedInt(const std::string& key);
    // Killed as a phone kills an app.
    void kill() { child_.kill(); }
    // Ends the script; the exit status.
    int finish();
    const std::string& errors() const { return child_.err(); }

    // From the launch through the promotion and the theme chooser to the menu.
    void toMenu();

private:
    std::optional<std::string> lineBefore(const std::string& mark);
    ChildProcess child_;
    int marks_ = 0;
};

// A fresh folder for a run's data, removed by the caller.
std::string freshDataDir(const std::string& prefix);
// Keys written to the store of a data folder before the game first starts there.
void presetStore(const std::string& dataDir, const std::map<std::string, int>& ints);

}  // namespace driver_test
