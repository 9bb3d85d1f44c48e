#pragma once
// What every load scenario shares: the programs under load and the set-up's files, a crowd of
// links on a pool of threads, waiting on counters with a time limit, and figures.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "servers/load/io_pool.h"
#include "servers/load/link.h"

namespace nuvora::load {

struct LoadOptions {
    std::string gameServer, chatServer, uploadServer;  // the programs
    std::string netDir;                                 // the set-up's certificate and key
    size_t threads = 4;
    size_t players = 1000;     // seating
    size_t rounds = 1000;      // latency
    size_t clients = 1000;     // chat flood
    size_t lines = 20;         // chat flood, each client's
    size_t connections = 2000; // idle uploads
    std::chrono::seconds limit{60};  // a scenario gives up after this
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t);
// Polls until `done` or the time is up; whether it is done.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
// The p-th percentile (0..100) of the samples, in their unit.
double percentile(std::vector<double> samples, double p);

// Links on threads of their own, started a batch at a time, so that the handshakes under way are
// bounded. The threads stop first when the crowd goes: what the handlers touch must be made
// before the crowd.
class Crowd {
public:
    Crowd(const LoadOptions& o, int port, Link::Speak speak)
        : pool_(o.threads, o.netDir + "/server.crt"), port_(port), speak_(speak) {}
    ~Crowd() { pool_.stop(); }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // Starts `count` more links with the handlers `handlersFor(index)` gives; returns when each
    // has opened or ended, or the time is up.
    bool open(size_t count, const std::function<Link::Handlers(size_t)>& handlersFor, std::chrono::milliseconds limit);
    // Runs `f` on the link's own thread.
    void on(size_t i, std::function<void(Link&)> f);
    size_t size() const { return links_.size(); }
    size_t ended() const { return ended_; }
    void closeAll();

private:
    IoPool pool_;
    int port_;
    Link::Speak speak_;
    std::vector<std::shared_ptr<Link>> links_;
    std::atomic<size_t> opened_{0}, ended_{0};
};

}  // namespace nuvora::load
