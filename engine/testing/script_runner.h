#pragma once
// Scripts that play a game through a Harness, one command a line ('#' starts a comment line):
//
//   wait S                     S seconds of virtual time, in whole frames
//   tap X Y                    touch down and up at a layout point (1280 x 800, y down)
//   tap-image NAME [N]         tap the N-th shown, enabled button or sprite showing picture NAME
//   tap-text TEXT              tap the first shown, enabled node (label or button) showing TEXT
//   drag X1 Y1 X2 Y2 S         one touch moved from one point to the other over S seconds
//   key back|enter|backspace|CODE   press and release a key
//   type TEXT / return         text into the edit box being edited / its return key
//   expect-image NAME, expect-no-image NAME, expect-text TEXT, expect-no-text TEXT
//   wait-image S NAME, wait-text S TEXT, wait-name S NAME
//                              frames until a shown, enabled button or sprite shows the picture /
//                              a shown, enabled node shows the text / a shown node (a screen or
//                              popup) has the name, with no scene transition running; fails
//                              after S seconds of the game's time
//   dump FILE, store FILE, log FILE   the scene / the store as JSON, the event log as JSON lines
//   echo TEXT                  TEXT on the output
//   shot FILE                  a picture of the window (a note and nothing else while headless)
//
// TEXT is the rest of the line, '#' included; after other commands " # ..." is a comment. FILE
// "-" is the output stream; relative names are taken from the working folder. Every input
// command ends with one frame, so what it set off (a scene change) is there for the next line.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/testing/harness.h"

namespace engine::testing {

// Also the program's exit status.
enum class ScriptStatus { Ok = 0, Failed = 1, Unreadable = 2 };

struct ScriptCommand {
    enum class Kind {
        Wait, Tap, TapImage, TapText, Drag, Key, Type, Return,
        ExpectImage, ExpectNoImage, ExpectText, ExpectNoText, WaitImage, WaitText, WaitName,
        Dump, Store, Log, Echo, Shot
    };
    Kind kind = Kind::Echo;
    int line = 0;
    std::string source;           // the command as written, for messages
    std::vector<double> numbers;  // wait, tap, drag, the wait-* limit
    std::string text;             // picture, text or file name
    int index = 1;                // tap-image's N
    int key = 0;
};

// One line: a command, or nothing for a blank or comment line (error stays empty) or a line it
// cannot read (error says why).
std::optional<ScriptCommand> parseScriptLine(std::string_view line, int lineNo, std::string& error);

class ScriptRunner {
public:
    // Output of echo and of FILE "-" goes to `out`, flushed after every command; failures and
    // notes go to `err` as "line N: COMMAND: why".
    ScriptRunner(Harness& harness, std::ostream& out, std::ostream& err)
        : harness_(harness), out_(out), err_(err) {}

    ScriptStatus run(const ScriptCommand& command);
    ScriptStatus runLine(std::string_view line, int lineNo);
    // Reads every line first, so that a line it cannot read stops the script before any ran.
    ScriptStatus runScript(std::istream& in);
    // Runs each line as soon as it arrives (another program on the other end of a pipe).
    ScriptStatus runInteractive(std::istream& in);

private:
    ScriptStatus fail(const ScriptCommand& c, const std::string& why);
    void note(const ScriptCommand& c, const std::string& what);
    void noteIfInputLost(const ScriptCommand& c);
    void tapAt(const ScriptCommand& c, Vec2 enginePoint);
    ScriptStatus tapFound(const ScriptCommand& c);
    void drag(const ScriptCommand& c);
    ScriptStatus expect(const ScriptCommand& c);
    ScriptStatus waitShown(const ScriptCommand& c);
    ScriptStatus writeOut(const ScriptCommand& c, const std::string& raw);
    ScriptStatus execute(const ScriptCommand& c);

    Harness& harness_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace engine::testing
