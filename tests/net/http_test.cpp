#include <gtest/gtest.h>
#include <rapidjson/document.h>


#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "engine/event_log.h"
#include "engine/net/http.h"
#include "engine/object.h"
#include "net/support/loopback.h"
#include "net/support/pump.h"
#include "net/support/server_process.h"

namespace {

using namespace nuvora::testing;
using engine::net::HttpClient;
using engine::net::HttpRequest;
using engine::net::HttpResponse;
namespace fs = std::filesystem;

// The boundary the game's picture upload uses.
const std::string kBoundary = "---------------------------14737809831466499882746641449";

// Builds a multipart body with one file part. Each delimiter is the boundary from the header with
// two more dashes in front, and the last one also ends in two dashes. The line break before the
// closing delimiter belongs to the framing, so the stored file must hold exactly `bytes`.
std::string uploadBody(const std::string& bytes, const std::string& filename = "profile_pic.png",
                       const std::string& field = "ionicfile") {
    return "\r\n--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
           filename + "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + kBoundary +
           "--\r\n";
}

// The server's own certificate is the trust root here, so a server showing a different one is
// refused. The 5 s time-out lies below the 10 s that roundTrip pumps, so a stalled request ends as
// an answer with an error before the pump gives up.
engine::net::HttpSettings trusting() {
    engine::net::HttpSettings s;
    s.tls.caFile = netFile("server.crt");
    s.connectTimeout = 3000ms;
    s.timeout = 5000ms;
    return s;
}

// Sends one request on `client` and pumps until its answer has come.
HttpResponse roundTrip(HttpClient& client, HttpRequest req) {
    std::optional<HttpResponse> got;
    // Replaces any handler the caller had set, so a test that needs its own must call send
    // directly.
    req.handler = [&](const HttpResponse& r) { got = r; };
    client.send(std::move(req));
    EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }, 10000ms));
    // If the pump ran out, the test is already marked as failed, and the default response lets the
    // caller's checks run without reading an empty optional.
    return got.value_or(HttpResponse{});
}

// Gives an empty string for any answer that is not a JSON object with a string "filename". The
// checks must come in this order, because RapidJSON asserts on access to a value of the wrong
// type; a body that does not parse is already stopped by IsObject.
std::string filenameOf(const HttpResponse& r) {
    rapidjson::Document d;
    d.Parse(r.body.c_str());
    if (!d.IsObject() || !d.HasMember("filename") || !d["filename"].IsString()) return {};
    return d["filename"].GetString();
}

class UploadServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the whole process, and the first test below counts the events
        // recorded from here on.
        engine::EventLog::shared().startRecording();
        std::string pattern = testEnv() + "/net/uploads-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so `dir` may be copied from
        // `pattern` only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Port 0 asks for any free port, so `base` can be built only once the server has started.
        // The limit of 100000 bytes is what the 200000-byte upload in a later test exceeds.
        ASSERT_TRUE(server.start(uploadServerProgram(),
                                         {"--port", "0", "--cert", netFile("server.crt"), "--key",
                                          netFile("server.key"), "--dir", dir, "--max_bytes", "100000"}));
        base = "https://127.0.0.1:" + std::to_string(server.port());
    }
    void TearDown() override {
        // The server stops before its folder goes, so it cannot write there during the removal.
        server.stop();
        fs::remove_all(dir);
    }

    // Leaves the method at its default, which the first test sees logged as POST. The header must
    // name the same boundary that uploadBody writes.
    HttpRequest post(const std::string& body, const std::string& tag = "UPLOAD FILE") {
        HttpRequest r;
        r.url = base + "/api/uploadfile";
        r.headers = {"Content-Type: multipart/form-data; boundary=" + kBoundary};
        r.body = body;
        r.tag = tag;
        return r;
    }
    HttpRequest get(const std::string& path) {
        HttpRequest r;
        r.method = HttpRequest::Method::Get;
        r.url = base + path;
        return r;
    }
    // Counts the direct entries of the upload folder, whatever their names, so a leftover partial
    // file would count too.
    size_t storedFiles() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    ServerProcess server;
    std::string dir, base;
    HttpClient client{trusting()};
};

