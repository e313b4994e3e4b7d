// Messages for the audio thread.
#pragma once

#include <string>
#include <variant>

namespace noravel {

struct Play {
    std::string path;
    float volume = 0.0f;  // as requested; the audio thread clamps it to 0..1

    bool operator==(const Play&) const = default;
};

struct Stop {
    bool operator==(const Stop&) const = default;
};

using AudioCommand = std::variant<Play, Stop>;

}  // namespace noravel
