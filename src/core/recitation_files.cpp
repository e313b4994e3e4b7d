#include "core/recitation_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <array>
#include <chrono>
#include <system_error>

namespace noravel {

namespace {

constexpr std::size_t kId3HeaderBytes = 10;
constexpr std::size_t kFrameHeaderBytes = 4;
// How often a waiting download looks at its cancel flag.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

bool is_frame_sync(std::string_view bytes) {
    if (bytes.size() < 2) return false;
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    // Eleven set bits, then a version other than "reserved" and a layer other than "reserved".
    return first == 0xFF && (second & 0xE0) == 0xE0 && (second & 0x18) != 0x08 && (second & 0x06) != 0;
}

std::string hex_start(std::string_view head) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < head.size() && i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(head[i]);
        if (i) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace

std::string_view cause_name(DownloadCause cause) {
    switch (cause) {
        case DownloadCause::offline:
            return "offline";
        case DownloadCause::refused:
            return "refused";
        case DownloadCause::disk_full:
            return "disk-full";
        case DownloadCause::disk:
            return "disk";
        case DownloadCause::damaged:
            return "damaged";
    }
    return "offline";
}

std::optional<std::string> mp3_problem(std::string_view head, std::uint64_t size) {
    if (size == 0) return "empty body";
    if (head.substr(0, 3) == "ID3") {
        if (head.size() < kId3HeaderBytes) return "cut inside its ID3 tag";
        std::uint64_t tag = 0;
        for (std::size_t i = 6; i < kId3HeaderBytes; ++i) {
            const auto byte = static_cast<unsigned char>(head[i]);
            if (byte & 0x80) return "a broken ID3 tag";
            tag = (tag << 7) | byte;
        }
        const bool footer = (static_cast<unsigned char>(head[5]) & 0x10) != 0;
        tag += kId3HeaderBytes + (footer ? kId3HeaderBytes : 0);
        if (size < tag + kFrameHeaderBytes) return "no sound after its ID3 tag";
        return std::nullopt;
    }
    if (size >= kFrameHeaderBytes && is_frame_sync(head)) return std::nullopt;
    return "not MP3 (starts " + hex_start(head) + ")";
}

std::optional<std::string> ayah_file_problem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::generic_category().message(errno);
    struct stat info {};
    std::array<char, kId3HeaderBytes> head{};
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    if (got < 0) return "not a readable file";
    return mp3_problem(std::string_view(head.data(), static_cast<std::size_t>(got)),
                       static_cast<std::uint64_t>(info.st_size));
}

std::optional<std::string> content_type_problem(const std::optional<std::string>& content_type) {
    if (!content_type || content_type->empty()) return std::nullopt;
    std::string lower;
    for (char c : *content_type) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower.rfind("audio/", 0) == 0) return std::nullopt;
    return "content type " + content_type->substr(0, 64);
}

FetchFlights::Claim::~Claim() {
    if (flights_) flights_->finish(file_, Outcome{true, std::nullopt});
}

void FetchFlights::Claim::finish(Outcome outcome) {
    if (auto* flights = std::exchange(flights_, nullptr)) flights->finish(file_, std::move(outcome));
}

std::variant<FetchFlights::Claim, FetchFlights::Outcome> FetchFlights::claim_or_wait(
    const std::string& file, const std::function<bool()>& cancelled) {
    std::unique_lock lock(mutex_);
    const auto found = flights_.find(file);
    if (found == flights_.end()) {
        flights_.emplace(file, std::make_shared<Flight>());
        return Claim(*this, file);
    }
    const std::shared_ptr<Flight> flight = found->second;
    ++waiting_;
    while (!flight->finished) {
        finished_.wait_for(lock, kCancelPoll);
        if (flight->finished || !cancelled) continue;
        lock.unlock();  // the cancel flags have a lock of their own
        const bool stop = cancelled();
        lock.lock();
        if (stop && !flight->finished) {
            --waiting_;
            return Outcome{true, std::nullopt};
        }
    }
    --waiting_;
    return flight->outcome;
}

std::size_t FetchFlights::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void FetchFlights::finish(const std::string& file, Outcome outcome) {
    {
        std::lock_guard lock(mutex_);
        const auto found = flights_.find(file);
        if (found == flights_.end()) return;
        found->second->finished = true;
        found->second->outcome = std::move(outcome);
        flights_.erase(found);
    }
    finished_.notify_all();
}

}  // namespace noravel
