#include "platform/recitation_server.hpp"

#include <glib.h>

#include <cstdlib>

#include "core/log.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

const RecitationServer& recitation_server() {
    static const RecitationServer server = [] {
        const char* value = std::getenv(kRecitationServerVariable);
        if (value && *value) {
            if (auto parsed = parse_recitation_server(value)) return *parsed;
            g_log(log_domain(LogArea::recitation), G_LOG_LEVEL_WARNING, "%s is not an http(s) origin, using %s",
                  kRecitationServerVariable, kDefaultRecitationServer);
        }
        return *parse_recitation_server(kDefaultRecitationServer);
    }();
    return server;
}

void register_recitation_services(ShellServices& services, const RecitationServer& server) {
    services.add("recitation:server", ServiceKind::immediate, {},
                 [origin = server.origin](const StrictArgs&, ShellReply reply) { reply.resolve(origin); });
}

}  // namespace noravel
