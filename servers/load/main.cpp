// nuvora-server-load: figures of the stand-in servers under load (not a test: it asserts
// nothing, it prints what it measured).
//
//   nuvora-server-load SCENARIO... [--name value ...]      (--help lists them)

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "servers/load/scenarios.h"

using namespace nuvora::load;

namespace {

void usage(const LoadOptions& o) {
    std::printf(
        "Usage: nuvora-server-load SCENARIO... [--name value ...]\n"
        "Scenarios (each against a server of its own):\n"
        "  seat      --players N players seated at one table at once (%zu)\n"
        "  latency   a claim's verdict and a chat line at a table of 8, --rounds N times (%zu)\n"
        "  chat      --clients N chat clients each sending --lines L lines at once (%zu x %zu)\n"
        "  uploads   --connections N idle TLS connections to the upload server (%zu)\n"
        "Settings: --game-server, --chat-server, --upload-server (the programs), --net DIR (the\n"
        "test set-up's certificate and key: %s), --threads N (client threads, %zu), --limit S\n"
        "(seconds a scenario waits at most, %lld).\n",
        o.players, o.rounds, o.clients, o.lines, o.connections, o.netDir.c_str(), o.threads,
        static_cast<long long>(o.limit.count()));
}

// Enough descriptors for thousands of connections, here and in the servers it starts.
void raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace

int main(int argc, char** argv) {
    LoadOptions o;
    o.gameServer = NUVORA_GAME_SERVER;
    o.chatServer = NUVORA_CHAT_SERVER;
    o.uploadServer = NUVORA_UPLOAD_SERVER;
    o.netDir = NUVORA_NET_DIR;
    std::map<std::string, std::string*> texts{
        {"--game-server", &o.gameServer}, {"--chat-server", &o.chatServer},
        {"--upload-server", &o.uploadServer}, {"--net", &o.netDir}};
    std::map<std::string, size_t*> counts{{"--threads", &o.threads},   {"--players", &o.players},
                                          {"--rounds", &o.rounds},     {"--clients", &o.clients},
                                          {"--lines", &o.lines},       {"--connections", &o.connections}};
    std::vector<std::string> scenarios;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") return usage(o), 0;
        const bool hasValue = i + 1 < argc;
        if (texts.count(a) && hasValue) {
            *texts[a] = argv[++i];
        } else if (counts.count(a) && hasValue) {
            *counts[a] = std::strtoul(argv[++i], nullptr, 10);
        } else if (a == "--limit" && hasValue) {
            o.limit = std::chrono::seconds(std::strtol(argv[++i], nullptr, 10));
        } else if (a.rfind("--", 0) != 0) {
            scenarios.push_back(a);
        } else {
            std::fprintf(stderr, "nuvora-server-load: unknown or incomplete setting %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    if (scenarios.empty() || o.threads == 0) return usage(o), 2;
    raiseDescriptorLimit();
    const std::map<std::string, int (*)(const LoadOptions&)> known{
        {"seat", seatPlayers}, {"latency", tableLatency}, {"chat", chatFlood}, {"uploads", idleUploads}};
    int status = 0;
    for (const auto& s : scenarios) {
        auto it = known.find(s);
        if (it == known.end()) {
            std::fprintf(stderr, "nuvora-server-load: no scenario %s (see --help)\n", s.c_str());
            return 2;
        }
        status |= it->second(o);
        std::fflush(stdout);
    }
    return status;
}
