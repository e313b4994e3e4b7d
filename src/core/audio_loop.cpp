#include "core/audio_loop.hpp"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/best_effort.hpp"
#include "core/log.hpp"

namespace noravel {

namespace {

// One start handed to a job. Whoever is last (the loop or a start that outlived its limit)
// frees the sound.
struct StartAttempt {
    std::string path;
    float volume = 0.0f;
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    bool abandoned = false;
    std::unique_ptr<PlayingSound> sound;
    std::string error;
};

// Runs each start as an urgent job on the host's runner, whose long-lived workers take them in
// turn. A thread made for every adhan (and every fallback) is handed the next malloc arena in
// turn once the process has as many arenas as glibc allows, so each adhan left pipeline-sized
// free pages in one more arena and the host grew adhan after adhan. A start that overruns its
// limit keeps its worker until it returns; the next start goes to another.
class Starter {
public:
    Starter(AudioOutput& output, JobRunner& jobs) : output_(output), jobs_(jobs) {}

    std::unique_ptr<PlayingSound> start(const std::string& path, float volume, std::chrono::milliseconds limit) {
        auto attempt = std::make_shared<StartAttempt>();
        attempt->path = path;
        attempt->volume = volume;
        Job job;
        job.priority = JobPriority::urgent;
        job.area = LogArea::adhan;
        // Told once the worker is free again, so that the next start (a fallback) finds it.
        auto outcome = std::make_shared<Outcome>();
        job.run = [attempt, outcome, &output = output_](JobContext&) { *outcome = run(*attempt, output); };
        job.done = [attempt, outcome] { finish(*attempt, std::move(outcome->sound), std::move(outcome->error)); };
        job.dropped = [attempt] { finish(*attempt, nullptr, "the app is closing"); };
        if (!jobs_.submit(std::move(job))) {
            warn_failed("adhan sound " + path, "the app is closing");
            return nullptr;
        }

        std::unique_lock lock(attempt->mutex);
        if (!attempt->done_cv.wait_for(lock, limit, [&] { return attempt->done; })) {
            attempt->abandoned = true;
            lock.unlock();
            warn_failed("adhan sound " + path, "no start within " + std::to_string(limit.count()) + " ms");
            return nullptr;
        }
        if (!attempt->sound) {
            const std::string error = attempt->error;
            lock.unlock();
            warn_failed("adhan sound " + path, error);
            return nullptr;
        }
        log_debug("adhan sound started: " + path);
        return std::move(attempt->sound);
    }

private:
    struct Outcome {
        std::unique_ptr<PlayingSound> sound;
        std::string error;
    };

    static Outcome run(StartAttempt& attempt, AudioOutput& output) {
        std::unique_ptr<PlayingSound> sound;
        std::string error;
        try {
            sound = output.start(attempt.path, attempt.volume);
            if (!sound) error = "the player gave no sound";
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        return Outcome{std::move(sound), std::move(error)};
    }

    static void finish(StartAttempt& attempt, std::unique_ptr<PlayingSound> sound, std::string error) {
        std::lock_guard lock(attempt.mutex);
        if (attempt.abandoned) return;  // too late: the sound goes here
        attempt.sound = std::move(sound);
        attempt.error = std::move(error);
        attempt.done = true;
        attempt.done_cv.notify_all();
    }

    AudioOutput& output_;
    JobRunner& jobs_;
};

std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The chosen sound, else its fallback; tells the events and the window, and gives the
// outcome for the Play's report.
std::unique_ptr<PlayingSound> start_play(const Play& play, Starter& starter, EventEmitter& events, MainWindow& window,
                                         std::chrono::milliseconds limit, StartResult& result) {
    const float volume = clamp_volume(play.volume);
    std::unique_ptr<PlayingSound> sound = starter.start(play.path, volume, limit);
    result = StartResult{};
    if (!sound) {
        if (!play.fallback.empty()) sound = starter.start(play.fallback, volume, limit);
        result = StartResult{base_name(play.path), !sound};
        ignoring_failure("adhan-sound-error event", [&] {
            events.emit("adhan-sound-error",
                        nlohmann::ordered_json{{"file", result.failed_file}, {"silent", result.silent}});
        });
        // Whatever raised the window for this adhan, nothing keeps it above now.
        if (!sound) ignoring_failure("releasing keep-above", [&] { window.set_keep_above(false); });
    }
    return sound;
}

}  // namespace

float clamp_volume(float volume) {
    if (!(volume > 0.0f)) return 0.0f;  // also NaN
    return volume > 1.0f ? 1.0f : volume;
}

void audio_loop(AudioReceiver& rx, AudioOutput& output, JobRunner& jobs, std::atomic<bool>& playing,
                EventEmitter& events, MainWindow& window, MonotonicClock& clock, AudioTimings timings) {
    const LogAreaScope area(LogArea::adhan);
    Starter starter(output, jobs);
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

        StartResult result;
        std::unique_ptr<PlayingSound> sound = start_play(*play, starter, events, window, timings.start_limit, result);
        if (sound) {
            playing.store(true);
            ignoring_failure("adhan-state event", [&] { events.emit("adhan-state", true); });
        }
        // Told after the events, so the page always hears of the sound before the adhan.
        if (play->report) play->report->set(result);
        if (!sound) continue;
        const auto started = clock.now();

        for (;;) {
            RecvResult<AudioCommand> next = rx.recv_for(timings.poll);
            if (next.status == RecvStatus::closed) {
                ignoring_failure("stopping the adhan", [&] { sound->stop(); });
                sound.reset();
                playing.store(false);
                return;
            }
            if (next.status == RecvStatus::received) {
                if (std::holds_alternative<Play>(*next.value)) pending = std::move(next.value);
                break;
            }
            bool ended = true;  // a player that cannot answer is treated as done
            ignoring_failure("asking whether the adhan ended", [&] { ended = sound->finished(); });
            if (ended) break;
            if (clock.now() - started > kMaxAdhanPlayTime) break;
        }

        ignoring_failure("stopping the adhan", [&] { sound->stop(); });
        playing.store(false);
        ignoring_failure("adhan-state event", [&] { events.emit("adhan-state", false); });
        ignoring_failure("releasing keep-above", [&] { window.set_keep_above(false); });
        sound.reset();
    }
}

}  // namespace noravel
