#pragma once
// Threads of the load program, each running an io_context of its own; a connection lives on one
// of them, so its handlers never run at the same time.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

namespace nuvora::load {

class IoPool {
public:
    // `caFile`: the certificate the servers must present (the test set-up's).
    IoPool(size_t threads, const std::string& caFile);
    ~IoPool();
    IoPool(const IoPool&) = delete;
    IoPool& operator=(const IoPool&) = delete;

    // The next io_context, round the threads.
    boost::asio::io_context& next() { return *ios_[next_++ % ios_.size()]; }
    boost::asio::ssl::context& tls() { return tls_; }
    // Stops the threads; what is still queued never runs.
    void stop();

private:
    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    std::vector<std::unique_ptr<boost::asio::io_context>> ios_;
    std::vector<Guard> guards_;
    std::vector<std::thread> threads_;
    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_client};
    size_t next_ = 0;
};

}  // namespace nuvora::load
