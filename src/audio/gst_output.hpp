// The adhan's audio output: one GStreamer playbin per sound.
#pragma once

#include <memory>
#include <string>

#include "core/ports.hpp"

namespace noravel {

// Environment variable naming a GStreamer sink description (e.g. "fakesink sync=true")
// that replaces the default output device; read at every start.
inline constexpr const char* kAudioSinkEnv = "NORAVEL_AUDIO_SINK";

// Opens a fresh pipeline for every sound and tears it down when the sound is destroyed,
// so a change of the default output device between two adhans is followed.
// start() returns only once the sound has pre-rolled with an audio stream on a real
// output; otherwise it throws std::runtime_error with GStreamer's message.
// Safe to construct more than once and from any thread; GStreamer is initialised once.
class GstAudioOutput final : public AudioOutput {
public:
    GstAudioOutput();
    std::unique_ptr<PlayingSound> start(const std::string& path, float volume) override;
};

}  // namespace noravel
