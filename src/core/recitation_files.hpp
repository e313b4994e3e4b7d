// What may be committed as an ayah file, and the one fetch per file that all downloads share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace noravel {

// Why a download stopped, in the terms the page words for the user.
enum class DownloadCause {
    offline,    // no answer from the server (no connection, a stall, a lost connection)
    refused,    // the server answered with an error status
    disk_full,  // no space, quota or size limit on the disk
    disk,       // the disk refused the file otherwise
    damaged,    // what arrived is not a whole MP3 file
};

std::string_view cause_name(DownloadCause cause);

class DownloadError : public std::runtime_error {
public:
    DownloadError(DownloadCause cause, const std::string& text) : std::runtime_error(text), cause_(cause) {}
    DownloadCause cause() const { return cause_; }

private:
    DownloadCause cause_;
};

// A body's problem as an ayah file, or nullopt when it may be kept: it starts with an ID3
// tag followed by at least a frame header's worth of bytes, or with an MPEG audio frame
// sync. `head` is the body's first bytes (at least 10 when it is that long), `size` its
// whole length.
std::optional<std::string> mp3_problem(std::string_view head, std::uint64_t size);

// The same check for a file already on disk; nullopt when it may be kept.
std::optional<std::string> ayah_file_problem(const std::string& path);

// nullopt for an absent content type or an audio one.
std::optional<std::string> content_type_problem(const std::optional<std::string>& content_type);

// One fetch in flight per file across every download: the first to claim a file fetches
// it; the others wait for it and take its outcome, and fetch it themselves only when the
// first gave up because it was cancelled.
class FetchFlights {
public:
    struct Outcome {
        bool abandoned = false;                // the fetcher was cancelled: try again
        std::optional<DownloadError> failure;  // the fetcher's failure, shared by the waiters
    };

    class Claim {
    public:
        Claim(Claim&& other) noexcept
            : flights_(std::exchange(other.flights_, nullptr)), file_(std::move(other.file_)) {}
        Claim& operator=(Claim&&) = delete;
        // Unless finish() was called, the waiters are told the fetch was abandoned.
        ~Claim();
        void finish(Outcome outcome);

    private:
        friend class FetchFlights;
        Claim(FetchFlights& flights, std::string file) : flights_(&flights), file_(std::move(file)) {}
        FetchFlights* flights_;
        std::string file_;
    };

    // The claim when no fetch of `file` is in flight; otherwise waits for the one in
    // flight and answers its outcome. `cancelled` is asked while waiting; when it says
    // true the wait ends with an abandoned outcome.
    std::variant<Claim, Outcome> claim_or_wait(const std::string& file, const std::function<bool()>& cancelled);

    // How many downloads are waiting for another's fetch.
    std::size_t waiting() const;

private:
    struct Flight {
        bool finished = false;
        Outcome outcome;
    };
    void finish(const std::string& file, Outcome outcome);

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::string, std::shared_ptr<Flight>> flights_;
    std::size_t waiting_ = 0;
};

}  // namespace noravel
