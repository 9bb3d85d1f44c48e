#pragma once
// A stand-in server run as a child process for one test: started on a free loopback port, its
// standard output read line by line, stopped (and killed if need be) at the end.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nuvora::testing {

// Folder prepared by scripts/prepare.d for this build, and files in its "net" part.
std::string testEnv();
std::string netFile(const std::string& name);
std::string gameServerProgram();
std::string uploadServerProgram();
std::string chatServerProgram();
std::string webServiceProgram();

// A port of 127.0.0.1 that is free now and lies below the range the system hands out to outgoing
// connections, for a server that a test stops and starts again on the same port: a port picked
// by the system (port 0) may meanwhile become the local end of any connection on the machine.
int restartablePort();

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs the program and waits for its "listening PORT ..." line. False when it does not come
    // in time (the child is then stopped).
    bool start(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The same, tried again until `patience` has passed, for a port that the server that had it
    // before (still going down) or another test may hold a moment longer.
    bool startRetrying(const std::string& program, const std::vector<std::string>& args,
                       std::chrono::milliseconds patience = std::chrono::seconds(10));
    // The ports in the order the line names them.
    int port(size_t i = 0) const { return i < ports_.size() ? ports_[i] : 0; }

    void writeLine(const std::string& line);
    // Lines printed after "listening", oldest first; empty when none is waiting.
    std::optional<std::string> popLine();

    // Closes its input, asks it to end, and kills it if it does not.
    void stop();
    // Kills it at once, as a crash would.
    void kill();
    // Stops it where it is (SIGSTOP), as a machine that keeps it from running would, and lets it
    // run on (SIGCONT): what it was sent meanwhile waits for it.
    void pause();
    void resume();
    bool exited();

private:
    void readOutput();

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::vector<int> ports_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    bool eof_ = false;
};

}  // namespace nuvora::testing
