// What the user is told when the chosen adhan sound could not be played.
#pragma once

#include <string>

namespace noravel {

// `file` is the base name of the sound that failed; `silent` when nothing plays at all.
std::string sound_failure_sentence(const std::string& file, bool silent);

}  // namespace noravel
