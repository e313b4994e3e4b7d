// Interfaces through which the platform-free core reaches the outside world.
// src/platform and src/audio implement them; tests use fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/tooltip_plan.hpp"

namespace noravel {

// Application-wide event emission (host → page). Callable from any thread;
// failures are swallowed by the implementation. The payload is ordered so that records keep
// their fixed key order on the wire (plain nlohmann::json values convert implicitly).
class EventEmitter {
public:
    virtual ~EventEmitter() = default;
    virtual void emit(const std::string& name, const nlohmann::ordered_json& payload) = 0;
};

// Desktop notifications. Best effort. A non-empty url makes the notification clickable:
// clicking it shows the window and hands the url to the page.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const std::string& title, const std::string& body, const std::string& url) = 0;
};

// Operations on the window "main". Callable from any thread (the platform hops to
// the main thread); every failure is ignored.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual void show() = 0;  // show, un-minimize, focus
    virtual void set_keep_above(bool above) = 0;
};

// Wall clock in milliseconds since the Unix epoch (before the epoch reads 0).
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::int64_t now_ms() = 0;
};

// One sound that is playing. Destroying it releases the player and closes the output.
class PlayingSound {
public:
    virtual ~PlayingSound() = default;
    // True once the sound has nothing left to play.
    virtual bool finished() = 0;
    virtual void stop() = 0;
};

// Opens the default output, decodes the file and starts playback at a linear gain
// already clamped to 0..1. Throws std::runtime_error carrying the stack's error text
// when any step fails; a returned sound is really audible.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual std::unique_ptr<PlayingSound> start(const std::string& path, float volume) = 0;
};

// Monotonic time for the audio thread's 600-second cap.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
};

}  // namespace noravel

namespace noravel {

// The tray icon "main". Callable from any thread; failures are swallowed.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // What the page recites, named under the tooltip, with a menu item to stop it; empty
    // while nothing is recited.
    virtual void set_recitation(std::string text) = 0;
    // Shows the plan's text now and each upcoming text at its time, until the next plan; the
    // tray's plain title once a plan has run out.
    virtual void set_tooltip(TooltipPlan plan) = 0;
};

}  // namespace noravel
