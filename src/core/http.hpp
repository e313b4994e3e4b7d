// The HTTP client the core downloads through. src/net implements it with libcurl; tests
// use fakes. Calls block: they are made on worker threads only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace noravel {

// Where a response body goes, chunk by chunk. write() throws to abort the transfer; the
// client then rethrows that exception from get().
class BodySink {
public:
    virtual ~BodySink() = default;
    // Once per successful response, before its first bytes (also for an empty body): the
    // length the server announced, nullopt when it announced none (chunked transfer).
    virtual void begin(std::optional<std::uint64_t> announced_length) { (void)announced_length; }
    // The same moment with the response's Content-Type as well; a client that reads the
    // header calls this instead of begin().
    virtual void begin_response(std::optional<std::uint64_t> announced_length,
                                const std::optional<std::string>& content_type) {
        (void)content_type;
        begin(announced_length);
    }
    virtual void write(const char* data, std::size_t size) = 0;
    // Asked by the client while the transfer runs: with every chunk, and about once a second
    // while no byte arrives. True aborts the transfer, and get() then throws TransferAborted.
    virtual bool abort_requested() const { return false; }
};

// Thrown by get() for an answer with a status from 400 to 599.
class HttpStatusError : public std::runtime_error {
public:
    HttpStatusError(int status, const std::string& text) : std::runtime_error(text), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Thrown by get() when the sink's abort_requested() said true.
class TransferAborted : public std::runtime_error {
public:
    TransferAborted() : std::runtime_error("transfer aborted") {}
};

// A run of requests that share one connection (one download uses one session).
class HttpSession {
public:
    virtual ~HttpSession() = default;
    // GETs `url` and streams the body into `sink`. Throws std::runtime_error with the
    // client's text on a network failure, a time-out, a status from 400 to 599, or a body
    // announced longer than `max_bytes`; nothing reaches the sink for an error status.
    virtual void get(const std::string& url, std::uint64_t max_bytes, BodySink& sink) = 0;
    // The same for the body from byte `offset` on (an HTTP range request), to go on with an
    // interrupted download; `max_bytes` bounds the whole body. The sink's begin() gets the
    // length of what is still to come. Throws when the server cannot send that part.
    virtual void get_from(const std::string& url, std::uint64_t max_bytes, BodySink& sink, std::uint64_t offset) {
        if (offset != 0) throw std::runtime_error("this client cannot resume a download");
        get(url, max_bytes, sink);
    }
};

// Thrown by get() and get_from() when a transfer that had begun broke off (the connection was
// cut, or no byte came for the stall limit): what arrived is whole, the rest may follow.
class TransferInterrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Throws std::runtime_error with the client's text when no session can be set up.
    virtual std::unique_ptr<HttpSession> open_session() = 0;
};

}  // namespace noravel
