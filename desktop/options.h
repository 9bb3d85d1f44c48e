#pragma once
// The command line of the desktop program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// Virtual seconds a headless run without a script lasts, unless the game ends before.
constexpr double kDefaultHeadlessSeconds = 60;
// The debug log of every run, in the data folder; the one before it is kept beside it as ".1".
constexpr const char* kLogFileName = "nuvora.log";
// A scripted headless run's events older than the newest the log keeps in memory, in the data
// folder; written again by each run.
constexpr const char* kEventsFileName = "events.jsonl";

// The program's exit status.
enum ExitStatus {
    kExitOk = 0,          // the run or its script went through; --has-window: a window can open
    kExitFailed = 1,      // an expectation, a command or the launch failed; no window
    kExitBadOptions = 2,  // bad options or script lines, or nowhere to run (data folder, display)
};

struct Options {
    bool help = false;
    bool hasWindowQuery = false;  // --has-window: exit 0 when this build can open a window
    bool headless = false;
    bool verbose = false;         // --verbose: the whole debug log on the terminal too
    bool realTime = false;        // --real-time: headless frames keep the wall clock's pace
    std::string dataDir;          // resolved: the user's data folder when not given
    std::string assetsDir;        // "" keeps the working folder
    std::optional<uint64_t> seed;
    std::optional<int64_t> epoch;
    std::optional<std::string> script;  // a file or "-" for standard input
    std::optional<std::string> javaClassPath;  // --java: run with a Java side of this class path
    std::vector<std::string> javaOptions;      // --java-option, each passed to its JVM
};

// False with a message when the options are bad.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);
const char* usage();

// $XDG_DATA_HOME/nuvora, else ~/.local/share/nuvora; "" when neither is known.
std::string defaultDataDir();
// Says on standard error that no data folder is known; kExitBadOptions.
int noDataFolder();

}  // namespace desktop
