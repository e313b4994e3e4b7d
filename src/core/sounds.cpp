#include "core/sounds.hpp"

#include <string_view>
#include <system_error>

namespace noravel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBundledPrefix = "bundled:";

bool something_at(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

}  // namespace

std::optional<fs::path> builtin_adhan_path(const std::optional<fs::path>& resources, const std::string& id) {
    if (!resources) return std::nullopt;
    // Appended as text so that an id starting with '/' cannot replace the folder.
    fs::path candidate = *resources / "adhan";
    candidate += "/" + id + ".mp3";
    if (!something_at(candidate)) return std::nullopt;
    return candidate;
}

std::optional<fs::path> resolve_adhan_sound(const std::optional<fs::path>& resources,
                                            const std::optional<std::string>& sound) {
    if (sound) {
        const std::string& text = *sound;
        if (text.size() >= kBundledPrefix.size() && text.compare(0, kBundledPrefix.size(), kBundledPrefix) == 0) {
            if (auto bundled = builtin_adhan_path(resources, text.substr(kBundledPrefix.size()))) return bundled;
        } else if (something_at(fs::path(text))) {
            return fs::path(text);
        }
    }
    return builtin_adhan_path(resources, kDefaultAdhanId);
}

}  // namespace noravel
