// nuvora-web-service: the stand-in web service, HTTPS on loopback. Commands are JSON bodies
// POSTed to their paths (see README.md); the referral landing page counts installs.
//
// Settings (--settings FILE | --name value): cert, key, database, outbox, key_modulus and
// key_exponent, all required; port (9007; 0 picks a free one), bind (127.0.0.1), landing_port
// (a plain-HTTP listener for the landing page alone; none unless set), log (standard error
// unless set), and the limits of README.md.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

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
    class Slot {
    public:
        explicit Slot(std::shared_ptr<std::atomic<int>> open) : open_(std::move(open)) {}
        ~Slot() { open_->fetch_sub(1); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        std::shared_ptr<std::atomic<int>> open_;
    };

    explicit ConnectionCap(int max) : max_(max) {}
    // Nothing beyond the cap: the connection is then closed at once, before its handshake costs
    // anything.
    std::shared_ptr<Slot> take() {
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
                asio::post(workers, [&service, landingOnly, req = std::move(req), reply = std::move(reply)] {
                    Reply r = service.handle(std::string(req.method_string()), std::string(req.target()),
                                             req.body(), landingOnly);
                    reply(toResponse(r, req.version(), req.keep_alive()));
                });
            },
            [](const HttpRequest& head) {
                return toResponse(web_service::refusal("the body is too large", 413), head.version(), false);
            },
            maxBody};
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = "nuvora-web-service";
    server::Settings settings({"settings", "cert", "key", "port", "bind", "landing_port", "database", "outbox",
                               "key_modulus", "key_exponent", "log", "max_body", "max_connections", "workers",
                               "pwhash_ops", "pwhash_kib", "per_referral", "bonus_type", "reset_minutes"});
    settings.parse(argc, argv);
    for (const char* name : {"cert", "key", "database", "outbox", "key_modulus", "key_exponent"})
        settings.require(name);
    const auto port = static_cast<unsigned short>(settings.integer("port", 9007, 0, 65535));
    const long landingPort = settings.integer("landing_port", -1, 0, 65535);
    const auto maxBody = static_cast<size_t>(settings.integer("max_body", 16384, 256, 1L << 20));
    const auto maxConnections = static_cast<int>(settings.integer("max_connections", 64, 1, 10000));
    const auto workers = static_cast<size_t>(settings.integer("workers", 4, 1, 64));
    const auto opsLimit = static_cast<unsigned long long>(
        settings.integer("pwhash_ops", 2, static_cast<long>(web_service::PasswordHasher::minOps()), 16));
    const auto memLimit = static_cast<size_t>(settings.integer(
        "pwhash_kib", 65536, static_cast<long>(web_service::PasswordHasher::minMem() / 1024), 1L << 20)) * 1024;
    web_service::ServiceOptions options;
    options.outbox = settings.text("outbox");
    options.perReferral = settings.integer("per_referral", 5, 0, 1000000);
    options.bonusType = settings.integer("bonus_type", 1, 0, 5);
    options.resetMinutes = settings.integer("reset_minutes", 60, 1, 60 * 24 * 30);
    if (!settings.report(program)) return 2;

    std::error_code ec;
    fs::create_directories(options.outbox, ec);
    if (!fs::is_directory(options.outbox)) {
        std::fprintf(stderr, "%s: cannot use the folder %s\n", program, options.outbox.c_str());
        return 1;
    }
    fs::permissions(options.outbox, fs::perms::owner_all, ec);  // the notices hold reset tokens
    std::FILE* logFile = stderr;
    if (settings.has("log")) {
        logFile = std::fopen(settings.text("log").c_str(), "a");
        if (!logFile) {
            std::fprintf(stderr, "%s: cannot write the log %s\n", program, settings.text("log").c_str());
            return 1;
        }
    }
    std::string error;
    auto store = web_service::Store::open(settings.text("database"), error);
    if (!store) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    const web_service::FieldCipher cipher(settings.text("key_modulus"), settings.text("key_exponent"));
    const web_service::PasswordHasher hasher(opsLimit, memLimit);
    web_service::ServiceLog log(logFile);
    web_service::WebService service(*store, cipher, hasher, options, log);

    // Declared before the io_context: the work it still holds when it goes refers to them.
    asio::thread_pool pool(workers);
    ConnectionCap cap(maxConnections);
    asio::ssl::context tls(asio::ssl::context::tls_server);
    if (!server::makeServerTls(tls, settings.text("cert"), settings.text("key"), error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    asio::io_context io;
    server::Listener secure(io, [&](asio::ip::tcp::socket socket) {
        if (auto slot = cap.take())
            std::make_shared<server::HttpSession<server::TlsStream>>(
                handlersFor(service, pool, maxBody, false, std::move(slot)), std::move(socket), tls)
                ->start();
    });
    std::optional<server::Listener> landing;
    const std::string bind = settings.text("bind", "127.0.0.1");
    bool listening = secure.listen(bind, port, error);
    if (listening && landingPort >= 0) {
        landing.emplace(io, [&](asio::ip::tcp::socket socket) {
            if (auto slot = cap.take())
                std::make_shared<server::HttpSession<server::PlainStream>>(
                    handlersFor(service, pool, maxBody, true, std::move(slot)), std::move(socket))
                    ->start();
        });
        listening = landing->listen(bind, static_cast<unsigned short>(landingPort), error);
    }
    if (!listening) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }

    // Stopping on a signal closes the database cleanly (its write-ahead log folded back in).
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) { io.stop(); });
    io.run();
    pool.stop();
    pool.join();
    return 0;
}
