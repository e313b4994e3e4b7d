#include "core/fired_ledger.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "core/durable_file.hpp"
#include "core/schedule_rules.hpp"

namespace noravel {

namespace fs = std::filesystem;

namespace {

bool recent(std::int64_t trigger_at, std::int64_t now) { return trigger_at > now - kMissedAlarmLimitMs; }

}  // namespace

std::unordered_set<std::int64_t> load_fired_ledger(const fs::path& file, std::int64_t now) {
    std::unordered_set<std::int64_t> ids;
    std::ifstream in(file, std::ios::binary);
    if (!in) return ids;
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_array()) return ids;
    for (const auto& entry : doc) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        const auto at = entry.find("triggerAt");
        if (id == entry.end() || at == entry.end() || !id->is_number_integer() || !at->is_number_integer()) continue;
        if (recent(at->get<std::int64_t>(), now)) ids.insert(id->get<std::int64_t>());
    }
    return ids;
}

void save_fired_ledger(const fs::path& file, const AlarmSchedule& schedule, std::int64_t now) {
    nlohmann::json doc = nlohmann::json::array();
    for (const Alarm& a : schedule.alarms)
        if (schedule.fired_ids.count(a.id) != 0 && recent(a.trigger_at, now))
            doc.push_back({{"id", a.id}, {"triggerAt", a.trigger_at}});
    replace_file(file, doc.dump() + "\n", 0600);
}

}  // namespace noravel
