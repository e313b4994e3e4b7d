#include "core/recitation_store.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/log.hpp"
#include "core/recitation_files.hpp"

namespace noravel {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxSegmentBytes = 80;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string platform_text(int error_number) { return std::generic_category().message(error_number); }

std::string utf8_lossy(const std::string& text) {
    using nlohmann::json;
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

// The disk errors a user can fix by making room.
bool is_disk_full(int error_number) {
    return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG;
}

constexpr std::string_view kPartSuffix = ".part";

// "<name>.<pid>.<n>.part": no two fetches, in this process or an earlier one, share a
// temporary file.
fs::path unique_part_path(const fs::path& dir, const std::string& name) {
    static std::atomic<std::uint64_t> counter{0};
    return dir / (name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + std::string(kPartSuffix));
}

// Temporary files left by an earlier process (a crash, a kill) are of no use: a fetch
// always starts again from the first byte.
void remove_stale_parts(const fs::path& dir) {
    const std::string mine = "." + std::to_string(::getpid()) + ".";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= kPartSuffix.size() || !name.ends_with(kPartSuffix)) continue;
        if (name.find(mine) != std::string::npos) continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

// The body of one ayah file on its way to a unique temporary file, checked before it gets
// its final name. The file is created on the first byte, so a refused response leaves
// nothing behind.
class PartFile final : public BodySink {
public:
    PartFile(const fs::path& dir, std::string name, std::uint64_t max_bytes, std::function<bool()> cancelled)
        : path_(unique_part_path(dir, name)),
          name_(std::move(name)),
          max_bytes_(max_bytes),
          cancelled_(std::move(cancelled)) {}
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() override {
        close_file();
        if (created_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }

    void begin(std::optional<std::uint64_t> announced_length) override { announced_ = announced_length; }

    void begin_response(std::optional<std::uint64_t> announced_length,
                        const std::optional<std::string>& content_type) override {
        begin(announced_length);
        if (auto problem = content_type_problem(content_type)) damaged(*problem);
    }

    bool abort_requested() const override { return cancelled_(); }

    void write(const char* data, std::size_t size) override {
        if (cancelled_()) throw TransferAborted();
        if (written_ + size > max_bytes_) damaged("larger than " + std::to_string(max_bytes_) + " bytes");
        written_ += size;
        if (head_.size() < kHeadBytes) head_.append(data, std::min(size, kHeadBytes - head_.size()));
        open();
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail();
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    // Checks the whole body, puts it on the disk for good and gives it its final name.
    void commit(const fs::path& target) {
        if (announced_ && *announced_ != written_) {
            damaged(std::to_string(written_) + " of the " + std::to_string(*announced_) + " bytes announced");
        }
        if (auto problem = mp3_problem(head_, written_)) damaged(*problem);
        open();
        if (::fsync(fd_) != 0) fail();
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) fail();
        if (::rename(path_.c_str(), target.c_str()) != 0) fail();
        created_ = false;
        // The rename itself survives a power cut only once the folder is on the disk too.
        const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

    std::uint64_t written() const { return written_; }
    std::optional<std::uint64_t> announced() const { return announced_; }

private:
    static constexpr std::size_t kHeadBytes = 16;

    void open() {
        if (fd_ >= 0) return;
        // O_EXCL never follows a link planted under the temporary name.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) fail();
        created_ = true;
    }

    void close_file() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

    [[noreturn]] void damaged(const std::string& problem) { throw DownloadError(DownloadCause::damaged, problem); }

    [[noreturn]] void fail() {
        const int error_number = errno;
        throw DownloadError(is_disk_full(error_number) ? DownloadCause::disk_full : DownloadCause::disk,
                            platform_text(error_number));
    }

    fs::path path_;
    std::string name_;
    std::uint64_t max_bytes_;
    std::function<bool()> cancelled_;
    std::optional<std::uint64_t> announced_;
    std::uint64_t written_ = 0;
    std::string head_;
    int fd_ = -1;
    bool created_ = false;
};

bool regular_file_at(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The key's cancel flag lives only while its download runs.
class CancelScope {
public:
    CancelScope(RecitationCancels& cancels, const std::string& key) : cancels_(cancels), key_(key) {
        cancels_.remove(key_);  // a cancel left over from earlier must not stop this one
    }
    ~CancelScope() { cancels_.remove(key_); }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

    bool take() { return cancels_.remove(key_); }
    bool requested() const { return cancels_.contains(key_); }

private:
    RecitationCancels& cancels_;
    const std::string& key_;
};

// One download's way through its files.
class Download {
public:
    Download(const RecitationDeps& deps, const DownloadRequest& request, const fs::path& dir, CancelScope& cancel)
        : deps_(deps),
          request_(request),
          dir_(dir),
          cancel_(cancel),
          base_(deps.server.origin + "/data/" + request.folder + "/") {}

    // Makes `name` a sound file in the folder: kept when it is one already, else fetched,
    // or taken from another download fetching it now. Throws DownloadError with the
    // file's name in front, or TransferAborted.
    void ensure(const std::string& name) {
        const fs::path target = dir_ / name;
        const auto cancelled = [this] { return cancel_.requested(); };
        for (;;) {
            if (present(target)) return;
            auto claimed = deps_.flights->claim_or_wait(target.string(), cancelled);
            if (auto* outcome = std::get_if<FetchFlights::Outcome>(&claimed)) {
                if (outcome->failure) throw *outcome->failure;
                if (outcome->abandoned && cancelled()) throw TransferAborted();
                continue;  // fetched by the other download, or given up by it: look again
            }
            auto claim = std::move(std::get<FetchFlights::Claim>(claimed));
            try {
                if (!present(target, true)) fetch(name, target);
                claim.finish({});
                return;
            } catch (const DownloadError& e) {
                claim.finish({false, e});
                throw;
            }
        }
    }

private:
    // A file already there counts only when it passes the same check as a new one.
    bool present(const fs::path& target, bool say_why = false) {
        if (!regular_file_at(target)) return false;
        const auto problem = ayah_file_problem(target.string());
        if (problem && say_why) {
            log_warning("recitation file " + target.string() + " is damaged (" + *problem + "): fetched again");
        }
        return !problem;
    }

    void fetch(const std::string& name, const fs::path& target) {
        if (!session_) {
            try {
                session_ = deps_.http.open_session();
            } catch (const std::runtime_error& e) {
                throw DownloadError(DownloadCause::offline, name + ": " + e.what());
            }
        }
        PartFile part(dir_, name, deps_.max_file_bytes, [this] { return cancel_.requested(); });
        try {
            session_->get(base_ + name, deps_.max_file_bytes, part);
            part.commit(target);
        } catch (const TransferAborted&) {
            throw;
        } catch (const DownloadError& e) {
            throw DownloadError(e.cause(), describe(name, e.what(), "", part));
        } catch (const HttpStatusError& e) {
            throw DownloadError(DownloadCause::refused,
                                describe(name, e.what(), "status " + std::to_string(e.status()) + ", ", part));
        } catch (const std::exception& e) {
            // The client's own failures: no connection, a stall, a lost connection.
            throw DownloadError(DownloadCause::offline, describe(name, e.what(), "", part));
        }
    }

    // "<file>: <what> ([status N, ]B bytes[ of L])" for the page's detail and the log.
    static std::string describe(const std::string& name, const std::string& what, const std::string& status,
                                const PartFile& part) {
        std::string bytes = std::to_string(part.written()) + " bytes";
        if (part.announced()) bytes += " of " + std::to_string(*part.announced());
        return name + ": " + what + " (" + status + bytes + ")";
    }

    const RecitationDeps& deps_;
    const DownloadRequest& request_;
    const fs::path& dir_;
    CancelScope& cancel_;
    std::string base_;
    std::unique_ptr<HttpSession> session_;
};

DownloadResult fetch_all(const RecitationDeps& deps, RecitationCancels& cancels, const DownloadRequest& request) {
    if (request.key.size() > RecitationCancels::kMaxKeyBytes || !is_valid_path_segment(request.folder)) {
        return {false, "invalid request"};
    }
    for (const auto& name : request.files) {
        if (!is_ayah_file_name(name)) return {false, "invalid request"};
    }
    const fs::path dir = recitations_dir(deps.root, request.reciter);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        const auto cause = is_disk_full(ec.value()) ? DownloadCause::disk_full : DownloadCause::disk;
        throw DownloadError(cause, dir.string() + ": " + ec.message());
    }
    remove_stale_parts(dir);

    CancelScope cancel(cancels, request.key);
    Download download(deps, request, dir, cancel);
    const auto total = static_cast<std::int64_t>(request.files.size());
    for (std::int64_t i = 0; i < total; ++i) {
        if (cancel.take()) return {false, std::nullopt};
        try {
            download.ensure(request.files[static_cast<std::size_t>(i)]);
        } catch (const TransferAborted&) {
            cancel.take();
            return {false, std::nullopt};
        }
        nlohmann::ordered_json progress;
        progress["key"] = request.key;
        progress["done"] = i + 1;
        progress["total"] = total;
        deps.events.emit("recitation-progress", progress);
    }
    return {true, std::nullopt};
}

}  // namespace

std::optional<RecitationServer> parse_recitation_server(std::string_view text) {
    RecitationServer server;
    std::string_view rest;
    for (const auto& [scheme, plain] : {std::pair{"https://", false}, std::pair{"http://", true}}) {
        const std::string_view prefix(scheme);
        if (text.substr(0, prefix.size()) == prefix) {
            rest = text.substr(prefix.size());
            server.plain_http = plain;
            server.origin = scheme;
            break;
        }
    }
    if (server.origin.empty()) return std::nullopt;
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const auto colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.front() == '-') return std::nullopt;
    for (char c : host) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.') return std::nullopt;
    }
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (char c : port) {
            if (!is_ascii_digit(c)) return std::nullopt;
        }
        const int number = std::stoi(std::string(port));
        if (number < 1 || number > 65535) return std::nullopt;
    }
    server.origin += std::string(rest);
    return server;
}

