// nuvora-web-service: the stand-in web service, HTTPS on loopback. Commands are JSON bodies
// POSTed to their paths (see README.md); the referral landing page counts installs.
//
// Settings: --settings FILE | --name value ... (--help lists them).

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>

#include "servers/game/support/http_session.h"
#include "servers/game/support/listener.h"
#include "servers/game/support/settings.h"
#include "servers/web/service.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using namespace nuvora;
using web_service::Reply;

namespace {

using server::HttpRequest;
using server::HttpResponse;

// The version goes in first because keep_alive chooses its Connection header by it, and
// prepare_payload comes last because it takes the Content-Length from the finished body.
HttpResponse toResponse(const Reply& reply, unsigned version, bool keepAlive) {
    HttpResponse res{static_cast<http::status>(reply.status), version};
    res.set(http::field::server, "nuvora-web");
    res.set(http::field::content_type, reply.contentType);
    res.keep_alive(keepAlive);
    res.body() = reply.body;
    res.prepare_payload();
    return res;
}

// Open connections, counted by a slot that each connection holds while it lives.
class ConnectionCap {
public:
    // Taking a place is done by ConnectionCap::take, and giving it back by the destructor. Copying
    // is ruled out, since a copy would give the same place back twice; sharing goes through the
    // shared_ptr.
    class Slot {
    public:
        explicit Slot(std::shared_ptr<std::atomic<int>> open) : open_(std::move(open)) {}
        ~Slot() { open_->fetch_sub(1); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        // Shared with the cap, so a slot that outlives the cap still has a counter to lower.
        std::shared_ptr<std::atomic<int>> open_;
    };

