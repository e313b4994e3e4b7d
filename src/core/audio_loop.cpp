#include "core/audio_loop.hpp"

#include <exception>
#include <memory>
#include <optional>

#include "core/best_effort.hpp"

namespace noravel {

namespace {

// Starts the sound; on failure reports the error's text once and gives nothing.
std::unique_ptr<PlayingSound> start_sound(AudioOutput& output, const Play& play,
                                          const std::function<void(const std::string&)>& error_line) {
    std::string error;
    try {
        if (auto sound = output.start(play.path, clamp_volume(play.volume))) return sound;
        error = "the player gave no sound";
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    ignoring_failure([&] { error_line(error); });
    return nullptr;
}

}  // namespace

float clamp_volume(float volume) {
    if (!(volume > 0.0f)) return 0.0f;  // also NaN
    return volume > 1.0f ? 1.0f : volume;
}

void audio_loop(AudioReceiver& rx, AudioOutput& output, std::atomic<bool>& playing, EventEmitter& events,
                MainWindow& window, MonotonicClock& clock, const std::function<void(const std::string&)>& error_line,
                std::chrono::milliseconds poll) {
    std::optional<AudioCommand> pending;
    for (;;) {
        AudioCommand command = Stop{};
        if (pending) {
            command = std::move(*pending);
            pending.reset();
        } else if (auto received = rx.recv()) {
            command = std::move(*received);
        } else {
            return;  // every sender is gone
        }

        const Play* play = std::get_if<Play>(&command);
        if (!play) continue;  // Stop while idle

        std::unique_ptr<PlayingSound> sound = start_sound(output, *play, error_line);
        if (!sound) continue;

        playing.store(true);
        ignoring_failure([&] { events.emit("adhan-state", true); });
        const auto started = clock.now();

        for (;;) {
            RecvResult<AudioCommand> next = rx.recv_for(poll);
            if (next.status == RecvStatus::closed) {
                ignoring_failure([&] { sound->stop(); });
                sound.reset();
                playing.store(false);
                return;
            }
            if (next.status == RecvStatus::received) {
                if (std::holds_alternative<Play>(*next.value)) pending = std::move(next.value);
                break;
            }
            bool ended = true;  // a player that cannot answer is treated as done
            ignoring_failure([&] { ended = sound->finished(); });
            if (ended) break;
            if (clock.now() - started > kMaxAdhanPlayTime) break;
        }

        ignoring_failure([&] { sound->stop(); });
        playing.store(false);
        ignoring_failure([&] { events.emit("adhan-state", false); });
        ignoring_failure([&] { window.set_keep_above(false); });
        sound.reset();
    }
}

}  // namespace noravel
