// A simulated year of alarms: the scheduler's pass and its choice of when to pass next,
// driven by a fake wall clock through 365 days of the page's own alarm lists (written at
// build time by tests/sim/year-alarms.ts) for four places, with forward and backward clock
// jumps, suspends of seconds to days and set_schedule calls at random moments. Checked on
// every pass: no id fires twice while it stays in the list, every adhan at most 3 minutes
// late sounds, nothing more than 30 minutes late fires, and with no jump or suspend since
// the last pass nothing fires later than one poll interval.
//
// The fixed seed runs in the unit tests. A longer randomized run:
//   NORAVEL_SIM_YEARS=20 [NORAVEL_SIM_SEED=n] build/bin/sim_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_fixture.hpp"

namespace noravel::test {
namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
// A pass that nothing disrupted runs when its alarm is due; this much slack covers an alarm
// the page hands over a moment after its time.
constexpr std::int64_t kPromptPassMs = 5 * kSecond;
constexpr std::int64_t kPlanDays = 7;
constexpr std::int64_t kIdDayCycle = 100'000;
constexpr std::int64_t kRefreshSlot = 11;

struct WireAlarm {
    std::int64_t id, at;
    std::string kind;
    std::optional<std::string> sound;
};

// An id is bank × 1,600,000 + cycled day × 16 + slot within the bank (the page's alarmId).
std::int64_t day_of_id(std::int64_t id) { return (id / 16) % kIdDayCycle; }
std::int64_t slot_of_id(std::int64_t id) { return id / (16 * kIdDayCycle) * 16 + id % 16; }

// What the host must sound: an adhan, or an iqama that carries a sound.
bool sounds(const std::string& kind, const std::optional<std::string>& sound) {
    return kind == "adhan" || (kind == "iqama" && sound.has_value() && !sound->empty());
}

struct Day {
    std::int64_t start, number, refresh_id;
};

// One place's year as the page plans it.
struct Place {
    std::string name;
    std::vector<Day> days;
    std::unordered_map<std::int64_t, WireAlarm> by_id;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> ids_by_day;  // cycled day → ids

    std::int64_t first() const { return days.front().start; }
    // The simulated year; the lists reach a week further.
    std::int64_t year_end() const { return first() + 365 * kDay; }

    // The page's list at wall time `now`: days D..D+6 later than now, plus D's refresh.
    std::string list_at(std::int64_t now) const {
        auto it =
            std::upper_bound(days.begin(), days.end(), now, [](std::int64_t t, const Day& d) { return t < d.start; });
        const Day& day = *std::prev(it);
        std::vector<const WireAlarm*> list;
        for (std::int64_t i = 0; i < kPlanDays; ++i) {
            auto ids = ids_by_day.find((day.number + i) % kIdDayCycle);
            if (ids == ids_by_day.end()) continue;
            for (std::int64_t id : ids->second) {
                const WireAlarm& a = by_id.at(id);
                if (slot_of_id(id) != kRefreshSlot && a.at > now) list.push_back(&a);
            }
        }
        list.push_back(&by_id.at(day.refresh_id));
        std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->at < b->at; });
        nlohmann::json alarms = nlohmann::json::array();
        for (const WireAlarm* a : list) {
            nlohmann::json alarm{{"id", a->id}, {"triggerAt", a->at}, {"kind", a->kind}, {"title", "t"}, {"body", "b"}};
            if (a->sound) alarm["sound"] = *a->sound;
            alarms.push_back(std::move(alarm));
        }
        return nlohmann::json{{"alarms", alarms}}.dump();
    }
};

std::vector<Place> load_places() {
    const char* path = std::getenv("NORAVEL_YEAR_ALARMS");
    if (!path) return {};
    std::ifstream in(path);
    const auto json = nlohmann::json::parse(in);
    std::vector<Place> places;
    for (const auto& p : json.at("places")) {
        Place place;
        place.name = p.at("name").get<std::string>();
        for (const auto& d : p.at("days"))
            place.days.push_back({d[0].get<std::int64_t>(), d[1].get<std::int64_t>(), d[2].get<std::int64_t>()});
        for (const auto& a : p.at("alarms")) {
            WireAlarm alarm{a[0].get<std::int64_t>(), a[1].get<std::int64_t>(), a[2].get<std::string>(), std::nullopt};
            if (a.size() > 3 && a[3].is_string()) alarm.sound = a[3].get<std::string>();
            place.ids_by_day[day_of_id(alarm.id)].push_back(alarm.id);
            place.by_id.emplace(alarm.id, std::move(alarm));
        }
        places.push_back(std::move(place));
    }
    return places;
}

