// The rules of the alarm store, as pure functions of (store, now).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/alarm.hpp"
#include "core/app_state.hpp"

namespace noravel {

inline constexpr std::int64_t kAdhanLatenessLimitMs = 180'000;  // 3 minutes
inline constexpr std::int64_t kMissedAlarmLimitMs = 1'800'000;  // 30 minutes

// What a due alarm turned into.
struct Action {
    enum class Kind { adhan, notification };
    Kind kind = Kind::notification;
    Alarm alarm;

    bool operator==(const Action&) const = default;
};

// Replaces the stored list: drops alarms at or before now - 30 min, sorts the rest stably by
// trigger time and keeps fired marks only for ids still present. Returns the number stored.
std::size_t replace_schedule(AlarmSchedule& schedule, std::vector<Alarm> alarms, std::int64_t now);

// The earliest stored alarm later than now whose id has not fired.
std::optional<Alarm> next_alarm(const AlarmSchedule& schedule, std::int64_t now);

// One scheduler pass: marks every due id and returns the actions to run, in stored order.
// Alarms more than 30 minutes late are marked and dropped silently. An "adhan", or an
// "iqama" with a sound, at most 3 minutes late sounds; every other due alarm notifies.
std::vector<Action> scheduler_pass(AlarmSchedule& schedule, std::int64_t now);

}  // namespace noravel
