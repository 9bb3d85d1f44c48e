#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/deadline.h"

extern char** environ;

namespace driver_test {
namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    closeFd(in_);
    closeFd(outFd_);
    closeFd(errFd_);
}

bool ChildProcess::start(const std::vector<std::string>& args, const std::string& cwd,
                         const std::map<std::string, std::string>& env) {
    // A child that exits early must not kill the test through its closed input.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> envStrings;
    // An inherited entry is dropped when env has its name: for A=2 in env, the inherited A=1 goes
    // here and the next loop adds A=2. For an empty A only the dropping happens.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) envStrings.push_back(entry);
    }
    for (const auto& [k, v] : env)
        if (!v.empty()) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pointers are taken once envStrings is complete, because a later push_back could move the
    // strings.
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    // Close-on-exec keeps the parent's pipe ends out of the program, which would never see its
    // input end while holding the write end itself. The dup2 copies on 0, 1 and 2 lack the flag
    // and survive execve.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // A failure after the fork shows only as status 127 from wait(), since start() returns
        // true in the parent.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
    return true;
}

bool ChildProcess::write(const std::string& text) {
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return done == text.size();
}

void ChildProcess::closeInput() { closeFd(in_); }

bool ChildProcess::pump(std::chrono::steady_clock::time_point deadline) {
    // poll skips an entry with a negative descriptor, so one stream may end before the other.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    int r = ::poll(fds, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) return true;
    if (r <= 0) return false;
    int* fdsOwned[2] = {&outFd_, &errFd_};
    std::string* bufs[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // A hang-up can come with data still in the pipe, so the stream is closed only when read
        // returns 0 or really fails.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char chunk[4096];
        ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0)
            bufs[i]->append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            closeFd(*fdsOwned[i]);
    }
    return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + testing_support::scaled(timeout);
    for (;;) {
        if (auto nl = out_.find('\n'); nl != std::string::npos) {
            std::string line = out_.substr(0, nl);
            out_.erase(0, nl + 1);
            return line;
        }
        if (outFd_ < 0 || !pump(deadline)) return std::nullopt;
    }
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    closeInput();
    auto deadline = std::chrono::steady_clock::now() + testing_support::scaled(timeout);
    while ((outFd_ >= 0 || errFd_ >= 0) && pump(deadline)) {
    }
    if (outFd_ >= 0 || errFd_ >= 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    closeFd(outFd_);
    closeFd(errFd_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    closeFd(in_);
    closeFd(outFd_);
    closeFd(errFd_);
}

RunResult runProgram(const std::vector<std::string>& args, const std::string& input,
                     const std::string& cwd, const std::map<std::string, std::string>& env) {
    ChildProcess child;
    RunResult r;
    if (!child.start(args, cwd, env)) return r;
    child.write(input);
    r.status = child.wait();
    r.out = child.out();
    r.err = child.err();
    return r;
}

void withJvmSanitizers(std::map<std::string, std::string>& env, bool makesJvm) {
    env.emplace("ASAN_OPTIONS", "handle_segv=0:allow_user_segv_handler=1:detect_leaks=1");
    if (makesJvm)
        env.emplace("LSAN_OPTIONS", "use_tls=0:suppressions=" NUVORA_SOURCE_DIR
                                    "/tests/driver/java_side_lsan.supp");
    env.emplace("TSAN_OPTIONS", "suppressions=" NUVORA_SOURCE_DIR "/tests/jni/tsan.supp");
}

}  // namespace driver_test