struct Counts {
    std::int64_t passes = 0, syncs = 0, jumps_forward = 0, jumps_backward = 0, suspends = 0;
    std::int64_t adhans_sounded = 0, notifications = 0, late_adhans_as_notice = 0, dropped_too_late = 0;
    std::int64_t double_fires = 0, missed_adhans = 0, fired_too_late = 0, late_without_cause = 0;
    std::map<std::string, std::int64_t> fired_by_kind;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    os << c.passes << " passes, " << c.syncs << " set_schedule, " << c.jumps_forward << " jumps forward, "
       << c.jumps_backward << " back, " << c.suspends << " suspends; fired: " << c.adhans_sounded << " adhans sounded, "
       << c.notifications << " notifications (" << c.late_adhans_as_notice << " of them adhans 3-30 min late), "
       << c.dropped_too_late << " dropped > 30 min late; faults: " << c.double_fires << " double fires, "
       << c.missed_adhans << " missed adhans, " << c.fired_too_late << " fired > 30 min late, " << c.late_without_cause
       << " late without a jump or suspend; by kind:";
    for (const auto& [kind, n] : c.fired_by_kind) os << " " << kind << " " << n;
    return os;
}

// Wall time during the run: monotonic (awake) time plus an offset that jumps and suspends move.
Counts simulate(const Place& place, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto uniform = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    auto exponential = [&](double mean) { return static_cast<std::int64_t>(-std::log(1.0 - uniform()) * mean); };
    // Seconds to days, spread evenly over the orders of magnitude.
    auto log_uniform = [&](double lo, double hi) {
        return static_cast<std::int64_t>(std::exp(std::log(lo) + uniform() * (std::log(hi) - std::log(lo))));
    };

    HostFixture host;
    Counts counts;
    std::int64_t m = 0;                                       // monotonic time
    std::int64_t offset = place.first() + exponential(kDay);  // wall = m + offset
    auto wall = [&] { return m + offset; };
    std::unordered_set<std::int64_t> fired;  // ids fired and still in the list
    std::optional<std::int64_t> wake_at;     // the wall time the scheduler sleeps until
    std::int64_t next_pass = 0;
    bool disrupted = true;        // a jump or suspend since the last pass
    std::int64_t next_event = 0;  // the first event: the page's first sync

    auto sync = [&] {
        host.clock.now = wall();
        const auto outcome = host.call("set_schedule", place.list_at(wall()));
        ASSERT_TRUE(outcome.ok) << outcome.error;
        ++counts.syncs;
        std::unordered_set<std::int64_t> stored;
        for (const Alarm& a : host.state.schedule->get().alarms) stored.insert(a.id);
        std::erase_if(fired, [&](std::int64_t id) { return stored.count(id) == 0; });
    };
    // The scheduler sleeps until a wall-clock time: a jump or a suspend past it ends the
    // sleep at once, a jump back lengthens it.
    auto pass_for_wake = [&] {
        return wake_at ? m + std::max<std::int64_t>(0, *wake_at - wall()) : std::numeric_limits<std::int64_t>::max();
    };

    while (wall() < place.year_end()) {
        if (next_event <= next_pass) {
            m = next_event;
            const double pick = uniform();
            if (pick < 0.70 || counts.syncs == 0) {
                sync();
                next_pass = m;  // set_schedule wakes the scheduler
            } else if (pick < 0.85) {
                std::int64_t delta = log_uniform(1.0 * kSecond, 2.0 * kDay);
                if (uniform() < 0.5) delta = -delta;
                if (wall() + delta < place.first() || wall() + delta >= place.year_end()) delta = -delta;
                offset += delta;
                ++(delta > 0 ? counts.jumps_forward : counts.jumps_backward);
                disrupted = true;
                if (next_pass > m) next_pass = pass_for_wake();
            } else {
                offset += log_uniform(1.0 * kSecond, 3.0 * kDay);
                ++counts.suspends;
                disrupted = true;
                if (next_pass > m) next_pass = pass_for_wake();
            }
            next_event = m + exponential(kHour);
            continue;
        }

        m = next_pass;
        const std::int64_t now = wall();
        host.clock.now = now;
        // Before the pass: what is due, and what the rules say must happen to it.
        std::vector<Alarm> due;
        {
            const AlarmSchedule before = host.state.schedule->get();
            for (const Alarm& a : before.alarms)
                if (a.trigger_at <= now && before.fired_ids.count(a.id) == 0) due.push_back(a);
        }
        const std::vector<Action> actions =
            host.state.schedule->with([&](AlarmSchedule& schedule) { return scheduler_pass(schedule, now); });
        ++counts.passes;

        std::unordered_map<std::int64_t, Action::Kind> acted;
        for (const Action& action : actions) {
            const std::int64_t late = now - action.alarm.trigger_at;
            acted[action.alarm.id] = action.kind;
            ++counts.fired_by_kind[action.alarm.kind];
            if (!fired.insert(action.alarm.id).second) ++counts.double_fires;
            if (late > kMissedAlarmLimitMs) ++counts.fired_too_late;
            if (!disrupted && late > kPromptPassMs) ++counts.late_without_cause;
            if (action.kind == Action::Kind::adhan) {
                ++counts.adhans_sounded;
            } else {
                ++counts.notifications;
                if (sounds(action.alarm.kind, action.alarm.sound)) ++counts.late_adhans_as_notice;
            }
        }
        for (const Alarm& a : due) {
            const std::int64_t late = now - a.trigger_at;
            const auto it = acted.find(a.id);
            if (sounds(a.kind, a.sound) && late <= kAdhanLatenessLimitMs &&
                (it == acted.end() || it->second != Action::Kind::adhan))
                ++counts.missed_adhans;
            if (late > kMissedAlarmLimitMs && it == acted.end()) ++counts.dropped_too_late;
        }

        disrupted = false;
        wake_at = next_pass_at(host.deps);
        next_pass = pass_for_wake();
    }
    return counts;
}

