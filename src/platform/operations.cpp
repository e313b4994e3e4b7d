#include "platform/operations.hpp"

#include <algorithm>
#include <vector>

#include "core/commands.hpp"
#include "platform/autostart.hpp"
#include "platform/dialogs.hpp"
#include "platform/notifications.hpp"
#include "platform/recitation_server.hpp"
#include "platform/updater_service.hpp"

namespace noravel {

void register_shell_services(ShellServices& services, const ServiceParts& parts) {
    register_notification_services(services, parts.notifier);
    register_autostart_services(services);
    register_dialog_services(services, parts.window, parts.jobs);
    register_updater_services(services, parts.jobs, parts.updater, parts.relaunch);
    register_recitation_services(services, parts.recitation_server);
    // Answers true once the user printed (or the test's file is written), false when cancelled.
    services.add("print:page", ServiceKind::async, {}, [print = parts.print_page](const StrictArgs&, ShellReply reply) {
        if (!print) {
            reply.reject("printing is not available");
            return;
        }
        print([reply](bool printed) { reply.resolve(printed); });
    });
}

std::string operation_list(const ShellServices& services) {
    std::vector<std::string> lines;
    for (const CommandInfo& command : command_list())
        lines.push_back("invoke " + command.name + (command.job ? " job" : " immediate"));
    for (const ShellServiceInfo& service : services.list()) {
        const char* kind = service.kind == ServiceKind::immediate ? " immediate"
                           : service.kind == ServiceKind::async   ? " async"
                                                                  : " job";
        lines.push_back("plugin " + service.name + kind);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace noravel
