#include "servers/load/load_run.h"

#include <algorithm>
#include <thread>

#include <boost/asio/post.hpp>

namespace nuvora::load {

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<size_t>(p / 100.0 * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(at, samples.size() - 1)];
}

bool Crowd::open(size_t count, const std::function<Link::Handlers(size_t)>& handlersFor,
                 std::chrono::milliseconds limit) {
    constexpr size_t kBatch = 200;
    const auto until = Clock::now() + limit;
    const size_t first = links_.size();
    for (size_t from = first; from < first + count; from += kBatch) {
        const size_t to = std::min(from + kBatch, first + count);
        for (size_t i = from; i < to; ++i) {
            Link::Handlers h = handlersFor(i);
            auto opened = std::move(h.opened);
            auto ended = std::move(h.ended);
            h.opened = [this, opened](Link& l) {
                opened_++;
                if (opened) opened(l);
            };
            h.ended = [this, ended](Link& l) {
                ended_++;
                if (ended) ended(l);
            };
            links_.push_back(std::make_shared<Link>(pool_.next(), pool_.tls(), port_, speak_, std::move(h)));
            boost::asio::post(links_.back()->io(), [l = links_.back()] { l->start(); });
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (!waitFor([&] { return opened_ + ended_ >= to; }, std::max(left, std::chrono::milliseconds(0))))
            return false;
    }
    return true;
}

void Crowd::on(size_t i, std::function<void(Link&)> f) {
    auto link = links_[i];
    boost::asio::post(link->io(), [link, f = std::move(f)] { f(*link); });
}

void Crowd::closeAll() {
    for (size_t i = 0; i < links_.size(); ++i) on(i, [](Link& l) { l.close(); });
}

}  // namespace nuvora::load
