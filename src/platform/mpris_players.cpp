#include "platform/mpris_players.hpp"

#include "core/best_effort.hpp"
#include "core/log.hpp"

namespace noravel {

namespace {

constexpr const char* kPlayerPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// Long enough for a busy player, short enough that an adhan is never paused late for long.
constexpr int kCallTimeoutMs = 2000;

// A player that closed between two calls: part of normal life, not worth a warning.
bool gone(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

}  // namespace

MprisPlayers::MprisPlayers() {
    g_autoptr(GError) error = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus_) warn_failed("connecting to the session bus for media players", error ? error->message : "");
}

GVariant* MprisPlayers::call(const std::string& name, const char* path, const char* interface, const char* method,
                             GVariant* args, const GVariantType* reply_type) {
    if (!bus_) {
        discard_variant(args);
        return nullptr;
    }
    g_autoptr(GError) error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), name.c_str(), path, interface, method, args, reply_type,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
        const std::string what = std::string(method) + " on " + name;
        if (gone(error)) log_debug(what + ": the player is gone");
        else warn_failed(what, error ? error->message : "");
    }
    return reply;
}

std::vector<std::string> MprisPlayers::names() {
    std::vector<std::string> out;
    g_autoptr(GVariant) reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "ListNames", nullptr, G_VARIANT_TYPE("(as)"));
    if (!reply) return out;
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name)) {
        if (std::string_view(name).substr(0, kMediaPlayerPrefix.size()) == kMediaPlayerPrefix) out.emplace_back(name);
    }
    return out;
}

std::optional<std::string> MprisPlayers::playback_status(const std::string& name) {
    g_autoptr(GVariant) reply = call(name, kPlayerPath, "org.freedesktop.DBus.Properties", "Get",
                                     g_variant_new("(ss)", kPlayerInterface, "PlaybackStatus"), G_VARIANT_TYPE("(v)"));
    if (!reply) return std::nullopt;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return std::nullopt;
    return std::string(g_variant_get_string(value, nullptr));
}

bool MprisPlayers::pause(const std::string& name) {
    g_autoptr(GVariant) reply = call(name, kPlayerPath, kPlayerInterface, "Pause", nullptr, nullptr);
    return reply != nullptr;
}

bool MprisPlayers::play(const std::string& name) {
    g_autoptr(GVariant) reply = call(name, kPlayerPath, kPlayerInterface, "Play", nullptr, nullptr);
    return reply != nullptr;
}

}  // namespace noravel
