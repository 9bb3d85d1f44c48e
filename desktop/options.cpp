#include "desktop/options.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace desktop {
namespace {

// Accepts the text only if the whole of it is one number that fits T. "12x" stops at the x, so p
// is not the end and it fails; a leading space or '+' fails too, and so does a value too large for
// T. An unsigned T also refuses "-1".
template <class T>
bool parseWhole(std::string_view s, T& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return !s.empty() && ec == std::errc() && p == end;
}

}  // namespace

const char* usage() {
    return "usage: nuvora [--headless] [--data DIR] [--assets DIR] [--seed N] [--time EPOCH]\n"
           "              [--script FILE|-] [--java CLASSPATH [--java-option OPT]...] [--verbose]\n"
           "              [--real-time]\n"
           "  (no option)     play in a window on the real clock\n"
           "  --headless      run without a window, on virtual time at full speed; while a\n"
           "                  game-server connection is under way, at the wall clock's pace\n"
           "  --real-time     headless frames keep the wall clock's pace all the time\n"
           "  --data DIR      the folder of the store and of the debug log nuvora.log (default\n"
           "                  $XDG_DATA_HOME/nuvora or ~/.local/share/nuvora)\n"
           "  --assets DIR    the folder the search paths are looked up under (default: here)\n"
           "  --seed N        seed of the random numbers\n"
           "  --time EPOCH    virtual time at the start, seconds since 1970 (default: now)\n"
           "  --script FILE   commands to run, '-' for standard input as it arrives; without\n"
           "                  a script the game runs 60 s of virtual time or until it ends\n"
           "  --java CLASSPATH\n"
           "                  give the game a Java side: a JVM in this process with this class\n"
           "                  path, which holds com.qv.zk.Plovix; libjvm.so from $NUVORA_LIBJVM,\n"
           "                  else the JDK of the build\n"
           "  --java-option OPT\n"
           "                  one more option of that JVM (repeatable), e.g. -Xcheck:jni or a\n"
           "                  setting of the stand-in: -Dplovix.isAppOpenAdEnabled=1\n"
           "  --verbose       the whole debug log on standard error; without it only its\n"
           "                  warnings and errors. Every line goes to DIR/nuvora.log, which\n"
           "                  moves to nuvora.log.1 when it reaches 1 MiB\n"
           "exit status: 0 done, 1 a failed expectation or command, 2 bad options or script line\n";
}

// A relative XDG_DATA_HOME is passed over, so the store does not move with the working folder.
// With neither variable usable the result is "", which runProgram turns away before a run.
std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/nuvora";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/nuvora";
    return {};
}

int noDataFolder() {
    std::cerr << "nuvora: no data folder known (no HOME); give --data DIR\n";
    return kExitBadOptions;
}

bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    // Start from the defaults, so an object used before carries nothing over.
    o = Options{};
    bool dataGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool inlineValue = false;
        // Only the first '=' splits, so --java-option=-Dplovix.isAppOpenAdEnabled=1 keeps
        // "-Dplovix.isAppOpenAdEnabled=1" as its value.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Moves i past a value given as its own argument, so the loop does not read it as an
        // option. The next argument is taken whatever it starts with, which lets --java-option
        // take -Xcheck:jni and --script take "-".
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Refuses a value on a plain switch: --headless=1 is an error rather than being read as on
        // or off.
        auto flag = [&]() -> bool {
            if (inlineValue) error = std::string(arg) + " takes no value";
            return !inlineValue;
        };

        if (arg == "--help" || arg == "-h") {
            if (!flag()) return false;
            // The pass goes on after --help, so a bad option later in the line is still reported
            // instead of the help.
            o.help = true;
        } else if (arg == "--has-window") {
            if (!flag()) return false;
            o.hasWindowQuery = true;
        } else if (arg == "--headless") {
            if (!flag()) return false;
            o.headless = true;
        } else if (arg == "--verbose") {
            if (!flag()) return false;
            o.verbose = true;
        } else if (arg == "--real-time") {
            if (!flag()) return false;
            o.realTime = true;
        } else if (arg == "--data" || arg == "--assets" || arg == "--script" || arg == "--java" ||
                   arg == "--java-option") {
            if (!takeValue()) return false;
            // takeValue() is content with "--data=", whose value is there but empty; this refuses
            // it, as well as an empty argument of its own.
            if (value.empty()) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            if (arg == "--data") {
                o.dataDir = value;
                dataGiven = true;
            } else if (arg == "--assets") {
                o.assetsDir = value;
            } else if (arg == "--java") {
                o.javaClassPath = std::string(value);
            } else if (arg == "--java-option") {
                // Repeats add up in the order given, while for the other options with a value the
                // last one wins.
                o.javaOptions.emplace_back(value);
            } else {
                o.script = std::string(value);
            }
        } else if (arg == "--seed") {
            uint64_t seed = 0;
            if (!takeValue()) return false;
            if (!parseWhole(value, seed)) {
                error = "--seed wants a whole number from 0, not \"" + std::string(value) + "\"";
                return false;
            }
            o.seed = seed;
        } else if (arg == "--time") {
            int64_t epoch = 0;
            if (!takeValue()) return false;
            // The signed parse lets a minus through, so negative times are refused here; 0 is
            // allowed.
            if (!parseWhole(value, epoch) || epoch < 0) {
                error = "--time wants whole seconds since 1970, not \"" + std::string(value) + "\"";
                return false;
            }
            o.epoch = epoch;
        } else {
            // Quotes argv[i], not arg, so the message shows the argument as typed, with any
            // "=value" that was cut off.
            error = "unknown option " + std::string(argv[i]);
            return false;
        }
    }
    // Checked after the loop so that --java may come before or after its options.
    if (!o.javaOptions.empty() && !o.javaClassPath) {
        error = "--java-option needs --java";
        return false;
    }
    // An unknown folder is no parse error, so --help still works without HOME.
    if (!dataGiven) o.dataDir = defaultDataDir();
    return true;
}

}  // namespace desktop
