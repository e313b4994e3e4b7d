#include "core/install_tree.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "core/semver.hpp"

namespace noravel {

namespace fs = std::filesystem;

namespace {

// A bound on what a release may unpack to, against a compression bomb.
constexpr la_int64_t kMaxUnpackedBytes = la_int64_t{4} << 30;

[[noreturn]] void fail(const std::string& what) { throw InstallError(what); }

fs::path unique_beside(const fs::path& root, const std::string& stem) {
    static std::atomic<unsigned> counter{0};
    return root / (stem + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

// Removes a path on scope exit unless released.
class Cleanup {
public:
    explicit Cleanup(fs::path path) : path_(std::move(path)) {}
    ~Cleanup() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    void release() { path_.clear(); }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;

private:
    fs::path path_;
};

// An archive name inside the top folder, or nullopt for one that leaves it.
bool plain_relative(const fs::path& name) {
    if (name.empty() || name.is_absolute()) return false;
    for (const auto& part : name) {
        if (part == "..") return false;
    }
    return true;
}

std::string top_folder_of(const fs::path& name) { return name.begin()->string(); }

void check_symlink(const fs::path& name, const char* target_text) {
    if (!target_text || !*target_text) fail("archive link without a target: " + name.string());
    const fs::path target(target_text);
    if (target.is_absolute()) fail("archive link points outside its folder: " + name.string());
    // Resolved from the link's own folder, the target must stay under the top folder.
    const fs::path resolved = (name.parent_path() / target).lexically_normal();
    if (!plain_relative(resolved) || resolved.begin() == resolved.end() ||
        top_folder_of(resolved) != top_folder_of(name) || *resolved.begin() == ".") {
        fail("archive link points outside its folder: " + name.string());
    }
}

struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};
struct DiskWriter {
    archive* a = archive_write_disk_new();
    ~DiskWriter() { archive_write_free(a); }
};

// Unpacks into `into` (an empty folder) and returns the one top folder's name.
std::string unpack(const fs::path& archive_path, const fs::path& into) {
    ArchiveReader reader;
    DiskWriter writer;
    if (!reader.a || !writer.a) fail("cannot open the archive reader");
    archive_read_support_filter_gzip(reader.a);
    archive_read_support_filter_none(reader.a);
    archive_read_support_format_tar(reader.a);
    archive_write_disk_set_options(writer.a, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                 ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                 ARCHIVE_EXTRACT_NO_OVERWRITE);
    if (archive_read_open_filename(reader.a, archive_path.c_str(), 1 << 16) != ARCHIVE_OK) {
        fail(std::string("cannot read the archive: ") + archive_error_string(reader.a));
    }
    std::optional<std::string> top;
    la_int64_t unpacked = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.a, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) fail(std::string("damaged archive: ") + archive_error_string(reader.a));
        const char* raw_name = archive_entry_pathname(entry);
        const fs::path name = fs::path(raw_name ? raw_name : "").lexically_normal();
        if (!plain_relative(name) || *name.begin() == ".") fail("archive entry outside its folder: " + name.string());
        const std::string entry_top = top_folder_of(name);
        if (entry_top == "current" || entry_top.starts_with(".")) fail("archive top folder not allowed: " + entry_top);
        if (top && *top != entry_top) fail("the archive must hold one top folder");
        top = entry_top;
        if (archive_entry_hardlink(entry)) fail("archive hard links are not allowed: " + name.string());
        switch (archive_entry_filetype(entry)) {
            case AE_IFREG:
                archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
                break;
            case AE_IFDIR:
                archive_entry_set_perm(entry, 0755);
                break;
            case AE_IFLNK:
                check_symlink(name, archive_entry_symlink(entry));
                break;
            default:
                fail("archive entry of an unsupported kind: " + name.string());
        }
        unpacked += archive_entry_size(entry);
        if (unpacked > kMaxUnpackedBytes) fail("the archive unpacks to too much data");
        // Names were checked above; the staging folder makes them absolute.
        archive_entry_set_pathname(entry, (into / name).c_str());
        if (archive_write_header(writer.a, entry) != ARCHIVE_OK) {
            fail(std::string("cannot unpack ") + name.string() + ": " + archive_error_string(writer.a));
        }
        if (archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int r;
            while ((r = archive_read_data_block(reader.a, &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(writer.a, block, size, offset) != ARCHIVE_OK) {
                    fail(std::string("cannot write ") + name.string() + ": " + archive_error_string(writer.a));
                }
            }
            if (r != ARCHIVE_EOF) fail(std::string("damaged archive: ") + archive_error_string(reader.a));
        }
        if (archive_write_finish_entry(writer.a) != ARCHIVE_OK) {
            fail(std::string("cannot unpack ") + name.string() + ": " + archive_error_string(writer.a));
        }
    }
    if (!top) fail("the archive is empty");
    return *top;
}

// Follows every link under `top` hop by hop, as the kernel would, and refuses one whose
// resolution leaves `top` at any step: `s -> .` makes `x -> s/../elsewhere` climb out although
// the text of neither link does.
void check_links_stay_inside(const fs::path& top) {
    constexpr int kMaxHops = 40;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        const fs::path link = it->path();
        const fs::path name = link.lexically_relative(top);
        std::vector<std::string> at;  // the folder reached, as names under `top`
        for (const auto& part : name.parent_path()) at.push_back(part.string());
        std::deque<std::string> pending;
        for (const auto& part : fs::read_symlink(link)) pending.push_back(part.string());
        int hops = 0;
        while (!pending.empty()) {
            const std::string part = pending.front();
            pending.pop_front();
            if (part.empty() || part == ".") continue;
            if (part == "/") fail("archive link points outside its folder: " + name.string());
            if (part == "..") {
                if (at.empty()) fail("archive link points outside its folder: " + name.string());
                at.pop_back();
                continue;
            }
            at.push_back(part);
            fs::path reached = top;
            for (const auto& p : at) reached /= p;
            if (!fs::is_symlink(reached, ec)) continue;
            if (++hops > kMaxHops) fail("archive links loop: " + name.string());
            const fs::path target = fs::read_symlink(reached, ec);
            if (ec) fail("cannot read the archive link " + name.string());
            at.pop_back();
            std::vector<std::string> parts;
            for (const auto& p : target) parts.push_back(p.string());
            pending.insert(pending.begin(), parts.begin(), parts.end());
        }
    }
    if (ec) fail("cannot read the unpacked release: " + ec.message());
}

// Flushes the folder's whole file system, so the tree is on disk before `current` names it.
void sync_folder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncfs(fd);
    close(fd);
}

}  // namespace