// The picture contains zero bytes, so its length of 50 is given explicitly; without it the string
// would end at the first zero. It also holds a bare "--" line and the start of a boundary-like
// run.
TEST_F(UploadServerTest, StoresAnUploadedPictureAndServesItBack) {
    // Bytes that look like the multipart framing must not end the part early.
    std::string picture("\x89PNG\r\n\x1a\n\0\0\r\n--\r\n-----------------------------1473\xff", 50);
    HttpResponse r = roundTrip(client, post(uploadBody(picture)));
    ASSERT_EQ(r.status, 200) << r.error << r.body;
    EXPECT_EQ(r.tag, "UPLOAD FILE");
    std::string name = filenameOf(r);
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{32}\\.png"))) << name;

    HttpResponse back = roundTrip(client, get("/uploads/" + name));
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body, picture);

    auto events = engine::EventLog::shared().events();
    // One event for each request, in the order they were made: the upload, then the download. The
    // fields are read by position: method, address, tag.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "http");
    EXPECT_EQ(events[0].fields.at(0).second, "POST");
    EXPECT_EQ(events[0].fields.at(1).second, base + "/api/uploadfile");
    EXPECT_EQ(events[0].fields.at(2).second, "UPLOAD FILE");
}

// Only the extension survives from the client's name, in lower case and only if it is a picture's;
// "PHOTO.JPG" gives ".jpg", while "script.sh" gives ".bin".
TEST_F(UploadServerTest, NamesStoredFilesItselfWhateverTheClientCallsThem) {
    struct Case {
        const char* filename;
        const char* extension;
    };
    const Case cases[] = {{"../../escape.png", ".png"}, {"/etc/passwd", ".bin"}, {"script.sh", ".bin"},
                          {"PHOTO.JPG", ".jpg"},        {"", ".bin"}};
    std::set<std::string> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        HttpResponse r = roundTrip(client, post(uploadBody("data", c.filename)));
        ASSERT_EQ(r.status, 200);
        std::string name = filenameOf(r);
        EXPECT_EQ(fs::path(name).extension(), c.extension);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_TRUE(fs::exists(fs::path(dir) / name));
        names.insert(name);
    }
    // The set drops duplicates, so five entries prove five different names although every upload
    // has the same content.
    EXPECT_EQ(names.size(), std::size(cases));
    EXPECT_EQ(storedFiles(), std::size(cases));
    // `dir` lies two levels below the test environment, so "../../escape.png" taken literally
    // would land in that top folder.
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path().parent_path() / "escape.png"));
}

TEST_F(UploadServerTest, AnEmptyFilePartIsStoredEmpty) {
    HttpResponse r = roundTrip(client, post(uploadBody("")));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(fs::file_size(fs::path(dir) / filenameOf(r)), 0u);
}

// Malformed uploads get 400, an oversized one 413, a wrong method 405 and any path that names no
// served file 404. The two key paths try to climb out of the folder, once with an encoded slash
// and once with plain dots.
TEST_F(UploadServerTest, RefusesWhatItCannotServe) {
    struct Case {
        const char* name;
        HttpRequest request;
        int status;
    };
    HttpRequest plain = post("just text");
    plain.headers = {"Content-Type: text/plain"};
    HttpRequest getUpload = get("/api/uploadfile");
    std::vector<Case> cases = {
        {"not multipart", plain, 400},
        {"no closing boundary", post("\r\n--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"ionicfile\"\r\n\r\nab"), 400},
        {"no file part", post(uploadBody("x", "", "other")), 400},
        {"too large", post(uploadBody(std::string(200000, 'x'))), 413},
        {"upload by GET", getUpload, 405},
        {"path out of the folder", get("/uploads/..%2Fserver.key"), 404},
        {"dot dot", get("/uploads/../net/server.key"), 404},
        {"missing file", get("/uploads/0123456789abcdef0123456789abcdef.png"), 404},
        {"elsewhere", get("/"), 404},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundTrip(client, c.request).status, c.status);
    }
    // A refused upload must leave nothing behind, not even the part of the large one that had
    // arrived before the limit.
    EXPECT_EQ(storedFiles(), 0u);
    // The server goes on serving.
    EXPECT_EQ(roundTrip(client, post(uploadBody("fine"))).status, 200);
}

