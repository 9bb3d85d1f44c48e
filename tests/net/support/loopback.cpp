/*
 * Opens a listening loopback socket on a port the system picks and closes it again on destruction.
 */
#include "net/support/loopback.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nuvora::testing {

SilentListener::SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 8);
    // The bind asked for port 0, so the number actually assigned has to be read back.
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

SilentListener::~SilentListener() { close(fd_); }

int closedLoopbackPort() {
    SilentListener l;
    return l.port();
}

}  // namespace nuvora::testing