std::optional<PerUserInstall> per_user_layout(const fs::path& executable) {
    if (executable.filename() != "noravel" || executable.parent_path().filename() != "bin") return std::nullopt;
    const fs::path release = executable.parent_path().parent_path();
    PerUserInstall install{release.parent_path(), release.filename().string()};
    std::error_code ec;
    if (install.folder.empty() || !fs::is_symlink(install.current_link(), ec)) return std::nullopt;
    return install;
}

fs::path launcher_program(const fs::path& executable) {
    if (const auto install = per_user_layout(executable)) return install->current_executable();
    return executable;
}

std::vector<std::string> prune_per_user_install(const PerUserInstall& install, std::string_view platform) {
    const std::string prefix = "noravel-", suffix = "-" + std::string(platform);
    std::error_code ec;
    const std::string current = fs::read_symlink(install.current_link(), ec).filename().string();
    const auto running =
        parse_semver(install.folder.starts_with(prefix) && install.folder.ends_with(suffix)
                         ? install.folder.substr(prefix.size(), install.folder.size() - prefix.size() - suffix.size())
                         : std::string());
    std::map<SemVer, std::string> releases;  // other release folders by version
    std::vector<std::string> leftovers;
    for (auto it = fs::directory_iterator(install.root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".unpack-") || name.starts_with(".current-") || name.starts_with(".download-")) {
            leftovers.push_back(name);
            continue;
        }
        if (name == install.folder || name == current || !name.starts_with(prefix) || !name.ends_with(suffix) ||
            name.size() <= prefix.size() + suffix.size() || it->is_symlink() || !it->is_directory()) {
            continue;
        }
        if (const auto version =
                parse_semver(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()))) {
            releases.emplace(*version, name);
        }
    }
    // The newest release older than the running one stays, to go back to.
    if (running) {
        const auto older = releases.lower_bound(*running);
        if (older != releases.begin()) releases.erase(std::prev(older));
    }
    std::vector<std::string> removed;
    for (const auto& [version, name] : releases) leftovers.push_back(name);
    for (const auto& name : leftovers) {
        std::error_code remove_error;
        fs::remove_all(install.root / name, remove_error);
        if (!remove_error) removed.push_back(name);
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

PerUserInstall find_per_user_install(const fs::path& executable) {
    const auto install = per_user_layout(executable);
    if (!install) {
        fail(
            "updates install only into a per-user install (ROOT/current → ROOT/<release>/bin/noravel); this copy runs "
            "from " +
            executable.string());
    }
    std::error_code ec;
    if (!fs::equivalent(install->current_link(), install->root / install->folder, ec) || ec) {
        fail("a newer version is already installed; restart the application to use it");
    }
    return *install;
}

std::string install_release(const PerUserInstall& install, const fs::path& archive,
                            const std::string& expected_folder) {
    std::error_code ec;
    const fs::path staging = unique_beside(install.root, ".unpack-");
    if (!fs::create_directory(staging, ec) || ec) fail("cannot create a folder in " + install.root.string());
    Cleanup staging_cleanup(staging);
    std::string top = unpack(archive, staging);
    if (top != expected_folder) fail("the archive holds " + top + ", not the release " + expected_folder);
    check_links_stay_inside(staging / top);
    const fs::path executable = staging / top / "bin" / "noravel";
    struct stat info {};
    if (lstat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR)) {
        fail("the archive has no program bin/noravel");
    }
    const fs::path target = install.root / top;
    if (top == install.folder) fail("this version is already installed");
    // A leftover of an earlier attempt: never the running tree (checked above).
    fs::remove_all(target, ec);
    if (ec) fail("cannot replace " + target.string() + ": " + ec.message());
    if (std::rename((staging / top).c_str(), target.c_str()) != 0) {
        fail("cannot move the new version into place: " + std::string(std::strerror(errno)));
    }
    Cleanup target_cleanup(target);
    const fs::path link = unique_beside(install.root, ".current-");
    if (symlink(top.c_str(), link.c_str()) != 0) fail("cannot create a link: " + std::string(std::strerror(errno)));
    Cleanup link_cleanup(link);
    sync_folder(target);
    if (std::rename(link.c_str(), install.current_link().c_str()) != 0) {
        fail("cannot switch to the new version: " + std::string(std::strerror(errno)));
    }
    link_cleanup.release();
    target_cleanup.release();
    return top;
}

}  // namespace noravel
