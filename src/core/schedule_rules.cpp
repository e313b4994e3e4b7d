#include "core/schedule_rules.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace noravel {

namespace {

// now - limit without wrapping below the smallest trigger time.
std::int64_t saturating_minus(std::int64_t now, std::int64_t limit) {
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    return now < lowest + limit ? lowest : now - limit;
}

// The exact distance now - trigger_at for trigger_at <= now (it can exceed int64 in theory).
std::uint64_t lateness(std::int64_t now, std::int64_t trigger_at) {
    return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(trigger_at);
}

// An iqama that carries a sound is played like a (short) adhan; without one it only notifies.
bool sounds_like_adhan(const Alarm& alarm) {
    if (alarm.kind == "adhan") return true;
    return alarm.kind == "iqama" && alarm.sound.has_value() && !alarm.sound->empty();
}

}  // namespace

std::size_t replace_schedule(AlarmSchedule& schedule, std::vector<Alarm> alarms, std::int64_t now) {
    const std::int64_t oldest_kept = saturating_minus(now, kMissedAlarmLimitMs);
    std::erase_if(alarms, [&](const Alarm& a) { return a.trigger_at <= oldest_kept; });
    std::stable_sort(alarms.begin(), alarms.end(),
                     [](const Alarm& a, const Alarm& b) { return a.trigger_at < b.trigger_at; });

    std::unordered_set<std::int64_t> present;
    for (const Alarm& a : alarms) present.insert(a.id);
    std::erase_if(schedule.fired_ids, [&](std::int64_t id) { return present.count(id) == 0; });

    schedule.alarms = std::move(alarms);
    return schedule.alarms.size();
}

std::optional<Alarm> next_alarm(const AlarmSchedule& schedule, std::int64_t now) {
    for (const Alarm& a : schedule.alarms)
        if (a.trigger_at > now && schedule.fired_ids.count(a.id) == 0) return a;
    return std::nullopt;
}

std::vector<Action> scheduler_pass(AlarmSchedule& schedule, std::int64_t now) {
    // Every due alarm is found before any is marked.
    std::vector<Alarm> due;
    for (const Alarm& a : schedule.alarms)
        if (a.trigger_at <= now && schedule.fired_ids.count(a.id) == 0) due.push_back(a);

    std::vector<Action> actions;
    for (Alarm& alarm : due) {
        schedule.fired_ids.insert(alarm.id);
        const std::uint64_t late = lateness(now, alarm.trigger_at);
        if (late > static_cast<std::uint64_t>(kMissedAlarmLimitMs)) continue;
        const bool adhan = sounds_like_adhan(alarm) && late <= static_cast<std::uint64_t>(kAdhanLatenessLimitMs);
        actions.push_back(Action{adhan ? Action::Kind::adhan : Action::Kind::notification, std::move(alarm)});
    }
    return actions;
}

}  // namespace noravel
