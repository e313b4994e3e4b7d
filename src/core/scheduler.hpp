// The body of the "adhan-scheduler" thread: a pass over the alarm store, the actions it
// queued, then a 5-second sleep.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/app_state.hpp"
#include "core/clocks.hpp"
#include "core/ports.hpp"
#include "core/schedule_rules.hpp"

namespace noravel {

inline constexpr std::chrono::milliseconds kSchedulerPollInterval{5000};

struct SchedulerDeps {
    AppState& state;
    WallClock& clock;
    Notifier& notifier;
    EventEmitter& events;
    MainWindow& window;
    std::optional<std::filesystem::path> resources;
    // Tests replace it; the default sleeps the whole interval unless stop is requested.
    std::function<void(std::chrono::milliseconds, const std::stop_token&)> sleep = sleep_unless_stopped;
};

// Runs queued actions in order. No lock is held while a port is called, and a failing
// port only loses its own step.
void run_scheduler_actions(SchedulerDeps& deps, const std::vector<Action>& actions);

// One pass: read the clock, mark due alarms under the schedule lock, then run the actions.
void run_scheduler_pass(SchedulerDeps& deps);

// Passes, sleeping 5 seconds after each, until stop is requested.
void scheduler_loop(SchedulerDeps& deps, std::stop_token stop);

}  // namespace noravel
