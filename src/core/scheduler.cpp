#include "core/scheduler.hpp"

#include <exception>

#include "core/best_effort.hpp"
#include "core/sounds.hpp"

namespace noravel {

namespace {

void run_adhan(SchedulerDeps& deps, const Alarm& alarm) {
    const Preferences prefs = deps.state.preferences.get();
    if (auto path = resolve_adhan_sound(deps.resources, alarm.sound))
        ignoring_failure([&] { deps.state.audio_tx.send(Play{path->string(), prefs.volume}); });
    ignoring_failure([&] { deps.notifier.notify(alarm.title, alarm.body); });
    ignoring_failure([&] { deps.events.emit("adhan", encode_alarm(alarm)); });
    if (prefs.show_window_on_adhan) {
        ignoring_failure([&] { deps.window.show(); });
        ignoring_failure([&] { deps.window.set_keep_above(true); });
    }
}

}  // namespace

void run_scheduler_actions(SchedulerDeps& deps, const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        if (action.kind == Action::Kind::adhan)
            run_adhan(deps, action.alarm);
        else
            ignoring_failure([&] { deps.notifier.notify(action.alarm.title, action.alarm.body); });
    }
}

void run_scheduler_pass(SchedulerDeps& deps) {
    const std::int64_t now = deps.clock.now_ms();
    const std::vector<Action> actions =
        deps.state.schedule->with([&](AlarmSchedule& schedule) { return scheduler_pass(schedule, now); });
    run_scheduler_actions(deps, actions);
}

void scheduler_loop(SchedulerDeps& deps, std::stop_token stop) {
    while (!stop.stop_requested()) {
        // A pass that fails (out of memory, say) must not end the thread: try again next time.
        try {
            run_scheduler_pass(deps);
        } catch (const std::exception&) {
        }
        deps.sleep(kSchedulerPollInterval, stop);
    }
}

}  // namespace noravel
