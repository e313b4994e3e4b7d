#include "core/recitation_commands.hpp"

#include <stdexcept>

#include "core/best_effort.hpp"
#include "core/job_runner.hpp"
#include "core/recitation_store.hpp"

namespace noravel {

namespace {

RecitationDeps& recitation_deps(CommandContext& ctx) {
    if (!ctx.recitations) throw std::runtime_error("recitation files are not available");
    return *ctx.recitations;
}

}  // namespace

std::string decode_download_key(const nlohmann::json& value) {
    return decode_short_string(value, RecitationCancels::kMaxKeyBytes);
}

CommandOutcome delete_recitation_files_command(CommandContext& ctx, const StrictArgs& args) {
    const std::string reciter = args.required("reciter", decode_string);
    const std::vector<std::string> files = args.required("files", decode_strings);
    delete_recitation_files(recitation_deps(ctx), reciter, files);
    return CommandOutcome{true, nullptr, {}};
}

CommandOutcome recitation_paths_command(CommandContext& ctx, const StrictArgs& args) {
    const std::string reciter = args.required("reciter", decode_string);
    const std::vector<std::string> files = args.required("files", decode_strings);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (auto& path : recitation_paths(recitation_deps(ctx), reciter, files)) {
        list.push_back(path ? nlohmann::ordered_json(std::move(*path)) : nlohmann::ordered_json(nullptr));
    }
    return CommandOutcome{true, std::move(list), {}};
}

void start_recitation_download(CommandContext& ctx, const StrictArgs& args, const CommandReply& reply) {
    DownloadRequest request;
    request.key = args.required("key", decode_download_key);
    request.reciter = args.required("reciter", decode_string);
    request.folder = args.required("folder", decode_string);
    request.files = args.required("files", decode_strings);
    RecitationDeps& deps = recitation_deps(ctx);
    if (!ctx.jobs) throw std::runtime_error("downloads are not available");
    RecitationCancels& cancels = ctx.cancels;
    Job job;
    job.key = request.key;
    job.area = LogArea::recitation;
    // Downloads with different keys run side by side, as many as the runner has workers.
    job.run = [&deps, &cancels, request, reply](JobContext&) {
        const DownloadResult result = download_recitation(deps, cancels, request);
        if (result.error) {
            // The store has logged the failure with its cause.
            reply(CommandOutcome{false, nullptr, *result.error});
        } else {
            reply(CommandOutcome{true, result.complete, {}});
        }
    };
    // Cancelled before it started: answered like a download cancelled before its first file.
    job.dropped = [reply] { reply(CommandOutcome{true, false, {}}); };
    // The download looks for its key between files (quitting cancels it too).
    job.on_cancel = [&cancels, key = request.key] { cancels.add(key); };
    if (!ctx.jobs->submit(std::move(job)))
        reply(CommandOutcome{false, nullptr, "cannot start the download: the app is closing"});
}

}  // namespace noravel
