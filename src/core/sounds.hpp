// Where adhan recordings come from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace noravel {

inline constexpr const char* kDefaultAdhanId = "nabawi";

// <resources>/adhan/<id>.mp3 when something exists there. The id is inserted unchanged
// into the file name.
std::optional<std::filesystem::path> builtin_adhan_path(
    const std::optional<std::filesystem::path>& resources, const std::string& id);

// Turns the page's sound string into a file: null → the default recording; "bundled:<id>"
// → that recording, else the default; anything else is a path used when it exists, else
// the default. Nothing only when the default itself is missing.
std::optional<std::filesystem::path> resolve_adhan_sound(
    const std::optional<std::filesystem::path>& resources, const std::optional<std::string>& sound);

}  // namespace noravel
