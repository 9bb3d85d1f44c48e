// A room of chat clients that all talk at once: every line must reach every client, and only a
// client that does not read may be dropped.

#include <cstdio>
#include <string>
#include <thread>

#include "servers/game/json.h"
#include "servers/load/scenarios.h"
#include "servers/load/server_child.h"

namespace nuvora::load {

int chatFlood(const LoadOptions& o) {
    const size_t n = o.clients;
    ServerChild server;
    if (!server.start(o.chatServer, {"--port", "0", "--port_mode1", "0", "--cert", o.netDir + "/server.crt", "--key",
                                     o.netDir + "/server.key", "--clients", std::to_string(n + 100),
                                     "--join_timeout", "3600", "--idle", "3600"}))
        return 1;
    const size_t expected = n * o.lines;
    std::vector<size_t> received(n, 0);  // each on its link's thread
    std::atomic<size_t> complete{0}, total{0};
    std::atomic<long long> lastUs{0};
    Clock::time_point start;
    Crowd crowd(o, server.port(), Link::Speak::Lines);
    const std::string join = R"({"gid":"bingo","pid":"","tid":"","ver":"1","pf":"and","cmd":"join"})";
    crowd.open(n, [&](size_t i) {
        Link::Handlers h;
        h.opened = [&](Link& l) { l.send(join); };
        h.received = [&, i](Link&, std::string_view) {
            total++;
            if (++received[i] != expected) return;
            complete++;
            const long long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            for (long long seen = lastUs; us > seen && !lastUs.compare_exchange_weak(seen, us);) {
            }
        };
        return h;
    }, o.limit);
    if (!waitFor([&] { return server.linesWith("joined room") >= n; }, o.limit)) {
        std::printf("chat flood: %zu of %zu clients joined in time\n", server.linesWith("joined room"), n);
        return 1;
    }

    start = Clock::now();
    for (size_t i = 0; i < n; ++i)
        crowd.on(i, [&, i](Link& l) {
            for (size_t k = 0; k < o.lines; ++k) {
                const std::string text = "client " + std::to_string(i) + " says line " + std::to_string(k);
                l.send(game_server::JsonOut().str("cmd", "chat").str("name", "C").str("msg", text).done());
            }
        });
    // Until every client has every line, or no line has come for a while.
    size_t seen = 0;
    auto quietSince = Clock::now();
    while (complete + crowd.ended() < n && secondsSince(start) < static_cast<double>(o.limit.count())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (total != seen) {
            seen = total;
            quietSince = Clock::now();
        } else if (secondsSince(quietSince) > 5) {
            break;
        }
    }
    std::printf("chat flood of %zu clients x %zu lines: %zu of %zu deliveries (%.1f %%), %zu clients have every line",
                n, o.lines, total.load(), expected * n, 100.0 * static_cast<double>(total) / static_cast<double>(expected * n),
                complete.load());
    if (complete == n) std::printf(" after %.3f s", static_cast<double>(lastUs) / 1e6);
    std::printf("; %zu dropped (%zu as reading too slowly); server %ld KiB\n", crowd.ended(),
                server.linesWith("reads too slowly"), server.residentKiB());
    return complete == n ? 0 : 1;
}

}  // namespace nuvora::load