void expect_sound(const Counts& c, const std::string& where) {
    EXPECT_EQ(c.double_fires, 0) << where;
    EXPECT_EQ(c.missed_adhans, 0) << where;
    EXPECT_EQ(c.fired_too_late, 0) << where;
    EXPECT_EQ(c.late_without_cause, 0) << where;
}

TEST(SimulatedYear, FixedSeedKeepsTheLatenessRulesInEveryPlace) {
    const auto places = load_places();
    ASSERT_EQ(places.size(), 4u) << "NORAVEL_YEAR_ALARMS must name the generated year of alarm lists";
    std::map<std::string, Counts> by_place;
    for (const Place& place : places) {
        const Counts c = simulate(place, 20'270'101 + static_cast<std::uint64_t>(&place - places.data()));
        by_place[place.name] = c;
        std::cout << "[ year ] " << place.name << ": " << c << "\n";
        expect_sound(c, place.name);
        // The run did exercise what it checks.
        EXPECT_GT(c.adhans_sounded, 500) << place.name;
        EXPECT_GT(c.jumps_forward + c.jumps_backward, 500) << place.name;
        EXPECT_GT(c.suspends, 500) << place.name;
        EXPECT_GT(c.late_adhans_as_notice + c.dropped_too_late, 0) << place.name;
    }
    // The kinds of the week's rhythm are in the lists (2027: Ramadan 1448 and Shawwal begin
    // in Cairo's year) and fire under the same rules: iqamas sound in Cairo, notify in London.
    const auto listed = [&](const Place& place, const std::string& kind) {
        return std::count_if(place.by_id.begin(), place.by_id.end(),
                             [&](const auto& e) { return e.second.kind == kind; });
    };
    for (const Place& place : places) {
        if (place.name == "cairo") {
            EXPECT_EQ(listed(place, "occasion"), 2);
            EXPECT_GE(listed(place, "suhoor"), 29);
            EXPECT_GE(listed(place, "kahf"), 52);
            EXPECT_GT(by_place.at("cairo").fired_by_kind["iqama"], 500);
            EXPECT_GT(by_place.at("cairo").fired_by_kind["kahf"], 20);
        }
        if (place.name == "london") EXPECT_GT(by_place.at("london").fired_by_kind["iqama"], 500);
    }
}

TEST(SimulatedYear, LongerRandomizedRun) {
    const char* years = std::getenv("NORAVEL_SIM_YEARS");
    if (!years) GTEST_SKIP() << "set NORAVEL_SIM_YEARS to run it";
    const char* seed_text = std::getenv("NORAVEL_SIM_SEED");
    const std::uint64_t seed = seed_text ? std::stoull(seed_text) : std::random_device{}();
    std::cout << "[ year ] seed " << seed << "\n";
    const auto places = load_places();
    ASSERT_FALSE(places.empty());
    Counts total;
    for (int y = 0; y < std::stoi(years); ++y) {
        for (const Place& place : places) {
            const Counts c = simulate(place, seed + static_cast<std::uint64_t>(y) * 1000 + (&place - places.data()));
            expect_sound(c, place.name + " year " + std::to_string(y));
            total.passes += c.passes, total.syncs += c.syncs, total.jumps_forward += c.jumps_forward;
            total.jumps_backward += c.jumps_backward, total.suspends += c.suspends;
            total.adhans_sounded += c.adhans_sounded, total.notifications += c.notifications;
            total.late_adhans_as_notice += c.late_adhans_as_notice, total.dropped_too_late += c.dropped_too_late;
            total.double_fires += c.double_fires, total.missed_adhans += c.missed_adhans;
            total.fired_too_late += c.fired_too_late, total.late_without_cause += c.late_without_cause;
        }
    }
    std::cout << "[ year ] all: " << total << "\n";
}

}  // namespace
}  // namespace noravel::test
