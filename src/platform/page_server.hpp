// Serves the embedded page under noravel://app/ and recitation files under noravel-file://localhost/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace noravel {

inline constexpr const char* kPageScheme = "noravel";
inline constexpr const char* kPageOrigin = "noravel://app";
inline constexpr const char* kPageStartUrl = "noravel://app/index.html";

// Sent with every page response. Local recitation files are fetched into Blob URLs
// because audio elements cannot play a custom scheme, hence blob: for media and the
// local-file scheme for connections. Remote media only from the recitation server.
std::string content_security_policy();

// MIME type from the file name's extension; application/octet-stream when unknown.
std::string content_type_for(std::string_view path);

// Maps the path of a page URL to its entry in the embedded bundle: "" or "/" → index.html;
// nullopt for anything that tries to leave the bundle ("..", malformed escapes).
std::optional<std::string> page_resource_path(std::string_view url_path);

// Registers both schemes (secure, CORS-enabled) on `context`. `recitations` is the only
// folder the local-file scheme reads from; nothing is served from it when it is unknown.
void register_page_schemes(WebKitWebContext* context, std::optional<std::filesystem::path> recitations);

}  // namespace noravel
