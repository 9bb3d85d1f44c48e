#include "net/support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "support/deadline.h"

namespace nuvora::testing {

std::string testEnv() { return NUVORA_TEST_ENV; }
std::string netFile(const std::string& name) { return testEnv() + "/net/" + name; }
std::string gameServerProgram() { return NUVORA_GAME_SERVER; }
std::string uploadServerProgram() { return NUVORA_UPLOAD_SERVER; }
std::string chatServerProgram() { return NUVORA_CHAT_SERVER; }
std::string webServiceProgram() { return NUVORA_WEB_SERVICE; }

int restartablePort() {
    int low = 32768;  // the usual start of the range, should the system not say
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> low;
    const int from = 10000, to = std::max(from + 1000, low);
    std::random_device random;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = from + static_cast<int>(random() % static_cast<unsigned>(to - from));
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        ::close(fd);
        if (free) return port;
    }
    return 0;
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::startRetrying(const std::string& program, const std::vector<std::string>& args,
                                  std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + testing_support::scaled(patience);
    for (;;) {
        if (start(program, args)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool ServerProcess::start(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds timeout) {
    stop();
    lines_.clear();
    eof_ = false;
    ports_.clear();
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    if (pid_ < 0) {
        stop();
        return false;
    }
    signal(SIGPIPE, SIG_IGN);  // a server that has gone must not take the test with it
    reader_ = std::thread([this] { readOutput(); });

    std::unique_lock<std::mutex> lock(mutex_);
    bool ready = changed_.wait_for(lock, testing_support::scaled(timeout), [this] { return eof_ || !lines_.empty(); });
    if (ready && !lines_.empty() && lines_.front().rfind("listening ", 0) == 0) {
        std::istringstream numbers(lines_.front().substr(10));
        for (int p; numbers >> p;) ports_.push_back(p);
        lines_.pop_front();
        return !ports_.empty() && std::find(ports_.begin(), ports_.end(), 0) == ports_.end();
    }
    lock.unlock();
    stop();
    return false;
}

void ServerProcess::readOutput() {
    std::string pending;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(chunk, static_cast<size_t>(n));
        // Locked only after the read, so a silent server does not block popLine. A line cut by the
        // chunk border stays in pending until its rest arrives.
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            lines_.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
        changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    eof_ = true;
    changed_.notify_all();
}

void ServerProcess::writeLine(const std::string& line) {
    if (in_ < 0) return;
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // A pipe may take only part of the text, hence the loop.
        ssize_t n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::optional<std::string> ServerProcess::popLine() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

bool ServerProcess::exited() {
    if (pid_ <= 0) return true;
    int status = 0;
    // This also reaps the child; clearing pid_ then prevents signalling a number the system may
    // reuse.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
    }
    return false;
}

void ServerProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Streams and reader are left to stop, so lines already printed can still be popped.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

void ServerProcess::pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void ServerProcess::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void ServerProcess::stop() {
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waits up to 200 times 10 ms, about 2 seconds, before the forced kill.
        for (int i = 0; i < 200 && !exited(); ++i) usleep(10000);
        kill();
    }
    // Joined after the child is gone, when the pipe ends, and before out_ is closed, because the
    // reader still uses it.
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
}

}  // namespace nuvora::testing
