#pragma once
// Bare clients of the stand-in servers over TLS on loopback, trusting the set-up's certificate:
// a crowd of connections for load and hold-up tests, and a client of the chat server's lines.

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl.hpp>

namespace nuvora::testing {

using namespace std::chrono_literals;

// Strict UTF-8 as the C library decodes it, independent of the servers' own code.
bool strictUtf8(const std::string& text);

// Many connections on one thread of their own. Each goes as far as its stage and then either
// stays, reading whatever comes (WebSocket pings are answered), or hangs up at once.
class Crowd {
public:
    enum class Stage { Tcp, Tls, WebSocket };

    explicit Crowd(int port);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // At most kAtOnce handshakes under way, so that each one's time limit measures the server
    // and not the queue of handshakes before it.
    void stay(int count, Stage stage);
    // One after another, at most `atOnce` under way, cycling through the stages.
    void connectAndDrop(int count, int atOnce = kAtOnce);
    static constexpr int kAtOnce = 50;

    int reached() const { return reached_; }  // staying connections at their stage
    int ended() const { return ended_; }      // staying connections the server has ended
    int dropped() const { return dropped_; }  // connect-and-drop ones done, whatever happened
    int failed() const { return failed_; }    // could not reach their stage

private:
    struct Connection;
    void run(const std::shared_ptr<Connection>& c, Stage stage, bool drop);
    void advance(const std::shared_ptr<Connection>& c, Stage stage, bool drop, int done);
    void hold(const std::shared_ptr<Connection>& c, Stage stage);
    void dropNext();
    void stayNext();

    int port_;
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::thread thread_;
    // Touched on the crowd's thread only.
    std::vector<std::shared_ptr<Connection>> staying_;
    std::deque<Stage> toStay_;
    int stayingUnderWay_ = 0;
    int toDrop_ = 0, dropStarted_ = 0;
    std::atomic<int> reached_{0}, ended_{0}, dropped_{0}, failed_{0};
};

// One line-protocol connection, driven from the test's thread with a time limit on each step.
class LineClient {
public:
    // Connects and shakes hands; a small `receiveBuffer` (bytes) makes a reader that falls behind
    // soon.
    explicit LineClient(int port, int receiveBuffer = 0);
    ~LineClient();

    bool connected() const { return connected_; }
    bool sendRaw(const std::string& bytes, std::chrono::milliseconds timeout = 5s);
    bool sendLine(const std::string& line) { return sendRaw(line + "\n"); }
    // The next line without its "\n"; none when nothing comes in time or the connection ended.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = 5s);
    // No line arrives for `quiet`.
    bool silentFor(std::chrono::milliseconds quiet) { return !readLine(quiet) && !ended_; }
    // Reads and drops whatever comes until the server ends the connection; false if it does not.
    bool endsWithin(std::chrono::milliseconds timeout);
    // Whatever has come that was not read yet, waiting for some when none has: empty when none
    // comes in time or the connection has ended.
    std::string readSome(std::chrono::milliseconds timeout = 5s);
    // An HTTP answer: its head, a blank line and the body its Content-Length gives; none when it
    // does not come whole in time.
    std::optional<std::string> readHttpAnswer(std::chrono::milliseconds timeout = 5s);
    bool ended() const { return ended_; }

private:
    template <class Start>
    bool runFor(std::chrono::milliseconds timeout, Start start);
    std::optional<std::string> readLineBy(std::chrono::steady_clock::time_point until);
    std::optional<std::string> readBytesBy(size_t count, std::chrono::steady_clock::time_point until);
    // One more chunk into `pending_`; false when none can come (ended, or the time is up).
    bool readMore(std::chrono::steady_clock::time_point until);

    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    boost::beast::ssl_stream<boost::beast::tcp_stream> stream_;
    std::string pending_;
    bool connected_ = false;
    bool ended_ = false;
};

}  // namespace nuvora::testing
