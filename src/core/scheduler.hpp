// The body of the "adhan-scheduler" thread: a pass over the alarm store, the actions it
// queued, then a sleep until the next alarm is due on the wall clock, or until the
// schedule changes or the thread is stopped. Nothing wakes it in between.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/app_state.hpp"
#include "core/audio_command.hpp"
#include "core/ports.hpp"
#include "core/schedule_rules.hpp"

namespace noravel {

// After a pass that failed, the next one comes this much later.
inline constexpr std::chrono::milliseconds kSchedulerRetryInterval{5000};
// The longest single sleep: an alarm further ahead is slept towards in steps of this.
inline constexpr std::chrono::milliseconds kSchedulerLongestSleep{24LL * 3600 * 1000};
// How long an adhan waits to learn whether its sound started before it tells the user.
inline constexpr std::chrono::milliseconds kSoundOutcomeWait{12000};

// The sentence telling the user that `file` could not be played; `silent` when no sound
// plays at all. The platform supplies it in the user's language.
using SoundFailureText = std::function<std::string(const std::string& file, bool silent)>;

struct SchedulerDeps {
    AppState& state;
    WallClock& clock;
    Notifier& notifier;
    EventEmitter& events;
    MainWindow& window;
    std::optional<std::filesystem::path> resources;
    SoundFailureText sound_failure_text;
    // Tests replace these. Empty: sleep on the state's wake, and wait up to
    // kSoundOutcomeWait for the audio thread's report. `sleep` is given the wall-clock time
    // (ms since the epoch) to wake at; none: sleep until woken.
    std::function<void(std::optional<std::int64_t>, std::stop_token)> sleep;
    std::function<std::optional<StartResult>(StartReport&)> await_start;
    // Where the handled alarms are kept across a restart; none: in memory only.
    std::optional<std::filesystem::path> fired_ledger = std::nullopt;
};

// Runs queued actions in order. No lock is held while a port is called, and a failing
// port only loses its own step.
void run_scheduler_actions(SchedulerDeps& deps, const std::vector<Action>& actions);

// One pass: read the clock, mark due alarms under the schedule lock, then run the actions.
void run_scheduler_pass(SchedulerDeps& deps);

// When the next pass is due on the wall clock: the time of the earliest alarm not yet
// handled (at most kSchedulerLongestSleep ahead); none when no alarm waits.
std::optional<std::int64_t> next_pass_at(SchedulerDeps& deps);

// Passes until stop is requested, sleeping between them.
void scheduler_loop(SchedulerDeps& deps, std::stop_token stop);

}  // namespace noravel
