#include "net/curl_http.hpp"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace noravel {

namespace {

constexpr const char* kUserAgent = "Noravel";
constexpr long kMaxRedirects = 5;
constexpr const char* kCancelled = "cancelled: the app is closing";

void init_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("curl_global_init failed");
    });
}

using Clock = std::chrono::steady_clock;

// One transfer's state as the write and progress callbacks see it.
struct Transfer {
    CURL* easy = nullptr;
    BodySink* sink = nullptr;
    curl_off_t max_bytes = 0;
    std::chrono::milliseconds stall_limit{};
    curl_off_t received = 0;
    bool begun = false;
    std::exception_ptr error;
    Clock::time_point last_byte = Clock::now();
    curl_off_t last_seen = 0;
    bool stalled = false;
    bool aborted = false;
    std::stop_token stop;

    void begin() {
        if (begun) return;
        begun = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        const char* type = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK) type = nullptr;
        sink->begin_response(
            length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt,
            type ? std::optional<std::string>(type) : std::nullopt);
    }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->received += static_cast<curl_off_t>(bytes);
    try {
        if (transfer->received > transfer->max_bytes) {
            throw std::runtime_error("file larger than " + std::to_string(transfer->max_bytes) + " bytes refused");
        }
        transfer->begin();
        transfer->sink->write(data, bytes);
    } catch (...) {
        // Exceptions must not cross libcurl; returning short aborts the transfer.
        transfer->error = std::current_exception();
        return 0;
    }
    return bytes;
}

// Called by libcurl at least once a second, also while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t now_received, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->stop.stop_requested()) return 1;
    if (transfer->sink->abort_requested()) {
        transfer->aborted = true;
        return 1;
    }
    const auto now = Clock::now();
    if (now_received != transfer->last_seen) {
        transfer->last_seen = now_received;
        transfer->last_byte = now;
        return 0;
    }
    if (now - transfer->last_byte < transfer->stall_limit) return 0;
    transfer->stalled = true;
    return 1;
}

// Codes for a transfer that broke off after it began, which another request may continue.
bool interruption(CURLcode code) {
    switch (code) {
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_HTTP2_STREAM:
            return true;
        default:
            return false;
    }
}

std::string seconds_text(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

class CurlSession final : public HttpSession {
public:
    explicit CurlSession(const CurlOptions& options)
        : easy_(curl_easy_init(), curl_easy_cleanup), stall_limit_(options.stall_limit), stop_(options.stop) {
        if (!easy_) throw std::runtime_error("cannot create an HTTP connection");
        set(CURLOPT_ERRORBUFFER, error_text_);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_USERAGENT, kUserAgent);
        // The stall limit covers connecting too; a whole-request limit would fail a healthy slow link.
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, on_progress);
        set(CURLOPT_FAILONERROR, 1L);
        set(CURLOPT_PROTOCOLS_STR, options.allow_plain_http ? "http,https" : "https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMaxRedirects);
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (options.ca_file) {
            set(CURLOPT_CAINFO, options.ca_file->c_str());
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        set(CURLOPT_WRITEFUNCTION, on_body);
    }
    void get(const std::string& url, std::uint64_t max_bytes, BodySink& sink) override {
        get_from(url, max_bytes, sink, 0);
    }
    void get_from(const std::string& url, std::uint64_t max_bytes, BodySink& sink, std::uint64_t offset) override {
        if (stop_.stop_requested()) throw std::runtime_error(kCancelled);
        if (offset > max_bytes)
            throw std::runtime_error("file larger than " + std::to_string(max_bytes) + " bytes refused");
        Transfer transfer{};
        transfer.easy = easy_.get();
        transfer.sink = &sink;
        transfer.max_bytes = static_cast<curl_off_t>(max_bytes - offset);
        transfer.stall_limit = stall_limit_;
        transfer.stop = stop_;
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_WRITEDATA, &transfer);
        set(CURLOPT_XFERINFODATA, &transfer);
        // libcurl refuses a response that does not start at `offset` (CURLE_RANGE_ERROR).
        set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
        // Refuses an announced length at once; the write callback catches the rest.
        set(CURLOPT_MAXFILESIZE_LARGE, transfer.max_bytes);
        error_text_[0] = '\0';
        const CURLcode code = curl_easy_perform(easy_.get());
        if (transfer.error) std::rethrow_exception(transfer.error);
        if (code == CURLE_ABORTED_BY_CALLBACK && stop_.stop_requested()) throw std::runtime_error(kCancelled);
        if (transfer.aborted) throw TransferAborted();
        if (transfer.stalled) {
            throw TransferInterrupted("no data received for " + seconds_text(stall_limit_) + " from " + url);
        }
        if (code != CURLE_OK) {
            const std::string text = error_text_[0] ? error_text_ : curl_easy_strerror(code);
            if (code == CURLE_HTTP_RETURNED_ERROR) {
                long status = 0;
                if (curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
                throw HttpStatusError(static_cast<int>(status), text);
            }
            if (interruption(code) && transfer.received > 0) throw TransferInterrupted(text);
            throw std::runtime_error(text);
        }
        transfer.begin();
    }

private:
    template <class Value>
    void set(CURLoption option, Value value) {
        const CURLcode code = curl_easy_setopt(easy_.get(), option, value);
        if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_;
    std::chrono::milliseconds stall_limit_;
    std::stop_token stop_;
    char error_text_[CURL_ERROR_SIZE] = {};
};

}  // namespace

CurlOptions options_for(const RecitationServer& server, std::stop_token stop) {
    CurlOptions options;
    options.allow_plain_http = server.plain_http;
    options.stop = std::move(stop);
    return options;
}

CurlHttpClient::CurlHttpClient(CurlOptions options) : options_(std::move(options)) {}

std::unique_ptr<HttpSession> CurlHttpClient::open_session() {
    init_once();
    return std::make_unique<CurlSession>(options_);
}

}  // namespace noravel
