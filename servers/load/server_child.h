#pragma once
// The server under load, run as a child process: started with its arguments, found by its
// "listening PORT ..." line, its later lines counted, its memory read, stopped at the end.

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nuvora::load {

class ServerChild {
public:
    ServerChild() = default;
    ~ServerChild();
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    // False (with the reason on standard error) when it does not announce its ports in time.
    bool start(const std::string& program, const std::vector<std::string>& args);
    int port(size_t i = 0) const { return i < ports_.size() ? ports_[i] : 0; }
    // Resident memory now, in KiB (from /proc).
    long residentKiB() const;
    // Lines it has printed since it started listening that hold `fragment`.
    size_t linesWith(const std::string& fragment);
    void stop();

private:
    void readLines();

    pid_t pid_ = -1;
    int out_ = -1;
    std::vector<int> ports_;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace nuvora::load