    explicit ConnectionCap(int max) : max_(max) {}
    // Nothing beyond the cap: the connection is then closed at once, before its handshake costs
    // anything.
    std::shared_ptr<Slot> take() {
        // Adding first and looking at the old value makes check and claim one atomic step. With a
        // cap of 64, an old value of 63 gets the last place, while 64 is refused and the addition
        // taken back. A refusal that is not yet undone can briefly make the count look higher than
        // it is.
        if (open_->fetch_add(1) >= max_) {
            open_->fetch_sub(1);
            return nullptr;
        }
        return std::make_shared<Slot>(open_);
    }

private:
    int max_;
    std::shared_ptr<std::atomic<int>> open_ = std::make_shared<std::atomic<int>>(0);
};

// Commands run on the workers, so that a password hash does not hold up other connections.
server::HttpHandlers handlersFor(web_service::WebService& service, asio::thread_pool& workers, size_t maxBody,
                                 bool landingOnly, std::shared_ptr<ConnectionCap::Slot> slot) {
    // `slot` is held, unused, for as long as the connection lives.
    return {[&service, &workers, landingOnly, slot](HttpRequest&& req, std::function<void(HttpResponse)> reply) {
                // The request and the reply callback move into the job, since the handler returns
                // before the job runs. The service is held by reference and has to outlive the
                // pool's jobs.
                asio::post(workers, [&service, landingOnly, req = std::move(req), reply = std::move(reply)] {
                    Reply r = service.handle(std::string(req.method_string()), std::string(req.target()),
                                             req.body(), landingOnly);
                    // The callback is called on a worker thread, not on the thread that read the
                    // request.
                    reply(toResponse(r, req.version(), req.keep_alive()));
                });
            },
            [](const HttpRequest& head) {
                // Only the head is used here, and keep-alive is off because the rest of the body
                // may still be unread on the connection.
                return toResponse(web_service::refusal("the body is too large", 413), head.version(), false);
            },
            maxBody};
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = "nuvora-web-service";
    server::ListenSettings listen;
    web_service::ServiceOptions options;
    std::string database, keyModulus, keyExponent, logPath;
    unsigned short port = 9007;
    // An int rather than a port type, so that -1 can stand for no landing page.
    int landingPort = -1;
    size_t maxBody = 16384;
    int maxConnections = 64;
    size_t workers = 4;
    unsigned long long opsLimit = 2;
    // Each hash in progress needs this much memory: four workers at 65536 KiB can take 256 MiB
    // together.
    size_t memKib = 65536;

    // The declarations below tie names to the local variables, whose present values are the
    // defaults; none of them is used before parse has run.
    server::Settings settings(program);
    server::declareListenSettings(settings, listen);
    settings.required("database", database, "SQLite file of the accounts, referrals and forum")
        .required("outbox", options.outbox, "folder of the password-reset notices (made when missing)")
        .required("key_modulus", keyModulus, "the field cipher's modulus, as the game's build carries it")
        .required("key_exponent", keyExponent, "the field cipher's exponent, as the game's build carries it")
        .integer("port", port, 0, 65535, "HTTPS port; 0 picks a free one")
        .integer("landing_port", landingPort, -1, 65535,
                 "plain-HTTP port of the referral landing page alone; -1 for none, 0 picks a free one")
        .text("log", logPath, "file the requests are logged to; standard error when not set")
        .integer("max_body", maxBody, 256, 1LL << 20, "largest request body, in bytes")
        .integer("max_connections", maxConnections, 1, 10000, "open connections, at most")
        .integer("workers", workers, 1, 64, "threads that run the commands")
        .integer("pwhash_ops", opsLimit, static_cast<long long>(web_service::PasswordHasher::minOps()), 16,
                 "Argon2id passes of a password hash")
        .integer("pwhash_kib", memKib, static_cast<long long>(web_service::PasswordHasher::minMem() / 1024),
                 1LL << 20, "Argon2id memory of a password hash, in KiB")
        .integer("per_referral", options.perReferral, 0, 1000000, "bonus for each install through a link")
        .integer("bonus_type", options.bonusType, 0, 5, "kind of that bonus: 1 coins, 2 tickets, 3 gems, 4 keys, 5 boosters")
        .integer("reset_minutes", options.resetMinutes, 1, 60 * 24 * 30, "minutes a reset token stays good");
    if (auto outcome = settings.parse(argc, argv); outcome != server::Settings::Outcome::Run)
        return server::exitStatus(outcome);

    std::error_code ec;
    fs::create_directories(options.outbox, ec);
    // The error of create_directories is not looked at; what counts is whether a folder is there
    // afterwards, made now or earlier.
    if (!fs::is_directory(options.outbox)) {
        std::fprintf(stderr, "%s: cannot use the folder %s\n", program, options.outbox.c_str());
        return 1;
    }
    // This replaces the mode bits with read, write and search for the owner alone, also on a
    // folder that existed before.
    fs::permissions(options.outbox, fs::perms::owner_all, ec);  // the notices hold reset tokens
    std::FILE* logFile = stderr;
    if (!logPath.empty()) {
        // Opened for appending, so a restart keeps the earlier lines.
        logFile = std::fopen(logPath.c_str(), "a");
        if (!logFile) {
            std::fprintf(stderr, "%s: cannot write the log %s\n", program, logPath.c_str());
            return 1;
        }
    }
    std::string error;
    auto store = web_service::Store::open(database, error);
    if (!store) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    const web_service::FieldCipher cipher(keyModulus, keyExponent);
    // The setting is in KiB and the hasher takes bytes: 65536 becomes 67108864.
    const web_service::PasswordHasher hasher(opsLimit, memKib * 1024);
    web_service::ServiceLog log(logFile);
    web_service::WebService service(*store, cipher, hasher, options, log);

    // Declared before the io_context: the work it still holds when it goes refers to them.
    asio::thread_pool pool(workers);
    // One cap for both ports: connections to the landing page use up places of the HTTPS port too.
    ConnectionCap cap(maxConnections);
    asio::ssl::context tls(asio::ssl::context::tls_server);
    asio::io_context io;
    // A null slot skips the session, and the socket closes as the callback's parameter goes away.
    // The callbacks hold this function's locals by reference, so those must stay alive while the
    // io_context can call them.
    std::vector<server::Port> ports{{port, [&](asio::ip::tcp::socket socket) {
        if (auto slot = cap.take())
            std::make_shared<server::HttpSession<server::TlsStream>>(
                handlersFor(service, pool, maxBody, false, std::move(slot)), std::move(socket), tls)
                ->start();
    }}};
    if (landingPort >= 0)
        ports.push_back({static_cast<unsigned short>(landingPort), [&](asio::ip::tcp::socket socket) {
            // As above, but without TLS and with landingOnly set, so the commands cannot be
            // reached over plain HTTP.
            if (auto slot = cap.take())
                std::make_shared<server::HttpSession<server::PlainStream>>(
                    handlersFor(service, pool, maxBody, true, std::move(slot)), std::move(socket))
                    ->start();
        }});

    // Stopping on a signal closes the database cleanly (its write-ahead log folded back in).
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Armed before serve is called, so that a signal during start-up is noticed as well.
    signals.async_wait([&](beast::error_code, int) { io.stop(); });
    int status = server::serve(program, listen, io, tls, std::move(ports));
    // Commands not yet begun are dropped, and join waits for the running ones. Both come before
    // main returns, because the jobs use the service, the store and the log.
    pool.stop();
    pool.join();
    return status;
}
