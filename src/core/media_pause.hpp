// Other media players on the desktop fall silent while the adhan plays: each one that was
// playing is paused when it starts, and exactly those are resumed when it ends.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel.hpp"
#include "core/ports.hpp"

namespace noravel {

// Every desktop player offers its controls under a bus name with this prefix.
inline constexpr std::string_view kMediaPlayerPrefix = "org.mpris.MediaPlayer2.";

// The players on the desktop. Any thread; each call may block for a short while.
class MediaPlayers {
public:
    virtual ~MediaPlayers() = default;
    // Every player's bus name.
    virtual std::vector<std::string> names() = 0;
    // "Playing", "Paused" or "Stopped"; nullopt when the player did not answer (gone).
    virtual std::optional<std::string> playback_status(const std::string& name) = 0;
    // false when the player did not take the call (gone meanwhile, or it refused).
    virtual bool pause(const std::string& name) = 0;
    virtual bool play(const std::string& name) = 0;
};

// True for the bus names of this application's own web view: its recitation is stopped
// through the page instead of being paused and resumed with the others.
bool is_own_player(std::string_view name, std::string_view app_id);

// Pauses every other player that is playing; the names it paused.
std::vector<std::string> pause_playing(MediaPlayers& players, std::string_view app_id);

// Plays again those of `paused` that are still there and still paused (one the user stopped
// or started again meanwhile is left as it is); a player that is gone is passed over.
void resume_paused(MediaPlayers& players, const std::vector<std::string>& paused);

enum class MediaPauseCommand { hold, release };

using MediaPauseSender = Sender<MediaPauseCommand>;
using MediaPauseReceiver = Receiver<MediaPauseCommand>;

// Serves hold (the adhan started) and release (it ended) until every sender is gone; a hold
// while holding keeps the first list. Players still held when the channel closes are resumed
// before it returns, so quitting during an adhan leaves no music paused.
void media_pause_loop(MediaPauseReceiver& rx, MediaPlayers& players, std::string_view app_id);

// What the adhan's start and end mean for the rest of the desktop. With `enabled()` true at
// the start, the page is told to stop its recitation ("recitation-stop") and the players are
// held; the end always releases them.
class AdhanMediaCourtesy {
public:
    AdhanMediaCourtesy(MediaPauseSender tx, EventEmitter& page, std::function<bool()> enabled)
        : tx_(std::move(tx)), page_(page), enabled_(std::move(enabled)) {}

    void adhan_state(bool playing);

private:
    MediaPauseSender tx_;
    EventEmitter& page_;
    std::function<bool()> enabled_;
};

}  // namespace noravel
