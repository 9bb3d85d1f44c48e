#pragma once
// A blocking HTTP(S) client for the web service's tests, on libcurl: one connection, kept
// alive between requests, trusting the set-up's certificate.

#include <string>

#include <curl/curl.h>
#include <rapidjson/document.h>

namespace nuvora::testing {

struct WebReply {
    long status = 0;  // 0: no answer (see `error`)
    std::string body;
    std::string error;
    // The body as JSON (an object, or a parse error).
    rapidjson::Document json() const;
};

class WebClient {
public:
    // `base` like "https://127.0.0.1:9007".
    WebClient(std::string base, const std::string& caFile);
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // POSTs `body` as application/json, as the Java side does.
    WebReply post(const std::string& path, const std::string& body);
    WebReply get(const std::string& target);

private:
    WebReply perform(const std::string& target);

    std::string base_;
    CURL* curl_ = nullptr;
};

// Member names of a JSON object, in order.
std::string memberNames(const rapidjson::Value& object);

}  // namespace nuvora::testing
