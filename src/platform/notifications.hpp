// Desktop notifications through the freedesktop notification service (libnotify).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/job_runner.hpp"
#include "core/ports.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

// Sends each notification from a long-lived job on the host's runner: showing one is a
// synchronous D-Bus call, and a server that never answers must not hold up the caller. The
// job runs its own main loop so that a click on a notification is heard at any time.
// Callable from any thread; failures are logged and dropped.
class DesktopNotifier final : public Notifier {
public:
    // Runs on the main thread with the url of a clicked notification.
    using ClickHandler = std::function<void(const std::string& url)>;

    // `jobs` runs the worker until it shuts down or this notifier goes.
    explicit DesktopNotifier(JobRunner& jobs, ClickHandler on_click = {});
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    void notify(const std::string& title, const std::string& body, const std::string& url) override;

    // Notifications waiting beyond this many are dropped, oldest first (a stuck server
    // must not make the queue grow without end).
    static constexpr std::size_t kMaxQueued = 16;

    struct Queue;

private:
    std::shared_ptr<Queue> queue_;  // shared with the worker job, which may outlive us
};

// The longest title or body the page may send.
inline constexpr std::size_t kMaxNotificationTextBytes = 4096;

// The page's "notification:*" services. Nothing on this desktop asks for permission,
// so the page always finds it granted. `notifier` must outlive the services.
void register_notification_services(ShellServices& services, Notifier& notifier);

}  // namespace noravel
