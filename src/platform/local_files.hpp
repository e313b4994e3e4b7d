// The local-file scheme: lets the page load downloaded recitation files and nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace noravel {

inline constexpr const char* kLocalFileScheme = "noravel-file";

// Decodes %XX escapes once; nullopt for a malformed escape or an encoded NUL.
std::optional<std::string> percent_decode(std::string_view text);

// Maps the path part of a local-file URL ("/" + the percent-encoded absolute file path, or
// the absolute path written plainly) to
// the real path of a regular file inside `root`. Refused (nullopt): malformed escapes, a
// relative path, any "." or ".." component, a path outside `root` before or after resolving
// symbolic links (so a link pointing out and a look-alike sibling folder both fail), and
// anything that is not a regular file.
std::optional<std::filesystem::path> resolve_local_file(const std::filesystem::path& root,
                                                        std::string_view url_path);

}  // namespace noravel
