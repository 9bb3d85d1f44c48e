#include "engine/testing/script_runner.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/testing/scene_dump.h"
#include "engine/testing/scene_query.h"
#include "engine/utf8.h"

namespace engine::testing {
namespace {

using Kind = ScriptCommand::Kind;

// How a command takes its arguments.
enum class Args { None, Text, Numbers, Name, NameIndex, Key, File, SecondsText };

// One row of the command table: `args` chooses the parsing branch, and `usage` is appended to the
// error when the arguments do not fit.
struct CommandSpec {
    std::string_view name;
    Kind kind;
    Args args;
    size_t count = 0;  // numbers
    std::string_view usage;
};

constexpr CommandSpec kCommands[] = {
    {"wait", Kind::Wait, Args::Numbers, 1, "wait SECONDS"},
    {"tap", Kind::Tap, Args::Numbers, 2, "tap X Y"},
    {"tap-image", Kind::TapImage, Args::NameIndex, 0, "tap-image NAME [N]"},
    {"tap-text", Kind::TapText, Args::Text, 0, "tap-text TEXT"},
    {"drag", Kind::Drag, Args::Numbers, 5, "drag X1 Y1 X2 Y2 SECONDS"},
    {"key", Kind::Key, Args::Key, 0, "key back|enter|backspace|CODE"},
    {"type", Kind::Type, Args::Text, 0, "type TEXT"},
    {"return", Kind::Return, Args::None, 0, "return"},
    {"expect-image", Kind::ExpectImage, Args::Name, 0, "expect-image NAME"},
    {"expect-no-image", Kind::ExpectNoImage, Args::Name, 0, "expect-no-image NAME"},
    {"expect-text", Kind::ExpectText, Args::Text, 0, "expect-text TEXT"},
    {"expect-no-text", Kind::ExpectNoText, Args::Text, 0, "expect-no-text TEXT"},
    {"wait-image", Kind::WaitImage, Args::SecondsText, 0, "wait-image SECONDS NAME"},
    {"wait-text", Kind::WaitText, Args::SecondsText, 0, "wait-text SECONDS TEXT"},
    {"wait-name", Kind::WaitName, Args::SecondsText, 0, "wait-name SECONDS NAME"},
    {"dump", Kind::Dump, Args::File, 0, "dump FILE"},
    {"store", Kind::Store, Args::File, 0, "store FILE"},
    {"log", Kind::Log, Args::File, 0, "log FILE"},
    {"echo", Kind::Echo, Args::Text, 0, "echo TEXT"},
    {"shot", Kind::Shot, Args::File, 0, "shot FILE"},
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Words up to a word that starts a comment.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        // Only a '#' at the start of a word begins a comment: "a#b c #d" gives "a#b" and "c".
        if (i >= s.size() || s[i] == '#') break;
        size_t j = i;
        while (j < s.size() && !isSpace(s[j])) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Points and seconds far beyond any screen or session are typing errors (and would not fit
// the float and frame counts they become).
constexpr double kLargestNumber = 1e9;

// The whole word must be a number: "12px" stops before the end and is refused. from_chars ignores
// the locale and takes no leading plus sign, so "+5" is refused as well. It does read "inf" and
// "nan", which the last two checks turn away.
bool parseNumber(std::string_view s, double& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end && std::isfinite(v) && std::fabs(v) <= kLargestNumber;
}

// Decimal only. A value too large for int comes back as an error code, not as a wrapped number.
bool parseInt(std::string_view s, int& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

const CommandSpec* findCommand(std::string_view name) {
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::optional<ScriptCommand> parseScriptLine(std::string_view line, int lineNo, std::string& error) {
    error.clear();
    std::string_view s = trim(line);
    if (s.empty() || s.front() == '#') return std::nullopt;
    size_t cut = 0;
    while (cut < s.size() && !isSpace(s[cut])) ++cut;
    std::string_view name = s.substr(0, cut);
    std::string_view rest = trim(s.substr(cut));

    ScriptCommand c;
    c.line = lineNo;
    c.source = std::string(s);
    const CommandSpec* spec = findCommand(name);
    if (!spec) {
        error = "unknown command " + quoted(std::string(name));
        return std::nullopt;
    }
    c.kind = spec->kind;
    auto bad = [&](const std::string& why) {
        error = why + " (usage: " + std::string(spec->usage) + ")";
        return std::nullopt;
    };

    if (spec->args == Args::Text) {
        if (rest.empty() && spec->kind != Kind::Echo) return bad("missing text");
        c.text = std::string(rest);
        return c;
    }
    auto w = words(rest);
    switch (spec->args) {
        case Args::None:
            if (!w.empty()) return bad("unexpected " + quoted(std::string(w[0])));
            break;
        case Args::Numbers:
            if (w.size() != spec->count) return bad("wants " + std::to_string(spec->count) + " number(s)");
            for (auto word : w) {
                double v = 0;
                if (!parseNumber(word, v))
                    return bad("not a number up to 1e9: " + quoted(std::string(word)));
                c.numbers.push_back(v);
            }
            if ((c.kind == Kind::Wait || c.kind == Kind::Drag) && c.numbers.back() < 0)
                return bad("negative seconds");
            break;
        case Args::Name:
        case Args::File:
            if (w.size() != 1) return bad(w.empty() ? "missing name" : "one name only");
            c.text = std::string(w[0]);
            break;
        case Args::NameIndex:
            if (w.empty() || w.size() > 2) return bad(w.empty() ? "missing name" : "too many words");
            c.text = std::string(w[0]);
            if (w.size() == 2 && (!parseInt(w[1], c.index) || c.index < 1))
                return bad("N is a whole number from 1: " + quoted(std::string(w[1])));
            break;
        case Args::Key:
            if (w.size() != 1) return bad("one key");
            if (w[0] == "back") c.key = keys::kBack;
            else if (w[0] == "enter") c.key = keys::kEnter;
            else if (w[0] == "backspace") c.key = keys::kBackspace;
            else if (!parseInt(w[0], c.key) || c.key < 0) return bad("not a key: " + quoted(std::string(w[0])));
            break;
        case Args::SecondsText: {
            double seconds = 0;
            if (w.empty() || !parseNumber(w[0], seconds) || seconds < 0)
                return bad("SECONDS first, a number from 0");
            c.numbers.push_back(seconds);
            if (c.kind == Kind::WaitText) {
                // The text is the rest of the line, '#' included, as for the other text commands.
                c.text = std::string(trim(rest.substr(rest.find(w[0]) + w[0].size())));
                if (c.text.empty()) return bad("missing text");
            } else {
                if (w.size() != 2) return bad(w.size() < 2 ? "missing name" : "one name only");
                c.text = std::string(w[1]);
            }
            break;
        }
        case Args::Text:
            break;
    }
    return c;
}

// Returns Failed so that a caller can report and leave in one statement. std::endl flushes, so the
// message is out before anything else happens.
ScriptStatus ScriptRunner::fail(const ScriptCommand& c, const std::string& why) {
    err_ << "line " << c.line << ": " << c.source << ": " << why << std::endl;
    return ScriptStatus::Failed;
}

// A note leaves the status alone, and the script goes on.
void ScriptRunner::note(const ScriptCommand& c, const std::string& what) {
    err_ << "line " << c.line << ": " << c.source << ": note: " << what << std::endl;
}

// Writes at most one note, for the first condition that holds. It only reports: the callers send
// their input all the same.
void ScriptRunner::noteIfInputLost(const ScriptCommand& c) {
    Director& d = Director::shared();
    if (d.hasEnded()) note(c, "the engine has ended; the input is lost");
    else if (d.isInTransition()) note(c, "a scene transition is running; the input is lost");
    else if (!d.isAnimating()) note(c, "the frame loop is stopped; the input is lost");
}

// Down and up are both sent before the frame is stepped, so a tap takes a single frame. The point
// is in engine space.
void ScriptRunner::tapAt(const ScriptCommand& c, Vec2 p) {
    noteIfInputLost(c);
    harness_.touchDown(p);
    harness_.touchUp(p);
    harness_.stepFrame();
}

ScriptStatus ScriptRunner::tapFound(const ScriptCommand& c) {
    bool picture = c.kind == Kind::TapImage;
    // The list is in drawing order, so N = 1 is the match drawn first.
    auto found = findShown(picture ? Match::Picture : Match::Text, c.text, true);
    // As the index is at least 1, an empty list always ends in this branch.
    if (found.size() < static_cast<size_t>(c.index)) {
        std::string what = picture ? "button or sprite shows the picture " : "node shows the text ";
        std::string why = found.empty() ? "no visible, enabled " + what + quoted(c.text)
                                        : "only " + std::to_string(found.size()) + " visible, enabled " +
                                              what + quoted(c.text);
        // Searches again with disabled nodes included, only to explain the failure. With three
        // shown, one of them enabled and N = 2, the message says "only 1" and adds "(2 shown but
        // disabled)".
        size_t shown = findShown(picture ? Match::Picture : Match::Text, c.text, false).size();
        if (shown > found.size()) why += " (" + std::to_string(shown - found.size()) + " shown but disabled)";
        return fail(c, why);
    }
    // hitPoint() is already in engine space, so unlike the tap command this needs no conversion.
    tapAt(c, hitPoint(found[static_cast<size_t>(c.index - 1)]));
    return ScriptStatus::Ok;
}

void ScriptRunner::drag(const ScriptCommand& c) {
    // Scripts give layout points while the harness takes engine points; both ends are converted
    // first, so the steps between them are in engine space.
    Vec2 from = Harness::layoutToEngine({static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])});
    Vec2 to = Harness::layoutToEngine({static_cast<float>(c.numbers[2]), static_cast<float>(c.numbers[3])});
    noteIfInputLost(c);
    // At least one frame, so that a drag of zero seconds still moves once.
    int64_t frames = std::max<int64_t>(1, Harness::framesFor(c.numbers[4]));
    harness_.touchDown(from);
    // Every move follows a frame, so the touch rests at the start for one frame. With four frames
    // f is 0.25, 0.5, 0.75 and 1, and the last move lands on the end point. The loop stops early
    // if the engine ends meanwhile.
    for (int64_t k = 1; k <= frames && !harness_.hasEnded(); ++k) {
        harness_.stepFrame();
        float f = static_cast<float>(static_cast<double>(k) / static_cast<double>(frames));
        harness_.touchMove(from + (to - from) * f);
    }
    harness_.touchUp(to);
    harness_.stepFrame();
}

ScriptStatus ScriptRunner::expect(const ScriptCommand& c) {
    // Two flags cover the four commands: what to compare, and whether a match is the success or
    // the failure.
    const bool picture = c.kind == Kind::ExpectImage || c.kind == Kind::ExpectNoImage;
    const bool wanted = c.kind == Kind::ExpectImage || c.kind == Kind::ExpectText;
    // Disabled nodes count here, unlike for the tap commands.
    auto found = findShown(picture ? Match::Picture : Match::Text, c.text, false);
    const std::string what = (picture ? "the picture " : "the text ") + quoted(c.text);
    if (wanted && found.empty())
        return fail(c, (picture ? "no visible sprite or button shows " : "no visible node shows ") + what);
    if (!wanted && !found.empty()) {
        // Names the first match in drawing order, in layout coordinates, the same ones the
        // script's taps use.
        Rect r = Harness::engineToLayout(found.front()->getWorldBoundingBox());
        std::ostringstream where;
        where << what << " is visible (a " << found.front()->kindName() << " at " << r.minX()
              << ", " << r.minY() << ")";
        return fail(c, where.str());
    }
    return ScriptStatus::Ok;
}

ScriptStatus ScriptRunner::waitShown(const ScriptCommand& c) {
    const Match what = c.kind == Kind::WaitImage ? Match::Picture
                       : c.kind == Kind::WaitText ? Match::Text
                                                  : Match::Name;
    const bool enabledOnly = c.kind != Kind::WaitName;
    for (int64_t left = Harness::framesFor(c.numbers[0]);; --left) {
        if (!Director::shared().isInTransition() && !findShown(what, c.text, enabledOnly).empty())
            return ScriptStatus::Ok;
        if (left <= 0 || harness_.hasEnded()) {
            const char* kind = what == Match::Picture ? "the picture " : what == Match::Text ? "the text " : "";
            std::ostringstream why;
            why << "nothing shows " << kind << quoted(c.text) << " after " << c.numbers[0] << " s";
            return fail(c, why.str());
        }
        harness_.stepFrame();
    }
}

ScriptStatus ScriptRunner::writeOut(const ScriptCommand& c, const std::string& raw) {
    // Strict JSON readers want UTF-8: a byte that is not (a damaged stored string, say) is
    // written as U+FFFD. JSON's own characters are ASCII, so the structure stays as it is.
    const std::string content = utf8::sanitize(raw);
    // Ends the content with a newline unless it has one. Empty content stays empty, so an event
    // log without entries gives an empty file.
    bool lines = content.empty() || content.back() == '\n';
    if (c.text == "-") {
        out_ << content;
        if (!lines) out_ << '\n';
        return ScriptStatus::Ok;
    }
    // Replaces an existing file. Binary mode keeps line ends from being translated on Windows.
    std::ofstream file(c.text, std::ios::binary | std::ios::trunc);
    file << content;
    if (!lines) file << '\n';
    // Closed before the test because buffered bytes may reach the file only now; a failed open,
    // write or close all show up in the stream's state.
    file.close();
    if (!file) return fail(c, "cannot write " + c.text);
    return ScriptStatus::Ok;
}

ScriptStatus ScriptRunner::execute(const ScriptCommand& c) {
    const HarnessHooks& hooks = harness_.hooks();
    bool toFile = c.text != "-";
    switch (c.kind) {
        case Kind::Wait:
            harness_.advance(c.numbers[0]);
            return ScriptStatus::Ok;
        case Kind::Tap:
            tapAt(c, Harness::layoutToEngine({static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])}));
            return ScriptStatus::Ok;
        case Kind::TapImage:
        case Kind::TapText:
            return tapFound(c);
        case Kind::Drag:
            drag(c);
            return ScriptStatus::Ok;
        case Kind::Key:
            noteIfInputLost(c);
            Director::shared().keyPressed(c.key);
            Director::shared().keyReleased(c.key);
            harness_.stepFrame();
            return ScriptStatus::Ok;
        case Kind::Type:
        case Kind::Return: {
            bool done = c.kind == Kind::Type ? hooks.typeText && hooks.typeText(c.text)
                                             : hooks.pressReturn && hooks.pressReturn();
            if (!done) return fail(c, "no edit box is being edited");
            harness_.stepFrame();
            return ScriptStatus::Ok;
        }
        case Kind::ExpectImage:
        case Kind::ExpectNoImage:
        case Kind::ExpectText:
        case Kind::ExpectNoText:
            return expect(c);
        case Kind::WaitImage:
        case Kind::WaitText:
        case Kind::WaitName:
            return waitShown(c);
        case Kind::Dump:
            return writeOut(c, dumpRunningScene(toFile));
        case Kind::Store: {
            std::string json = "{}";
            if (!hooks.dumpStore) note(c, "there is no store in this build; writing {}");
            else if (!reformatJson(hooks.dumpStore(), toFile, json)) return fail(c, "the store's dump is not JSON");
            return writeOut(c, json);
        }
        case Kind::Log: {
            std::ostringstream lines;
            EventLog::shared().writeJsonLines(lines);
            return writeOut(c, lines.str());
        }
        case Kind::Echo:
            out_ << c.text << '\n';
            return ScriptStatus::Ok;
        case Kind::Shot:
            if (!hooks.screenshot) {
                note(c, "not available headless yet");
                return ScriptStatus::Ok;
            }
            if (!hooks.screenshot(c.text)) return fail(c, "cannot take a picture into " + c.text);
            return ScriptStatus::Ok;
    }
    return ScriptStatus::Ok;
}

// Flushes after failures too, so that a program waiting on the output has all of it before it
// sends the next line.
ScriptStatus ScriptRunner::run(const ScriptCommand& c) {
    ScriptStatus s = execute(c);
    out_.flush();
    return s;
}

ScriptStatus ScriptRunner::runLine(std::string_view line, int lineNo) {
    std::string error;
    auto command = parseScriptLine(line, lineNo, error);
    if (!command) {
        // An empty error means a blank or comment line, which counts as success.
        if (error.empty()) return ScriptStatus::Ok;
        err_ << "line " << lineNo << ": " << trim(line) << ": " << error << std::endl;
        return ScriptStatus::Unreadable;
    }
    return run(*command);
}

ScriptStatus ScriptRunner::runScript(std::istream& in) {
    std::vector<ScriptCommand> commands;
    std::string line, error;
    // Blank and comment lines are counted as well, so the numbers in messages match the lines of
    // the script.
    for (int n = 1; std::getline(in, line); ++n) {
        if (auto c = parseScriptLine(line, n, error)) {
            commands.push_back(std::move(*c));
        } else if (!error.empty()) {
            err_ << "line " << n << ": " << trim(line) << ": " << error << std::endl;
            return ScriptStatus::Unreadable;
        }
    }
    // The first command that fails ends the script; those after it do not run.
    for (const auto& c : commands)
        if (ScriptStatus s = run(c); s != ScriptStatus::Ok) return s;
    return ScriptStatus::Ok;
}

// Lines before an unreadable one have already run by the time it is found, unlike in runScript().
ScriptStatus ScriptRunner::runInteractive(std::istream& in) {
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (ScriptStatus s = runLine(line, n); s != ScriptStatus::Ok) return s;
    return ScriptStatus::Ok;
}

}  // namespace engine::testing