// The folder is new and empty, so this picture does not come from an upload. Only its first four
// bytes are compared.
TEST_F(UploadServerTest, ServesADefaultPicture) {
    HttpResponse r = roundTrip(client, get("/uploads/user.png"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.substr(0, 4), "\x89PNG");
}

TEST_F(UploadServerTest, RequestsRunSideBySideAndKeepTheirTags) {
    std::map<std::string, std::string> names;  // tag -> stored name
    for (int i = 0; i < 5; ++i) {
        HttpRequest r = post(uploadBody("picture " + std::to_string(i)), "tag" + std::to_string(i));
        // Answers may come in any order, so the tag alone tells which upload a name belongs to.
        r.handler = [&](const HttpResponse& a) { names[a.tag] = filenameOf(a); };
        client.send(std::move(r));
    }
    // Nothing has pumped since the sends, so all five still count as pending.
    EXPECT_EQ(client.pendingCount(), 5u);
    // Five entries need five different tags; an answer with another request's tag would overwrite
    // an entry and the wait would run out.
    ASSERT_TRUE(pumpUntil([&] { return names.size() == 5; }, 10000ms));
    EXPECT_EQ(client.pendingCount(), 0u);
    for (int i = 0; i < 5; ++i) {
        HttpResponse back = roundTrip(client, get("/uploads/" + names["tag" + std::to_string(i)]));
        EXPECT_EQ(back.body, "picture " + std::to_string(i));
    }
}

// A handler target whose counter lives in the test, so the count can still be read after the
// object has gone.
struct Screen : engine::Object {
    int* answers = nullptr;
    bool init(int* counter) {
        answers = counter;
        return true;
    }
    void onAnswer(const HttpResponse&) { ++*answers; }
};

TEST_F(UploadServerTest, AnswerSkipsATargetThatHasGone) {
    int stayingAnswers = 0, leavingAnswers = 0;
    auto staying = engine::create<Screen>(&stayingAnswers);
    auto leaving = engine::create<Screen>(&leavingAnswers);
    for (Screen* s : {staying.get(), leaving.get()}) {
        HttpRequest r = post(uploadBody("x"));
        r.setHandler(s, &Screen::onAnswer);
        client.send(std::move(r));
    }
    // Destroyed after its request was sent but before any pumping, so the answer finds its target
    // gone.
    leaving.reset();
    // Waits for the requests and not for the counters, because the skipped answer never shows in a
    // counter.
    ASSERT_TRUE(pumpUntil([&] { return client.pendingCount() == 0; }, 10000ms));
    EXPECT_EQ(stayingAnswers, 1);
    EXPECT_EQ(leavingAnswers, 0);
}

TEST_F(UploadServerTest, AClientDestroyedWithRequestsInFlightCallsNobody) {
    int called = 0;
    {
        HttpClient shortLived(trusting());
        HttpRequest r = post(uploadBody("x"));
        r.handler = [&](const HttpResponse&) { ++called; };
        shortLived.send(std::move(r));
    }
    // `called` outlives the client, and this time gives a late answer the chance to show itself.
    pumpFor(300ms);
    EXPECT_EQ(called, 0);
}


TEST(HttpClientFailures, TransportFailuresReportNoResponse) {
    SilentListener silent;
    int closedPort = closedLoopbackPort();
    ServerProcess untrusted;
    ASSERT_TRUE(untrusted.start(uploadServerProgram(), {"--port", "0", "--cert", netFile("untrusted.crt"), "--key",
                                                        netFile("untrusted.key"), "--dir", testEnv() + "/net/uploads"}));
    struct Case {
        const char* name;
        std::string url;
        const char* reason;  // part of the error text
        bool waitedOut = false;  // the only one that ends by the time-out
    };
    const Case cases[] = {
        {"nothing listens", "https://127.0.0.1:" + std::to_string(closedPort) + "/api/uploadfile", "onnect"},
        {"no answer in time", "https://127.0.0.1:" + std::to_string(silent.port()) + "/api/uploadfile", "time",
         true},  // "timed out", or "SSL connection timeout" when it runs out in the handshake
        {"untrusted certificate", "https://127.0.0.1:" + std::to_string(untrusted.port()) + "/api/uploadfile",
         "certificate"},
        {"not http", "file:///etc/hostname", "rotocol"},
    };
    auto settings = trusting();
    HttpClient client(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the silent listener is waited out; the others must fail for their own cause,
        // however long a busy machine takes over the handshake.
        settings.timeout = c.waitedOut ? 400ms : 10000ms;
        client.setSettings(settings);
        HttpRequest r;
        r.url = c.url;
        r.body = "x";
        r.tag = c.name;
        HttpResponse a = roundTrip(client, std::move(r));
        EXPECT_EQ(a.status, HttpResponse::kNoResponse);
        EXPECT_FALSE(a.succeeded());
        EXPECT_EQ(a.tag, c.name);
        EXPECT_NE(a.error.find(c.reason), std::string::npos) << a.error;
    }
}

}  // namespace
