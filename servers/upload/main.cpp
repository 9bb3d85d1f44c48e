// nuvora-upload-server: the stand-in upload server, HTTPS on loopback.
//
//   POST /api/uploadfile   multipart/form-data with a file part ("ionicfile"); stores the file
//                          under a name of its own and answers {"filename":"<name>"}
//   GET  /uploads/<name>   a stored file ("user.png" is the default picture)
//
// Settings: --settings FILE | --name value ... (--help lists them).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include <boost/asio/io_context.hpp>

#include "servers/game/json.h"
#include "servers/game/support/connection_cap.h"
#include "servers/game/support/http_session.h"
#include "servers/game/support/listener.h"
#include "servers/game/support/settings.h"
#include "servers/upload/multipart.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace fs = std::filesystem;
using namespace nuvora;

namespace {

struct Config {
    fs::path dir;
    size_t maxBytes = 5u << 20;
    int maxConnections = 64;
    std::chrono::milliseconds headTimeout{5000};
};

// The default picture when the folder has none: one transparent pixel.
const unsigned char kDefaultPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00,
    0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x0d, 0x0a, 0x2d, 0xb4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The comparison is case-sensitive, which suffices because fetch only lets lower-case extensions
// through.
const char* contentTypeFor(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".webp") return "image/webp";
    return "application/octet-stream";
}

// Our own extension for a stored file: a picture keeps its kind, anything else is opaque bytes.
std::string extensionFor(const std::string& clientName) {
    std::string ext = fs::path(clientName).extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
        if (ext == known) return ext;
    // Photo.JPG keeps .jpg, but page.html ends up as .bin, which contentTypeFor later serves as
    // application/octet-stream.
    return ".bin";
}

using Request = server::HttpRequest;
using Response = server::HttpResponse;

Response answer(unsigned version, bool keepAlive, http::status status, std::string body,
                const char* type = "application/json") {
    return server::httpAnswer(version, keepAlive, static_cast<int>(status), "nuvora-upload", type, std::move(body));
}
Response answer(const Request& req, http::status status, std::string body, const char* type = "application/json") {
    return answer(req.version(), req.keep_alive(), status, std::move(body), type);
}

std::string failureBody(const std::string& why) { return game_server::JsonOut().str("error", why).done(); }

Response failure(const Request& req, http::status status, const std::string& why) {
    return answer(req, status, failureBody(why));
}

// Parses the body, picks one part, writes it under a temporary name and renames it. Input problems
// answer 400 and storage problems 507, and a name is handed out only after the rename has
// succeeded.
Response upload(const Request& req, const Config& config) {
    auto boundary = upload_server::boundaryOf(std::string(req[http::field::content_type]));
    if (!boundary) return failure(req, http::status::bad_request, "expected multipart/form-data");
    auto parts = upload_server::parseMultipart(req.body(), *boundary);
    if (!parts) return failure(req, http::status::bad_request, "malformed multipart body");
    const upload_server::Part* file = nullptr;
    // There is no break, so the last of several "ionicfile" parts is the one used.
    for (const auto& p : *parts)
        if (p.name == "ionicfile") file = &p;
    // Fallback for other field names: the first part with a filename is taken, since `!file` is
    // false from then on.
    for (const auto& p : *parts)
        if (!file && !p.filename.empty()) file = &p;
    if (!file) return failure(req, http::status::bad_request, "no file part");

    // 16 random bytes give 32 hex digits, and the extension has at most five characters with its
    // dot, so the name fits the pattern that fetch demands. Only the extension depends on the
    // client's name.
    std::string name = server::randomHex(16) + extensionFor(file->filename);
    // The second dot makes fetch refuse this name, so a file still being written cannot be
    // downloaded.
    fs::path temp = config.dir / (name + ".part");
    {
        std::ofstream out(temp, std::ios::binary);
        out.write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
        if (!out) return failure(req, http::status::insufficient_storage, "cannot store the file");
    }
    std::error_code ec;
    // Source and target share a folder, so the file shows up under its final name in one step,
    // after the block above has closed the stream.
    fs::rename(temp, config.dir / name, ec);
    if (ec) return failure(req, http::status::insufficient_storage, "cannot store the file");
    return answer(req, http::status::ok, game_server::JsonOut().str("filename", name).done());
}

