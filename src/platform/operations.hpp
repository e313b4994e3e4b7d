// Everything the page may call, in one place: the commands (window.__NORAVEL__.invoke) and
// the shell services (window.__NORAVEL__.plugin). To add an operation, see CONTRIBUTING.md.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "core/job_runner.hpp"
#include "core/ports.hpp"
#include "core/recitation_store.hpp"
#include "core/updater.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

// What the shell services reach; each must outlive `services`.
struct ServiceParts {
    Notifier& notifier;
    GtkWindow* window;  // parent of the dialogs
    JobRunner& jobs;
    std::shared_ptr<Updater> updater;
    std::function<void(std::filesystem::path program)> relaunch;  // main thread
    RecitationServer recitation_server;
    // Prints the page (main thread); the callback learns whether anything was printed.
    std::function<void(std::function<void(bool)>)> print_page;
};

// Adds every shell service of the host to `services`.
void register_shell_services(ShellServices& services, const ServiceParts& parts);

// One line per operation, sorted: "invoke <name> immediate|job" and
// "plugin <name> immediate|async|job". ui/bridge/operations.txt holds the same lines; the
// host's and the page's tests both compare against it.
std::string operation_list(const ShellServices& services);

}  // namespace noravel
