// Small files the host keeps that must survive a crash or a power cut whole.
#pragma once

#include <filesystem>
#include <string_view>

namespace noravel {

// Replaces `file` with `text`: written beside it, flushed to the disk, then renamed over it,
// so a reader finds the old contents or the new ones, never a mix. Throws on failure, with
// nothing left behind.
void replace_file_durably(const std::filesystem::path& file, std::string_view text);

}  // namespace noravel