Response fetch(const Request& req, const Config& config, const std::string& name) {
    // Only names of the kind this server gives out; nothing that could leave the folder.
    static const std::regex safe("[A-Za-z0-9_-]{1,64}\\.[a-z]{1,5}");
    // The pattern has to match the whole name, so a slash, a percent sign or a second dot is
    // enough to refuse it.
    if (!std::regex_match(name, safe)) return failure(req, http::status::not_found, "no such file");
    std::ifstream in(config.dir / name, std::ios::binary);
    std::string data;
    // A user.png in the folder takes precedence; the built-in picture is used only when that file
    // cannot be opened.
    if (in) {
        data.assign(std::istreambuf_iterator<char>(in), {});
    } else if (name == "user.png") {
        data.assign(reinterpret_cast<const char*>(kDefaultPicture), sizeof kDefaultPicture);
    } else {
        return failure(req, http::status::not_found, "no such file");
    }
    Response res = answer(req, http::status::ok, std::move(data), contentTypeFor(name));
    // Cleared after answer has set Content-Length, so HEAD reports the size that GET would send.
    if (req.method() == http::verb::head) res.body().clear();
    return res;
}

// The path is matched before the method, so a known path with the wrong method gets 405 and an
// unknown path 404.
Response route(const Request& req, const Config& config) {
    std::string target(req.target());
    // "/uploads/a.png?v=2" becomes "/uploads/a.png"; without a question mark find returns npos and
    // substr keeps everything.
    target = target.substr(0, target.find('?'));
    const std::string files = "/uploads/";
    if (target == "/api/uploadfile") {
        if (req.method() != http::verb::post) return failure(req, http::status::method_not_allowed, "use POST");
        return upload(req, config);
    }
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. For "/uploads/user.png" the nine characters of the prefix are cut off and "user.png"
    // goes to fetch.
    if (target.rfind(files, 0) == 0) {
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return failure(req, http::status::method_not_allowed, "use GET");
        return fetch(req, config, target.substr(files.size()));
    }
    return failure(req, http::status::not_found, "not here");
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = "nuvora-upload-server";
    server::ListenSettings listen;
    Config config;
    std::string dir;
    unsigned short port = 9006;
    server::Settings settings(program);
    server::declareListenSettings(settings, listen);
    settings.required("dir", dir, "folder of the stored files (made when missing)")
        .integer("port", port, 0, 65535, "port to listen on; 0 picks a free one")
        .integer("max_bytes", config.maxBytes, 1, 1LL << 30, "largest request body, in bytes")
        .integer("max_connections", config.maxConnections, 1, 10000, "open connections, at most")
        .seconds("head_timeout", config.headTimeout, 0.01, 3600,
                 "seconds from the connection on, and from each answer on, for the next request's head");
    if (auto outcome = settings.parse(argc, argv); outcome != server::Settings::Outcome::Run)
        return server::exitStatus(outcome);
    config.dir = dir;
    std::error_code ec;
    fs::create_directories(config.dir, ec);
    if (!fs::is_directory(config.dir)) {
        std::fprintf(stderr, "%s: cannot use the folder %s\n", program, config.dir.c_str());
        return 1;
    }

    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    server::ConnectionCap cap(config.maxConnections);
    auto handlers = [&config](std::shared_ptr<server::ConnectionCap::Slot> slot) {
        // `slot` is held, unused, for as long as the connection lives.
        return server::HttpHandlers{
            [&config, slot](Request&& req, std::function<void(Response)> reply) { reply(route(req, config)); },
            [](const Request& head) { return failure(head, http::status::payload_too_large, "file too large"); },
            [](const std::string& why) {
                return answer(11, false, http::status::bad_request, failureBody("not an HTTP request: " + why));
            },
            config.maxBytes, config.headTimeout};
    };
    return server::serve(program, listen, io, tls, {{port, [&](asio::ip::tcp::socket socket) {
        if (auto slot = cap.take()) server::serveHttp(std::move(socket), &tls, handlers(std::move(slot)));
    }}});
}
