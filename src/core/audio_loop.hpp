// The body of the "adhan-audio" thread: idle → starting → playing → ending.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "core/channel.hpp"
#include "core/ports.hpp"

namespace noravel {

inline constexpr std::chrono::milliseconds kAudioPollInterval{250};
inline constexpr std::chrono::seconds kMaxAdhanPlayTime{600};

// Volume as a linear gain in 0..1.
float clamp_volume(float volume);

// Serves the channel until every sender is gone. A start failure passes the error's text to
// error_line once and emits nothing. `poll` is the wait between end-of-sound checks.
void audio_loop(AudioReceiver& rx, AudioOutput& output, std::atomic<bool>& playing, EventEmitter& events,
                MainWindow& window, MonotonicClock& clock, const std::function<void(const std::string&)>& error_line,
                std::chrono::milliseconds poll = kAudioPollInterval);

}  // namespace noravel
