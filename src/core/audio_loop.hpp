// The body of the "adhan-audio" thread: idle → starting → playing → ending.
#pragma once

#include <atomic>
#include <chrono>

#include "core/channel.hpp"
#include "core/job_runner.hpp"
#include "core/ports.hpp"

namespace noravel {

inline constexpr std::chrono::milliseconds kAudioPollInterval{250};
inline constexpr std::chrono::seconds kMaxAdhanPlayTime{600};
// A start that has not succeeded by then counts as failed. Two starts (the chosen sound and
// its fallback) fit in the scheduler's wait for the outcome.
inline constexpr std::chrono::milliseconds kSoundStartLimit{5000};

// Volume as a linear gain in 0..1.
float clamp_volume(float volume);

struct AudioTimings {
    std::chrono::milliseconds poll = kAudioPollInterval;  // wait between end-of-sound checks
    std::chrono::milliseconds start_limit = kSoundStartLimit;
};

// Serves the channel until every sender is gone. Starts run as urgent jobs on `jobs`; a start
// is abandoned after `start_limit` (another worker takes the next one), so no sound can hold
// the loop. When a Play's sound fails, a warning is logged, its fallback is tried, and
// "adhan-sound-error" is emitted; when nothing plays, keep-above is released. The Play's
// report learns the outcome. `output` must outlive the loop and `jobs`' shut-down.
void audio_loop(AudioReceiver& rx, AudioOutput& output, JobRunner& jobs, std::atomic<bool>& playing,
                EventEmitter& events, MainWindow& window, MonotonicClock& clock, AudioTimings timings = {});

}  // namespace noravel
