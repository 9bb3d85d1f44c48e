// nuvora-web-service: the stand-in web service, HTTPS on loopback. Commands are JSON bodies
// POSTed to their paths (see README.md); the referral landing page counts installs.
//
// Settings: --settings FILE | --name value ... (--help lists them).

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>

#include "servers/game/support/connection_cap.h"
#include "servers/game/support/http_session.h"
#include "servers/game/support/listener.h"
#include "servers/game/support/settings.h"
#include "servers/web/service.h"

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace nuvora;
using web_service::Reply;

namespace {

using server::HttpRequest;
using server::HttpResponse;

HttpResponse toResponse(const Reply& reply, unsigned version, bool keepAlive) {
    return server::httpAnswer(version, keepAlive, reply.status, "nuvora-web", reply.contentType, reply.body);
}

// Commands run on the workers, so that a password hash does not hold up other connections.
server::HttpHandlers handlersFor(web_service::WebService& service, asio::thread_pool& workers, size_t maxBody,
                                 std::chrono::milliseconds headTimeout, bool landingOnly,
                                 std::shared_ptr<server::ConnectionCap::Slot> slot) {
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
            [](const std::string& why) {
                return toResponse(web_service::refusal("not an HTTP request: " + why, 400), 11, false);
            },
            maxBody, headTimeout};
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = "nuvora-web-service";
    server::ListenSettings listen;
    web_service::ServiceOptions options;
    std::string database, keyModulus, keyExponent, logPath;
    unsigned short port = 9007;
    int landingPort = -1;
    size_t maxBody = 16384;
    int maxConnections = 64;
    std::chrono::milliseconds headTimeout{5000};
    size_t workers = 4;
    unsigned long long opsLimit = 2;
    size_t memKib = 65536;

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
        .seconds("head_timeout", headTimeout, 0.01, 3600,
                 "seconds from the connection on, and from each answer on, for the next request's head")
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
    if (!fs::is_directory(options.outbox)) {
        std::fprintf(stderr, "%s: cannot use the folder %s\n", program, options.outbox.c_str());
        return 1;
    }
    fs::permissions(options.outbox, fs::perms::owner_all, ec);  // the notices hold reset tokens
    std::FILE* logFile = stderr;
    if (!logPath.empty()) {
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
    const web_service::PasswordHasher hasher(opsLimit, memKib * 1024);
    web_service::ServiceLog log(logFile);
    web_service::WebService service(*store, cipher, hasher, options, log);

    // Declared before the io_context: the work it still holds when it goes refers to them.
    asio::thread_pool pool(workers);
    server::ConnectionCap cap(maxConnections);
    asio::ssl::context tls(asio::ssl::context::tls_server);
    asio::io_context io;
    auto listener = [&](bool landingOnly) {
        return [&, landingOnly](asio::ip::tcp::socket socket) {
            if (auto slot = cap.take())
                server::serveHttp(std::move(socket), landingOnly ? nullptr : &tls,
                                  handlersFor(service, pool, maxBody, headTimeout, landingOnly, std::move(slot)));
        };
    };
    std::vector<server::Port> ports{{port, listener(false)}};
    if (landingPort >= 0) ports.push_back({static_cast<unsigned short>(landingPort), listener(true)});

    // Stopping on a signal closes the database cleanly (its write-ahead log folded back in).
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });
    int status = server::serve(program, listen, io, tls, std::move(ports));
    pool.stop();
    pool.join();
    return status;
}
