#pragma once
// Asynchronous HTTP(S) client. Requests run on the client's own worker thread, several at once;
// each answer is delivered on the engine thread through engine::MainQueue. send() and the
// handlers are for the engine thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/tls.h"
#include "engine/object.h"

namespace engine::net {

// The bytes as one URL component (a query value, say): all but letters, digits and "-._~"
// become %XX. Empty when libcurl refuses a text that long (past 8 MB).
std::string percentEncode(std::string_view text);

struct HttpSettings {
    TlsSettings tls;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds timeout{30000};  // whole request, answer included
    size_t maxResponseBytes = 8u << 20;        // a longer answer fails the request
};

struct HttpResponse {
    // Transport failures (no connection, TLS refused, time-out, answer too long) have no HTTP
    // status: they report kNoResponse, with the reason in `error`.
    static constexpr int kNoResponse = -1;

    int status = kNoResponse;
    std::string body;
    std::string tag;
    std::string error;
    bool succeeded() const { return status == 200; }
};

using HttpHandler = std::function<void(const HttpResponse&)>;

struct HttpRequest {
    enum class Method { Get, Post };

    Method method = Method::Post;
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // bytes, sent as they are
    std::string tag;                   // handed back with the answer
    HttpHandler handler;

    // The answer goes to target->fn, unless the target has been destroyed by then.
    template <class T, class C>
    void setHandler(T* target, void (C::*fn)(const HttpResponse&)) {
        handler = weakCall(target, fn);
    }
};

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    // Drops the requests in flight: their handlers are not called.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static HttpClient& shared();

    // For requests sent from now on.
    void setSettings(const HttpSettings& settings);
    const HttpSettings& settings() const { return settings_; }

    void send(HttpRequest request);
    // Requests whose answer has not been delivered yet.
    size_t pendingCount() const;

private:
    class Worker;
    struct Handlers;

    HttpSettings settings_;
    std::shared_ptr<Handlers> handlers_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace engine::net
