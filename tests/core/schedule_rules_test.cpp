// The alarm store's rules as pure functions of (store, now).
#include <gtest/gtest.h>

#include "core/schedule_rules.hpp"

namespace noravel {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr std::int64_t kMinute = 60'000;

Alarm alarm(std::int64_t id, std::int64_t trigger_at, std::string kind = "adhan") {
    return Alarm{id,     trigger_at,   std::move(kind), std::nullopt, "title " + std::to_string(id),
                 "body", std::nullopt, std::nullopt};
}

std::vector<std::int64_t> ids(const std::vector<Alarm>& alarms) {
    std::vector<std::int64_t> out;
    for (const Alarm& a : alarms) out.push_back(a.id);
    return out;
}

TEST(StoreRules, EmptyListStoresNothing) {
    AlarmSchedule schedule;
    schedule.alarms = {alarm(1, kNow + kMinute)};
    EXPECT_EQ(replace_schedule(schedule, {}, kNow), 0u);
    EXPECT_TRUE(schedule.alarms.empty());
    EXPECT_EQ(next_alarm(schedule, kNow), std::nullopt);
}

TEST(StoreRules, DropsAlarmsAtOrBeforeThirtyMinutesAgo) {
    AlarmSchedule schedule;
    const auto edge = kNow - 30 * kMinute;
    EXPECT_EQ(replace_schedule(schedule, {alarm(1, edge), alarm(2, edge - 1), alarm(3, kNow - 90 * kMinute)}, kNow),
              0u);
    EXPECT_TRUE(schedule.alarms.empty());

    EXPECT_EQ(replace_schedule(schedule, {alarm(1, edge), alarm(2, edge + 1)}, kNow), 1u);
    EXPECT_EQ(ids(schedule.alarms), std::vector<std::int64_t>{2});
}

TEST(StoreRules, SortsByTriggerKeepingTheSentOrderForEqualTimes) {
    AlarmSchedule schedule;
    const std::size_t kept =
        replace_schedule(schedule,
                         {alarm(5, kNow + 3 * kMinute), alarm(1, kNow + kMinute), alarm(4, kNow + 2 * kMinute),
                          alarm(2, kNow + kMinute), alarm(3, kNow + kMinute)},
                         kNow);
    EXPECT_EQ(kept, 5u);
    EXPECT_EQ(ids(schedule.alarms), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

TEST(StoreRules, KeepsFiredMarksOnlyForIdsStillPresent) {
    AlarmSchedule schedule;
    schedule.fired_ids = {1, 2, 3};
    replace_schedule(schedule, {alarm(2, kNow - kMinute), alarm(9, kNow + kMinute), alarm(3, kNow - 40 * kMinute)},
                     kNow);
    // 3 was dropped as too old, so its mark goes with it.
    EXPECT_EQ(schedule.fired_ids, (std::unordered_set<std::int64_t>{2}));
}

TEST(StoreRules, NextAlarmIsTheEarliestLaterPendingOne) {
    AlarmSchedule schedule;
    replace_schedule(schedule,
                     {alarm(1, kNow - kMinute), alarm(2, kNow), alarm(3, kNow + kMinute), alarm(4, kNow + 2 * kMinute)},
                     kNow);
    EXPECT_EQ(next_alarm(schedule, kNow)->id, 3);
    schedule.fired_ids.insert(3);
    EXPECT_EQ(next_alarm(schedule, kNow)->id, 4);
}

TEST(StoreRules, NextAlarmIsNoneWithOnlyPastAlarms) {
    AlarmSchedule schedule;
    EXPECT_EQ(replace_schedule(schedule, {alarm(1, kNow - kMinute), alarm(2, kNow)}, kNow), 2u);
    EXPECT_EQ(next_alarm(schedule, kNow), std::nullopt);
}

struct PassCase {
    const char* name;
    std::string kind;
    std::int64_t late_ms;
    std::optional<Action::Kind> action;  // nullopt: missed silently
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassRules : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassRules, LatenessAndKindDecideTheAction) {
    const PassCase& c = GetParam();
    AlarmSchedule schedule;
    schedule.alarms = {alarm(1, kNow - c.late_ms, c.kind)};
    const auto actions = scheduler_pass(schedule, kNow);
    if (c.action) {
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].kind, *c.action);
        EXPECT_EQ(actions[0].alarm, schedule.alarms[0]);
    } else {
        EXPECT_TRUE(actions.empty());
    }
    EXPECT_EQ(schedule.fired_ids.count(1), 1u) << "handled either way";
    EXPECT_TRUE(scheduler_pass(schedule, kNow).empty()) << "never twice";
}

using K = Action::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, PassRules,
    ::testing::Values(PassCase{"adhan_on_time", "adhan", 0, K::adhan},
                      PassCase{"adhan_three_minutes_late", "adhan", 3 * kMinute, K::adhan},
                      PassCase{"adhan_just_over_three_minutes", "adhan", 3 * kMinute + 1, K::notification},
                      PassCase{"adhan_thirty_minutes_late", "adhan", 30 * kMinute, K::notification},
                      PassCase{"adhan_just_over_thirty_minutes", "adhan", 30 * kMinute + 1, std::nullopt},
                      PassCase{"reminder_thirty_minutes_late", "reminder", 30 * kMinute, K::notification},
                      PassCase{"capitalised_kind", "Adhan", 0, K::notification},
                      PassCase{"kind_with_trailing_space", "adhan ", 0, K::notification}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassRules, AnIqamaSoundsOnlyWithASoundAndWithinTheAdhansLateness) {
    struct Case {
        std::optional<std::string> sound;
        std::int64_t late_ms;
        Action::Kind expected;
    };
    for (const Case& c :
         {Case{"bundled:nabawi-short", 0, K::adhan}, Case{"bundled:nabawi-short", 3 * kMinute, K::adhan},
          Case{"bundled:nabawi-short", 3 * kMinute + 1, K::notification}, Case{std::nullopt, 0, K::notification},
          Case{"", 0, K::notification}}) {
        AlarmSchedule schedule;
        Alarm iqama = alarm(7, kNow - c.late_ms, "iqama");
        iqama.sound = c.sound;
        schedule.alarms = {iqama};
        const auto actions = scheduler_pass(schedule, kNow);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].kind, c.expected) << c.sound.value_or("(none)") << " late " << c.late_ms;
        EXPECT_TRUE(scheduler_pass(schedule, kNow).empty()) << "never twice";
    }
}

TEST(PassRules, FutureAlarmsAreNotDue) {
    AlarmSchedule schedule;
    schedule.alarms = {alarm(1, kNow + 1)};
    EXPECT_TRUE(scheduler_pass(schedule, kNow).empty());
    EXPECT_TRUE(schedule.fired_ids.empty());
}

TEST(PassRules, ExtremeTriggerTimesDoNotOverflow) {
    AlarmSchedule schedule;
    schedule.alarms = {alarm(1, std::numeric_limits<std::int64_t>::min())};
    EXPECT_TRUE(scheduler_pass(schedule, kNow).empty()) << "far in the past is missed";
    EXPECT_EQ(replace_schedule(schedule, {alarm(2, std::numeric_limits<std::int64_t>::min())}, 0), 0u);
}

}  // namespace
}  // namespace noravel
