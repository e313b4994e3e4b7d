// Desktop notifications through the freedesktop notification service (libnotify).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/ports.hpp"

namespace noravel {

// Sends each notification from a worker thread of its own: showing one is a synchronous
// D-Bus call, and a server that never answers must not hold up the caller.
// Callable from any thread; failures are dropped.
class DesktopNotifier final : public Notifier {
public:
    DesktopNotifier();
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    void notify(const std::string& title, const std::string& body) override;

    // Notifications waiting beyond this many are dropped, oldest first (a stuck server
    // must not make the queue grow without end).
    static constexpr std::size_t kMaxQueued = 16;

    struct Queue;

private:
    std::shared_ptr<Queue> queue_;  // shared with the worker, which may outlive us
};

// The page's "notification:*" services. Nothing on this desktop asks for permission,
// so the page always finds it granted. `notifier` must outlive the services.
void register_notification_services(Notifier& notifier);

}  // namespace noravel
