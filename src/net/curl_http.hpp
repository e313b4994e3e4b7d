// libcurl behind the core's HttpClient: certificates and host names verified, redirects
// followed to HTTPS only, user agent "Noravel", a stall limit (no whole-request limit), resumable downloads.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "core/http.hpp"
#include "core/recitation_store.hpp"

namespace noravel {

struct CurlOptions {
    // Also allow plain http:// for the first request (a local test server); redirects
    // stay HTTPS-only whatever this says.
    bool allow_plain_http = false;
    // Trust only the certificates in this file instead of the system's (tests).
    std::optional<std::string> ca_file;
    // A transfer fails when no byte arrives for this long (connecting included). There is no
    // limit on the whole request: a large file over a slow but live link takes what it takes.
    std::chrono::milliseconds stall_limit{30'000};
    // Once stop is requested (the app quitting), transfers end within about a second with
    // "cancelled".
    std::stop_token stop{};
};

// Plain http only for a server configured with it (a local test server), never by default.
CurlOptions options_for(const RecitationServer& server, std::stop_token stop = {});

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlOptions options = {});
    // Each session owns one easy handle, so its requests share one connection.
    std::unique_ptr<HttpSession> open_session() override;

private:
    CurlOptions options_;
};

}  // namespace noravel
