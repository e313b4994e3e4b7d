// The per-user install: a folder ROOT holding unpacked release folders and a symlink
// ROOT/current → the one that runs (ROOT/current/bin/noravel is what the user starts). A new
// release is unpacked beside the others and `current` is switched by renaming a new symlink
// over it, so at every moment `current` names a complete tree.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace noravel {

class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PerUserInstall {
    std::filesystem::path root;
    std::string folder;  // the running release's folder inside root

    std::filesystem::path current_link() const { return root / "current"; }
    std::filesystem::path current_executable() const { return current_link() / "bin" / "noravel"; }
};

// The layout alone: `executable` is ROOT/<folder>/bin/noravel and ROOT/current is a symlink
// (to whichever release); nullopt otherwise.
std::optional<PerUserInstall> per_user_layout(const std::filesystem::path& executable);

// The program the user starts: ROOT/current/bin/noravel for a per-user install (so start at
// login, a relaunch and the desktop entry reach whatever release is current), else `executable`.
std::filesystem::path launcher_program(const std::filesystem::path& executable);

// At start in a per-user install: removes the release folders other than the running one,
// the one `current` names and the newest one older than the running one (to go back to),
// and what interrupted installs left (.unpack-*, .current-*, .download-*). Only folders named
// like a release are touched. Returns the names removed; failures are skipped.
std::vector<std::string> prune_per_user_install(const PerUserInstall& install, std::string_view platform);

// `executable` is the running executable's real path. Throws InstallError unless it is
// ROOT/<folder>/bin/noravel with ROOT/current a symlink to <folder>.
PerUserInstall find_per_user_install(const std::filesystem::path& executable);

// Unpacks `archive` (a tar, optionally gzip-compressed, holding the one top folder
// `expected_folder` with bin/noravel) into ROOT/<top folder> and points ROOT/current at it.
// Refuses another top folder, absolute names, "..", links that leave the top folder at any
// hop of their resolution, hard links and special files. On any failure nothing is left
// behind and `current` is unchanged. Returns the new folder's name.
std::string install_release(const PerUserInstall& install, const std::filesystem::path& archive,
                            const std::string& expected_folder);

}  // namespace noravel
