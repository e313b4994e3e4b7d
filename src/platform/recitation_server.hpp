// Where ayah files come from: one setting for the downloads and the page's media policy.
#pragma once

#include "core/recitation_store.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

// The environment variable that points the app at another server (local tests).
inline constexpr const char* kRecitationServerVariable = "NORAVEL_RECITATION_SERVER";

// The public server, or the override when it is a valid origin (read once per run).
const RecitationServer& recitation_server();

// "recitation:server" answers `server`'s origin, so the page streams from where the host
// downloads.
void register_recitation_services(ShellServices& services, const RecitationServer& server);

}  // namespace noravel
