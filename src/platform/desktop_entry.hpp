// The applications-menu entry of a per-user install (the .tar.gz): `noravel
// --install-desktop-entry` writes it with an absolute Exec and copies the icons into the
// user's data folder; `--uninstall-desktop-entry` removes both. Packages install their own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace noravel {

// The entry that starts `program` (ROOT/current/bin/noravel for a per-user install).
std::string application_entry_text(const std::filesystem::path& program);

// `data_home` is $XDG_DATA_HOME (or ~/.local/share); `share` the install's share/ folder.
// Both throw std::runtime_error with the reason.
void install_desktop_entry(const std::filesystem::path& data_home, const std::filesystem::path& share,
                           const std::filesystem::path& program);
void uninstall_desktop_entry(const std::filesystem::path& data_home);

// The command-line step for "--install-desktop-entry" or "--uninstall-desktop-entry": does it
// for this executable and the current user and returns the exit status.
int run_desktop_entry_option(std::string_view option);

}  // namespace noravel
