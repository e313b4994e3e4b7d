#include "platform/app_paths.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace noravel {

namespace {

std::optional<std::filesystem::path> xdg_dir(const char* variable, const char* home_default) {
    if (const char* value = std::getenv(variable); value && *value == '/') {
        return std::filesystem::path(value) / kAppId;
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::filesystem::path(home) / home_default / kAppId;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> app_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }

std::optional<std::filesystem::path> current_executable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) return std::nullopt;
    return exe;
}

std::optional<std::filesystem::path> resource_dir() {
    auto exe = current_executable();
    if (!exe) return std::nullopt;
    return (exe->parent_path() / ".." / "share" / "noravel").lexically_normal();
}

std::optional<std::filesystem::path> recitations_dir() {
    auto data = app_data_dir();
    if (!data) return std::nullopt;
    return *data / "recitations";
}

}  // namespace noravel
