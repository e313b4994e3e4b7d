#include "core/media_pause.hpp"

#include "core/best_effort.hpp"
#include "core/log.hpp"

namespace noravel {

bool is_own_player(std::string_view name, std::string_view app_id) {
    if (name.substr(0, kMediaPlayerPrefix.size()) != kMediaPlayerPrefix) return false;
    const std::string_view rest = name.substr(kMediaPlayerPrefix.size());
    // The web view names its player after the application, one instance per page.
    if (rest.substr(0, app_id.size()) != app_id) return false;
    return rest.size() == app_id.size() || rest[app_id.size()] == '.';
}

std::vector<std::string> pause_playing(MediaPlayers& players, std::string_view app_id) {
    std::vector<std::string> paused;
    for (const std::string& name : players.names()) {
        if (name.substr(0, kMediaPlayerPrefix.size()) != kMediaPlayerPrefix || is_own_player(name, app_id)) continue;
        if (players.playback_status(name) != "Playing") continue;
        if (players.pause(name)) {
            log_debug("paused " + name + " for the adhan");
            paused.push_back(name);
        }
    }
    return paused;
}

void resume_paused(MediaPlayers& players, const std::vector<std::string>& paused) {
    for (const std::string& name : paused) {
        const std::optional<std::string> status = players.playback_status(name);
        if (!status) {
            log_debug(name + " is gone; nothing to resume");
            continue;
        }
        if (*status != "Paused") continue;  // the user stopped or started it meanwhile
        if (players.play(name)) log_debug("resumed " + name + " after the adhan");
    }
}

void media_pause_loop(MediaPauseReceiver& rx, MediaPlayers& players, std::string_view app_id) {
    const LogAreaScope area(LogArea::adhan);
    std::optional<std::vector<std::string>> held;
    while (const std::optional<MediaPauseCommand> command = rx.recv()) {
        if (*command == MediaPauseCommand::hold) {
            if (!held) held = pause_playing(players, app_id);
        } else if (held) {
            resume_paused(players, *held);
            held.reset();
        }
    }
    if (held) resume_paused(players, *held);
}

void AdhanMediaCourtesy::adhan_state(bool playing) {
    if (!playing) {
        tx_.send(MediaPauseCommand::release);
        return;
    }
    bool on = true;
    ignoring_failure("reading the media pause setting", [&] { on = enabled_(); });
    if (!on) return;
    ignoring_failure("recitation-stop event", [&] { page_.emit("recitation-stop", nullptr); });
    tx_.send(MediaPauseCommand::hold);
}

}  // namespace noravel
