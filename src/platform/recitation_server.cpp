#include "platform/recitation_server.hpp"

#include <glib.h>

#include <cstdlib>

namespace noravel {

const RecitationServer& recitation_server() {
    static const RecitationServer server = [] {
        const char* value = std::getenv(kRecitationServerVariable);
        if (value && *value) {
            if (auto parsed = parse_recitation_server(value)) return *parsed;
            g_warning("%s is not an http(s) origin, using %s", kRecitationServerVariable, kDefaultRecitationServer);
        }
        return *parse_recitation_server(kDefaultRecitationServer);
    }();
    return server;
}

}  // namespace noravel
