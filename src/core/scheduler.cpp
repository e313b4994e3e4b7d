#include "core/scheduler.hpp"

#include <algorithm>
#include <exception>
#include <memory>

#include "core/best_effort.hpp"
#include "core/fired_ledger.hpp"
#include "core/log.hpp"
#include "core/sounds.hpp"

namespace noravel {

namespace {

// Sends the Play and waits for how its start went; nothing when no sound was sent or no
// answer came in time.
std::optional<StartResult> start_adhan_sound(SchedulerDeps& deps, const Alarm& alarm, float volume) {
    std::optional<Play> play = adhan_play(deps.resources, alarm.sound, volume);
    if (!play) {
        log_warning("no adhan sound for alarm " + std::to_string(alarm.id) + ": the built-in recording is missing");
        return StartResult{"", true};
    }
    auto report = std::make_shared<StartReport>();
    play->report = report;
    if (!deps.state.audio_tx.send(std::move(*play))) {
        log_warning("the audio thread is gone; alarm " + std::to_string(alarm.id) + " stays silent");
        return StartResult{"", true};
    }
    if (deps.await_start) return deps.await_start(*report);
    std::optional<StartResult> result = report->wait_for(kSoundOutcomeWait);
    if (!result) log_warning("no word from the audio thread for alarm " + std::to_string(alarm.id));
    return result;
}

void run_adhan(SchedulerDeps& deps, const Alarm& alarm) {
    const Preferences prefs = deps.state.preferences.get();
    std::optional<StartResult> started;
    ignoring_failure("starting the adhan sound", [&] { started = start_adhan_sound(deps, alarm, prefs.volume); });
    const bool silent = started && started->silent;

    std::string body = alarm.body;
    nlohmann::ordered_json payload = encode_alarm(alarm);
    if (started && !started->failed_file.empty()) {
        payload["soundFailed"] = started->failed_file;
        payload["silent"] = started->silent;
        if (deps.sound_failure_text)
            ignoring_failure("wording the sound failure",
                             [&] { body += "\n" + deps.sound_failure_text(started->failed_file, started->silent); });
    }
    ignoring_failure("adhan notification", [&] { deps.notifier.notify(alarm.title, body, alarm.url.value_or("")); });
    ignoring_failure("adhan event", [&] { deps.events.emit("adhan", payload); });
    if (prefs.show_window_on_adhan) {
        ignoring_failure("showing the window", [&] { deps.window.show(); });
        // Nothing to stop when nothing plays, so nothing may stay above the other windows.
        if (!silent) ignoring_failure("keeping the window above", [&] { deps.window.set_keep_above(true); });
    }
}

}  // namespace

void run_scheduler_actions(SchedulerDeps& deps, const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        if (action.kind == Action::Kind::adhan) run_adhan(deps, action.alarm);
        else
            ignoring_failure("notification", [&] {
                deps.notifier.notify(action.alarm.title, action.alarm.body, action.alarm.url.value_or(""));
            });
    }
}

void run_scheduler_pass(SchedulerDeps& deps) {
    const std::int64_t now = deps.clock.now_ms();
    std::optional<AlarmSchedule> handled;
    const std::vector<Action> actions = deps.state.schedule->with([&](AlarmSchedule& schedule) {
        const std::size_t before = schedule.fired_ids.size();
        std::vector<Action> due = scheduler_pass(schedule, now);
        if (deps.fired_ledger && schedule.fired_ids.size() != before) handled = schedule;
        return due;
    });
    // On the disk before anything sounds: a host that crashes during the adhan and is
    // started again must not play it a second time.
    if (handled)
        ignoring_failure("recording the handled alarms", [&] { save_fired_ledger(*deps.fired_ledger, *handled, now); });
    for (const Action& action : actions)
        log_debug("alarm " + std::to_string(action.alarm.id) + " (" + action.alarm.kind + ") fired " +
                  std::to_string(now - action.alarm.trigger_at) + " ms after its time" +
                  (action.kind == Action::Kind::adhan ? ", with the adhan" : ""));
    run_scheduler_actions(deps, actions);
}

std::optional<std::int64_t> next_pass_at(SchedulerDeps& deps) {
    const std::int64_t now = deps.clock.now_ms();
    const std::optional<std::int64_t> next = deps.state.schedule->with([](const AlarmSchedule& schedule) {
        // Stored in trigger order: the first one not handled is the earliest.
        for (const Alarm& a : schedule.alarms)
            if (schedule.fired_ids.count(a.id) == 0) return std::optional<std::int64_t>(a.trigger_at);
        return std::optional<std::int64_t>();
    });
    if (!next || *next <= now) return next;
    // Unsigned: the distance between two far-apart int64 values can exceed int64.
    const std::uint64_t ahead = static_cast<std::uint64_t>(*next) - static_cast<std::uint64_t>(now);
    const auto longest = static_cast<std::uint64_t>(kSchedulerLongestSleep.count());
    return ahead <= longest ? *next : now + kSchedulerLongestSleep.count();
}

namespace {

// The deps' clock is the system clock in the app; the deadline is taken relative to it so
// that a test clock sleeps for the same span.
std::chrono::system_clock::time_point wall_deadline(SchedulerDeps& deps, std::int64_t at_ms) {
    const std::int64_t ahead = std::max<std::int64_t>(0, at_ms - deps.clock.now_ms());
    return std::chrono::system_clock::now() + std::chrono::milliseconds(ahead);
}

}  // namespace

void scheduler_loop(SchedulerDeps& deps, std::stop_token stop) {
    const LogAreaScope area(LogArea::adhan);
    while (!stop.stop_requested()) {
        std::optional<std::int64_t> wake_at;
        // A pass that fails (out of memory, say) must not end the thread: try again later.
        try {
            run_scheduler_pass(deps);
            wake_at = next_pass_at(deps);
            if (wake_at && *wake_at <= deps.clock.now_ms()) continue;
        } catch (const std::exception& e) {
            warn_failed("scheduler pass", e.what());
            wake_at = deps.clock.now_ms() + kSchedulerRetryInterval.count();
        }
        if (deps.sleep) deps.sleep(wake_at, stop);
        else
            deps.state.scheduler_wake->sleep_until(
                wake_at ? std::optional(wall_deadline(deps, *wake_at)) : std::nullopt, stop);
    }
}

}  // namespace noravel
