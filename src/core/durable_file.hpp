// Replacing a file whole, so that a crash or a power cut leaves either the old file or the new
// one, never a part of either.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace noravel {

// Writes `contents` into a new file beside `target`, flushes it to the disk, renames it over
// `target` and flushes the folder. A new file gets `mode` (less the umask); a file that is
// replaced keeps its own permissions. Throws std::system_error carrying the errno of the step
// that failed; the temporary file is gone then and `target` is as it was.
void replace_file(const std::filesystem::path& target, std::string_view contents, mode_t mode = 0666);

}  // namespace noravel
