// Records that cross the bridge between the page and the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace noravel {

// One timed action handed over by the page.
struct Alarm {
    std::int64_t id = 0;
    std::int64_t trigger_at = 0;  // milliseconds since the Unix epoch (UTC)
    std::string kind;
    std::optional<std::string> event;
    std::string title;
    std::string body;
    std::optional<std::string> sound;
    std::optional<std::string> url;

    bool operator==(const Alarm&) const = default;
};

// Playback preferences. The volume is stored as sent; the player clamps it.
struct Preferences {
    float volume = 0.9f;
    bool show_window_on_adhan = true;
    // Other players on the desktop are paused while the adhan plays (and the page's
    // recitation stopped). A page that does not send it means on.
    bool pause_media_on_adhan = true;

    bool operator==(const Preferences&) const = default;
};

// Wire form with the fixed key order id, triggerAt, kind, event, title, body, sound, url;
// absent optional values are written as null.
nlohmann::ordered_json encode_alarm(const Alarm& alarm);

}  // namespace noravel
