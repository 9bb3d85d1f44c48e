#include "servers/load/io_pool.h"

namespace nuvora::load {

IoPool::IoPool(size_t threads, const std::string& caFile) {
    tls_.set_verify_mode(boost::asio::ssl::verify_peer);
    tls_.load_verify_file(caFile);
    for (size_t i = 0; i < threads; ++i) {
        ios_.push_back(std::make_unique<boost::asio::io_context>(1));
        guards_.push_back(boost::asio::make_work_guard(*ios_.back()));
    }
    for (auto& io : ios_) threads_.emplace_back([&io] { io->run(); });
}

IoPool::~IoPool() { stop(); }

void IoPool::stop() {
    for (auto& g : guards_) g.reset();
    for (auto& io : ios_) io->stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

}  // namespace nuvora::load
