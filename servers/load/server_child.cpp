#include "servers/load/server_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace nuvora::load {

ServerChild::~ServerChild() { stop(); }

bool ServerChild::start(const std::string& program, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        std::perror(program.c_str());
        _exit(127);
    }
    close(pipeFds[1]);
    out_ = pipeFds[0];
    // The first line names the ports.
    std::string line;
    for (char c; read(out_, &c, 1) == 1 && c != '\n';) line += c;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word != "listening") {
        std::fprintf(stderr, "%s did not start: %s\n", program.c_str(), line.c_str());
        stop();
        return false;
    }
    for (int p; words >> p;) ports_.push_back(p);
    reader_ = std::thread([this] { readLines(); });
    return true;
}

void ServerChild::readLines() {
    std::string pending;
    char chunk[65536];
    for (ssize_t n; (n = read(out_, chunk, sizeof chunk)) > 0;) {
        pending.append(chunk, static_cast<size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            lines_.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    }
}

long ServerChild::residentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

size_t ServerChild::linesWith(const std::string& fragment) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_) n += l.find(fragment) != std::string::npos;
    return n;
}

void ServerChild::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
    out_ = -1;
}

}  // namespace nuvora::load
