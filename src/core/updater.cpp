#include "core/updater.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "core/install_tree.hpp"
#include "core/minisign.hpp"
#include "core/release_manifest.hpp"
#include "core/semver.hpp"

namespace noravel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgressEvent = "update-progress";
// Progress goes to the page in pieces of at least this size (and a last, shorter one), so
// a large archive does not flood the page with events.
constexpr std::uint64_t kProgressPiece = 64ULL * 1024;

class TextSink final : public BodySink {
public:
    void write(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

// Writes the archive to disk, appending to what an interrupted attempt left there, and reports
// the download's progress: one "Started" with the whole length, "Progress" pieces that add up
// to it (the bytes already on disk first) and one "Finished", however many requests it took.
class ArchiveSink final : public BodySink {
public:
    ArchiveSink(const fs::path& path, EventEmitter& events) : path_(path), events_(events) {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        on_disk_ = ec ? 0 : size;
        out_.open(path, std::ios::binary | std::ios::app);
        if (!out_) throw std::runtime_error("cannot write " + path.string());
    }
    std::uint64_t on_disk() const { return on_disk_; }
    // Drops what is on disk: the next request starts from the beginning. Bytes already
    // reported are not reported again, so the pieces still add up to the file's length.
    void start_over() {
        out_.close();
        out_.open(path_, std::ios::binary | std::ios::trunc);
        if (!out_) throw std::runtime_error("cannot write " + path_.string());
        on_disk_ = 0;
    }
    void begin(std::optional<std::uint64_t> remaining_length) override {
        if (started_) return;
        started_ = true;
        nlohmann::ordered_json payload;
        payload["event"] = "Started";
        payload["contentLength"] =
            remaining_length ? nlohmann::ordered_json(on_disk_ + *remaining_length) : nlohmann::ordered_json(nullptr);
        events_.emit(kProgressEvent, payload);
        flush_progress();
    }
    void write(const char* data, std::size_t size) override {
        out_.write(data, static_cast<std::streamsize>(size));
        out_.flush();
        if (!out_) throw std::runtime_error("cannot write the download to disk");
        on_disk_ += size;
        if (on_disk_ >= reported_ + kProgressPiece) flush_progress();
    }
    // After an interruption: what was written is on disk and counted.
    void interrupted() { flush_progress(); }
    void finish() {
        out_.close();
        if (!out_) throw std::runtime_error("cannot write the download to disk");
        flush_progress();
        events_.emit(kProgressEvent, nlohmann::ordered_json{{"event", "Finished"}});
    }

private:
    void flush_progress() {
        if (!started_ || on_disk_ <= reported_) return;
        nlohmann::ordered_json payload;
        payload["event"] = "Progress";
        payload["chunkLength"] = on_disk_ - reported_;
        events_.emit(kProgressEvent, payload);
        reported_ = on_disk_;
    }

    fs::path path_;
    std::ofstream out_;
    EventEmitter& events_;
    std::uint64_t on_disk_ = 0;
    std::uint64_t reported_ = 0;
    bool started_ = false;
};

// Removes the downloaded file unless released (kept after an interruption, to resume).
struct RemoveFile {
    fs::path path;
    bool keep = false;
    ~RemoveFile() {
        if (keep) return;
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// How many times in a row a download goes on after a break that brought something.
constexpr int kMaxResumes = 8;

}  // namespace

struct Updater::Release {
    ReleaseManifest manifest;
    bool newer;
};

Updater::Updater(UpdaterConfig config, HttpClient& http, EventEmitter& events,
                 std::function<std::optional<fs::path>()> executable)
    : config_(std::move(config)), http_(http), events_(events), executable_(std::move(executable)) {}

Updater::Release Updater::fetch_release(HttpSession& session) {
    require_https(config_.manifest_url, "the update address");
    TextSink sink;
    session.get(config_.manifest_url, config_.max_manifest_bytes, sink);
    Release release{parse_release_manifest(sink.text, config_.platform), false};
    const auto running = parse_semver(config_.running_version);
    if (!running) throw std::runtime_error("the running version is not a semantic version: " + config_.running_version);
    release.newer = release.manifest.semver > *running;
    return release;
}

std::optional<UpdateOffer> Updater::check() {
    if (!config_.self_update) throw std::runtime_error(kUpdatesFromPackageManager);
    const auto session = http_.open_session();
    const Release release = fetch_release(*session);
    if (!release.newer) return std::nullopt;
    return UpdateOffer{release.manifest.version, release.manifest.notes, release.manifest.pub_date};
}

void Updater::download_and_install(const std::string& version) {
    if (!config_.self_update) throw std::runtime_error(kUpdatesFromPackageManager);
    if (installing_.exchange(true)) throw std::runtime_error("an update is already being installed");
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{installing_};

    const auto executable = executable_();
    if (!executable) throw std::runtime_error("cannot find the running program");
    const PerUserInstall install = find_per_user_install(*executable);
    const auto key = parse_public_key(config_.public_key);

    const auto session = http_.open_session();
    const Release release = fetch_release(*session);
    if (release.manifest.version != version || !release.newer) {
        throw std::runtime_error("version " + version + " is no longer offered");
    }
    const auto signature = parse_signature(release.manifest.signature);
    // Checked again after the download, when the comment is known to be the key's own.
    require_signed_for(signature.trusted_comment, release.manifest.version, config_.platform);

    // One name per version: a retry after a broken download goes on from what is on disk.
    RemoveFile download{install.root / (".download-" + version + ".tar.gz")};
    ArchiveSink sink(download.path, events_);
    bool ranges = true;  // false once the server answered a range request with the whole file
    for (int resumes = 0;;) {
        const std::uint64_t from = sink.on_disk();
        try {
            session->get_from(release.manifest.url, config_.max_archive_bytes, sink, from);
            break;
        } catch (const TransferInterrupted&) {
            sink.interrupted();
            if (ranges && sink.on_disk() > from && ++resumes <= kMaxResumes) continue;
            download.keep = ranges && sink.on_disk() > 0;
            throw;
        } catch (const std::runtime_error&) {
            // A server that cannot send the rest (no range support, a replaced file): once more whole.
            if (from == 0) throw;
            ranges = false;
            sink.start_over();
        }
    }
    sink.finish();
    verify_file(key, signature, download.path);
    require_signed_for(signature.trusted_comment, release.manifest.version, config_.platform);
    install_release(install, download.path, release_folder_name(release.manifest.version, config_.platform));
}

std::optional<fs::path> Updater::installed_executable() const {
    const auto executable = executable_();
    if (!executable) return std::nullopt;
    return launcher_program(*executable);
}

}  // namespace noravel
