// Seating a crowd at one table: every newcomer is told of everyone already there, and everyone
// there of the newcomer.

#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "servers/game/client_requests.h"
#include "servers/load/scenarios.h"
#include "servers/load/server_child.h"

namespace nuvora::load {

namespace {

const std::string kKey = "load42";

size_t occurrences(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string playerId(std::string_view reply) {
    rapidjson::Document d;
    d.Parse(reply.data(), reply.size());
    return game_server::textOf(d, "pl_id");
}

struct Seat {  // touched on its link's thread only, but for the counters
    std::string id;
    bool joined = false;
    size_t known = 0;  // players its panel lists: the join's, then each one added
};

}  // namespace

int seatPlayers(const LoadOptions& o) {
    const size_t n = o.players;
    ServerChild server;
    const std::string spare = std::to_string(n + 100);
    if (!server.start(o.gameServer, {"--port", "0", "--cert", o.netDir + "/server.crt", "--key",
                                     o.netDir + "/server.key", "--access_key", kKey, "--tables", "1", "--break",
                                     "86400", "--sessions", spare, "--players", spare, "--key_timeout", "3600",
                                     "--idle", "3600", "--ping", "3600"}))
        return 1;
    // What the links' handlers touch, made before the crowd whose threads run them.
    std::vector<Seat> seats(n);
    std::atomic<size_t> registered{0}, joined{0}, complete{0};
    std::atomic<long long> lastJoinUs{0}, lastCompleteUs{0};
    Clock::time_point seatingStart;
    Crowd crowd(o, server.port(), Link::Speak::WebSocket);
    auto note = [&](std::atomic<long long>& last) {
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - seatingStart).count();
        for (long long seen = last; us > seen && !last.compare_exchange_weak(seen, us);) {
        }
    };

    const auto started = Clock::now();
    const bool opened = crowd.open(n, [&](size_t i) {
        Link::Handlers h;
        h.opened = [&, i](Link& l) { l.send(game_server::requests::initGame(kKey, "", "P" + std::to_string(i), true)); };
        h.received = [&, i](Link&, std::string_view text) {
            Seat& s = seats[i];
            if (text.rfind(R"({"cmd":"add_pl")", 0) == 0) {
                ++s.known;
            } else if (text.rfind(R"({"cmd":"join")", 0) == 0) {
                s.joined = true;
                s.known += occurrences(text, R"({"pl_name")");
                joined++;
                note(lastJoinUs);
            } else if (text.rfind(R"({"cmd":"init_game")", 0) == 0) {
                s.id = playerId(text);
                registered++;
                return;
            } else {
                return;
            }
            if (s.joined && s.known == n) {
                complete++;
                note(lastCompleteUs);
            }
        };
        return h;
    }, o.limit);
    waitFor([&] { return registered + crowd.ended() >= n; }, o.limit);
    std::printf("seating %zu players: %zu registered in %.2f s%s; server %ld KiB\n", n, registered.load(),
                secondsSince(started), opened ? "" : " (not all connected in time)", server.residentKiB());
    if (registered < n) return 1;

    seatingStart = Clock::now();
    for (size_t i = 0; i < n; ++i)
        crowd.on(i, [&, i](Link& l) {
            l.send(game_server::requests::join(kKey, "table1", true, seats[i].id, "P" + std::to_string(i)));
        });
    const bool done = waitFor([&] { return complete + crowd.ended() >= n; }, o.limit);
    std::printf("  every join answered: %s%.3f s (%zu of %zu)\n", joined == n ? "" : "not in ",
                joined == n ? static_cast<double>(lastJoinUs) / 1e6 : secondsSince(seatingStart), joined.load(), n);
    std::printf("  every panel complete: %s%.3f s (%zu of %zu); %zu connections dropped; server %ld KiB\n",
                done && complete == n ? "" : "not in ",
                done && complete == n ? static_cast<double>(lastCompleteUs) / 1e6 : secondsSince(seatingStart),
                complete.load(), n, crowd.ended(), server.residentKiB());
    return complete == n ? 0 : 1;
}

}  // namespace nuvora::load
