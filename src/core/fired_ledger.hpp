// The alarms already handled, kept on disk so that a host started again after a crash
// does not sound an adhan or show a reminder a second time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_set>

#include "core/app_state.hpp"

namespace noravel {

// The ids in the ledger whose alarms are recent enough that a new schedule could still
// fire them (trigger time within the missed-alarm limit of now). A missing, unreadable or
// damaged ledger is an empty one.
std::unordered_set<std::int64_t> load_fired_ledger(const std::filesystem::path& file, std::int64_t now);

// Writes the handled alarms of `schedule` that are still recent into `file`, replacing it
// whole: written beside it, flushed to the disk, then renamed over it. Throws on failure.
void save_fired_ledger(const std::filesystem::path& file, const AlarmSchedule& schedule, std::int64_t now);

}  // namespace noravel
