// Process entry. A user's launch runs the supervisor, which runs this same executable again as
// the app; the app's process has one Host that owns everything it holds and ends it in order.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/app.hpp"
#include "platform/app_paths.hpp"
#include "platform/updater_service.hpp"
#include "supervisor/supervisor.hpp"

namespace {

constexpr const char* kSupervisedMarker = "NORAVEL_SUPERVISED";

int run_supervisor(int argc, char** argv) {
    const auto self = noravel::current_executable();
    if (!self) {
        std::fprintf(stderr, "error while running Noravel: cannot find this executable\n");
        return 1;
    }
    return noravel::supervise(noravel::SupervisorSetup{
        .program = self->string(),
        .args = std::vector<std::string>(argv + 1, argv + argc),
        .log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); },
        .child_marker = kSupervisedMarker,
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (noravel::launch_wants_supervisor(std::vector<std::string>(argv + 1, argv + argc),
                                         std::getenv(kSupervisedMarker), std::getenv("NORAVEL_SUPERVISE_AUTOMATION"))) {
        return run_supervisor(argc, argv);
    }
    // Not passed on: whatever this app starts (a relaunch after an update) gets a supervisor of its own.
    unsetenv(kSupervisedMarker);
    std::optional<std::filesystem::path> relaunch;
    int status;
    {
        noravel::Host host;
        status = host.run(argc, argv);
        relaunch = host.relaunch_target();
    }
    // After an update: the installed version, in place of this one.
    if (relaunch && !noravel::spawn_detached(*relaunch, "--relaunched")) return 1;
    return status;
}
