/*
 * Sends HTTP requests on one worker thread per client and delivers the answers on the engine
 * thread. send keeps the handler in a map under a new id and submits a Job carrying that id; the
 * worker runs its jobs side by side on a curl multi handle. When a transfer ends, finish posts the
 * response to the MainQueue, where the id leads back to the handler. Only the job queue and the
 * stop flag are shared under the worker's mutex, and answers arrive only while runPending is being
 * called.
 */
#include "engine/net/http.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <list>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unordered_map>

#include "engine/event_log.h"
#include "engine/log.h"
#include "engine/main_queue.h"

namespace engine::net {

std::string percentEncode(std::string_view text) {
    // curl takes the length as an int and reads 0 as "measure with strlen", which a string_view
    // without a terminator would not survive. "a b" becomes "a%20b".
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
    // This libcurl uses no handle here; the length keeps NULs.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped) return {};
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

// Engine thread only: the handlers wait here, so that a handler (and whatever it holds) is never
// copied or destroyed on the worker.
struct HttpClient::Handlers {
    std::unordered_map<uint64_t, HttpHandler> byId;
    uint64_t nextId = 1;
};

namespace {

struct Job {
    uint64_t id = 0;
    HttpRequest::Method method = HttpRequest::Method::Post;
    std::string url;
    std::vector<std::string> headers;
    std::string body;
    std::string tag;
    HttpSettings settings;
};

// One running request and what curl points into: the body, the error buffer and the Transfer
// itself. It must stay at its address, and its handle must leave the multi handle before it is
// destroyed.
struct Transfer {
    Job job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string answer;
    bool tooLong = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The handle goes before the header list it refers to.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // With a limit of 1000 and 900 bytes held, a piece of 200 is refused; one of 100 just fits.
    if (t->answer.size() + n > t->job.settings.maxResponseBytes) {
        t->tooLong = true;
        return 0;  // makes curl fail the transfer
    }
    t->answer.append(data, n);
    return n;
}

// Ignores case and wants the colon right after the name: "expect: x" matches "Expect", but
// "Expected: x" does not. The size test keeps h[len] inside the string.
bool hasHeader(const std::vector<std::string>& headers, const char* name) {
    size_t len = std::strlen(name);
    for (const auto& h : headers)
        if (h.size() > len && h[len] == ':' && strncasecmp(h.c_str(), name, len) == 0) return true;
    return false;
}

}  // namespace

class HttpClient::Worker {
public:
    explicit Worker(std::weak_ptr<Handlers> handlers) : handlers_(std::move(handlers)) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        // Started last, since run uses multi_ at once.
        thread_ = std::thread([this] { run(); });
    }

    // The join comes before running_ is touched, as that list belongs to the worker thread until
    // then. Unfinished transfers are dropped without calling their handlers, and the multi handle
    // goes after its easy handles.
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        for (auto& t : running_) curl_multi_remove_handle(multi_, t.easy);
        running_.clear();
        curl_multi_cleanup(multi_);
    }

    void submit(Job job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(job));
        }
        // Ends the current poll or, if none is running, the next one, so a new job does not wait
        // out the poll's second.
        curl_multi_wakeup(multi_);
    }

