// The page's recitation file commands, over the recitation store.
#pragma once

#include "core/commands.hpp"
#include "core/strict_json.hpp"

namespace noravel {

// A download key: a string of at most RecitationCancels::kMaxKeyBytes bytes.
std::string decode_download_key(const nlohmann::json& value);

CommandOutcome delete_recitation_files_command(CommandContext& ctx, const StrictArgs& args);
CommandOutcome recitation_paths_command(CommandContext& ctx, const StrictArgs& args);

// Decodes the arguments (throwing ArgumentError) and runs the download as a job keyed by
// its key on ctx.jobs, which answers through `reply` when the download ends.
void start_recitation_download(CommandContext& ctx, const StrictArgs& args, const CommandReply& reply);

}  // namespace noravel
