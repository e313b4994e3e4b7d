// Per-user folders of the application.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/app_config.hpp"

namespace noravel {

// $XDG_DATA_HOME/com.kelvadro.noravel, with the XDG default ($HOME/.local/share) when the
// variable is unset, empty or relative; nullopt when neither gives an absolute folder.
std::optional<std::filesystem::path> app_data_dir();

// Same rule for $XDG_CACHE_HOME ($HOME/.cache).
std::optional<std::filesystem::path> app_cache_dir();

// Absolute path of the running executable; nullopt when it cannot be read.
std::optional<std::filesystem::path> current_executable();

// <executable dir>/../share/noravel, the same layout in the build tree and installed;
// nullopt when the executable's own path cannot be read.
std::optional<std::filesystem::path> resource_dir();

// <app data>/recitations: the only folder the page may read files from.
std::optional<std::filesystem::path> recitations_dir();

}  // namespace noravel