private:
    void run() {
        for (;;) {
            std::vector<Job> fresh;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) return;
                fresh.swap(queue_);
            }
            // Jobs start outside the lock, so submit is not held up by curl's work.
            for (auto& job : fresh) begin(std::move(job));
            int active = 0;
            curl_multi_perform(multi_, &active);
            int left = 0;
            // The message does not outlast the removal of its handle, so its values are read
            // before finish removes it.
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void begin(Job job) {
        // Placed in the list first, because the options below give curl pointers into it.
        Transfer& t = running_.emplace_back();
        t.job = std::move(job);
        const HttpSettings& s = t.job.settings;
        t.easy = curl_easy_init();
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.job.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // Keeps curl from using signals for timeouts, which does not suit a program with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is handed to the caller as the answer, with its 3xx status.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_PROXY, "");  // no proxy taken from the environment
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(s.timeout.count()));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, s.tls.verifyPeer ? 1L : 0L);
        // 2 requires the certificate to name the host being called.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, s.tls.verifyPeer ? 2L : 0L);
        if (!s.tls.caFile.empty()) {
            // The extra file replaces curl's bundle; the system's hashed folder stays in use.
            curl_easy_setopt(e, CURLOPT_CAINFO, s.tls.caFile.c_str());
            curl_easy_setopt(e, CURLOPT_CAPATH, X509_get_default_cert_dir());
        }
        for (const auto& h : t.job.headers) t.headers = curl_slist_append(t.headers, h.c_str());
        // A header with nothing after its colon tells curl to leave that header out; a caller's
        // own Expect is kept.
        if (t.job.method == HttpRequest::Method::Post) {
            // curl would otherwise wait for a "100 Continue" before larger bodies.
            if (!hasHeader(t.job.headers, "Expect")) t.headers = curl_slist_append(t.headers, "Expect:");
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // curl does not copy the body, so it stays in t.job until the transfer ends. The
            // explicit size lets it contain NULs.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.job.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.job.body.size()));
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        curl_multi_add_handle(multi_, e);
    }

    void finish(CURL* easy, CURLcode result) {
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        HttpResponse r;
        r.tag = t->job.tag;
        // Any complete answer counts here, a 404 included; the other branch is for transfers that
        // broke off.
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            r.status = static_cast<int>(status);
            r.body = std::move(t->answer);
        } else {
            // The size limit is named first, since curl would report it only as a failed write.
            r.error = t->tooLong ? "answer too long"
                      : t->errorBuffer[0] ? t->errorBuffer
                                          : curl_easy_strerror(result);
        }
        // Only the weak pointer, the id and the response travel, so an answer for a client already
        // gone is dropped.
        MainQueue::shared().post([handlers = handlers_, id = t->job.id, r = std::move(r)] {
            auto h = handlers.lock();
            if (!h) return;
            auto it = h->byId.find(id);
            if (it == h->byId.end()) return;
            // Moved out and erased before the call, so the handler may send again and change the
            // map without harming itself.
            HttpHandler fn = std::move(it->second);
            h->byId.erase(it);
            if (r.status == HttpResponse::kNoResponse)
                engine::log("HTTP %s failed: %s", r.tag.c_str(), r.error.c_str());
            if (fn) fn(r);
        });
        curl_multi_remove_handle(multi_, easy);
        // Destroys the Transfer, so t must not be used after this.
        running_.remove_if([t](const Transfer& x) { return &x == t; });
    }

    std::weak_ptr<Handlers> handlers_;
    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<Job> queue_;
    bool stop_ = false;
    std::list<Transfer> running_;  // worker thread only; stable addresses for CURLOPT_PRIVATE
    std::thread thread_;
};

HttpClient::HttpClient(HttpSettings settings)
    : settings_(std::move(settings)), handlers_(std::make_shared<Handlers>()) {
    MainQueue::shared();  // built first, so that it outlives a static client's worker
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

// Each job copies the settings when sent, so a change reaches later requests only.
void HttpClient::setSettings(const HttpSettings& settings) { settings_ = settings; }

void HttpClient::send(HttpRequest request) {
    Job job;
    job.id = handlers_->nextId++;
    job.method = request.method;
    job.url = std::move(request.url);
    job.headers = std::move(request.headers);
    job.body = std::move(request.body);
    job.tag = std::move(request.tag);
    job.settings = settings_;
    EventLog::shared().record("http", {{"method", job.method == HttpRequest::Method::Post ? "POST" : "GET"},
                                       {"url", job.url},
                                       {"tag", job.tag},
                                       {"bytes", std::to_string(job.body.size())}});
    handlers_->byId.emplace(job.id, std::move(request.handler));
    // The thread starts with the first request.
    if (!worker_) worker_ = std::make_unique<Worker>(handlers_);
    worker_->submit(std::move(job));
}

// Counts answers still waiting in the MainQueue too, as an entry goes only just before its handler
// runs.
size_t HttpClient::pendingCount() const { return handlers_->byId.size(); }

}  // namespace engine::net
