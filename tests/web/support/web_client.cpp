/*
 * Sends requests through one libcurl handle that is set up once and reused, so the connection can
 * stay open between them. post() and get() each set the method on the handle, then perform() fills
 * in the address and the place for the reply and blocks until the transfer ends. Options stay on
 * the handle from one request to the next, so whatever points at a caller's data must be replaced
 * or cleared before it is used again.
 */
#include "web/support/web_client.h"

namespace nuvora::testing {

// An empty body is a parse error and leaves the document null, so callers test IsObject() before
// reading members.
rapidjson::Document WebReply::json() const {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d;
}

namespace {

// libcurl may deliver a body in several pieces, hence the append. Returning any other number than
// the bytes received would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

WebClient::WebClient(std::string base, const std::string& caFile) : base_(std::move(base)), curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 10000L);
    // Keeps libcurl from using signals for its timeouts, which matters when several threads each
    // run a client.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
}

WebClient::~WebClient() { curl_easy_cleanup(curl_); }

WebReply WebClient::perform(const std::string& target) {
    WebReply reply;
    const std::string url = base_ + target;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    CURLcode rc = curl_easy_perform(curl_);
    if (rc != CURLE_OK) {
        reply.error = curl_easy_strerror(rc);
        // A transfer can fail with part of the body already received. Clearing it and leaving
        // status at 0 keeps a cut reply from passing for an answer.
        reply.body.clear();
        return reply;
    }
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

WebReply WebClient::post(const std::string& path, const std::string& body) {
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");  // as the Java side: the body at once
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    // libcurl reads the body through the caller's pointer without copying it, and the explicit
    // size lets it hold NUL bytes.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    WebReply reply = perform(path);
    // The handle outlives this call, so it must let go of the list before the list is freed.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return reply;
}

WebReply WebClient::get(const std::string& target) {
    // Switches the handle back from an earlier POST.
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    return perform(target);
}

// Keeps the order in which the members were sent, so a test comparing the result checks order as
// well as names. Anything but an object gives "".
std::string memberNames(const rapidjson::Value& object) {
    std::string names;
    if (!object.IsObject()) return names;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!names.empty()) names += ",";
        names += it->name.GetString();
    }
    return names;
}

}  // namespace nuvora::testing
