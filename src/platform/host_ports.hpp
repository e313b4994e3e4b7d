// The platform's implementations of the core's window and tray ports.
#pragma once

#include <mutex>
#include <string>

#include "core/ports.hpp"

namespace noravel {

// The window "main". Any thread: work hops to the main thread; failures are ignored.
class HostWindow final : public MainWindow {
public:
    void show() override;
    void set_keep_above(bool above) override;
};

// Forwards to the tray icon once one exists; without a tray a tooltip has nowhere to go.
class HostTray final : public TrayIcon {
public:
    // Main thread. `target` stays alive for the rest of the run.
    void attach(TrayIcon* target);
    void set_tooltip(const std::string& text) override;

private:
    std::mutex mutex_;
    TrayIcon* target_ = nullptr;
};

}  // namespace noravel