bool is_valid_path_segment(std::string_view text) {
    // "." names the folder it sits in: as a reciter id it would be the recitations folder.
    if (text.empty() || text == "." || text.size() > kMaxSegmentBytes || text.find("..") != std::string_view::npos)
        return false;
    for (char c : text) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

bool is_ayah_file_name(std::string_view text) {
    if (text.size() != 10 || text.substr(6) != ".mp3") return false;
    for (char c : text.substr(0, 6)) {
        if (!is_ascii_digit(c)) return false;
    }
    return true;
}

fs::path recitations_dir(const std::optional<fs::path>& root, std::string_view reciter) {
    if (!is_valid_path_segment(reciter)) throw std::runtime_error("invalid reciter");
    if (!root) throw std::runtime_error("cannot determine the application data folder");
    return *root / std::string(reciter);
}

DownloadResult download_recitation(const RecitationDeps& deps, RecitationCancels& cancels,
                                   const DownloadRequest& request) {
    try {
        return fetch_all(deps, cancels, request);
    } catch (const DownloadError& e) {
        // The page words the cause for the user; the rest is for the log.
        const std::string text = std::string(cause_name(e.cause())) + ": " + e.what();
        log_warning("recitation download " + request.key + " of " + request.reciter + " failed: " + text);
        return {false, text};
    } catch (const std::exception& e) {
        const std::string text = e.what()[0] ? e.what() : "download failed";
        log_warning("recitation download " + request.key + " of " + request.reciter + " failed: " + text);
        return {false, text};
    }
}

void delete_recitation_files(const RecitationDeps& deps, std::string_view reciter,
                             const std::vector<std::string>& files) {
    const fs::path dir = recitations_dir(deps.root, reciter);
    for (const auto& name : files) {
        if (!is_ayah_file_name(name)) continue;
        std::error_code ignored;
        fs::remove(dir / name, ignored);
    }
}

std::vector<std::optional<std::string>> recitation_paths(const RecitationDeps& deps, std::string_view reciter,
                                                         const std::vector<std::string>& files) {
    const fs::path dir = recitations_dir(deps.root, reciter);
    std::vector<std::optional<std::string>> paths;
    paths.reserve(files.size());
    for (const auto& name : files) {
        const fs::path file = dir / name;
        if (is_ayah_file_name(name) && regular_file_at(file)) {
            paths.emplace_back(utf8_lossy(file.string()));
        } else {
            paths.emplace_back(std::nullopt);
        }
    }
    return paths;
}

}  // namespace noravel
