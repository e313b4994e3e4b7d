// The shell services of self-update and restart: "updater:check",
// "updater:download_and_install" (both run as jobs) and "process:relaunch".
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "core/job_runner.hpp"
#include "core/updater.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

// The build's settings: https://NORAVEL_UPDATE_HOST/latest.json, NORAVEL_UPDATE_PUBLIC_KEY,
// NORAVEL_SELF_UPDATE, this machine's platform key and the running version.
UpdaterConfig compiled_updater_config();

// The two update services run on `jobs`, which must outlive them. `relaunch` receives the program to start once this
// process has ended (main thread).
void register_updater_services(ShellServices& services, JobRunner& jobs, const std::shared_ptr<Updater>& updater,
                               const std::function<void(std::filesystem::path program)>& relaunch);

// Starts `program` with `argument` in a session of its own, not waiting for it; false when
// it cannot be started.
bool spawn_detached(const std::filesystem::path& program, const char* argument);

}  // namespace noravel
