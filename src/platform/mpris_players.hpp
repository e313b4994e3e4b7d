// The desktop's media players as they show themselves on the session bus (MPRIS).
#pragma once

#include <gio/gio.h>

#include "core/media_pause.hpp"
#include "platform/gobject_ptr.hpp"

namespace noravel {

// Blocking calls with a short limit each, for the media pause thread only: a player that hangs
// costs that thread a moment and nobody else anything.
class MprisPlayers final : public MediaPlayers {
public:
    MprisPlayers();

    std::vector<std::string> names() override;
    std::optional<std::string> playback_status(const std::string& name) override;
    bool pause(const std::string& name) override;
    bool play(const std::string& name) override;

private:
    // The reply, or nullptr after logging why there is none.
    GVariant* call(const std::string& name, const char* path, const char* interface, const char* method, GVariant* args,
                   const GVariantType* reply_type);

    GObjectPtr<GDBusConnection> bus_;
};

}  // namespace noravel
