#pragma once
// Loopback ports for failure cases.

namespace nuvora::testing {

// A loopback TCP socket that takes connections into its backlog and never answers them.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port on which nothing listens (just freed).
int closedLoopbackPort();

}  // namespace nuvora::testing
