#include "platform/updater_service.hpp"

#include <spawn.h>

#include "core/best_effort.hpp"
#include "platform/app_config.hpp"
#include "platform/shell_services.hpp"

extern char** environ;

namespace noravel {

namespace {

// A version as the update offer names it ("1.4.0", "2.0.0-rc.1"); far longer is not one.
constexpr std::size_t kMaxVersionBytes = 64;

// Runs `work` as a job keyed by the service's name and answers with its result or its error text.
// A check fails on every start without a network (or in a packaged build): that is a debug line;
// a failed install is a warning.
void answer_from_job(JobRunner& jobs, const char* name, ShellReply reply, std::function<nlohmann::json()> work,
                     bool quiet_failure = false) {
    Job job;
    job.key = name;
    job.area = LogArea::update;
    job.run = [name, reply, work = std::move(work), quiet_failure](JobContext&) {
        try {
            reply.resolve(work());
        } catch (const std::exception& e) {
            if (quiet_failure) {
                log_debug(std::string("update check failed: ") + e.what());
            } else {
                warn_failed(name, e.what());
            }
            reply.reject(e.what());
        }
    };
    job.dropped = [reply] { reply.reject("cancelled: the app is closing"); };
    if (!jobs.submit(std::move(job))) reply.reject("cannot start the update: the app is closing");
}

}  // namespace

UpdaterConfig compiled_updater_config() {
    UpdaterConfig config;
    config.manifest_url = std::string("https://") + NORAVEL_UPDATE_HOST + "/latest.json";
    config.public_key = NORAVEL_UPDATE_PUBLIC_KEY;
    config.platform = NORAVEL_UPDATE_PLATFORM;
    config.running_version = kVersion;
    config.self_update = NORAVEL_SELF_UPDATE != 0;
    return config;
}

void register_updater_services(ShellServices& services, JobRunner& jobs, const std::shared_ptr<Updater>& updater,
                               const std::function<void(std::filesystem::path program)>& relaunch) {
    services.add("updater:check", ServiceKind::job, {}, [&jobs, updater](const StrictArgs&, ShellReply reply) {
        answer_from_job(
            jobs, "updater:check", std::move(reply),
            [updater]() -> nlohmann::json {
                const auto offer = updater->check();
                if (!offer) return nullptr;
                return {{"version", offer->version}, {"notes", offer->notes}, {"date", offer->date}};
            },
            true);
    });
    services.add("updater:download_and_install", ServiceKind::job, {"version"},
                 [&jobs, updater](const StrictArgs& args, ShellReply reply) {
                     std::string version = args.required(
                         "version", [](const nlohmann::json& v) { return decode_short_string(v, kMaxVersionBytes); });
                     answer_from_job(jobs, "updater:download_and_install", std::move(reply),
                                     [updater, version = std::move(version)]() -> nlohmann::json {
                                         updater->download_and_install(version);
                                         return nullptr;
                                     });
                 });
    services.add("process:relaunch", ServiceKind::immediate, {},
                 [updater, relaunch](const StrictArgs&, ShellReply reply) {
                     const auto program = updater->installed_executable();
                     if (!program) {
                         reply.reject("cannot find the program to start");
                         return;
                     }
                     reply.resolve(nullptr);
                     relaunch(*program);
                 });
}

bool spawn_detached(const std::filesystem::path& program, const char* argument) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    const int status = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return status == 0;
}

}  // namespace noravel
