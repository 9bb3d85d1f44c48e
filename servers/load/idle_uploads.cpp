// Connections to the upload server that shake hands and then send nothing: what they cost the
// server while they last, and whether that cost goes with them.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "servers/load/scenarios.h"
#include "servers/load/server_child.h"

namespace nuvora::load {

int idleUploads(const LoadOptions& o) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nuvora-load-uploads-" +
                                                                               std::to_string(getpid()));
    ServerChild server;
    if (!server.start(o.uploadServer, {"--port", "0", "--cert", o.netDir + "/server.crt", "--key",
                                       o.netDir + "/server.key", "--dir", dir.string()}))
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = server.residentKiB();
    long held = 0;
    size_t ended = 0, size = 0;
    {
        Crowd crowd(o, server.port(), Link::Speak::Nothing);
        crowd.open(o.connections, [](size_t) { return Link::Handlers{}; }, o.limit);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        held = server.residentKiB();
        ended = crowd.ended();
        size = crowd.size();
        crowd.closeAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long after = server.residentKiB();
    std::printf("%zu idle TLS connections to the upload server: %zu closed by it within a second;"
                " server %ld KiB before, %ld KiB with them, %ld KiB 3 s after they went\n",
                size, ended, before, held, after);
    server.stop();
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace nuvora::load
