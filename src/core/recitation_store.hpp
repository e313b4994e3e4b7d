// Downloaded recitations: <app data>/recitations/<reciter id>/<SSSAAA>.mp3. Every name the
// page sends is checked here before a path is built from it, so nothing is read, written
// or removed outside the reciter's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.hpp"
#include "core/http.hpp"
#include "core/ports.hpp"
#include "core/recitation_files.hpp"

namespace noravel {

inline constexpr const char* kDefaultRecitationServer = "https://everyayah.com";
// The largest ayah file taken from the server or served to the page. The longest ayah lasts
// about three minutes, some 7 MB even at 320 kbit/s; anything far larger is not an ayah, and
// would only fill the disk or be copied whole into the web process when the page plays it.
inline constexpr std::uint64_t kMaxAyahFileBytes = 20ull * 1024 * 1024;

// The server the ayah files come from: "https://host[:port]" ("http://" only when a test
// setting asks for it).
struct RecitationServer {
    std::string origin;
    bool plain_http = false;
};

// nullopt unless `text` is "http://" or "https://", a host name or IPv4 address, an
// optional port and at most a final "/".
std::optional<RecitationServer> parse_recitation_server(std::string_view text);

// 1 to 80 bytes of A-Z a-z 0-9 _ - . with no ".." anywhere, and not "." alone.
bool is_valid_path_segment(std::string_view text);
// Six ASCII digits then ".mp3".
bool is_ayah_file_name(std::string_view text);

// Everything the recitation commands reach outside the core.
struct RecitationDeps {
    std::optional<std::filesystem::path> root;  // <app data>/recitations; nullopt when unknown
    RecitationServer server;
    HttpClient& http;
    EventEmitter& events;
    std::uint64_t max_file_bytes = kMaxAyahFileBytes;
    // Shared by every download over these dependencies: one fetch per file at a time.
    std::shared_ptr<FetchFlights> flights = std::make_shared<FetchFlights>();
};

// The reciter's folder (it need not exist). Throws std::runtime_error "invalid reciter"
// for a bad id, or the platform's text when the data folder is unknown.
std::filesystem::path recitations_dir(const std::optional<std::filesystem::path>& root, std::string_view reciter);

struct DownloadRequest {
    std::string key;
    std::string reciter;
    std::string folder;  // the reciter's folder on the server
    std::vector<std::string> files;
};

struct DownloadResult {
    bool complete = false;  // true: every file is on disk; false: cancelled (when no error)
    std::optional<std::string> error;
};

// Fetches the missing files one after another into the reciter's folder, emitting
// "recitation-progress" after each file. A file already there is kept only when it looks
// like a whole MP3 file; a new one is committed only when its length, content type and
// first bytes say so. A file another download is fetching is waited for, not fetched
// twice. A cancel of the key aborts the file in flight. Errors are "<cause>: <detail>"
// with the cause one of offline, refused, disk-full, disk, damaged, and are logged.
// Blocks: run it on a worker thread.
DownloadResult download_recitation(const RecitationDeps& deps, RecitationCancels& cancels,
                                   const DownloadRequest& request);

// Removes the listed ayah files that exist; other names and every removal error are ignored.
void delete_recitation_files(const RecitationDeps& deps, std::string_view reciter,
                             const std::vector<std::string>& files);

// Per name: the file's full path (invalid UTF-8 replaced) when it is an ayah file name
// and a regular file of that name is in the folder; otherwise nullopt.
std::vector<std::optional<std::string>> recitation_paths(const RecitationDeps& deps, std::string_view reciter,
                                                         const std::vector<std::string>& files);

}  // namespace noravel
