// Start at login through an XDG autostart entry that runs this executable with "--hidden".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell_services.hpp"

namespace noravel {

// $XDG_CONFIG_HOME/autostart/com.kelvadro.noravel.desktop, with the XDG default
// ($HOME/.config) when the variable is unset, empty or not absolute.
// nullopt when neither gives an absolute folder.
std::optional<std::filesystem::path> autostart_entry_path();

// One argument of an Exec line: quoted when it holds a reserved character, with the
// escapes of both the quoting rule and the string-value rule, and '%' doubled.
std::string desktop_exec_argument(std::string_view arg);

// The whole entry written for `executable`.
std::string autostart_entry_text(const std::filesystem::path& executable);

// The entry exists and the desktop has not been told to skip it (Hidden=true or
// X-GNOME-Autostart-enabled=false).
bool autostart_is_enabled(const std::filesystem::path& entry);

// Writes the entry (replacing any previous one, atomically). Throws std::runtime_error.
void autostart_enable(const std::filesystem::path& entry, const std::filesystem::path& executable);

// Removes the entry; a missing one is fine. Throws std::runtime_error on other failures.
void autostart_disable(const std::filesystem::path& entry);

// The page's "autostart:*" services, for this executable and the current user. The host
// itself never switches start at login on or off.
void register_autostart_services(ShellServices& services);

}  // namespace noravel
