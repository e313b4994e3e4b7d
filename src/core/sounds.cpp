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

std::optional<std::string_view> bundled_id(const std::optional<std::string>& sound) {
    if (!sound || !std::string_view(*sound).starts_with(kBundledPrefix)) return std::nullopt;
    return std::string_view(*sound).substr(kBundledPrefix.size());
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
    if (const auto id = bundled_id(sound)) {
        if (auto bundled = builtin_adhan_path(resources, std::string(*id))) return bundled;
    } else if (sound && !sound->empty()) {
        return fs::path(*sound);
    }
    return builtin_adhan_path(resources, kDefaultAdhanId);
}

std::optional<fs::path> builtin_fallback(const std::optional<fs::path>& resources,
                                         const std::optional<std::string>& sound) {
    const auto id = bundled_id(sound);
    if (id && id->ends_with(kShortAdhanSuffix)) {
        if (auto short_default = builtin_adhan_path(resources, std::string(kDefaultAdhanId) + kShortAdhanSuffix))
            return short_default;
    }
    return builtin_adhan_path(resources, kDefaultAdhanId);
}

std::optional<Play> adhan_play(const std::optional<fs::path>& resources, const std::optional<std::string>& sound,
                               float volume) {
    const auto path = resolve_adhan_sound(resources, sound);
    if (!path) return std::nullopt;
    Play play{path->string(), volume, {}, nullptr};
    if (const auto fallback = builtin_fallback(resources, sound); fallback && *fallback != *path)
        play.fallback = fallback->string();
    return play;
}

std::optional<std::string> unplayable_file_reason(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return "no such file: " + path.string();
    if (fs::is_directory(status)) return "is a folder, not a sound file: " + path.string();
    if (!fs::is_regular_file(status)) return "not a regular file: " + path.string();
    return std::nullopt;
}

}  // namespace noravel
