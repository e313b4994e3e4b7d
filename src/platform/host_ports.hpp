// The platform's implementations of the core's window and tray ports.
#pragma once

#include <functional>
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

class Tray;

// Forwards to the tray icon once one exists; without a tray a tooltip has nowhere to go.
class HostTray final : public TrayIcon {
public:
    // Main thread. `target` stays alive for the rest of the run.
    void attach(Tray* target);
    void set_tooltip(const std::string& text) override;
    // The stop item is enabled only while the adhan plays. Any thread.
    void set_adhan_playing(bool playing);

private:
    std::mutex mutex_;
    Tray* target_ = nullptr;
};

// The audio thread's events: all go to the page; "adhan-state" also sets the tray's stop item.
class AudioEvents final : public EventEmitter {
public:
    AudioEvents(std::function<EventEmitter*()> page, HostTray& tray) : page_(std::move(page)), tray_(tray) {}
    void emit(const std::string& name, const nlohmann::ordered_json& payload) override;

private:
    std::function<EventEmitter*()> page_;
    HostTray& tray_;
};

}  // namespace noravel
