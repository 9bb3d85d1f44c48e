// A claim's answer and a chat line at a table, one at a time: the time from the request leaving
// the client to the answer arriving, as a player's game would see it.

#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "servers/game/client_requests.h"
#include "servers/load/scenarios.h"
#include "servers/load/server_child.h"

namespace nuvora::load {

namespace {

const std::string kKey = "load42";
constexpr size_t kPlayers = 8;

struct Member {  // touched on its link's thread, but for the atomics
    std::string id;
    Clock::time_point sent;
    std::atomic<bool> registered{false}, seated{false};
    std::atomic<long long> claimUs{-1};        // the last claim's answer, after it was sent
    std::atomic<long long> lineUs{-1};         // the last chat line, after the round began
};

long long microsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

void report(const char* what, const std::vector<double>& ms) {
    std::printf("  %-34s p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", what, percentile(ms, 50), percentile(ms, 99),
                percentile(ms, 100));
}

}  // namespace

int tableLatency(const LoadOptions& o) {
    ServerChild server;
    if (!server.start(o.gameServer, {"--port", "0", "--cert", o.netDir + "/server.crt", "--key",
                                     o.netDir + "/server.key", "--access_key", kKey, "--tables", "1", "--break",
                                     "86400", "--ping", "3600"}))
        return 1;
    Member members[kPlayers];
    std::atomic<Clock::time_point> roundStart{};
    Crowd crowd(o, server.port(), Link::Speak::WebSocket);
    crowd.open(kPlayers, [&](size_t i) {
        Link::Handlers h;
        h.opened = [&, i](Link& l) { l.send(game_server::requests::initGame(kKey, "", "L" + std::to_string(i), true)); };
        h.received = [&, i](Link& l, std::string_view text) {
            Member& m = members[i];
            if (text.rfind(R"({"cmd":"claimconf")", 0) == 0) {
                m.claimUs = microsSince(m.sent);
            } else if (text.rfind(R"({"cmd":"msg")", 0) == 0) {
                m.lineUs = microsSince(roundStart.load());
            } else if (text.rfind(R"({"cmd":"init_game")", 0) == 0) {
                rapidjson::Document d;
                d.Parse(text.data(), text.size());
                m.id = game_server::textOf(d, "pl_id");
                l.send(game_server::requests::join(kKey, "table1", true, m.id, "L" + std::to_string(i)));
                l.send(game_server::requests::newTicket(kKey, "table1", true, m.id));
                m.registered = true;
            } else if (text.rfind(R"({"cmd":"newticket")", 0) == 0) {
                m.seated = true;
            }
        };
        return h;
    }, o.limit);
    auto allSeated = [&] {
        for (const auto& m : members)
            if (!m.seated) return false;
        return true;
    };
    if (!waitFor(allSeated, o.limit)) {
        std::printf("latency: the players were not seated in time\n");
        return 1;
    }

    std::vector<double> claims, ownLines, lastLines;
    for (size_t r = 0; r < o.rounds; ++r) {
        const size_t who = r % kPlayers;
        Member& m = members[who];
        m.claimUs = -1;
        crowd.on(who, [&m](Link& l) {
            m.sent = Clock::now();
            l.send(game_server::requests::claim("table1", m.id, "house"));
        });
        if (!waitFor([&] { return m.claimUs >= 0; }, o.limit)) return 1;
        claims.push_back(static_cast<double>(m.claimUs) / 1000.0);

        for (auto& each : members) each.lineUs = -1;
        crowd.on(who, [&, who](Link& l) {
            roundStart = Clock::now();
            l.send(game_server::requests::chat("table1", "L" + std::to_string(who), "line " + std::to_string(r)));
        });
        auto everyone = [&] {
            for (const auto& each : members)
                if (each.lineUs < 0) return false;
            return true;
        };
        if (!waitFor(everyone, o.limit)) return 1;
        ownLines.push_back(static_cast<double>(m.lineUs) / 1000.0);
        long long last = 0;
        for (const auto& each : members) last = std::max<long long>(last, each.lineUs);
        lastLines.push_back(static_cast<double>(last) / 1000.0);
    }
    std::printf("latency at a table of %zu, %zu rounds:\n", kPlayers, o.rounds);
    report("a claim's verdict to the claimant", claims);
    report("a chat line back to its sender", ownLines);
    report("a chat line to the last player", lastLines);
    return 0;
}

}  // namespace nuvora::load
