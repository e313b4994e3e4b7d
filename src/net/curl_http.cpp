#include "net/curl_http.hpp"

#include <curl/curl.h>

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

// One transfer's state as the write callback sees it.
struct Transfer {
    CURL* easy;
    BodySink* sink;
    curl_off_t max_bytes;
    curl_off_t received = 0;
    bool begun = false;
    std::exception_ptr error;
    std::stop_token stop;

    void begin() {
        if (begun) return;
        begun = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        sink->begin(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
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

// libcurl calls this often while data flows and about once a second while it waits.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

class CurlSession final : public HttpSession {
public:
    explicit CurlSession(const CurlOptions& options) : easy_(curl_easy_init(), curl_easy_cleanup), stop_(options.stop) {
        if (!easy_) throw std::runtime_error("cannot create an HTTP connection");
        set(CURLOPT_ERRORBUFFER, error_text_);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_USERAGENT, kUserAgent);
        set(CURLOPT_TIMEOUT, options.timeout_seconds);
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
        if (stop_.stop_possible()) {
            set(CURLOPT_NOPROGRESS, 0L);
            set(CURLOPT_XFERINFOFUNCTION, on_progress);
        }
    }
    void get(const std::string& url, std::uint64_t max_bytes, BodySink& sink) override {
        if (stop_.stop_requested()) throw std::runtime_error(kCancelled);
        Transfer transfer{easy_.get(), &sink, static_cast<curl_off_t>(max_bytes), 0, false, nullptr, stop_};
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_WRITEDATA, &transfer);
        set(CURLOPT_XFERINFODATA, &transfer);
        // Refuses an announced length at once; the write callback catches the rest.
        set(CURLOPT_MAXFILESIZE_LARGE, transfer.max_bytes);
        error_text_[0] = '\0';
        const CURLcode code = curl_easy_perform(easy_.get());
        if (transfer.error) std::rethrow_exception(transfer.error);
        if (code == CURLE_ABORTED_BY_CALLBACK) throw std::runtime_error(kCancelled);
        if (code != CURLE_OK) throw std::runtime_error(error_text_[0] ? error_text_ : curl_easy_strerror(code));
        transfer.begin();
    }

private:
    template <class Value>
    void set(CURLoption option, Value value) {
        const CURLcode code = curl_easy_setopt(easy_.get(), option, value);
        if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_;
    char error_text_[CURL_ERROR_SIZE] = {};
    std::stop_token stop_;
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
