#pragma once
// A program run as a child with its standard streams on pipes, for tests that drive it.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace driver_test {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // `env` entries replace (or, with an empty value, remove) variables of this process's.
    bool start(const std::vector<std::string>& args, const std::string& cwd,
               const std::map<std::string, std::string>& env = {});
    bool write(const std::string& text);
    bool writeLine(const std::string& line) { return write(line + "\n"); }
    void closeInput();
    // The next line of its standard output; nothing once it ends or the time is up.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Closes its input, reads the rest of its output and waits for it: the exit status, or -1
    // when it was killed (also after the time is up).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Kills it at once (SIGKILL, as a phone kills an app) and reaps it.
    void kill();

    const std::string& out() const { return out_; }  // standard output not yet read as lines
    const std::string& err() const { return err_; }

private:
    // Reads what is there within the time; false when the time is up before anything came.
    bool pump(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int in_ = -1, outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
};

struct RunResult {
    int status = -1;
    std::string out, err;
};

// The sanitizers' settings for a program that makes a JVM (`makesJvm`) or may: the JVM handles
// its own SIGSEGV, and its allocations are not the program's. LeakSanitizer cannot scan the
// thread-local storage once a JVM opened with dlopen runs; a run that makes none is checked in
// full. Entries already in `env` stay.
void withJvmSanitizers(std::map<std::string, std::string>& env, bool makesJvm = true);

// Runs the program to its end with `input` on its standard input.
RunResult runProgram(const std::vector<std::string>& args, const std::string& input,
                     const std::string& cwd, const std::map<std::string, std::string>& env = {});

}  // namespace driver_test
